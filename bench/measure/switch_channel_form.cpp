#include "bench/measure/switch_channel_form.h"

namespace qm::bench {

TWeightCAL::TWeightCAL(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("WeightCAL"));
    setWindowTitle(QStringLiteral("Switch ADC Channel Test"));
}

void TWeightCAL::LoadConfig(const std::string&) {}
void TWeightCAL::SaveConfig(const std::string&) {}

} // namespace qm::bench
