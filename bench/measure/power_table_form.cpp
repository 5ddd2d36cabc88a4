#include "bench/measure/power_table_form.h"

namespace qm::bench {

TFPower::TFPower(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("FPower"));
    setWindowTitle(QStringLiteral("Power Supply"));
    resize(320, 400);
}

} // namespace qm::bench
