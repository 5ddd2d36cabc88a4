/*
 * Builds the "Analyse ADC" form with its reference voltage field, starting at "1.2", and its
 * "ADC-Temp" button. Both are Qt children of the form, and the temperature test reaches them
 * through the public EREFV and BADC members.
 */
#include "bench/measure/analysis_form.h"

#include <QLineEdit>
#include <QPushButton>

namespace qm::bench {

TAnxADC::TAnxADC(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("AnxADC"));
    setWindowTitle(QStringLiteral("Analyse ADC"));
    resize(760, 540);
    EREFV = new QLineEdit(QStringLiteral("1.2"), this);
    BADC = new QPushButton(QStringLiteral("ADC-Temp"), this);
}

// Placeholders until the form's capture work is in place.
void TAnxADC::ClrTMP() {}
bool TAnxADC::TMPTRIGER(int /*device*/) { return false; }
void TAnxADC::WaitTRIGER(int /*seconds*/) {}
bool TAnxADC::CatchACDCOM(const QString& /*refVoltText*/) { return true; }
bool TAnxADC::CatchACDCOMSH(const QString& /*refVoltText*/) { return true; }
std::int32_t TAnxADC::KeptCount() const { return 0; }
std::int32_t TAnxADC::SpikeThreshold() const { return 0; }
QString TAnxADC::GridCellText(int /*index*/) const { return {}; }

} // namespace qm::bench
