// The RAM grid's texts, addresses, change marks and cell colours for one
// bank of the image.
#include "bench/panels/ram_grid_model.h"

#include <gtest/gtest.h>

namespace {

using namespace qm::bench;

// Members are declared in the order the model needs: def and image exist before model is built
// over them. The tests then change def and image after construction and expect the model to see
// those changes. SetUp opens every mask bit, so each address counts as present until a test clears
// its mask.
struct RamGridFixture : ::testing::Test {
    ChipDefinition def;
    std::array<std::uint8_t, kImageSize> image{};
    RamCellNotes notes{};
    RamGridModel model{def, image};
    void SetUp() override { def.AddrMaskMap.fill(0xFF); }
};

// A grid address is bank * 0x100 + (row - 1) * 16 + (col - 1). For example, bank 1, col 11, row 2
// gives 0x100 + 0x10 + 0x0A = 0x11A. Only columns 1..16 and banks 0..4 map to an address; anything
// else gives -1.
TEST(RamGridLayout, AddressesAndHeadersFollowTheBank)
{
    struct Case {
        int bank, col, row, address;
        const char* rowHeader;
    };
    // The row header prints bank * 0x100 + (row - 1) * 16 as three hex digits. It does so even
    // where the address is -1, so bank 5 still heads its row with "500".
    const Case cases[] = {
        {0, 1, 1, 0x000, "000"},   {0, 16, 16, 0x0FF, "0F0"}, {1, 1, 1, 0x100, "100"}, {1, 11, 2, 0x11A, "110"},
        {3, 16, 16, 0x3FF, "3F0"}, {4, 1, 1, 0x400, "400"},   {0, 0, 1, -1, "000"},     {0, 17, 1, -1, "000"},
        {5, 1, 1, -1, "500"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RamGridModel::Address(c.bank, c.col, c.row), c.address) << c.bank << "/" << c.col << "/" << c.row;
        EXPECT_EQ(RamGridModel::RowHeader(c.bank, c.row), c.rowHeader);
    }
    // A column header is col - 1 as one upper-case hex digit.
    EXPECT_EQ(RamGridModel::ColHeader(1), "0");
    EXPECT_EQ(RamGridModel::ColHeader(16), "F");
}

// The cell shows the image byte ANDed with its mask in two upper-case digits: 0x5A & 0x0F = 0x0A
// gives "0A". A zero mask marks the address as missing and shows "-" whatever the byte holds. Any
// address outside 0..1023 is also missing.
TEST_F(RamGridFixture, CellsShowTheMaskedByteOrADashForAMissingAddress)
{
    image[0x10] = 0x5A;
    def.AddrMaskMap[0x10] = 0x0F;
    image[0x11] = 0x5A;
    def.AddrMaskMap[0x11] = 0x00;
    image[0x12] = 0x0c;
    EXPECT_EQ(model.CellText(0x10), "0A");
    EXPECT_EQ(model.CellText(0x11), "-");
    EXPECT_EQ(model.CellText(0x12), "0C");
    EXPECT_EQ(model.CellText(1024), "-");
    EXPECT_FALSE(model.Exists(0x11));
    EXPECT_FALSE(model.Exists(1024));
    EXPECT_FALSE(model.Exists(-1));
}

// Refill(bank, first) returns the bank's texts and keeps the change map. A first fill clears every
// change flag in the bank, including the stale one at 9, and does not compare against the 0x77
// already in AddrPrevMap.
TEST_F(RamGridFixture, AFirstFillMarksNothingAndTheNextRefillOnlyWhatDiffers)
{
    image[5] = 1;
    def.AddrChangedMap[9] = 1;
    def.AddrPrevMap[5] = 0x77;
    auto texts = model.Refill(0, true);
    EXPECT_EQ(texts[5], "01");
    for (int a = 0; a < 256; ++a)
        ASSERT_EQ(def.AddrChangedMap[static_cast<std::size_t>(a)], 0) << a;
    image[5] = 2;
    image[200] = 0xAA;
    texts = model.Refill(0, false);
    EXPECT_EQ(texts[200], "AA");
    for (int a = 0; a < 256; ++a)
        ASSERT_EQ(def.AddrChangedMap[static_cast<std::size_t>(a)], (a == 5 || a == 200) ? 1 : 0) << a;
    // A refill with nothing new clears the marks the previous refill set.
    model.Refill(0, false);
    EXPECT_EQ(def.AddrChangedMap[5], 0);
    // A masked bit that changes is not a change.
    def.AddrMaskMap[6] = 0xF0;
    // This first fill stores the masked value as the previous one, so the later change hides under
    // the mask: 0x0F & 0xF0 is still 0.
    model.Refill(0, true);
    image[6] = 0x0F;
    model.Refill(0, false);
    EXPECT_EQ(def.AddrChangedMap[6], 0);
}

// Addresses inside Reg0Range or Reg1Range never take the new value into AddrPrevMap. So 0x20 and
// 0x10F stay marked on every pass. Address 0x30 lies outside both ranges: it takes 0x22 on the
// first pass and is no longer marked after the second.
TEST_F(RamGridFixture, RegisterAddressesKeepTheirPreviousValueAndStayChanged)
{
    def.Reg0Range = {0x20, 0x2F};
    def.Reg1Range = {0x100, 0x10F};
    def.AddrPrevMap[0x20] = 0x11;
    def.AddrPrevMap[0x30] = 0x11;
    def.AddrPrevMap[0x10F] = 0x11;
    image[0x20] = image[0x30] = image[0x10F] = 0x22;
    for (int pass = 0; pass < 2; ++pass) {
        model.Refill(0, false);
        model.Refill(1, false);
        EXPECT_EQ(def.AddrChangedMap[0x20], 1) << pass;
        EXPECT_EQ(def.AddrChangedMap[0x10F], 1) << pass;
        EXPECT_EQ(def.AddrPrevMap[0x20], 0x11) << pass;
        EXPECT_EQ(def.AddrPrevMap[0x10F], 0x11) << pass;
        EXPECT_EQ(def.AddrPrevMap[0x30], 0x22) << pass;
    }
    EXPECT_EQ(def.AddrChangedMap[0x30], 0);
}

// Bank 4 renders all dashes and leaves AddrPrevMap and AddrChangedMap untouched. The look of
// address 1100, which is past the image, falls back to a white background.
TEST_F(RamGridFixture, BankFourShowsDashesAndTouchesNoTable)
{
    const auto prev = def.AddrPrevMap;
    const auto changed = def.AddrChangedMap;
    const auto texts = model.Refill(4, false);
    for (const auto& t : texts)
        ASSERT_EQ(t, "-");
    EXPECT_EQ(def.AddrPrevMap, prev);
    EXPECT_EQ(def.AddrChangedMap, changed);
    const RamCellLook look = model.Look(1100, notes);
    EXPECT_EQ(look.Background, RamGridModel::kWhite);
}

// A change wins over a mark: the changed background with white text. A mark alone uses its own
// colour with white text. Neither gives white on black. The hint only sets Underline and never
// alters colours.
TEST_F(RamGridFixture, ChangeBeatsMarkAndAHintUnderlinesEither)
{
    const std::int32_t red = RamColorValue(255, 0, 0);
    struct Case {
        bool changed, mark, hint;
        std::int32_t background, text;
    };
    const Case cases[] = {
        {false, false, false, RamGridModel::kWhite, RamGridModel::kBlack},
        {false, true, false, red, RamGridModel::kWhite},
        {true, true, false, RamGridModel::kChangedBackground, RamGridModel::kWhite},
        {true, false, true, RamGridModel::kChangedBackground, RamGridModel::kWhite},
        {false, false, true, RamGridModel::kWhite, RamGridModel::kBlack},
    };
    for (const Case& c : cases) {
        def.AddrChangedMap[40] = c.changed ? 1 : 0;
        notes[40] = {c.mark, red, c.hint, c.hint ? "h" : ""};
        const RamCellLook look = model.Look(40, notes);
        EXPECT_EQ(look.Background, c.background) << c.changed << c.mark << c.hint;
        EXPECT_EQ(look.Text, c.text) << c.changed << c.mark << c.hint;
        EXPECT_EQ(look.Underline, c.hint);
    }
}

} // namespace
