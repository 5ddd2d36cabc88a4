#include "bench/step_tables/power_table_form.h"

namespace qm::bench {

TFPower::TFPower(BenchContext& context, BenchForms& forms, QWidget* parent)
    : InstrumentStepForm(context, forms, QStringLiteral("PowerGd"), parent)
{
    setObjectName(QStringLiteral("FPower"));
    setWindowTitle(QStringLiteral("Power Supply"));
    PowerGd = grid_;
}

} // namespace qm::bench
