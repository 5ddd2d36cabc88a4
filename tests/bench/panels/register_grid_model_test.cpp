// The register panel's logic: page ranges, header change marks, the refresh
// of the register lists and change maps, grid layout and hex typing.
#include "bench/panels/register_grid_model.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qm::bench;

TEST(RegisterPageRange, PagesFollowEachOtherAndStayInsideTheList)
{
    const std::array<std::int32_t, 4> counts{3, 5, 0, 2};
    const struct {
        int page, listCount, first, end;
    } cases[] = {
        {0, 10, 0, 3}, {1, 10, 3, 8}, {2, 10, 8, 8}, {3, 10, 8, 10},
        {3, 9, 8, 9},  // counts beyond the list are cut at its end
        {1, 2, 2, 2},  {-1, 10, 0, 0}, {4, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " list " << c.listCount);
        const RegisterPageRange r = PageRange(counts, c.page, c.listCount);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.end, c.end);
    }
}

// model() builds a fresh RegisterGridModel over def, *lists and image on each call. Each add
// helper asserts its entry is index 0, the first of its kind.
class RegisterModelTest : public testing::Test {
protected:
    void SetUp() override { def.AddrMaskMap.fill(0xFF); }
    void addBit(int address, const char* name = "R")
    {
        BitRegisterEntry e;
        e.Name = name;
        e.Address = static_cast<std::uint16_t>(address);
        for (auto& b : e.Bits)
            b.Name = "b";
        ASSERT_EQ(lists->BitRegList.Add(e), 0);
    }
    void addByte(int address)
    {
        ByteRegisterEntry e;
        e.Name = "B";
        e.Address = static_cast<std::uint16_t>(address);
        ASSERT_EQ(lists->ByteRegList.Add(e), 0);
    }
    void addWord(int high, int low)
    {
        WordRegisterEntry e;
        e.Name = "W";
        e.HighAddress = static_cast<std::uint16_t>(high);
        e.LowAddress = static_cast<std::uint16_t>(low);
        ASSERT_EQ(lists->WordRegList.Add(e), 0);
    }
    RegisterGridModel model() { return RegisterGridModel(def, *lists, image); }
    bool changed(int address) const { return def.AddrChangedMap[static_cast<std::size_t>(address)] == 1; }

    ChipDefinition def;
    std::unique_ptr<RegisterLists> lists = std::make_unique<RegisterLists>();
    RegisterImage image{};
};

// FSR0 is image[15] * 256 + image[16], 0x01 and 0x23 giving 0x123, and IND0 is the byte it points
// at. FSR1 uses 17 and 18. Refresh(image, true) draws everything unmarked but still records the
// values as last seen. Refresh(image, false) marks only values that differ from that record.
TEST_F(RegisterModelTest, HeaderMarksChangesOnlyAfterTheFirstFill)
{
    RegisterHeaderModel header;
    image[kWorkAddress] = 0x12;
    image[15] = 0x01;
    image[16] = 0x23; // FSR0 = 0x123
    image[0x123] = 0x5A;
    image[17] = 0x00;
    image[18] = 0x20; // FSR1 = 0x020
    image[0x20] = 0x77;
    RegisterHeaderView v = header.Refresh(image, true);
    EXPECT_EQ(v.work, 0x12);
    EXPECT_EQ(v.fsr0, 0x123);
    EXPECT_EQ(v.ind0, 0x5A);
    EXPECT_EQ(v.fsr1, 0x20);
    EXPECT_EQ(v.ind1, 0x77);
    EXPECT_FALSE(v.workChanged || v.fsr0Changed || v.ind0Changed || v.fsr1Changed || v.ind1Changed);

    // Only IND0's target byte changes: the other panels stay unmarked.
    image[0x123] = 0x5B;
    v = header.Refresh(image, false);
    EXPECT_TRUE(v.ind0Changed);
    EXPECT_FALSE(v.workChanged || v.fsr0Changed || v.fsr1Changed || v.ind1Changed);
    v = header.Refresh(image, false);
    EXPECT_FALSE(v.ind0Changed); // shown at the last refresh: no longer marked

    // A page change redraws the header unmarked even when values differ.
    image[kWorkAddress] = 0x13;
    v = header.Refresh(image, true);
    EXPECT_FALSE(v.workChanged);
    EXPECT_EQ(header.LastWork, 0x13);
}

// An FSR of 0x400 points past the image, so IND1 reads 0 rather than wrapping to image[0].
TEST_F(RegisterModelTest, AnFsrOutsideTheImageShowsZero)
{
    RegisterHeaderModel header;
    image[17] = 0x04;
    image[18] = 0x00; // 0x400 = 1024, one past the image
    image[0] = 0x99;
    const RegisterHeaderView v = header.Refresh(image, true);
    EXPECT_EQ(v.fsr1, 0x400);
    EXPECT_EQ(v.ind1, 0);
}

// Bit and byte refreshes store the masked value as Value and as AddrPrevMap: 0xA5 & 0x0F = 0x05.
// Unlike the header, the first refresh already marks changes against the zero previous values.
TEST_F(RegisterModelTest, BitAndByteRefreshMaskValuesAndMarkChangesEveryTime)
{
    addBit(0x30);
    addByte(0x31);
    def.AddrMaskMap[0x30] = 0x0F;
    image[0x30] = 0xA5;
    image[0x31] = 0x3C;
    RegisterGridModel m = model();
    m.RefreshBits();
    m.RefreshBytes();
    EXPECT_EQ(lists->BitRegList.Items(0)->Value, 0x05);
    EXPECT_EQ(def.AddrPrevMap[0x30], 0x05);
    EXPECT_TRUE(m.BitEntryChanged(0));
    EXPECT_TRUE(m.ByteEntryChanged(0));
    EXPECT_EQ(m.ByteValueText(0), "3C");
    // Bit columns 1..8 are bits 7..0 of the masked value 0x05.
    const bool expected[] = {false, false, false, false, false, true, false, true};
    for (int col = 1; col <= 8; ++col)
        EXPECT_EQ(m.BitSet(0, col), expected[col - 1]) << col;

    // 0xF5 & 0x0F is still 0x05, and byte 0x31 is unchanged, so neither entry is marked.
    image[0x30] = 0xF5; // masked value unchanged
    m.RefreshBits();
    m.RefreshBytes();
    EXPECT_FALSE(m.BitEntryChanged(0));
    EXPECT_FALSE(m.ByteEntryChanged(0));
}

// A word marks its high address when the high byte changes, even if the low byte changed too.
// Otherwise it marks its low address if that byte changed. Value is hi * 256 + lo, and the low
// address's previous value is updated on every refresh.
TEST_F(RegisterModelTest, AWordIsMarkedThroughOneOfItsAddresses)
{
    addWord(0x40, 0x41);
    const struct {
        std::uint8_t hi, lo;
        bool hiMarked, loMarked;
    } steps[] = {
        {0x12, 0x34, true, false}, // both changed: the high address only
        {0x12, 0x35, false, true}, // the low byte alone
        {0x13, 0x35, true, false},
        {0x13, 0x35, false, false},
    };
    RegisterGridModel m = model();
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << int(s.hi) << " " << int(s.lo));
        image[0x40] = s.hi;
        image[0x41] = s.lo;
        m.RefreshWords();
        EXPECT_EQ(changed(0x40), s.hiMarked);
        EXPECT_EQ(changed(0x41), s.loMarked);
        EXPECT_EQ(m.WordEntryChanged(0), s.hiMarked || s.loMarked);
        EXPECT_EQ(lists->WordRegList.Items(0)->Value, s.hi * 256 + s.lo);
        EXPECT_EQ(def.AddrPrevMap[0x41], s.lo);
    }
    EXPECT_EQ(m.WordValueText(0), "1335");
}

// A bit at 0x7FF and a byte at 1024 read 0 and mark nothing. The word's high address 0xFFFF reads
// 0, so its value is just the low byte 0x42. That low byte changed from 0, so the word is marked.
TEST_F(RegisterModelTest, EntriesOutsideTheImageReadZeroAndMarkNothing)
{
    addBit(0x7FF);
    addByte(1024);
    addWord(0xFFFF, 0x10);
    image[0x10] = 0x42;
    RegisterGridModel m = model();
    m.RefreshBits();
    m.RefreshBytes();
    m.RefreshWords();
    EXPECT_EQ(lists->BitRegList.Items(0)->Value, 0);
    EXPECT_FALSE(m.BitEntryChanged(0));
    EXPECT_EQ(m.ByteValueText(0), "00");
    EXPECT_EQ(lists->WordRegList.Items(0)->Value, 0x42);
    EXPECT_TRUE(m.WordEntryChanged(0));
}

// Entry i sits in column i % 9, its name on row 2 * (i / 9) and its value one row below. Entry 20
// gives column 2, name row 4. The row counts fit 2 * (n / 9 + 1): 0 gives 2, and 9 and 10 give 4.
TEST(RegisterGridLayout, EntriesFillNineColumnsWithNameAboveValue)
{
    const struct {
        int index, col, nameRow;
    } cases[] = {{0, 0, 0}, {8, 8, 0}, {9, 0, 2}, {20, 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(NameCell(c.index).col, c.col);
        EXPECT_EQ(NameCell(c.index).row, c.nameRow);
        EXPECT_EQ(ValueCell(c.index).row, c.nameRow + 1);
        EXPECT_EQ(EntryAtCell(c.col, c.nameRow), c.index);
        EXPECT_EQ(EntryAtCell(c.col, c.nameRow + 1), c.index);
    }
    EXPECT_EQ(EntryAtCell(9, 0), -1);
    EXPECT_EQ(EntryAtCell(0, -1), -1);
    EXPECT_EQ(ByteGridRowCount(0), 2);
    EXPECT_EQ(ByteGridRowCount(9), 4);
    EXPECT_EQ(ByteGridRowCount(10), 4);
}

// Hex letters are upper-cased in place and appended. Return and Tab commit, backspace deletes, and
// all else is discarded unchanged. AppendHexDigit keeps only the last width digits: "00" becomes
// "01", then "12", then "23".
TEST(RegisterHexTyping, KeysAreFilteredAndOnlyTheLastDigitsStay)
{
    const struct {
        char key;
        HexKeyAction action;
        char after;
    } keys[] = {
        {'a', HexKeyAction::Append, 'A'},   {'f', HexKeyAction::Append, 'F'},  {'9', HexKeyAction::Append, '9'},
        {'g', HexKeyAction::Discard, 'g'},  {' ', HexKeyAction::Discard, ' '}, {'\r', HexKeyAction::Commit, '\r'},
        {'\t', HexKeyAction::Commit, '\t'}, {'\b', HexKeyAction::Backspace, '\b'},
    };
    for (const auto& k : keys) {
        char key = k.key;
        EXPECT_EQ(ClassifyHexKey(key), k.action) << int(k.key);
        EXPECT_EQ(key, k.after);
    }
    std::string text = "00";
    for (char c : {'1', '2', '3'})
        text = AppendHexDigit(text, c, 2);
    EXPECT_EQ(text, "23");
    std::string word;
    for (char c : {'1', '2', '3', '4', '5'})
        word = AppendHexDigit(word, c, 4);
    EXPECT_EQ(word, "2345");
}

// FSR writes go high byte first to 15/16 for FSR0 or 17/18 for FSR1: 0xABC gives 0x0A then 0xBC. A
// word writes its high address first, here 0x51 before 0x50.
TEST(RegisterWrites, BitsFsrAndWordsWriteTheRightBytesInOrder)
{
    EXPECT_EQ(WithBit(0x00, 7, true), 0x80);
    EXPECT_EQ(WithBit(0xFF, 0, false), 0xFE);
    EXPECT_EQ(WithBit(0x81, 3, false), 0x81);

    using W = std::vector<std::pair<int, std::uint8_t>>;
    EXPECT_EQ(FsrWrites(0, 0xABC), (W{{15, 0x0A}, {16, 0xBC}}));
    EXPECT_EQ(FsrWrites(1, 0x012), (W{{17, 0x00}, {18, 0x12}}));
    WordRegisterEntry word;
    word.HighAddress = 0x51;
    word.LowAddress = 0x50;
    EXPECT_EQ(WordWrites(word, 0xBEEF), (W{{0x51, 0xBE}, {0x50, 0xEF}}));
}

// Only columns 1..8 can open the bit menu. A bit named "-" (Bits[2], shown in column 3) is
// refused. Addresses 49 and 50 are refused in the columns tried, while 0x20 and 51 are allowed.
TEST(RegisterBitMenu, NamedBitsOfOrdinaryRegistersOnly)
{
    BitRegisterEntry e;
    e.Address = 0x20;
    for (auto& b : e.Bits)
        b.Name = "EN";
    e.Bits[2].Name = "-";
    const struct {
        int address, column;
        bool allowed;
    } cases[] = {{0x20, 1, true}, {0x20, 3, false}, {0x20, 0, false}, {0x20, 9, false},
                 {49, 1, false},  {50, 8, false},   {51, 1, true}};
    for (const auto& c : cases) {
        e.Address = static_cast<std::uint16_t>(c.address);
        EXPECT_EQ(BitMenuAllowed(e, c.column), c.allowed) << c.address << " col " << c.column;
    }
}

} // namespace
