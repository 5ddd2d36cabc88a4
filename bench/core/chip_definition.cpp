/*
 * Maps ADC fields to and from their definition-file names and holds ChipDefinition's gain and
 * refresh rules; the name table follows the AdcField order.
 */
#include "bench/core/chip_definition.h"

#include <algorithm>

namespace qm::bench {

namespace {
constexpr std::array<std::string_view, kAdcFieldCount> kAdcFieldNames = {
    "INOSC", "ENRB", "FRB", "OSR", "INX", "REFOS", "PGA", "ADCEN", "ADGN", "DCSET",
    "ADCOH", "ADCOM", "ADCOL", "ENLDO", "LDO", "SDOH", "CH", "TS", "ADCIF",
};

template <std::size_t N>
int gainOf(const std::array<std::uint8_t, N>& table, int value)
{
    // An out-of-table value takes the nearest end: 9 reads entry 7 of the PGA table.
    const int index = std::clamp(value, 0, static_cast<int>(N) - 1);
    const int gain = table[static_cast<std::size_t>(index)];
    return gain == 0 ? 1 : gain;
}
} // namespace

std::string_view AdcFieldName(AdcField field)
{
    const int i = static_cast<int>(field);
    if (i < 0 || i >= kAdcFieldCount)
        return {};
    return kAdcFieldNames[static_cast<std::size_t>(i)];
}

std::optional<AdcField> AdcFieldByName(std::string_view name)
{
    for (int i = 0; i < kAdcFieldCount; ++i) {
        // Exact, case-sensitive match, so callers pass upper-case names.
        if (kAdcFieldNames[static_cast<std::size_t>(i)] == name)
            return static_cast<AdcField>(i);
    }
    return std::nullopt;
}

int ChipDefinition::pgaGain(int value) const { return gainOf(PgaGainTable, value); }
int ChipDefinition::adgnGain(int value) const { return gainOf(AdgnGainTable, value); }

void ChipDefinition::noteShownValue(int address, std::uint8_t shown, bool firstFill, bool keepPrevious)
{
    if (address < 0 || address >= kAddressMapSize)
        return;
    const auto a = static_cast<std::size_t>(address);
    // Cleared first, so a value unchanged since the last refresh loses its mark.
    AddrChangedMap[a] = 0;
    if (!firstFill && shown != AddrPrevMap[a])
        AddrChangedMap[a] = 1;
    // With keepPrevious the base stays: prev 0x12 shown as 0x13 is marked again at the next
    // refresh showing 0x13.
    if (!keepPrevious)
        AddrPrevMap[a] = shown;
}

} // namespace qm::bench
