/*
 * Reads bytes of the register image with bounds checks, splits the bit list into pages, works out
 * the header values and their change marks, lays out the byte and word grids as name/value row
 * pairs, and turns typed hex keys and new values into (address, byte) writes. RegisterGridModel
 * sets each list entry's Value from the image masked by the definition's AddrMaskMap. It also
 * records in AddrPrevMap and AddrChangedMap what was shown and whether it changed, and the
 * *Changed queries read those maps, so they reflect the last Refresh call. RegisterHeaderModel
 * keeps its own last-shown values in the same way.
 */
#include "bench/panels/register_grid_model.h"

#include "bench/core/number_text.h"

#include <algorithm>
#include <cctype>

namespace qm::bench {

// The bounds check lets callers pass any computed address, such as an FSR value, without checking
// it first.
std::uint8_t ImageByte(const RegisterImage& image, int address)
{
    if (address < 0 || address >= kImageSize)
        return 0;
    return image[static_cast<std::size_t>(address)];
}

// The first index is the sum of the counts of all earlier pages, with negative counts taken as 0;
// both ends are then clamped to the list size. For counts {3, 4, ...}, page 1 and a list of 5
// entries: first = 3 and end = 7, which is clamped to 5, so the page shows entries 3 and 4.
RegisterPageRange PageRange(const std::array<std::int32_t, kRegisterPageCount>& counts, int page, int listCount)
{
    if (page < 0 || page >= kRegisterPageCount)
        return {};
    long first = 0;
    for (int p = 0; p < page; ++p)
        first += std::max<std::int32_t>(counts[static_cast<std::size_t>(p)], 0);
    const long end = first + std::max<std::int32_t>(counts[static_cast<std::size_t>(page)], 0);
    // A negative list count is treated as an empty list, so every page comes out empty.
    const long limit = std::max(listCount, 0);
    RegisterPageRange range;
    range.first = static_cast<int>(std::min(first, limit));
    range.end = static_cast<int>(std::min(end, limit));
    return range;
}

// The high byte sits at the pair's high address and the low byte at the next address; high byte
// 0x01 and low byte 0x2A give 0x12A.
std::uint16_t FsrValue(const RegisterImage& image, int pair)
{
    const int high = pair == 0 ? kFsr0HighAddress : kFsr1HighAddress;
    return static_cast<std::uint16_t>(ImageByte(image, high) * 256 + ImageByte(image, high + 1));
}

// Only the low 16 bits of value are used, and the high-address write comes first in the returned
// list.
std::vector<std::pair<int, std::uint8_t>> FsrWrites(int pair, std::uint32_t value)
{
    const int high = pair == 0 ? kFsr0HighAddress : kFsr1HighAddress;
    return {{high, static_cast<std::uint8_t>((value >> 8) & 0xFF)}, {high + 1, static_cast<std::uint8_t>(value & 0xFF)}};
}

RegisterHeaderView RegisterHeaderModel::Refresh(const RegisterImage& image, bool firstFill)
{
    RegisterHeaderView v;
    v.work = ImageByte(image, kWorkAddress);
    v.fsr0 = FsrValue(image, 0);
    v.fsr1 = FsrValue(image, 1);
    // Each IND value is the image byte at the address its FSR holds; an FSR that points outside
    // the image reads 0.
    v.ind0 = ImageByte(image, v.fsr0);
    v.ind1 = ImageByte(image, v.fsr1);
    if (!firstFill) {
        v.workChanged = v.work != LastWork;
        v.fsr0Changed = v.fsr0 != LastFsr0Shown;
        v.ind0Changed = v.ind0 != LastInd0Shown;
        v.fsr1Changed = v.fsr1 != LastFsr1Shown;
        v.ind1Changed = v.ind1 != LastInd1Shown;
    }
    // The last-shown values are updated on every call, first fill included, so a second call on an
    // unchanged image draws nothing as changed.
    LastWork = v.work;
    LastFsr0Shown = v.fsr0;
    LastInd0Shown = v.ind0;
    LastFsr1Shown = v.fsr1;
    LastInd1Shown = v.ind1;
    return v;
}

// With 9 columns, entry 10 goes to column 1 with its name in row 2; ValueCell puts its value in
// row 3.
GridCell NameCell(int index)
{
    return {index % kRegisterGridColumns, (index / kRegisterGridColumns) * 2};
}

GridCell ValueCell(int index)
{
    return {index % kRegisterGridColumns, (index / kRegisterGridColumns) * 2 + 1};
}

// Both rows of a pair map to the same entry: rows 2 and 3 at column 1 both give entry 10. The
// result is not checked against a list size; callers compare it with their own count.
int EntryAtCell(int col, int row)
{
    if (col < 0 || col >= kRegisterGridColumns || row < 0)
        return -1;
    return (row / 2) * kRegisterGridColumns + col;
}

// Count 9 gives 1 * 2 + 2 = 4 rows and count 5 gives 2 rows; the rows always come in name/value
// pairs.
int ByteGridRowCount(int count)
{
    return (std::max(count, 0) / kRegisterGridColumns) * 2 + 2;
}

// Addresses outside the definition's address map read 0 instead of indexing the mask map; inside
// it, the image byte is ANDed with that address's mask.
std::uint8_t RegisterGridModel::masked(int address) const
{
    if (address < 0 || address >= kAddressMapSize)
        return 0;
    return static_cast<std::uint8_t>(ImageByte(image_, address) & def_.AddrMaskMap[static_cast<std::size_t>(address)]);
}

// The stored value is replaced whether or not it changed, so each change is reported once, by the
// refresh that first sees it.
bool RegisterGridModel::noteShown(int address, std::uint8_t v)
{
    if (address < 0 || address >= kAddressMapSize)
        return false;
    auto& prev = def_.AddrPrevMap[static_cast<std::size_t>(address)];
    const bool changed = v != prev;
    prev = v;
    return changed;
}

void RegisterGridModel::setChanged(int address, bool changed)
{
    if (address >= 0 && address < kAddressMapSize)
        def_.AddrChangedMap[static_cast<std::size_t>(address)] = changed ? 1 : 0;
}

// Each entry's Value and the change flag of its address are overwritten from the current image.
void RegisterGridModel::RefreshBits()
{
    auto& list = lists_.BitRegList;
    for (int i = 0; i < list.Count(); ++i) {
        BitRegisterEntry* e = list.Items(i);
        const std::uint8_t v = masked(e->Address);
        e->Value = v;
        setChanged(e->Address, noteShown(e->Address, v));
    }
}

void RegisterGridModel::RefreshBytes()
{
    auto& list = lists_.ByteRegList;
    for (int i = 0; i < list.Count(); ++i) {
        ByteRegisterEntry* e = list.Items(i);
        const std::uint8_t v = masked(e->Address);
        e->Value = v;
        setChanged(e->Address, noteShown(e->Address, v));
    }
}

// The word value is high * 256 + low, with each byte masked. Both change flags are cleared first,
// so at most one of the two addresses carries the mark.
void RegisterGridModel::RefreshWords()
{
    auto& list = lists_.WordRegList;
    for (int i = 0; i < list.Count(); ++i) {
        WordRegisterEntry* e = list.Items(i);
        const std::uint8_t hi = masked(e->HighAddress);
        const std::uint8_t lo = masked(e->LowAddress);
        e->Value = static_cast<std::uint16_t>(hi * 256 + lo);
        setChanged(e->HighAddress, false);
        setChanged(e->LowAddress, false);
        // One mark per word is enough: the high address when it changed,
        // else the low one.
        const bool hiChanged = noteShown(e->HighAddress, hi);
        // Both comparisons run before the branch, so the low byte's last-shown value is stored
        // even when the high byte has already set the mark.
        const bool loChanged = noteShown(e->LowAddress, lo);
        if (hiChanged)
            setChanged(e->HighAddress, true);
        else if (loChanged)
            setChanged(e->LowAddress, true);
    }
}

bool RegisterGridModel::AddressChanged(int address) const
{
    return address >= 0 && address < kAddressMapSize && def_.AddrChangedMap[static_cast<std::size_t>(address)] == 1;
}

bool RegisterGridModel::BitEntryChanged(int index) const
{
    const BitRegisterEntry* e = lists_.BitRegList.Items(index);
    return e && AddressChanged(e->Address);
}

bool RegisterGridModel::ByteEntryChanged(int index) const
{
    const ByteRegisterEntry* e = lists_.ByteRegList.Items(index);
    return e && AddressChanged(e->Address);
}

bool RegisterGridModel::WordEntryChanged(int index) const
{
    const WordRegisterEntry* e = lists_.WordRegList.Items(index);
    return e && (AddressChanged(e->HighAddress) || AddressChanged(e->LowAddress));
}

// Column 1 tests bit 7 and column 8 tests bit 0; columns outside 1..8 and missing entries read as
// clear.
bool RegisterGridModel::BitSet(int index, int column) const
{
    const BitRegisterEntry* e = lists_.BitRegList.Items(index);
    if (!e || column < 1 || column > 8)
        return false;
    return (e->Value >> (8 - column)) & 1;
}

std::string RegisterGridModel::ByteValueText(int index) const
{
    const ByteRegisterEntry* e = lists_.ByteRegList.Items(index);
    return e ? IntToHexPad(static_cast<std::uint8_t>(e->Value), 2) : std::string();
}

std::string RegisterGridModel::WordValueText(int index) const
{
    const WordRegisterEntry* e = lists_.WordRegList.Items(index);
    return e ? IntToHexPad(e->Value, 4) : std::string();
}

// A bit named "-" never opens the menu, and neither does any bit of the entries at addresses 49
// and 50.
bool BitMenuAllowed(const BitRegisterEntry& entry, int column)
{
    if (column < 1 || column > 8)
        return false;
    if (entry.Bits[static_cast<std::size_t>(column - 1)].Name == "-")
        return false;
    return entry.Address != 49 && entry.Address != 50;
}

// Only the low three bits of index count, so index 9 changes bit 1. Clearing bit 0 of 0x05 gives
// 0x04.
std::uint8_t WithBit(std::uint8_t byte, int index, bool set)
{
    const auto bit = static_cast<std::uint8_t>(1u << (index & 7));
    return set ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
}

// Enter, Return and Tab commit. After upper-casing, any other character outside 0-9 and A-F is
// discarded so the caller can drop the key.
HexKeyAction ClassifyHexKey(char& key)
{
    if (key >= 'a' && key <= 'f')
        key = static_cast<char>(key - 'a' + 'A');
    if (key == '\r' || key == '\n' || key == '\t')
        return HexKeyAction::Commit;
    if (key == '\b')
        return HexKeyAction::Backspace;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'F'))
        return HexKeyAction::Append;
    return HexKeyAction::Discard;
}

// Typing 'F' into "1A" with maxDigits 2 gives "1AF", which is trimmed from the front to "AF"; a
// maxDigits below 1 keeps one character.
std::string AppendHexDigit(const std::string& text, char digit, int maxDigits)
{
    std::string out = text + digit;
    const auto keep = static_cast<std::size_t>(std::max(maxDigits, 1));
    if (out.size() > keep)
        out.erase(0, out.size() - keep);
    return out;
}

// Value 0x1234 gives {HighAddress, 0x12} and then {LowAddress, 0x34}; bits above the low 16 are
// dropped.
std::vector<std::pair<int, std::uint8_t>> WordWrites(const WordRegisterEntry& entry, std::uint32_t value)
{
    return {{entry.HighAddress, static_cast<std::uint8_t>((value >> 8) & 0xFF)},
            {entry.LowAddress, static_cast<std::uint8_t>(value & 0xFF)}};
}

} // namespace qm::bench
