#include "bench/measure/analysis_form.h"

namespace qm::bench {

TAnxADC::TAnxADC(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("AnxADC"));
    setWindowTitle(QStringLiteral("Analyse ADC"));
    resize(760, 540);
}

} // namespace qm::bench
