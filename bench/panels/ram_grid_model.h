#pragma once
// What the RAM panel's 16 x 16 grid shows for one bank of the memory image:
// the header texts, each cell's address and text, the change marks the
// refill leaves in the definition's maps, and each cell's colours. Addresses
// beyond the image (bank 4) show "-" and touch no table.
#include "bench/core/chip_definition.h"
#include "bench/core/chip_state.h"
#include "bench/files/ram_cell_notes.h"

#include <array>
#include <cstdint>
#include <string>

namespace qm::bench {

constexpr int kRamGridSide = 16;
constexpr int kRamBankSize = kRamGridSide * kRamGridSide;

struct RamCellLook {
    std::int32_t Background = 0; // colour values as in ram_cell_notes.h
    std::int32_t Text = 0;
    bool Underline = false;
};

class RamGridModel {
public:
    static constexpr std::int32_t kChangedBackground = RamColorValue(0, 0, 255);
    static constexpr std::int32_t kWhite = RamColorValue(255, 255, 255);
    static constexpr std::int32_t kBlack = RamColorValue(0, 0, 0);

    RamGridModel(ChipDefinition& definition, const std::array<std::uint8_t, kImageSize>& image)
        : definition_(definition), image_(image)
    {
    }

    // Data cells are column and row 1 to 16; -1 for anything else.
    static int Address(int bank, int col, int row);
    static std::string RowHeader(int bank, int row);
    static std::string ColHeader(int col);

    // Inside the tables and with bits that exist.
    bool Exists(int address) const;
    // "-" for an address that does not exist, else the upper-case hex of its shown bits.
    std::string CellText(int address) const;
    // Refills a bank: its 256 texts in address order, and the change marks.
    std::array<std::string, kRamBankSize> Refill(int bank, bool firstFill);
    RamCellLook Look(int address, const RamCellNotes& notes) const;

private:
    bool inRegisterRange(int address) const;

    ChipDefinition& definition_;
    const std::array<std::uint8_t, kImageSize>& image_;
};

} // namespace qm::bench
