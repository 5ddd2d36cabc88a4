/*
 * Moves choices between the settings record and the running bench and chip definition, in both
 * directions. LoadConfig reads the file into a copy of the record and commits it only when the
 * version matches. It then applies the copy and runs the chip-load callback between two settings
 * of the link kind. SaveConfig goes the other way: it collects the live state into the record and
 * writes it. The link indexes that ApplySettings forces are what CollectSettings later saves.
 */
#include "bench/files/settings_file_apply.h"

#include "bench/core/bench_state.h"

namespace qm::bench {

std::int32_t AdcDivisorForIndex(std::int32_t index, std::int32_t current)
{
    if (index < 0 || index > 16)
        return current;
    // Index 0 gives 1 << 16 = 65536, index 4 gives 4096 and index 16 gives 1.
    return std::int32_t{1} << (16 - index);
}

std::int32_t UsableAdcDivisor(std::int32_t divisor)
{
    return divisor == 0 ? 1 : divisor;
}

std::optional<std::int32_t> SampleCountForIndex(std::int32_t index)
{
    if (index < 0 || index > 11)
        return std::nullopt;
    // Index 0 gives 32 and index 11 gives 32 << 11 = 65536. Indexes 0 to 2 (32 to 128) fall below
    // the floor that NormaliseSampleCount keeps.
    return std::int32_t{32} << index;
}

std::optional<std::int32_t> ShiftDivisorForIndex(std::int32_t index)
{
    if (index < 0 || index > 16)
        return std::nullopt;
    // Index 8 gives 256 = 2^(24 - 16), matching the ResolutionBits of 8 + 8 = 16 that
    // ApplySettings sets.
    return std::int32_t{1} << (16 - index);
}

void NormaliseSampleCount(Acquisition& acq)
{
    if (acq.SampleCount < 256 || acq.SampleCount > 65536)
        acq.SampleCount = 256;
}

void ApplySettings(const QmSettings& s, BenchState& bench, ChipDefinition& definition)
{
    STND& chip = bench.ChipState;
    chip.ChipIndex = static_cast<std::uint16_t>(s.ChipIndex);
    chip.InterfaceKind = static_cast<std::uint16_t>(s.InterfaceKind);
    // The record's link choices are never used here; the saved port, baud and parity are always
    // replaced by the forced indexes.
    chip.BaudIndex = kForcedBaudIndex;
    chip.ComIndex = kForcedComIndex;
    chip.ParityIndex = kForcedParityIndex;
    // A chip load corrects both; until one runs they must still name a page
    // and a bank that the panels have.
    definition.RegPage = s.RegPage >= 0 && s.RegPage < kRegisterPageCount ? s.RegPage : 0;
    definition.RamBank = s.RamBank >= 0 && s.RamBank < kRamBankCount ? s.RamBank : 0;
    Acquisition& acq = bench.Acq;
    acq.AdcDivisor = AdcDivisorForIndex(s.AdcOutBitsIndex, acq.AdcDivisor);
    if (const auto count = SampleCountForIndex(s.NPointIndex))
        acq.SampleCount = *count;
    // ResolutionBits changes only together with the divisor, so an invalid index leaves both at
    // their old, matching values.
    if (const auto divisor = ShiftDivisorForIndex(s.ScaleIndex)) {
        acq.ShiftDivisor = *divisor;
        acq.ResolutionBits = 8 + s.ScaleIndex;
    }
    acq.ScaleRegSet = s.ScaleRegSet;
    acq.DmmRegSet = s.DmmRegSet;
}

void CollectSettings(QmSettings& s, const BenchState& bench, const ChipDefinition& definition)
{
    const STND& chip = bench.ChipState;
    s.ChipIndex = chip.ChipIndex;
    s.InterfaceKind = chip.InterfaceKind;
    s.ComIndex = chip.ComIndex;
    s.BaudIndex = chip.BaudIndex;
    s.ParityIndex = chip.ParityIndex;
    // The acquisition list indexes are not collected, so the record keeps whatever values it
    // already held for them.
    s.RegPage = definition.RegPage;
    s.RamBank = definition.RamBank;
    s.ScaleRegSet = bench.Acq.ScaleRegSet;
    s.DmmRegSet = bench.Acq.DmmRegSet;
}

ChipLoadResult LoadSelectedChip(const std::filesystem::path& includeDir, BenchState& bench, ChipDefinition& definition,
    RegisterLists& lists, QmSettings& settings, ChipDefinitionSink& sink)
{
    ChipLoadResult result = LoadChipDefinition(includeDir, bench.ChipState.ChipIndex, definition, lists,
        bench.ChipState.InterfaceKind, sink);
    // A failed load leaves the flag as it was.
    if (result.loaded && !result.adcSectionMet)
        settings.Flags[2] = false;
    return result;
}

ConfigStartup LoadConfig(const std::filesystem::path& path, QmSettings& settings, BenchState& bench,
    ChipDefinition& definition, const std::function<void()>& loadChip)
{
    ConfigStartup startup;
    // Read into a copy: a file that does not apply must leave every setting alone.
    // A missing file is written from the current state.
    QmSettings loaded = settings;
    // Collecting into the copy first means a missing file is created with the live choices rather
    // than the record's older ones.
    CollectSettings(loaded, bench, definition);
    startup.file = LoadSettingsFile(path, loaded);
    // A mismatch drops the copy, so the record, bench and definition stay untouched.
    if (!startup.file.content.versionMatched)
        return startup;
    settings = loaded;
    startup.applied = true;
    ApplySettings(settings, bench, definition);
    bench.ChipState.InterfaceKind = kLinkQm7200;
    if (loadChip)
        loadChip();
    // The link kind is set again after the callback, so whatever the chip load did, start-up ends
    // with this link kind.
    bench.ChipState.InterfaceKind = kLinkQm7200;
    return startup;
}

bool SaveConfig(const std::filesystem::path& path, QmSettings& settings, const BenchState& bench,
    const ChipDefinition& definition, std::string* problem)
{
    // The caller's record takes the live state even when the write fails.
    CollectSettings(settings, bench, definition);
    return SaveSettingsFile(path, settings, problem);
}

} // namespace qm::bench
