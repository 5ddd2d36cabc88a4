/*
 * Constructs the ADC panel's window, naming it, titling it and sizing it to 640 by 420.
 */
#include "bench/core/adc_panel.h"

namespace qm::bench {

TADCForm::TADCForm(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("ADCForm"));
    setWindowTitle(QStringLiteral("ADC"));
    resize(640, 420);
}

void TADCForm::DataUpdate() {}

} // namespace qm::bench
