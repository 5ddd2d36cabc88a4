#pragma once
// What a chip definition file tells the rest of the bench program: the named
// ADC bit fields, the address maps, the register areas and RAM banks, the
// product name and the PGA and ADC gain tables. One object, owned by the
// application, overwritten by every definition load.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::bench {

constexpr int kAddressMapSize = 1024;

// Descriptor of one named register bit field.
struct TRegField {
    std::uint16_t Address = 0;
    std::uint8_t Width = 0;
    std::uint8_t Shift = 0;
    std::uint8_t Value = 0;
    std::uint8_t Defined = 0; // 1 once a definition line named the field; never cleared
};

// The ADC block's fields, in the order the ADC panel keeps them.
enum class AdcField : int {
    INOSC,
    ENRB,
    FRB,
    OSR,
    INX,
    REFOS,
    PGA,
    ADCEN,
    ADGN,
    DCSET,
    ADCOH,
    ADCOM,
    ADCOL,
    ENLDO,
    LDO,
    SDOH,
    CH,
    TS,
    ADCIF,
    Count
};
constexpr int kAdcFieldCount = static_cast<int>(AdcField::Count);

std::string_view AdcFieldName(AdcField field);
// The field of an (upper-case) name, or nothing for a name the ADC block lacks.
std::optional<AdcField> AdcFieldByName(std::string_view name);

struct AddressRange {
    std::uint16_t First = 0;
    std::uint16_t Last = 0;
    bool exists() const { return Last > First; }
};

constexpr int kRamBankCount = 5;
constexpr int kPgaGainCount = 8;
constexpr int kAdgnGainCount = 4;
constexpr int kRegisterPageCount = 4;

struct ChipDefinition {
    std::string ProductName;
    AddressRange Reg0Range;
    AddressRange Reg1Range;
    std::array<AddressRange, kRamBankCount> RamBankRange{};

    std::array<std::uint8_t, kAddressMapSize> AddrMaskMap{};    // bits that exist; 0 = no such address
    std::array<std::uint8_t, kAddressMapSize> AddrPrevMap{};    // value last shown
    std::array<std::uint8_t, kAddressMapSize> AddrChangedMap{}; // 1 = changed at the last refresh

    std::array<TRegField, kAdcFieldCount> AdcFields{};

    // 0 until the first load sets them to 1; a load never stores 0.
    std::array<std::uint8_t, kPgaGainCount> PgaGainTable{};
    std::array<std::uint8_t, kAdgnGainCount> AdgnGainTable{};

    // Bit registers read for each register panel page by the last load.
    std::array<std::int32_t, kRegisterPageCount> BitPageCounts{};

    // The register panel's page and the RAM panel's bank: chosen by the user,
    // kept in the settings file, corrected by a load when they do not exist.
    std::int32_t RegPage = 0;
    std::int32_t RamBank = 0;

    TRegField& field(AdcField f) { return AdcFields[static_cast<std::size_t>(f)]; }
    const TRegField& field(AdcField f) const { return AdcFields[static_cast<std::size_t>(f)]; }

    // Gains for a field value, safe to divide by: the value is clamped to the
    // table and an entry that is still 0 (no load yet) counts as 1.
    int pgaGain(int value) const;
    int adgnGain(int value) const;

    // The panels' refresh rule for one shown address; out-of-map addresses are ignored.
    void noteShownValue(int address, std::uint8_t shown, bool firstFill, bool keepPrevious = false);
};

} // namespace qm::bench
