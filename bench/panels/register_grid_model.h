#pragma once
// The register panel's logic without a window: which bit registers a page
// shows, the header values (Work, FSR/IND pairs) with their change marks, the
// refresh of the register lists' values and change maps from the image, the
// byte and word grids' cell layout, and the hex typing into their value cells.
#include "bench/core/chip_definition.h"
#include "bench/core/chip_state.h"
#include "bench/chipdef/register_lists.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qm::bench {

using RegisterImage = std::array<std::uint8_t, kImageSize>;

// Fixed header addresses of the image.
constexpr int kWorkAddress = 41;
constexpr int kFsr0HighAddress = 15;
constexpr int kFsr0LowAddress = 16;
constexpr int kFsr1HighAddress = 17;
constexpr int kFsr1LowAddress = 18;
constexpr int kRegisterGridColumns = 9;

// An image byte; an address outside the image reads 0.
std::uint8_t ImageByte(const RegisterImage& image, int address);

// Entries [first, end) of the bit list that a page shows: the pages follow
// each other in the list. Kept inside the list so a count the list does not
// hold never reaches past its end; a page outside 0..3 is empty.
struct RegisterPageRange {
    int first = 0;
    int end = 0;
    int count() const { return end - first; }
};
RegisterPageRange PageRange(const std::array<std::int32_t, kRegisterPageCount>& counts, int page, int listCount);

// The header line: values shown and whether each is drawn as changed.
struct RegisterHeaderView {
    std::uint8_t work = 0;
    std::uint16_t fsr0 = 0, fsr1 = 0;
    std::uint8_t ind0 = 0, ind1 = 0;
    bool workChanged = false, fsr0Changed = false, ind0Changed = false, fsr1Changed = false, ind1Changed = false;
};

class RegisterHeaderModel {
public:
    // Reads the header from the image; with firstFill nothing is drawn
    // changed. The values shown become the ones to compare with next time.
    RegisterHeaderView Refresh(const RegisterImage& image, bool firstFill);

    std::uint8_t LastWork = 0;
    std::uint16_t LastFsr0Shown = 0;
    std::uint16_t LastFsr1Shown = 0;
    std::uint8_t LastInd0Shown = 0;
    std::uint8_t LastInd1Shown = 0;
};

// FSR of a pair (0 or 1) as the image holds it.
std::uint16_t FsrValue(const RegisterImage& image, int pair);
// (address, byte) writes of a new FSR value: high byte first, kept to 12 bits.
std::vector<std::pair<int, std::uint8_t>> FsrWrites(int pair, std::uint32_t value);

// Grid position of byte/word entry i: name in row (i div 9) * 2, value below.
struct GridCell {
    int col = 0;
    int row = 0;
};
GridCell NameCell(int index);
GridCell ValueCell(int index);
// The entry a byte/word grid cell belongs to (either of its two rows); -1 for none.
int EntryAtCell(int col, int row);
// Row count of a byte/word grid for a list of `count` entries.
int ByteGridRowCount(int count);

class RegisterGridModel {
public:
    RegisterGridModel(ChipDefinition& definition, RegisterLists& lists, const RegisterImage& image)
        : def_(definition), lists_(lists), image_(image)
    {
    }

    // Masked values into every entry of the three lists and the change maps.
    // Changes are marked whatever firstFill is.
    void RefreshBits();
    void RefreshBytes();
    void RefreshWords();

    bool AddressChanged(int address) const;
    bool BitEntryChanged(int index) const;
    bool ByteEntryChanged(int index) const;
    // Either of the word's two addresses.
    bool WordEntryChanged(int index) const;

    // Bit grid column 1..8 of an entry: whether its bit (8 - column) is set.
    bool BitSet(int index, int column) const;

    std::string ByteValueText(int index) const;
    std::string WordValueText(int index) const;

private:
    std::uint8_t masked(int address) const;
    // Stores v as shown; true when it differs from what was shown last.
    bool noteShown(int address, std::uint8_t v);
    void setChanged(int address, bool changed);

    ChipDefinition& def_;
    RegisterLists& lists_;
    const RegisterImage& image_;
};

// Whether a bit-grid cell opens the bit menu: a named bit, not of registers 49 or 50.
bool BitMenuAllowed(const BitRegisterEntry& entry, int column);
// The register byte with bit `index` set or cleared.
std::uint8_t WithBit(std::uint8_t byte, int index, bool set);

// Typing into a byte/word value cell.
enum class HexKeyAction { Discard, Append, Commit, Backspace };
// Classifies a key, upper-casing 'a'..'f' in place.
HexKeyAction ClassifyHexKey(char& key);
// The cell text after a typed digit: only the last maxDigits characters stay.
std::string AppendHexDigit(const std::string& text, char digit, int maxDigits);
// Writes of a word register value: high byte to the high address first.
std::vector<std::pair<int, std::uint8_t>> WordWrites(const WordRegisterEntry& entry, std::uint32_t value);

} // namespace qm::bench
