#include "bench/measure/fluke_table_form.h"

namespace qm::bench {

TFLUKE::TFLUKE(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("FLUKE"));
    setWindowTitle(QStringLiteral("FLUKE-5500"));
    resize(320, 400);
}

} // namespace qm::bench
