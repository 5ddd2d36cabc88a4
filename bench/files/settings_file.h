#pragma once
// The main settings file "QmADC.cfg": a version line and fifteen groups of
// lines, CR LF line ends, integers right-aligned in fixed widths, read into
// and written from the settings record (bench/core/settings_record.h).
#include "bench/core/settings_record.h"
#include "bench/files/load_or_create_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bench {

inline constexpr std::string_view kSettingsVersion = "QM720x ENOB V1.3";
inline constexpr std::string_view kSettingsFileName = "QmADC.cfg";
constexpr int kSettingsGroupCount = 15;

constexpr std::int32_t kDefaultCalReference = 500000;
constexpr std::int32_t kDefaultCalReading = 50000;
constexpr std::int32_t kForcedBaudIndex = 5;  // "9600"
constexpr std::int32_t kForcedComIndex = 15;  // "COM16"
constexpr std::int32_t kForcedParityIndex = 0; // "None"
constexpr std::int32_t kDefaultSpikeThreshold = 500;

struct SettingsReadResult {
    bool versionMatched = false; // the first line is the version text: the file applies
    int groupsRead = 0;          // groups whose lines were all present
    std::vector<std::string> problems; // lines whose numbers could not be read
};

// Reads the file's text into the record. Nothing is changed unless the first
// line is the version text; then each group present is read and the loader's
// fixed rules are applied (forced link choices, opto-coupler box checked,
// capture flag false, calibration pair never 0). A number that cannot be read
// leaves its value as it was and is reported.
SettingsReadResult ReadSettingsText(std::string_view text, QmSettings& settings);

// The file's text: version line and fifteen groups, CR LF after every line.
std::string WriteSettingsText(const QmSettings& settings);

// The spike threshold as written: the text as an integer, the default when
// it is not one.
std::int32_t SpikeThresholdValue(const std::string& text);

struct SettingsFileResult : LoadOrCreateResult {
    SettingsReadResult content; // what the text held
};

// Reads the settings file; a missing file is first written from the record
// (see LoadOrCreateFile). A version line that differs is a problem too.
SettingsFileResult LoadSettingsFile(const std::filesystem::path& path, QmSettings& settings);

// Replaces the file atomically: a crash or full disk leaves the old one.
bool SaveSettingsFile(const std::filesystem::path& path, const QmSettings& settings, std::string* problem = nullptr);

// Fixed-width integers of one line: blank-separated numbers, or, when a
// number filled its field and ran into the next one, the fixed columns.
// Exposed for the step file, which uses the same layout.
std::vector<std::int64_t> ReadFixedWidthIntegers(std::string_view line, int width, std::size_t expected, bool* complete);
// Right-aligned in `width`; a number that fills its field and follows
// another one is set off by one blank so that it reads back the same.
void AppendFixedWidthInteger(std::string& line, std::int64_t value, int width, bool first);

} // namespace qm::bench
