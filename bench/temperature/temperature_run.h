#pragma once
// One temperature test run without a window: "T-Begin" steps the chamber
// through the plan and waits for a stable temperature before each row's
// steps; "T-Test" runs the steps for every plan row at the present
// temperature. Each step drives the power supply, the calibrator, the chip's
// registers, the trigger, the capture and the meters, keeps the figures in
// the result and meter stores and rewrites the result files. Whatever ends a
// run (the last row, "Stop", a failed instrument, an error), the closing
// steps run: run file, chamber stop, calibrator standby, controls enabled;
// the status bar then says how the run ended, and a message names whatever
// did not happen (a closing step that did not reach its instrument first).
#include "bench/core/bench_context.h"
#include "bench/files/step_table_records.h"
#include "bench/instruments/instrument_protocols.h"
#include "bench/temperature/meter_readings.h"
#include "bench/temperature/temperature_plan.h"
#include "bench/temperature/temperature_result_files.h"
#include "bench/temperature/temperature_result_store.h"
#include "bench/temperature/temperature_run_services.h"

#include <optional>
#include <string>
#include <vector>

namespace qm::bench {

// What each step measures (the items of the "CADCBRY" list).
enum class RunMeasure { AdcAndMeters = 0, Adc = 1, Meters = 2 };

// What a run is defined by, taken from the controls when it starts: the
// plan, the step tables and the stability time, whose controls stay disabled
// until it ends.
struct TemperatureRunSetup {
    std::vector<PlanRowTexts> Plan; // plan rows 1..n, columns 1 to 4
    RegisterStepTable Registers;
    InstrumentStepTable Fluke;
    InstrumentStepTable Power;
    int ModeRows = kDefaultStepRows;
    std::string StableMinutesText = "20";
    std::string TemperatureTitle = "溫度";
    std::string HumidityTitle = "濕度";
};

// The run choices the user may change while a run goes on: the run reads
// them afresh wherever a step uses them, as the controls stand then.
struct TemperatureRunOptions {
    std::string PowerDelayText = "2000";
    RunMeasure Measure = RunMeasure::Adc;
    bool FullFile = false;
    bool FlukeNoInit = false;
    bool AdcAndTemp = false;
};

// What the run shows on its form.
class TemperatureRunView {
public:
    virtual ~TemperatureRunView() = default;
    // The result grid gets `steps` step columns and is emptied.
    virtual void PrepareResults(int planRows, int steps) = 0;
    virtual void ShowResult(int step, int planRow, const std::string& text) = 0;
    virtual void RunStateChanged(bool running) = 0;
    // The run choices as the controls hold them now.
    virtual TemperatureRunOptions Options() const = 0;
    // A message box; `runError` is the chamber's run-command failure box.
    virtual void ShowMessage(const std::string& text, bool runError) = 0;
};

inline constexpr char kChamberRunErrorText[] = "溫控廂 RUN ERROR!!!!!!!";
// Status panel 2 when the calibrator sent no line back.
inline constexpr char kCalibratorSilentText[] = "No answer from the calibrator";
// Status panel 2 when "STBY" is pressed with no calibrator chosen.
inline constexpr char kNoCalibratorText[] = "No calibrator chosen: STBY not sent";

class TemperatureRun {
public:
    TemperatureRun(BenchContext& context, TemperatureRunLink& link, TemperatureRunAnalysis& analysis,
        TemperatureRunView& view);

    // Other chip-link and analysis services (tests script them); not while running.
    void SetServices(TemperatureRunLink& link, TemperatureRunAnalysis& analysis)
    {
        link_ = &link;
        analysis_ = &analysis;
    }

    // Why the setup cannot run (empty: it can): plans that do not fit the
    // result tables, a stability time that is no number.
    static std::string CheckSetup(const TemperatureRunSetup& setup);

    // "T-Begin" and "T-Test". Refused while a run is in progress.
    void RunChamber(const TemperatureRunSetup& setup);
    void RunBench(const TemperatureRunSetup& setup);
    // "Stop": the run ends at its next look at the flag.
    void Stop() { running_ = false; }
    bool Running() const { return running_; }

    // The calibrator's standby and operate commands; the reply line goes to
    // status panel 2. True when a line came. Without a calibrator chosen
    // nothing is sent: "STBY" says so, "OPER" says nothing.
    bool FlukeSTBY();
    bool FlukeOPER();
    // The range-lock sequence for the two lock boxes.
    void RangeLock(bool lock3V, bool lock330mV);

    // "SaveData" and the end of every step: the summary file and, unless only
    // the ADC is measured, the meter file, as the choices stand now; an empty
    // text when both were written.
    std::string SaveData();

    // Rewrites the result grid from the store (rows and steps of the last run).
    void RefillResults();

    TemperatureResultStore& Store() { return store_; }
    MeterReadings& Meters() { return meters_; }
    InstrumentProtocols& Protocols() { return protocols_; }

    int TempIndex = 0;
    std::int64_t StableStartMs = 0;
    int RegColumnCount = 0;
    int StepCount = 0;
    int TempCount = 0;
    int FileCounter = 0;
    // The trigger wait of the last step whose delay cell held an integer.
    int TriggerSeconds = 0;

private:
    void begin(const char* name, const TemperatureRunSetup& setup);
    std::string chamberLoop();
    void finish(const std::string& failure);
    std::string closingProblems();
    void TTESTCOM();
    void runStep(int k);
    bool LoadTemp();
    std::optional<int> ReadTemp();
    bool writeWithRetry(std::uint16_t address, std::int32_t first, std::int32_t second);
    double planValue(int row, int column) const;
    void measureMeters(int k);
    void copyFigures(int k, bool captured);
    void saveFullSampleFile(bool pairCapture);
    // What the calibrator made of an exchange, judged by its reply line.
    enum class CalibratorAnswer { Took, Silent, Refused };
    CalibratorAnswer calibratorWord(const char* word);
    // Reads the calibrator's reply line, shows it in status panel 2 and
    // judges it against the first text sent in the exchange.
    CalibratorAnswer readCalibratorAnswer(const std::string& firstSent);
    void noteCalibrator(int k, CalibratorAnswer answer);
    // Sends a power-supply command as a query, once more when nothing came
    // back; false when the command did not go out whole (the supply is gone).
    bool powerCommand(const std::string& text);
    TemperatureResultSource resultSource(bool adcAndTemp) const;
    void status(int panel, const std::string& text);
    void waitMs(std::int64_t ms);
    void pump();

    BenchContext& context_;
    BenchState& state_;
    TemperatureRunLink* link_;
    TemperatureRunAnalysis* analysis_;
    TemperatureRunView& view_;
    InstrumentProtocols protocols_;
    TemperatureResultStore store_;
    MeterReadings meters_;
    TemperatureRunSetup setup_;
    bool running_ = false;
    // The run ended for a failure, not by its last step or "Stop".
    bool endedEarly_ = false;
    const char* name_ = "";
    int stableMinutes_ = 0;
    // Steps whose capture could not run, steps at which the calibrator did
    // not answer or did not take its commands, and steps whose power-supply
    // commands did not reach it; told once the run has ended.
    std::vector<std::string> uncaptured_;
    std::vector<std::string> calibratorSilent_;
    std::vector<std::string> calibratorRefused_;
    std::vector<std::string> powerNotTaken_;
    std::string lastCalibratorLine_;
};

} // namespace qm::bench
