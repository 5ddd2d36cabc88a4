#pragma once
// What the main window asks of the measurement forms (analysis, switched
// channel, the two instrument step tables, temperature test): their windows
// to place, show and hide, their groups of the settings record, and the step
// tables of the File menu. The program's assembly hands the main window an
// implementation over the forms it created, so that the main window includes
// none of their headers.
#include "bench/files/closing_write.h"
#include "bench/files/step_table_records.h"

#include <string>

class QWidget;

namespace qm::bench {

struct QmSettings;

enum class MeasurementForm { Analysis, SwitchChannel, Fluke, Power, Temperature };

class MeasurementForms {
public:
    virtual ~MeasurementForms() = default;

    // The form's window; null while it is not created. The calls below are
    // made only for forms whose window exists.
    virtual QWidget* Window(MeasurementForm form) const = 0;

    // The switched-channel test's step file: what went wrong reading it
    // (empty when nothing did), and writing it back at close (what to tell
    // of that write).
    virtual std::string LoadSwitchChannelConfig(const std::string& fileName) = 0;
    virtual ClosingWrite SaveSwitchChannelConfig(const std::string& fileName) = 0;

    // The analysis and temperature test groups of the settings record.
    virtual void ApplySettings(const QmSettings& settings) = 0;
    virtual void CollectSettings(QmSettings& settings) const = 0;
    // The analysis form's sample-count list shows the count a capture takes.
    virtual void ShowSampleCountInUse() = 0;

    // The Fluke and Power step tables.
    virtual InstrumentStepTable InstrumentSteps(MeasurementForm form) const = 0;
    virtual void SetInstrumentSteps(MeasurementForm form, const InstrumentStepTable& table) = 0;

    // The temperature test's register steps.
    virtual RegisterStepTable RegisterSteps() const = 0;
    virtual void ShowRegisterSteps(const RegisterStepTable& table) = 0;
    virtual void SizeResultsToRegisterSteps() = 0;
    virtual void SetTemperatureTimerEnabled(bool enabled) = 0;
};

} // namespace qm::bench
