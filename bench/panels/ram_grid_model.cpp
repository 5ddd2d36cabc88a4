/*
 * Computes what the RAM grid shows for one bank. Addresses are bank * 256 plus the cell offset,
 * and each cell shows the image byte masked by AddrMaskMap. Refill builds all 256 texts and passes
 * each masked value to noteShownValue, together with whether the address is in either register
 * range. Look then picks the colours from AddrChangedMap and the caller's notes.
 */
#include "bench/panels/ram_grid_model.h"

#include "bench/core/number_text.h"

namespace qm::bench {

namespace {
bool contains(const AddressRange& range, int address)
{
    // Both ends are inclusive.
    return range.First <= address && address <= range.Last;
}
} // namespace

int RamGridModel::Address(int bank, int col, int row)
{
    // Column and row 0 are the headers and get -1, as does any bank outside 0..kRamBankCount-1.
    // Bank 1, column 3, row 2 gives 256 + 16 + 2 = 274.
    if (col < 1 || col > kRamGridSide || row < 1 || row > kRamGridSide || bank < 0 || bank >= kRamBankCount)
        return -1;
    return bank * kRamBankSize + (row - 1) * kRamGridSide + (col - 1);
}

std::string RamGridModel::RowHeader(int bank, int row)
{
    // The row header is the address of the row's first cell in hex, with a trailing 0 for the
    // column digit. Bank 1, row 2 gives 16 + 1 = 17, "11" + "0" = "110", which is 272, the address
    // of bank 1, column 1, row 2.
    return IntToHexPad(static_cast<std::uint16_t>(bank * kRamGridSide + row - 1), 2) + "0";
}

std::string RamGridModel::ColHeader(int col)
{
    return IntToHexPad(static_cast<std::uint16_t>(col - 1), 1);
}

bool RamGridModel::Exists(int address) const
{
    // Both table sizes are checked before indexing. A zero mask marks an address with no
    // implemented bits.
    return address >= 0 && address < kImageSize && address < kAddressMapSize
        && definition_.AddrMaskMap[static_cast<std::size_t>(address)] != 0;
}

std::string RamGridModel::CellText(int address) const
{
    if (!Exists(address))
        return "-";
    const auto a = static_cast<std::size_t>(address);
    // Masking makes bits that do not exist show as 0.
    return IntToHexPad(static_cast<std::uint8_t>(image_[a] & definition_.AddrMaskMap[a]), 2);
}

bool RamGridModel::inRegisterRange(int address) const
{
    return contains(definition_.Reg0Range, address) || contains(definition_.Reg1Range, address);
}

std::array<std::string, kRamBankSize> RamGridModel::Refill(int bank, bool firstFill)
{
    std::array<std::string, kRamBankSize> texts;
    for (int i = 0; i < kRamBankSize; ++i) {
        const int a = bank * kRamBankSize + i;
        // The text is taken before the bounds test, so addresses past the image still get "-" but
        // touch no map.
        texts[static_cast<std::size_t>(i)] = CellText(a);
        if (a < 0 || a >= kImageSize || a >= kAddressMapSize)
            continue;
        const auto ai = static_cast<std::size_t>(a);
        const auto shown = static_cast<std::uint8_t>(image_[ai] & definition_.AddrMaskMap[ai]);
        // Register addresses keep the value the register panel last showed.
        definition_.noteShownValue(a, shown, firstFill, inRegisterRange(a));
    }
    return texts;
}

RamCellLook RamGridModel::Look(int address, const RamCellNotes& notes) const
{
    RamCellLook look{kWhite, kBlack, false};
    // The note table is indexed too, so its size also bounds the address.
    if (address < 0 || address >= kAddressMapSize || address >= kRamNoteCount)
        return look;
    const auto a = static_cast<std::size_t>(address);
    const RamCellNote& note = notes[a];
    // The changed mark wins over a user mark. The hint underline applies in every case.
    if (definition_.AddrChangedMap[a] == 1)
        look = {kChangedBackground, kWhite, false};
    else if (note.Mark)
        look = {note.MarkColor, kWhite, false};
    look.Underline = note.Hint;
    return look;
}

} // namespace qm::bench
