#pragma once
// The temperature test's comma-separated result files in the program folder:
// the run file, the summary and meter files rewritten after every step, and
// one full sample file per step in "TEMP/". Their Chinese titles are in Big5,
// like those of the analysis export. Every file is rewritten whole from
// the stores and replaced atomically, so a failed write keeps the old file;
// failures come back to the caller with a message, never silently.
#include "bench/core/chip_state.h"
#include "bench/temperature/meter_readings.h"
#include "bench/temperature/temperature_result_store.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bench {

inline constexpr const char* kRunFileName = "QmTEMPA.CSV";
inline constexpr const char* kSummaryFileName = "QmTEMPB.CSV";
inline constexpr const char* kSummaryOverFileName = "QmTEMPFOVER.CSV";
inline constexpr const char* kMeterFileName = "QmTEMPBryMen.CSV";
inline constexpr const char* kMeterOverFileName = "QmTEMPBryMenOVER.CSV";
inline constexpr const char* kFullSampleFolder = "TEMP";

// What the run, summary and meter files are written from.
struct TemperatureResultSource {
    const TemperatureResultStore& Store;
    const MeterReadings& Meters;
    int TempCount = 0;
    int StepCount = 0;
    int Threshold = 0;        // spike-filter threshold after the last capture
    bool AdcAndTemp = false;  // ADC and temperature channels captured alternately
    std::string TemperatureTitle = "溫度";
    std::string HumidityTitle = "濕度";
};

// What one full sample file is written from.
struct FullSampleSource {
    bool AdcAndTemp = false;
    std::vector<std::int64_t> GridSamples;  // without AdcAndTemp: the analysis grid's samples
    std::vector<double> AdcSamples;         // with AdcAndTemp: the ADC channel
    std::vector<double> TempSamples;        // with AdcAndTemp: the temperature channel
    ResultSlotArray Slots;
    int Threshold = 0;
};

struct ResultFileOutcome {
    bool Ok = false;
    std::filesystem::path Written;  // the file actually written (an OVER name after a fallback)
    std::string Error;
};

// What "SaveData" and every step write: the summary file and, unless only
// the ADC is measured, the meter file.
struct SaveDataOutcome {
    ResultFileOutcome Summary;
    std::optional<ResultFileOutcome> Meters;
    bool Ok() const { return Summary.Ok && (!Meters || Meters->Ok); }
};

// Replaceable for tests; the default replaces the file atomically.
using ResultFileWriter = std::function<bool(const std::filesystem::path&, std::string_view, std::string*)>;

class TemperatureResultFiles {
public:
    explicit TemperatureResultFiles(std::filesystem::path programFolder, ResultFileWriter writer = {});

    // "QmTEMPA.CSV", at the end of every run.
    ResultFileOutcome SaveOutA(const TemperatureResultSource& source) const;
    // "QmTEMPB.CSV", or "QmTEMPFOVER.CSV" when that cannot be written.
    ResultFileOutcome SaveSummary(const TemperatureResultSource& source, int testNumber = 0) const;
    // "QmTEMPBryMen.CSV", or "QmTEMPBryMenOVER.CSV" when that cannot be written.
    ResultFileOutcome SaveMeters(const TemperatureResultSource& source) const;
    // Both of the above; the meter file only when withMeters is set, else an
    // existing one is left untouched. A failed summary still lets the meter file be written.
    SaveDataOutcome ENSaveClick(const TemperatureResultSource& source, bool withMeters, int testNumber = 0) const;
    // "TEMP/QmTMP-<fileCounter>.CSV"; the counter moves on only once the file is written.
    ResultFileOutcome SaveTempFile(int& fileCounter, const FullSampleSource& source) const;

    // File contents, exactly as written.
    static std::string RunFileText(const TemperatureResultSource& source);
    static std::string SummaryFileText(const TemperatureResultSource& source, int testNumber = 0);
    static std::string MeterFileText(const TemperatureResultSource& source);
    static std::string FullSampleFileText(const FullSampleSource& source);

    // A meter value as the digit placeholders "#####.########" show it: no
    // leading or trailing zeros, at most eight decimals, and "0" for zero.
    static std::string FormatMeterValue(double value);

    const std::filesystem::path& programFolder() const { return folder_; }

private:
    ResultFileOutcome writeOne(const std::filesystem::path& path, const std::string& text) const;
    ResultFileOutcome writeWithFallback(const char* name, const char* overName, const std::string& text) const;

    std::filesystem::path folder_;
    ResultFileWriter writer_;
};

} // namespace qm::bench
