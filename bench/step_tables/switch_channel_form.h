#pragma once
// TWeightCAL, "Switch ADC Channel Test": holds the switched-channel step
// settings and keeps them in the step file; never shown.
#include "bench/forms/bench_form.h"
#include "bench/files/closing_write.h"
#include "bench/files/step_adc_file.h"

#include <array>
#include <string>

class QCheckBox;
class QComboBox;

namespace qm::bench {

class TWeightCAL : public BenchForm {
    Q_OBJECT
public:
    TWeightCAL(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // The default settings: 2 and 0 for the two lists, no channel, values 0.
    void FormCreate() override;
    // Reads the step file into the settings, writing it first when it is
    // missing. Returns what went wrong with the file (empty when nothing
    // did) for the main window to report; a file that cannot be read leaves
    // the settings as they were.
    virtual std::string LoadConfig(const std::string& fileName);
    // Writes the settings to the step file (replacing it whole, after
    // keeping the content of a file LoadConfig could not read) and returns
    // what the main window tells of it at close.
    virtual ClosingWrite SaveConfig(const std::string& fileName);

    // Shows the settings in the lists and channel boxes (no handler runs); an
    // item index outside its list shows as no selection, which reads as -1.
    void ShowSettings();

    // The samples-per-step and loop lists and the eight channel boxes.
    QComboBox* EvStepLen = nullptr;
    QComboBox* LoopStep = nullptr;
    std::array<QCheckBox*, kStepChannelCount> SwitCh{};

    // The resolution list the analysis form copies its choice into, and the
    // shift list the settings file keeps; nothing reads them further.
    QComboBox* TXScale = nullptr;
    QComboBox* ADShift = nullptr;

    StepAdcSettings& Settings() { return settings_; }
    const StepAdcSettings& Settings() const { return settings_; }

private:
    StepAdcSettings settings_;
    bool leftUnread_ = false; // the step file was there but not read whole
};

} // namespace qm::bench
