/*
 * Drives a temperature run through the plan of temperatures and, at each temperature, through
 * every row of the register step table. RunChamber and RunBench both call begin, then their loop,
 * then finish. Errors thrown anywhere in a step, RunError or any other std::exception, are caught
 * there and become the end-of-run message. running_ is shared by all the methods: Stop, a failed
 * wait or a close request clears it, and the loops look at it between stages. TTESTCOM runs all
 * steps of one temperature and then advances TempIndex. Per-step instrument problems are gathered
 * in lists and reported only once, by finish.
 */
#include "bench/temperature/temperature_run.h"

#include "bench/capture/noise_figures.h"
#include "bench/core/bench_state.h"
#include "bench/core/number_text.h"
#include "bench/instruments/meter_reading_parser.h"
#include "platform/number_format.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qm::bench {

namespace {

// These three chamber word addresses are used as they stand: LoadTemp writes two-word pairs at the
// first two, and ReadTemp reads two words from the third.
constexpr std::uint16_t kSetPointWords = 0x0102;
constexpr std::uint16_t kSlopeWords = 0x0106;
constexpr std::uint16_t kPresentValueWords = 0x0001;
// Compared in tenths: with a target of 250, a reading of 263 is 13 away and inside the band, while
// 265 is 15 away and outside it.
constexpr int kBandTenths = 15;          // 1.5 degrees either side of the set point
constexpr std::int64_t kRetryMs = 1000;  // before an instrument exchange is tried again
constexpr std::int64_t kSettleMs = 4000; // after the instruments, before the trigger
constexpr std::int64_t kCalibratorReplyMs = 500;
constexpr std::int32_t kPowerDelayFallbackMs = 500;
constexpr std::int32_t kMeterRepeatMs = 1000;
constexpr std::uint16_t kChipIdAddress = 224;
// Each of a meter's four readings gets up to this many reads, kMeterRepeatMs apart.
constexpr int kMeterTries = 3;

// An error that ends the run with its message; the closing steps still run.
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const std::string& cell(const RegisterStepTable::Row& row, int column)
{
    return row[static_cast<std::size_t>(column)];
}

// Keys the lists shown by finish; noteCalibrator compares entries with this text as a prefix.
std::string stepName(int tempIndex, int step)
{
    return "temperature " + std::to_string(tempIndex) + ", step " + std::to_string(step);
}

// A paragraph of the end-of-run message: a title and the steps it concerns,
// at most a screenful of them.
void appendList(std::string& message, const std::string& title, const std::vector<std::string>& items)
{
    // With 15 items, 12 are listed, followed by "... and 3 more".
    constexpr std::size_t kShown = 12;
    if (items.empty())
        return;
    // The newline only separates paragraphs, so a message never starts with an empty line.
    message += (message.empty() ? "" : "\n") + title;
    for (std::size_t i = 0; i < items.size() && i < kShown; ++i)
        message += "\n" + items[i];
    if (items.size() > kShown)
        message += "\n... and " + std::to_string(items.size() - kShown) + " more";
}

// An empty line adds nothing, so an empty failure text leaves the message as it was.
void appendLine(std::string& message, const std::string& line)
{
    if (!line.empty())
        message += (message.empty() ? "" : "\n") + line;
}

} // namespace

TemperatureRun::TemperatureRun(BenchContext& context, TemperatureRunLink& link, TemperatureRunAnalysis& analysis,
    TemperatureRunView& view)
    : context_(context), state_(context.state), link_(&link), analysis_(&analysis), view_(view), protocols_(context)
{
}

// Returns an empty string when the setup can run, otherwise the text to show. begin relies on this
// check for the stability minutes, since it falls back to 0 there.
std::string TemperatureRun::CheckSetup(const TemperatureRunSetup& setup)
{
    const int rows = static_cast<int>(setup.Plan.size());
    if (rows > kMaxPlanRows)
        return "The plan has " + std::to_string(rows) + " temperatures; a run can keep the results of at most "
            + std::to_string(kMaxPlanRows) + ". Make the plan smaller and press SET.";
    if (setup.ModeRows > kMaxRunSteps)
        return "A run can keep the results of at most " + std::to_string(kMaxRunSteps) + " steps.";
    const std::optional<int> minutes = ParseInteger(setup.StableMinutesText);
    if (!minutes || *minutes < 0)
        return "The stability time \"" + setup.StableMinutesText + "\" is not a number of minutes.";
    return {};
}

void TemperatureRun::status(int panel, const std::string& text)
{
    if (context_.status)
        context_.status->setStatusText(panel, text);
}

// The wait is given in days, so milliseconds are scaled. A wait that fails means the program is
// closing.
void TemperatureRun::waitMs(std::int64_t ms)
{
    if (!context_.waits.WaitDays(static_cast<double>(ms) * kOneMsInDays))
        running_ = false; // the program is closing: as "Stop"
}

// Processes pending events, so that a Stop press or a close request can clear running_ between
// reads.
void TemperatureRun::pump()
{
    context_.waits.pump().processEvents();
    if (context_.waits.closeRequested())
        running_ = false;
}

// Resets every per-run list and the result store. The files this run writes can then show only its
// own figures, with NaN where nothing was measured yet.
void TemperatureRun::begin(const char* name, const TemperatureRunSetup& setup)
{
    name_ = name;
    setup_ = setup;
    stableMinutes_ = ParseInteger(setup.StableMinutesText).value_or(0);
    endedEarly_ = false;
    uncaptured_.clear();
    calibratorSilent_.clear();
    calibratorRefused_.clear();
    powerNotTaken_.clear();
    store_.Forget();
    // TESTINI
    running_ = true;
    TempIndex = 1;
    TempCount = static_cast<int>(setup_.Plan.size());
    RegColumnCount = RegisterColumnCount(setup_.Registers.Header);
    // The step count comes from the register table together with ModeRows.
    StepCount = StepRowCount(setup_.Registers.Steps, setup_.ModeRows);
    view_.RunStateChanged(true);
    view_.PrepareResults(TempCount, StepCount);
}

void TemperatureRun::RunChamber(const TemperatureRunSetup& setup)
{
    // A start that arrives through pumped events while a run is going returns at once.
    if (running_)
        return;
    begin("T-Begin", setup);
    std::string failure;
    try {
        failure = chamberLoop();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Reached after a caught exception too, so the closing steps and the run file always happen.
    finish(failure);
}

void TemperatureRun::RunBench(const TemperatureRunSetup& setup)
{
    if (running_)
        return;
    begin("T-Test", setup);
    std::string failure;
    try {
        // Without a chamber, no temperature is waited for: each TTESTCOM runs all steps at the
        // current plan row and then moves on to the next one.
        while (running_ && TempIndex <= TempCount)
            TTESTCOM();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    finish(failure);
}

// Returns the failure text, or empty when the run finished, was stopped, or ended early after
// showing its own message.
std::string TemperatureRun::chamberLoop()
{
    if (!LoadTemp())
        return "The chamber did not take the set points of temperature " + std::to_string(TempIndex)
            + "; the run has ended.";
    // Tried twice, one second apart. A second failure ends the run through endedEarly_ with no
    // failure text, because the message is already shown.
    if (!protocols_.ChamberRun()) {
        waitMs(kRetryMs);
        if (!protocols_.ChamberRun()) {
            view_.ShowMessage(kChamberRunErrorText, true);
            endedEarly_ = true;
            return {};
        }
    }
    const std::string readFailure = "The chamber did not tell its temperature; the run has ended.";
    platform::Clock& clock = context_.waits.clock();
    while (running_ && TempIndex <= TempCount) {
        // The plan value in tenths: "25.5" becomes 255.
        const double target = planValue(TempIndex, 0) * 10.0;
        bool measured = false;
        while (!measured) {
            // Approach: until the temperature is inside the band.
            pump();
            std::optional<int> pv = ReadTemp();
            if (!pv)
                return readFailure;
            // Panel 1 shows the reading in degrees: 253 becomes "25.30".
            status(1, platform::formatFixed(*pv / 10.0, 2));
            // Looked at in the band too: a temperature that swings in and out
            // at every read never reaches the stability wait's own look.
            if (!running_)
                return {};
            if (std::fabs(*pv - target) >= kBandTenths) {
                waitMs(kRetryMs);
                continue;
            }
            // In the band: it must stay there for the whole stability time;
            // leaving it starts the approach again.
            StableStartMs = clock.nowMs();
            for (;;) {
                waitMs(kRetryMs);
                pv = ReadTemp();
                if (!pv)
                    return readFailure;
                // Leaving the band ends this inner loop. Since measured is still false, the
                // approach starts again, and the timer restarts on the next entry into the band.
                if (std::fabs(*pv - target) >= kBandTenths)
                    break;
                pump();
                if (!running_)
                    return {};
                status(1, platform::formatFixed(*pv / 10.0, 2));
                const std::int64_t elapsedMs = clock.nowMs() - StableStartMs;
                status(2, ClockText(elapsedMs / 1000));
                // Strictly longer than the stability time: with 10 minutes, more than 600000 ms.
                // With 0, the first in-band read after the one-second wait measures.
                if (elapsedMs > static_cast<std::int64_t>(stableMinutes_) * 60000) {
                    // TTESTCOM advances TempIndex, so the check below loads the next temperature
                    // only while one remains.
                    TTESTCOM();
                    measured = true;
                    break;
                }
            }
        }
        if (TempIndex <= TempCount && !LoadTemp())
            return "The chamber did not take the set points of temperature " + std::to_string(TempIndex)
                + "; the run has ended.";
    }
    return {};
}

// The run counts as finished only if it is still running, has no failure, did not end early and
// has passed the last temperature. It counts as stopped if it has no failure and did not end early
// but is not finished. Any other case ended early.
void TemperatureRun::finish(const std::string& failure)
{
    const bool finished = running_ && failure.empty() && !endedEarly_ && TempIndex > TempCount;
    const bool stopped = failure.empty() && !endedEarly_ && !finished;
    running_ = false;
    view_.RunStateChanged(false);
    // The closing problems come first, so a calibrator that may still drive its output heads the
    // message.
    std::string message = closingProblems();
    appendLine(message, failure);
    appendList(message, "The calibrator did not answer at:", calibratorSilent_);
    appendList(message, "The calibrator did not take its commands at:", calibratorRefused_);
    appendList(message, "The power supply did not take its commands at:", powerNotTaken_);
    appendList(message, "Not captured (no USB adapter):", uncaptured_);

    // Short enough for its third of the status bar.
    std::string ending = std::string(name_) + (finished ? " finished" : stopped ? " stopped" : " ended early");
    if (!message.empty())
        ending += " - see the message";
    else if (finished)
        ending += ": " + std::to_string(TempCount) + " temperatures, " + std::to_string(StepCount) + " steps";
    status(1, ending);
    if (!message.empty())
        view_.ShowMessage(message, false);
}

// The closing steps, and what each one that did not reach its instrument
// leaves behind; the calibrator first, as it may still drive its output.
std::string TemperatureRun::closingProblems()
{
    // Written at the end of every run, including failed and stopped ones, from whatever the store
    // holds by then.
    const ResultFileOutcome run
        = TemperatureResultFiles(context_.programFolder).SaveOutA(resultSource(view_.Options().AdcAndTemp));
    // Called even in a bench run; a failed stop is reported only when the chamber port is open.
    const bool chamberStopped = protocols_.ChamberStop();
    // Only a calibrator the run could use is asked (and spoken of).
    const CalibratorAnswer standby = calibratorWord("STBY");

    std::string problems;
    if (state_.FlukePort.Opened && standby == CalibratorAnswer::Silent)
        appendLine(problems, "The calibrator did not answer STBY: it may still be operating with its output on. "
                             "Put it to standby at the instrument.");
    if (state_.FlukePort.Opened && standby == CalibratorAnswer::Refused)
        appendLine(problems, "The calibrator did not take STBY (it answered \"" + lastCalibratorLine_
                + "\"): it may still be operating with its output on. Put it to standby at the instrument.");
    if (!chamberStopped && state_.ChamberPort.Opened)
        appendLine(problems, "The chamber did not confirm its stop command: it may still be running. "
                             "Stop it at its controller.");
    // Reported last, after the instruments left in an unsafe state.
    if (!run.Ok)
        appendLine(problems, "The run file was not written: " + run.Error);
    return problems;
}

// The row is 1-based and checked by at(); a cell that is not a number ends the run through
// RunError with the row and the text.
double TemperatureRun::planValue(int row, int column) const
{
    const std::string& text = setup_.Plan.at(static_cast<std::size_t>(row - 1))[static_cast<std::size_t>(column)];
    const std::optional<double> value = platform::parseDouble(text);
    if (!value)
        throw RunError("Temperature " + std::to_string(row) + " of the plan: \"" + text + "\" is not a number.");
    return *value;
}

// Two attempts with one second between them; only the second attempt's result counts.
bool TemperatureRun::writeWithRetry(std::uint16_t address, std::int32_t first, std::int32_t second)
{
    const std::array<std::int32_t, 2> words{first, second};
    if (protocols_.WriteChamberWords(address, words))
        return true;
    waitMs(kRetryMs);
    return protocols_.WriteChamberWords(address, words);
}

// Each value is floored and then scaled: "25.7" gives 250. Columns 0 and 1 go to the set-point
// address and columns 2 and 3 to the slope address. The second write is skipped when the first one
// fails.
bool TemperatureRun::LoadTemp()
{
    auto tenths = [this](int column) { return static_cast<std::int32_t>(std::floor(planValue(TempIndex, column))) * 10; };
    if (!writeWithRetry(kSetPointWords, tenths(0), tenths(1)))
        return false;
    return writeWithRetry(kSlopeWords, tenths(2), tenths(3));
}

// Up to two reads, one second apart. The reply is clipped to the smaller of the bytes read and the
// buffer size before it is parsed.
std::optional<int> TemperatureRun::ReadTemp()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0)
            waitMs(kRetryMs);
        if (!protocols_.ReadChamberWords(kPresentValueWords, 2))
            continue;
        const auto& rx = state_.Serial.RxBuffer;
        const std::size_t length = std::min<std::size_t>(state_.Serial.BytesRead, rx.size());
        if (const std::optional<int> pv = ChamberTemperatureTenths(std::span<const std::uint8_t>(rx.data(), length)))
            return pv;
    }
    return std::nullopt;
}

void TemperatureRun::TTESTCOM()
{
    // The adapter is looked for afresh only on its own links: the serial link
    // does without it, and a run over that link must not report it missing.
    // An adapter already open stays so, for the target reset.
    if (link_->LinkKind() != kLinkRs232) {
        // Closed and then checked again, so an adapter plugged in or pulled since the last
        // temperature is seen.
        link_->CloseUsb();
        link_->CheckUsb();
    }
    // A step ends the loop only after it has finished, so a Stop never leaves a step half done
    // between its instruments.
    for (int k = 1; k <= StepCount; ++k) {
        runStep(k);
        // A close that came during the step (it cut the capture short) stops
        // the run here, as "Stop" does, before another step writes the chip.
        if (context_.waits.closeRequested())
            running_ = false;
        if (!running_)
            break;
    }
    // Advances even after a stop. finish then still refuses "finished", because running_ is false.
    ++TempIndex;
}

// The register row is taken with at(), so a step beyond the table throws and ends the run.
void TemperatureRun::runStep(int k)
{
    const RegisterStepTable::Row& row = setup_.Registers.Steps.at(static_cast<std::size_t>(k - 1));
    // Gives null for a step the instrument table does not reach or does not use, so a shorter
    // table simply leaves that instrument alone.
    const auto step = [](const InstrumentStepTable& table, int k) -> const InstrumentStepRow* {
        if (k < 1 || k > static_cast<int>(table.Rows.size()))
            return nullptr;
        const InstrumentStepRow& r = table.Rows[static_cast<std::size_t>(k - 1)];
        return InstrumentStepInUse(r.Step) ? &r : nullptr;
    };

    // 1. Target reset (through the adapter, so only while it is open) and
    // the plan values this row is measured at.
    if (link_->UsbAdapterOpen() && link_->LinkKind() != kLinkQm7200) {
        link_->ResetTarget();
        link_->ReadBytes(kChipIdAddress, 4);
    }
    if (link_->ChipReachable())
        status(1, "Channel - " + std::to_string(TempIndex) + " , Step - " + std::to_string(k));
    // Index 0 stays unused; these are the values the run file shows for this row.
    store_.PlanTemperature.at(static_cast<std::size_t>(TempIndex)) = planValue(TempIndex, 0);
    store_.PlanHumidity.at(static_cast<std::size_t>(TempIndex)) = planValue(TempIndex, 1);

    // 2. Power supply.
    if (const InstrumentStepRow* power = step(setup_.Power, k); power && state_.PowerPort.Opened) {
        bool taken = powerCommand(power->Command);
        if (!StartsWithNoCase(power->Command, "OUTP OFF"))
            taken = powerCommand("OUTP ON") && taken;
        if (!taken)
            powerNotTaken_.push_back(stepName(TempIndex, k));
        // The power delay falls back to 500 ms when its text is not an integer.
        waitMs(ParseInteger(view_.Options().PowerDelayText).value_or(kPowerDelayFallbackMs));
        status(0, power->Step + " - " + power->Command);
    }

    // 3. Calibrator command, sent again once when no reply line came.
    const InstrumentStepRow* fluke = step(setup_.Fluke, k);
    // Sent again once, only when no line came back. The reply is checked against the first command
    // of the sequence: "STBY" when standby goes first.
    if (fluke && state_.FlukePort.Opened) {
        CalibratorAnswer answer = CalibratorAnswer::Silent;
        for (int attempt = 0; attempt < 2 && answer == CalibratorAnswer::Silent; ++attempt) {
            const bool standbyFirst = !view_.Options().FlukeNoInit;
            if (standbyFirst) {
                protocols_.SendText(state_.FlukePort, "STBY");
                protocols_.SendText(state_.FlukePort, "\r");
            }
            protocols_.SendText(state_.FlukePort, fluke->Command);
            protocols_.SendText(state_.FlukePort, "\r");
            waitMs(kCalibratorReplyMs);
            answer = readCalibratorAnswer(standbyFirst ? std::string("STBY") : fluke->Command);
        }
        noteCalibrator(k, answer);
    }

    // 4. Registers.
    if (link_->ChipReachable()) {
        for (int c = 1; c <= RegColumnCount; ++c)
            link_->WriteByte(static_cast<int>(HexStrToInt(cell(setup_.Registers.Header, c))),
                static_cast<std::uint8_t>(HexStrToInt(cell(row, c))));
    }

    // 5. Calibrator output on.
    if (fluke && !StartsWithNoCase(fluke->Command, "STBY")) {
        CalibratorAnswer answer = calibratorWord("OPER");
        if (answer == CalibratorAnswer::Silent)
            answer = calibratorWord("OPER");
        noteCalibrator(k, answer);
    }

    // 6. Let the instruments settle.
    waitMs(kSettleMs);

    // 7. Trigger, twice.
    analysis_->ClrTMP();
    analysis_->SetCaptureButtonEnabled(false);
    // Two trigger rounds; the second is skipped after a stop. A delay cell that is not an integer
    // keeps the previous TriggerSeconds.
    for (int round = 0; round < 2; ++round) {
        if (round == 1 && !running_)
            break;
        if (link_->LinkKind() != kLinkQm7200 && link_->ChipReachable())
            analysis_->TMPTRIGER(0);
        if (const std::optional<int> seconds = ParseInteger(cell(row, RegisterStepTable::kDelayColumn)))
            TriggerSeconds = *seconds;
        analysis_->WaitTRIGER(TriggerSeconds);
    }

    // 8. Capture.
    const TemperatureRunOptions capture = view_.Options();
    // When only the meters are measured, nothing is captured and the figure tables keep NaN for
    // this step.
    if (capture.Measure != RunMeasure::Meters) {
        const std::string& refVolt = cell(row, RegisterStepTable::kAcmColumn);
        analysis_->SetRefVoltText(refVolt);
        bool captured = false;
        if (link_->ChipReachable())
            captured = capture.AdcAndTemp ? analysis_->CatchACDCOMSH(refVolt) : analysis_->CatchACDCOM(refVolt);
        else
            uncaptured_.push_back(stepName(TempIndex, k));
        copyFigures(k, captured);
    }

    // 9. Meters.
    if (view_.Options().Measure != RunMeasure::Adc)
        measureMeters(k);

    // 10. Result grid and summary files.
    view_.ShowResult(k, TempIndex, FigureText(store_.Mean.at(TempIndex, k)));
    analysis_->SetCaptureButtonEnabled(true);
    // A summary or meter file that cannot be written ends the run with its error.
    if (const std::string problem = SaveData(); !problem.empty())
        throw RunError(problem);

    // 12. The full sample file, of the kind of capture this step made.
    if (running_ && view_.Options().FullFile)
        saveFullSampleFile(capture.AdcAndTemp);
}

void TemperatureRun::copyFigures(int k, bool captured)
{
    const ResultSlotArray& slots = state_.ChipState.ResultSlots;
    // A step whose capture did not run has no figures (not those of an
    // earlier step, nor zeros that read as a measurement).
    auto figure = [&](int slot) { return captured ? slots[slot] : std::numeric_limits<double>::quiet_NaN(); };
    const int t = TempIndex;
    store_.Mean.at(t, k) = figure(4);
    store_.VppNv.at(t, k) = figure(6);
    store_.RmsNv.at(t, k) = figure(7);
    store_.Enob.at(t, k) = figure(8);
    store_.VppCount.at(t, k) = figure(9);
    store_.RmsCount.at(t, k) = figure(10);
    store_.NoiseFree.at(t, k) = figure(11);
    store_.TMean.at(t, k) = figure(12);
    store_.TVppNv.at(t, k) = figure(14);
    store_.TRmsNv.at(t, k) = figure(15);
    store_.TEnob.at(t, k) = figure(16);
    store_.TVppCount.at(t, k) = figure(17);
    store_.TRmsCount.at(t, k) = figure(18);
    store_.TNoiseFree.at(t, k) = figure(19);
}

// Only opened meters are read. When all tries fail, the last read's value is kept, and the unit
// comes from the flags of the last read.
void TemperatureRun::measureMeters(int k)
{
    for (int m = 0; m < kMeterCount; ++m) {
        if (!state_.MeterPorts[static_cast<std::size_t>(m)].Opened)
            continue;
        std::array<double, 4> readings{};
        std::uint8_t flagA = 0;
        std::uint8_t flagB = 0;
        for (double& reading : readings) {
            bool error = false;
            for (int attempt = 0; attempt < kMeterTries; ++attempt) {
                if (attempt > 0)
                    context_.waits.DelayMs(kMeterRepeatMs);
                reading = protocols_.ReadMeter(m, error, flagA, flagB);
                if (!error)
                    break;
            }
        }
        // The four readings are combined by MiddleMean into the one value stored for this row and
        // step.
        meters_[m].Value(TempIndex, k) = MiddleMean(readings);
        meters_[m].UnitText(TempIndex, k) = MeterUnitText(flagA, flagB);
    }
}

// The source refers to store_ and meters_, so it must not outlive this run. The threshold is the
// one the analysis holds now.
TemperatureResultSource TemperatureRun::resultSource(bool adcAndTemp) const
{
    TemperatureResultSource source{store_, meters_};
    source.TempCount = TempCount;
    source.StepCount = StepCount;
    source.Threshold = analysis_->SpikeThreshold();
    source.AdcAndTemp = adcAndTemp;
    source.TemperatureTitle = setup_.TemperatureTitle;
    source.HumidityTitle = setup_.HumidityTitle;
    return source;
}

// The meter file is written unless only the ADC is measured. The two errors are joined by a
// newline, and empty means every file was written.
std::string TemperatureRun::SaveData()
{
    const TemperatureRunOptions options = view_.Options();
    const SaveDataOutcome outcome = TemperatureResultFiles(context_.programFolder)
                                        .ENSaveClick(resultSource(options.AdcAndTemp), options.Measure != RunMeasure::Adc);
    std::string problem = outcome.Summary.Ok ? std::string() : outcome.Summary.Error;
    if (outcome.Meters && !outcome.Meters->Ok)
        problem += (problem.empty() ? "" : "\n") + outcome.Meters->Error;
    return problem;
}

// A pair capture gives both channels; otherwise the grid cells are parsed, and a cell that is not
// an integer becomes 0.
void TemperatureRun::saveFullSampleFile(bool pairCapture)
{
    FullSampleSource source;
    source.AdcAndTemp = pairCapture;
    if (pairCapture) {
        source.AdcSamples = analysis_->AdcChannelSamples();
        source.TempSamples = analysis_->TempChannelSamples();
    } else {
        const int count = analysis_->KeptCount();
        source.GridSamples.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            source.GridSamples.push_back(ParseInteger(analysis_->GridCellText(i)).value_or(0));
    }
    source.Slots = state_.ChipState.ResultSlots;
    source.Threshold = analysis_->SpikeThreshold();
    // SaveTempFile moves FileCounter on only when the file is written, so a retry reuses the same
    // name.
    const ResultFileOutcome outcome = TemperatureResultFiles(context_.programFolder).SaveTempFile(FileCounter, source);
    if (!outcome.Ok)
        throw RunError(outcome.Error);
}

// Bounded by both the run's counts and the store: with TempCount 40 and PlanRows 31, it stops at
// row 30.
void TemperatureRun::RefillResults()
{
    for (int t = 1; t <= TempCount && t < store_.PlanRows; ++t) {
        for (int k = 1; k <= StepCount && k < store_.Steps; ++k)
            view_.ShowResult(k, t, FigureText(store_.Mean.at(t, k)));
    }
}

TemperatureRun::CalibratorAnswer TemperatureRun::calibratorWord(const char* word)
{
    if (!state_.FlukePort.Opened)
        return CalibratorAnswer::Silent; // no calibrator chosen: nothing to send or wait for
    protocols_.SendText(state_.FlukePort, word);
    protocols_.SendText(state_.FlukePort, "\r");
    waitMs(kCalibratorReplyMs);
    return readCalibratorAnswer(word);
}

TemperatureRun::CalibratorAnswer TemperatureRun::readCalibratorAnswer(const std::string& firstSent)
{
    // Cleared before each read.
    state_.Serial.TxBuffer.fill(0);
    const int length = protocols_.ReadLine(state_.FlukePort);
    lastCalibratorLine_ = length > 0 ? protocols_.LineText(length) : std::string();
    status(2, length > 0 ? lastCalibratorLine_ : std::string(kCalibratorSilentText));
    // No line means Silent. A line that echoes the first command sent means Took; any other line
    // means Refused and is kept for the message.
    if (length <= 0)
        return CalibratorAnswer::Silent;
    return CalibratorEchoes(lastCalibratorLine_, firstSent) ? CalibratorAnswer::Took : CalibratorAnswer::Refused;
}

void TemperatureRun::noteCalibrator(int k, CalibratorAnswer answer)
{
    if (!state_.FlukePort.Opened || answer == CalibratorAnswer::Took)
        return; // no calibrator chosen: nothing to answer
    std::vector<std::string>& steps = answer == CalibratorAnswer::Silent ? calibratorSilent_ : calibratorRefused_;
    std::string step = stepName(TempIndex, k);
    if (answer == CalibratorAnswer::Refused)
        step += ": \"" + lastCalibratorLine_ + "\"";
    // A step whose name already starts the last entry is not listed again, so a silent command and
    // then a silent OPER in one step give one entry.
    if (steps.empty() || steps.back().rfind(stepName(TempIndex, k), 0) != 0)
        steps.push_back(std::move(step));
}

// A reply is waited for on each send, and the send is repeated once when no reply came.
bool TemperatureRun::powerCommand(const std::string& text)
{
    std::string reply;
    // The supply answers queries only: no reply to a setting is no failure,
    // but a command that did not go out (the port gone) was not taken.
    if (!protocols_.SendQuery(state_.PowerPort, text, reply))
        protocols_.SendQuery(state_.PowerPort, text, reply);
    // Taken only when the last write's byte count equals the text's length plus two.
    return state_.Serial.BytesWritten == text.size() + 2;
}

// True for any reply, taken or refused. Without a port, the status panel says so and the result is
// false.
bool TemperatureRun::FlukeSTBY()
{
    if (!state_.FlukePort.Opened) {
        status(2, kNoCalibratorText);
        return false;
    }
    return calibratorWord("STBY") != CalibratorAnswer::Silent;
}

bool TemperatureRun::FlukeOPER()
{
    return calibratorWord("OPER") != CalibratorAnswer::Silent;
}

// Sent without reading replies. lock3V gives STBY, RANGELCK OFF, the 600 mV output, RANGELCK ON
// and then 0 V.
void TemperatureRun::RangeLock(bool lock3V, bool lock330mV)
{
    std::vector<std::string> texts{"STBY"};
    if (lock3V || lock330mV) {
        // With both locks set, the 600 mV text wins.
        texts.insert(texts.end(),
            {"RANGELCK OFF", lock3V ? "OUT 600 mV ,0 Hz " : "OUT 100 mV ,0 Hz ", "RANGELCK ON", "OUT 0 V ,0 Hz"});
    } else {
        texts.push_back("RANGELCK OFF");
    }
    for (const std::string& text : texts) {
        protocols_.SendText(state_.FlukePort, text);
        protocols_.SendText(state_.FlukePort, "\r");
    }
}

} // namespace qm::bench
