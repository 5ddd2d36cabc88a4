/*
 * Turns the temperature test's results into comma-separated text and writes it to files in the
 * program folder. Each result-file Save method first asks checkFits whether the plan's temperature
 * and step counts fit the store and every meter table, and stops with a message if not. It then
 * builds the text with one of the static Text methods and hands it to the writer given at
 * construction, which by default is platform::writeFileAtomically. The summary and meter files
 * fall back to a second name when the first write fails; the run file does not. Full-sample files
 * go to numbered names in their own folder.
 */
#include "bench/temperature/temperature_result_files.h"

#include "bench/capture/noise_figures.h"
#include "platform/big5_text.h"
#include "platform/number_format.h"
#include "platform/text_file.h"

#include <cmath>
#include <system_error>

namespace qm::bench {
namespace {

// S separates most fields; C, with no blank, goes before the threshold and between slot values.
constexpr std::string_view S = ", ";
constexpr std::string_view C = ",";
constexpr std::string_view kEol = "\r\n";

constexpr std::string_view kFigureTitles =
    "平均值, VPP(nV), RMS Noise(nV), Enob, VPP(count), RMS Noise(count), Noise Free, 比較值";
constexpr std::string_view kAdcTempTitles =
    " ,ADC-平均值, ADC-VPP(nV), ADC-RMS Noise(nV), ADC-Enob, ADC-VPP(count), ADC-RMS Noise(count), ADC-Noise Free, "
    "Temp-平均值, Temp-VPP(nV), Temp-RMS Noise(nV), Temp-Enob, Temp-VPP(count), Temp-RMS Noise(count), Temp-Noise Free, ";
constexpr std::string_view kTempChannelTitles =
    "Temp-平均值, Temp-VPP(nV), Temp-RMS Noise(nV), Temp-Enob, Temp-VPP(count), Temp-RMS Noise(count), Temp-Noise Free";

constexpr int kSamplesPerLine = 16;

// The titles go out in Big5, as in the analysis export: a spreadsheet that
// opens both shows them alike.
struct Big5Titles {
    std::string figures, adcTemp, tempChannel;
};
// The conversion to Big5 runs once, on first use, and every file after that reuses the converted
// titles.
const Big5Titles& titles() {
    static const Big5Titles big5{platform::Utf8ToBig5(kFigureTitles), platform::Utf8ToBig5(kAdcTempTitles),
        platform::Utf8ToBig5(kTempChannelTitles)};
    return big5;
}

// No measurement (NaN) is an empty cell; the row keeps its fields.
std::string f2(double value) { return FigureText(value); }

// A step counts as measured when its mean is finite; a NaN mean marks a step that was never
// measured.
bool measured(const TemperatureResultStore& store, int row, int step) { return std::isfinite(store.Mean.at(row, step)); }

// The spike threshold goes with the figures of a step that was measured.
std::string thresholdOf(const TemperatureResultSource& source, int row, int step) {
    // An unmeasured step leaves the threshold cell empty too, so the row has no stray value.
    return measured(source.Store, row, step) ? std::to_string(source.Threshold) : std::string();
}

// Mean to NoiseFree of one step, separated by S.
void appendFigures(std::string& out, const TemperatureResultStore& store, int row, int step) {
    // There are seven fields and no separator after the last one; each caller adds what follows.
    out += f2(store.Mean.at(row, step)); out += S;
    out += f2(store.VppNv.at(row, step)); out += S;
    out += f2(store.RmsNv.at(row, step)); out += S;
    out += f2(store.Enob.at(row, step)); out += S;
    out += f2(store.VppCount.at(row, step)); out += S;
    out += f2(store.RmsCount.at(row, step)); out += S;
    out += f2(store.NoiseFree.at(row, step));
}

void appendTempFigures(std::string& out, const TemperatureResultStore& store, int row, int step) {
    out += f2(store.TMean.at(row, step)); out += S;
    out += f2(store.TVppNv.at(row, step)); out += S;
    out += f2(store.TRmsNv.at(row, step)); out += S;
    out += f2(store.TEnob.at(row, step)); out += S;
    out += f2(store.TVppCount.at(row, step)); out += S;
    out += f2(store.TRmsCount.at(row, step)); out += S;
    out += f2(store.TNoiseFree.at(row, step));
}

void appendPlanValues(std::string& out, const TemperatureResultStore& store, int row) {
    // The plan values are indexed by plan row alone, so every step of one temperature repeats the
    // same two values.
    out += f2(store.PlanTemperature.at(static_cast<std::size_t>(row)));
    out += S;
    out += f2(store.PlanHumidity.at(static_cast<std::size_t>(row)));
    out += S;
}

// Plans larger than the tables are refused before anything is written.
std::string checkFits(const TemperatureResultSource& source) {
    // The loops index rows 1 to TempCount and steps 1 to StepCount, so checking the largest pair
    // covers every cell. For example, 30 temperatures by 10001 steps fit the 31 by 10002 meter
    // tables, but 31 temperatures do not.
    bool fits = source.Store.fits(source.TempCount, source.StepCount);
    for (const MeterAll& meter : source.Meters.Meters)
        fits = fits && meter.fits(source.TempCount, source.StepCount);
    if (fits)
        return {};
    return "The results of " + std::to_string(source.TempCount) + " temperatures and " + std::to_string(source.StepCount) +
        " steps do not fit the result tables";
}

template <typename Sample, typename Format>
void appendSampleLines(std::string& out, const std::vector<Sample>& samples, Format format) {
    // A last group of fewer than sixteen samples is left out.
    const std::size_t whole = samples.size() / kSamplesPerLine * kSamplesPerLine;
    for (std::size_t i = 0; i < whole; ++i) {
        out += format(samples[i]);
        out += S;
        if ((i + 1) % kSamplesPerLine == 0)
            out += kEol;
    }
}

// Samples from the ADC-and-temperature mode are doubles and are printed rounded to whole numbers.
// Grid samples are integers and use to_string.
std::string wholeNumber(double value) { return platform::formatC("%.0f", value); }

void appendSlots(std::string& out, const ResultSlotArray& slots, std::initializer_list<int> numbers) {
    bool first = true;
    // The slots appear in the order listed, joined by a bare comma: {4, 6} gives slot 4, then a
    // comma, then slot 6.
    for (int n : numbers) {
        if (!first)
            out += C;
        first = false;
        out += f2(slots[n]);
    }
}

} // namespace

TemperatureResultFiles::TemperatureResultFiles(std::filesystem::path programFolder, ResultFileWriter writer)
    : folder_(std::move(programFolder)), writer_(std::move(writer)) {
    // An empty writer is replaced, so writer_ is always callable when the write methods run.
    if (!writer_)
        writer_ = [](const std::filesystem::path& path, std::string_view text, std::string* error) {
            return platform::writeFileAtomically(path, text, error);
        };
}

std::string TemperatureResultFiles::FormatMeterValue(double value) {
    if (!std::isfinite(value))
        return platform::formatC("%f", value);
    std::string text = platform::formatC("%.8f", value);
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        std::size_t end = text.size();
        while (end > point + 1 && text[end - 1] == '0')
            --end;
        if (end == point + 1)
            --end;  // no decimals left: no point either
        text.resize(end);
    }
    const bool negative = !text.empty() && text[0] == '-';
    std::string digits = text.substr(negative ? 1 : 0);
    // '#' shows no leading zero: 0.5 is ".5".
    if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.')
        digits.erase(0, 1);
    if (digits.empty() || digits == "0")
        return "0";  // zero, also a tiny value that rounds to it, keeps one digit and no sign
    return (negative ? "-" : "") + digits;
}

std::string TemperatureResultFiles::RunFileText(const TemperatureResultSource& source) {
    std::string out;
    out += ", , "; out += S; out += "Test #0"; out += S; out += S; out += S; out += kEol;
    out += platform::Utf8ToBig5(source.TemperatureTitle); out += S; out += platform::Utf8ToBig5(source.HumidityTitle); out += S;
    out += " ,"; out += titles().figures; out += kEol;
    // Temperatures form the outer loop. With 2 temperatures and 3 steps, the six data lines go t1
    // k1, t1 k2, t1 k3, then t2 k1 to k3, each starting with that temperature's plan values.
    for (int t = 1; t <= source.TempCount; ++t) {
        for (int k = 1; k <= source.StepCount; ++k) {
            appendPlanValues(out, source.Store, t);
            out += std::to_string(k); out += S;
            appendFigures(out, source.Store, t, k);
            out += C; out += thresholdOf(source, t, k); out += kEol;
        }
    }
    return out;
}

std::string TemperatureResultFiles::SummaryFileText(const TemperatureResultSource& source, int testNumber) {
    std::string out;
    out += "Test #"; out += std::to_string(testNumber); out += S; out += S; out += S; out += kEol;
    // In the ADC-and-temperature mode, the temperature channel's seven figures take the place of
    // the threshold at the end of each line.
    if (source.AdcAndTemp) {
        out += titles().adcTemp;
    } else {
        out += " ,"; out += titles().figures;
    }
    out += kEol;
    for (int t = 1; t <= source.TempCount; ++t) {
        for (int k = 1; k <= source.StepCount; ++k) {
            // Unlike the run file, summary lines carry no plan values, only the step number and
            // figures.
            out += std::to_string(k); out += S;
            appendFigures(out, source.Store, t, k);
            if (source.AdcAndTemp) {
                out += S;
                appendTempFigures(out, source.Store, t, k);
            } else {
                out += C; out += thresholdOf(source, t, k);
            }
            out += kEol;
        }
    }
    return out;
}

std::string TemperatureResultFiles::MeterFileText(const TemperatureResultSource& source) {
    std::string out = ", , ";
    // The header has one "Test #m" group per meter. Each data line repeats the step number ahead
    // of every meter's value and unit.
    for (int m = 0; m < kMeterCount; ++m) {
        out += S; out += "Test #"; out += std::to_string(m); out += S; out += S;
    }
    out += kEol;
    for (int t = 1; t <= source.TempCount; ++t) {
        for (int k = 1; k <= source.StepCount; ++k) {
            appendPlanValues(out, source.Store, t);
            for (int m = 0; m < kMeterCount; ++m) {
                const MeterAll& meter = source.Meters[m];
                out += S; out += std::to_string(k); out += S;
                out += FormatMeterValue(meter.Value(t, k)); out += S;
                out += meter.UnitText(t, k);
            }
            out += kEol;
        }
    }
    return out;
}

std::string TemperatureResultFiles::FullSampleFileText(const FullSampleSource& source) {
    std::string out;
    // The sample lines come first, then the title row, then the figure slots and the threshold. In
    // the ADC-and-temperature mode, a second block follows with temperature samples and slots 12
    // to 19.
    if (source.AdcAndTemp)
        appendSampleLines(out, source.AdcSamples, wholeNumber);
    else
        appendSampleLines(out, source.GridSamples, [](std::int64_t v) { return std::to_string(v); });
    out += titles().figures; out += kEol;
    appendSlots(out, source.Slots, {4, 6, 7, 8, 9, 10, 11});
    out += C; out += std::to_string(source.Threshold); out += kEol;
    if (source.AdcAndTemp) {
        appendSampleLines(out, source.TempSamples, wholeNumber);
        out += titles().tempChannel; out += kEol;
        appendSlots(out, source.Slots, {12, 14, 15, 16, 17, 18, 19});
        out += kEol;
    }
    return out;
}

ResultFileOutcome TemperatureResultFiles::writeOne(const std::filesystem::path& path, const std::string& text) const {
    ResultFileOutcome outcome;
    std::string error;
    // A failed write that gives no message still gets one that names the path, so Error is never
    // empty when Ok is false.
    if (writer_(path, text, &error)) {
        outcome.Ok = true;
        outcome.Written = path;
    } else {
        outcome.Error = error.empty() ? "Cannot write " + path.string() : error;
    }
    return outcome;
}

ResultFileOutcome TemperatureResultFiles::writeWithFallback(const char* name, const char* overName, const std::string& text) const {
    ResultFileOutcome first = writeOne(folder_ / name, text);
    if (first.Ok)
        return first;
    // Typically another program holds the file open; the figures go to the OVER name instead.
    ResultFileOutcome second = writeOne(folder_ / overName, text);
    if (!second.Ok)
        second.Error = first.Error + "; " + second.Error;
    return second;
}

ResultFileOutcome TemperatureResultFiles::SaveOutA(const TemperatureResultSource& source) const {
    if (std::string error = checkFits(source); !error.empty())
        return {false, {}, error};
    // The run file has no second name, so a failed write is returned as it stands.
    return writeOne(folder_ / kRunFileName, RunFileText(source));
}

ResultFileOutcome TemperatureResultFiles::SaveSummary(const TemperatureResultSource& source, int testNumber) const {
    if (std::string error = checkFits(source); !error.empty())
        return {false, {}, error};
    return writeWithFallback(kSummaryFileName, kSummaryOverFileName, SummaryFileText(source, testNumber));
}

ResultFileOutcome TemperatureResultFiles::SaveMeters(const TemperatureResultSource& source) const {
    if (std::string error = checkFits(source); !error.empty())
        return {false, {}, error};
    return writeWithFallback(kMeterFileName, kMeterOverFileName, MeterFileText(source));
}

SaveDataOutcome TemperatureResultFiles::ENSaveClick(const TemperatureResultSource& source, bool withMeters, int testNumber) const {
    SaveDataOutcome outcome;
    // The meter file is attempted even when the summary failed; each outcome is reported on its
    // own.
    outcome.Summary = SaveSummary(source, testNumber);
    if (withMeters)
        outcome.Meters = SaveMeters(source);
    return outcome;
}

ResultFileOutcome TemperatureResultFiles::SaveTempFile(int& fileCounter, const FullSampleSource& source) const {
    const std::filesystem::path folder = folder_ / kFullSampleFolder;
    std::error_code ec;
    // The error code keeps create_directories from throwing. Only the is_directory check decides
    // failure, so a folder that already exists passes.
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return {false, {}, "Cannot create " + folder.string() + "/"};
    ResultFileOutcome outcome =
        writeOne(folder / ("QmTMP-" + std::to_string(fileCounter) + ".CSV"), FullSampleFileText(source));
    // The counter moves on only after a successful write. For example, counter 7 writes
    // QmTMP-7.CSV and leaves 8, while a failed write leaves 7 so the same name is tried next time.
    if (outcome.Ok)
        ++fileCounter;
    return outcome;
}

} // namespace qm::bench
