/*
 * Routes the main window's requests about measurement forms to the concrete forms in the
 * BenchForms record. Every call reads the record afresh and checks the pointer. A request made
 * before its form exists therefore returns an empty result or does nothing, instead of touching a
 * missing form.
 */
#include "bench/app/bench_measurement_forms.h"

#include "bench/analysis/analysis_form.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "bench/step_tables/switch_channel_form.h"
#include "bench/temperature/temperature_test_form.h"

namespace qm::bench {

// The switch names each MeasurementForm value; the trailing nullptr is reached only for a value
// outside them.
QWidget* BenchMeasurementForms::Window(MeasurementForm form) const
{
    switch (form) {
    case MeasurementForm::Analysis:
        return forms_.AnxADC;
    case MeasurementForm::SwitchChannel:
        return forms_.WeightCAL;
    case MeasurementForm::Fluke:
        return forms_.FLUKE;
    case MeasurementForm::Power:
        return forms_.FPower;
    case MeasurementForm::Temperature:
        return forms_.TMP;
    }
    return nullptr;
}

std::string BenchMeasurementForms::LoadSwitchChannelConfig(const std::string& fileName)
{
    // Without the switch-channel form a load yields an empty string and a save yields a default
    // ClosingWrite.
    return forms_.WeightCAL ? forms_.WeightCAL->LoadConfig(fileName) : std::string();
}

ClosingWrite BenchMeasurementForms::SaveSwitchChannelConfig(const std::string& fileName)
{
    return forms_.WeightCAL ? forms_.WeightCAL->SaveConfig(fileName) : ClosingWrite{};
}

void BenchMeasurementForms::ApplySettings(const QmSettings& settings)
{
    // Only the analysis and temperature forms take part in settings, and applying and collecting
    // visit them in the same order.
    if (forms_.AnxADC)
        forms_.AnxADC->ApplySettings(settings);
    if (forms_.TMP)
        forms_.TMP->ApplySettings(settings);
}

void BenchMeasurementForms::CollectSettings(QmSettings& settings) const
{
    if (forms_.AnxADC)
        forms_.AnxADC->CollectSettings(settings);
    if (forms_.TMP)
        forms_.TMP->CollectSettings(settings);
}

void BenchMeasurementForms::ShowSampleCountInUse()
{
    // Only the analysis form shows a sample count.
    if (forms_.AnxADC)
        forms_.AnxADC->ShowSampleCountInUse();
}

// Only the Fluke and power forms serve as instrument step forms. For any other value
// InstrumentSteps returns an empty table and SetInstrumentSteps ignores the table.
InstrumentStepForm* BenchMeasurementForms::instrumentForm(MeasurementForm form) const
{
    if (form == MeasurementForm::Fluke)
        return forms_.FLUKE;
    if (form == MeasurementForm::Power)
        return forms_.FPower;
    return nullptr;
}

InstrumentStepTable BenchMeasurementForms::InstrumentSteps(MeasurementForm form) const
{
    const InstrumentStepForm* steps = instrumentForm(form);
    return steps ? steps->Steps() : InstrumentStepTable{};
}

void BenchMeasurementForms::SetInstrumentSteps(MeasurementForm form, const InstrumentStepTable& table)
{
    if (InstrumentStepForm* steps = instrumentForm(form))
        steps->SetSteps(table);
}

RegisterStepTable BenchMeasurementForms::RegisterSteps() const
{
    // Register steps, result sizing and the timer all belong to the temperature form.
    return forms_.TMP ? forms_.TMP->RegisterSteps() : RegisterStepTable{};
}

void BenchMeasurementForms::ShowRegisterSteps(const RegisterStepTable& table)
{
    if (forms_.TMP)
        forms_.TMP->ShowRegisterSteps(table);
}

void BenchMeasurementForms::SizeResultsToRegisterSteps()
{
    if (forms_.TMP)
        forms_.TMP->SizeResultsToRegisterSteps();
}

void BenchMeasurementForms::SetTemperatureTimerEnabled(bool enabled)
{
    if (forms_.TMP)
        forms_.TMP->SetTimerEnabled(enabled);
}

} // namespace qm::bench
