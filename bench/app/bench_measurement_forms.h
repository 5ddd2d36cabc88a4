#pragma once
// The measurement forms the application created, as the main window drives
// them (see measurement_forms.h). Reads the forms record at every call, so it
// can be handed over before the forms exist.
#include "bench/forms/bench_forms.h"
#include "bench/main_window/measurement_forms.h"

namespace qm::bench {

class InstrumentStepForm;

class BenchMeasurementForms final : public MeasurementForms {
public:
    explicit BenchMeasurementForms(BenchForms& forms) : forms_(forms) {}

    QWidget* Window(MeasurementForm form) const override;
    std::string LoadSwitchChannelConfig(const std::string& fileName) override;
    ClosingWrite SaveSwitchChannelConfig(const std::string& fileName) override;
    void ApplySettings(const QmSettings& settings) override;
    void CollectSettings(QmSettings& settings) const override;
    void ShowSampleCountInUse() override;
    InstrumentStepTable InstrumentSteps(MeasurementForm form) const override;
    void SetInstrumentSteps(MeasurementForm form, const InstrumentStepTable& table) override;
    RegisterStepTable RegisterSteps() const override;
    void ShowRegisterSteps(const RegisterStepTable& table) override;
    void SizeResultsToRegisterSteps() override;
    void SetTemperatureTimerEnabled(bool enabled) override;

private:
    InstrumentStepForm* instrumentForm(MeasurementForm form) const;

    BenchForms& forms_;
};

} // namespace qm::bench
