#pragma once
// Between the settings record and the running program: what start-up takes
// from an applied settings file, what closing writes back, and the start-up
// sequence itself (link kind 5, chip definition, link kind 5 again).
#include "bench/core/chip_definition.h"
#include "bench/chipdef/chip_list.h"
#include "bench/files/settings_file.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace qm::bench {

struct Acquisition;
struct BenchState;

// 2^(16 - index) for the output-bits list's index 0..16 ("8" to "24" bits);
// any other index leaves the divisor as it was.
std::int32_t AdcDivisorForIndex(std::int32_t index, std::int32_t current);
// A divisor that is safe to divide by: 0 (nothing applied yet) counts as 1.
std::int32_t UsableAdcDivisor(std::int32_t divisor);
// Sample count of the analysis list's index 0..11 ("32" to "65536").
std::optional<std::int32_t> SampleCountForIndex(std::int32_t index);
// 2^(24 - bits) for the resolution list's index 0..16 ("8" to "24" bits).
std::optional<std::int32_t> ShiftDivisorForIndex(std::int32_t index);
// Start-up's last rule: a sample count outside 256..65536 becomes 256.
void NormaliseSampleCount(Acquisition& acq);

// Takes an applied record into the program's state: chip and link choices
// (with the forced port, baud and parity), the panel page and bank, the
// output-bits divisor, the analysis sample count and resolution divisor, and
// the remembered register sets. A page or bank the panels do not have becomes 0.
void ApplySettings(const QmSettings& settings, BenchState& bench, ChipDefinition& definition);

// Takes the program's state into the record before it is written.
void CollectSettings(QmSettings& settings, const BenchState& bench, const ChipDefinition& definition);

// Loads the chosen chip's definition and clears the record's third flag when
// the definition has no ADC section.
ChipLoadResult LoadSelectedChip(const std::filesystem::path& includeDir, BenchState& bench, ChipDefinition& definition,
    RegisterLists& lists, QmSettings& settings, ChipDefinitionSink& sink);

struct ConfigStartup {
    SettingsFileResult file;
    bool applied = false; // the version line matched and the record was applied
};

// The start-up read of the settings file. When it applies: the record goes
// into the state, the link kind is set to 5, `loadChip` runs (the options
// form's chip load) and the link kind is set to 5 again. Otherwise nothing
// changes and the link kind stays as it is.
ConfigStartup LoadConfig(const std::filesystem::path& path, QmSettings& settings, BenchState& bench,
    ChipDefinition& definition, const std::function<void()>& loadChip);

// The closing write: the state into the record, then an atomic replace.
bool SaveConfig(const std::filesystem::path& path, QmSettings& settings, const BenchState& bench,
    const ChipDefinition& definition, std::string* problem = nullptr);

} // namespace qm::bench
