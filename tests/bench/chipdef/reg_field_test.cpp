/*
 * Checks the pure register-field arithmetic. Composing a write replaces only a field's bits in an
 * image byte, and reading takes those bits back. Writes are refused for undefined or out-of-image
 * fields. It also covers stepping selectors and toggles, counting selector buttons and mapping
 * choice-list indexes. The ChipDefinition gain lookups, the shown-value change map and the ADC
 * field name round trip are checked as well.
 */
#include "bench/chipdef/reg_field.h"

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

// Defined is set, so only address, width and shift decide each case.
TRegField fieldOf(std::uint16_t address, std::uint8_t width, std::uint8_t shift)
{
    TRegField f;
    f.Address = address;
    f.Width = width;
    f.Shift = shift;
    f.Defined = 1;
    return f;
}

struct WriteCase {
    std::uint8_t width, shift, image, value, sent;
};

TEST(RegField, WriteReplacesOnlyTheFieldBits)
{
    // Trace of {3, 2, 0xFF, 5}: the mask is 0x07 << 2 = 0x1C. 0xFF with the mask cleared is 0xE3,
    // and 5 << 2 = 0x14 is added to give 0xF7.
    const WriteCase cases[] = {
        {1, 7, 0x80, 0, 0x00},
        {1, 7, 0x7F, 1, 0xFF},
        {1, 7, 0xC3, 0, 0x43}, // the other seven bits stay
        {3, 2, 0xFF, 5, 0xF7},
        {2, 3, 0xFF, 2, 0xF7},
        {4, 4, 0x0F, 0xA, 0xAF},
        {8, 0, 0x12, 0xEF, 0xEF},
        {2, 7, 0xFF, 0, 0x7F},  // bits shifted above bit 7 are lost
        {1, 0, 0x00, 3, 0x01},  // too large for the field: cut to its width
        {12, 0, 0x00, 0xAB, 0xAB}, // wider than a byte: the whole byte
        {1, 9, 0x55, 1, 0x55},  // shifted out of the byte: nothing changes
    };
    for (const auto& c : cases) {
        const TRegField f = fieldOf(0x30, c.width, c.shift);
        EXPECT_EQ(ComposeFieldWrite(f, c.image, c.value), c.sent)
            << "width " << int(c.width) << " shift " << int(c.shift) << " image " << int(c.image);
    }
}

struct ReadCase {
    std::uint8_t width, shift, image, value;
};

TEST(RegField, ReadTakesTheFieldBits)
{
    // For {3, 2, 0xF7}, (0xF7 >> 2) & 7 = 5. Width 0 and shift 200 both read 0, and widths above 8
    // read the whole byte.
    const ReadCase cases[] = {
        {1, 7, 0x80, 1},
        {1, 7, 0x7F, 0},
        {3, 2, 0xF7, 5},
        {2, 7, 0xFF, 1}, // only the bit that exists
        {0, 0, 0xFF, 0},
        {8, 0, 0xA5, 0xA5},
        {9, 0, 0xA5, 0xA5},
        {1, 200, 0xFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadFieldValue(fieldOf(0, c.width, c.shift), c.image), c.value)
            << "width " << int(c.width) << " shift " << int(c.shift);
}

TEST(RegField, UndefinedOrOutOfImageFieldsNeverWrite)
{
    TRegField undefined; // address 0, width 0: what a chip without the field leaves
    EXPECT_FALSE(PlanFieldWrite(undefined, 0x00, 1).has_value());

    TRegField noWidth = fieldOf(5, 0, 0);
    EXPECT_FALSE(PlanFieldWrite(noWidth, 0x00, 1).has_value());

    // 1024 is one past the last image byte, while 1023 is still accepted.
    TRegField outside = fieldOf(1024, 1, 0);
    EXPECT_FALSE(PlanFieldWrite(outside, 0x00, 1).has_value());

    TRegField good = fieldOf(1023, 1, 0);
    ASSERT_TRUE(PlanFieldWrite(good, 0xF0, 1).has_value());
    // 0xF0 with bit 0 set.
    EXPECT_EQ(*PlanFieldWrite(good, 0xF0, 1), 0xF1);

    std::array<std::uint8_t, 1024> image{};
    image[1023] = 0x5A;
    EXPECT_EQ(FieldImageByte(good, image), 0x5A);
    EXPECT_EQ(FieldImageByte(outside, image), 0);
}

TEST(RegField, SelectorsTogglesAndChoiceLists)
{
    const TRegField oneBit = fieldOf(0, 1, 0);
    // A selector steps up by one and wraps to 0 after the field's largest value.
    EXPECT_EQ(NextSelectorValue(oneBit, 1), 0);
    EXPECT_EQ(NextSelectorValue(oneBit, 0), 1);
    const TRegField twoBits = fieldOf(0, 2, 0);
    EXPECT_EQ(NextSelectorValue(twoBits, 2), 3);
    EXPECT_EQ(NextSelectorValue(twoBits, 3), 0);

    EXPECT_EQ(ToggledValue(0), 1);
    EXPECT_EQ(ToggledValue(1), 0);
    // Any nonzero value toggles to 0, not only 1.
    EXPECT_EQ(ToggledValue(7), 0);

    // The count grows with the width, capped by the second argument. Width 0 gives 1, width 1
    // gives 2, and widths from 2 up, even 255, stay at 4.
    EXPECT_EQ(SelectorButtonCount(0, 4), 1);
    EXPECT_EQ(SelectorButtonCount(1, 4), 2);
    EXPECT_EQ(SelectorButtonCount(2, 4), 4);
    EXPECT_EQ(SelectorButtonCount(7, 4), 4);
    EXPECT_EQ(SelectorButtonCount(255, 4), 4);

    EXPECT_FALSE(ChoiceListValue(oneBit, 3).has_value()); // "11" on a one-bit field
    EXPECT_EQ(ChoiceListValue(oneBit, 1), 1);
    // Negative indexes give no value either.
    EXPECT_FALSE(ChoiceListValue(twoBits, -1).has_value());
}

TEST(ChipDefinitionGains, AreNeverZeroAndClampTheIndex)
{
    ChipDefinition def; // before any load the tables hold 0
    // A zero entry reads as gain 1. Indexes below 0 or past the table clamp to its first or last
    // entry.
    EXPECT_EQ(def.pgaGain(3), 1);
    EXPECT_EQ(def.adgnGain(0), 1);
    def.PgaGainTable = {1, 2, 4, 8, 16, 32, 64, 128};
    def.AdgnGainTable = {1, 2, 4, 8};
    EXPECT_EQ(def.pgaGain(9), 128);
    EXPECT_EQ(def.pgaGain(-1), 1);
    EXPECT_EQ(def.adgnGain(3), 8);
    EXPECT_EQ(def.adgnGain(200), 8);
}

TEST(ChipDefinitionMaps, RefreshRuleMarksChangesExceptOnFirstFill)
{
    ChipDefinition def;
    // The first fill records the value without marking a change. Later calls mark a change only
    // when the value differs from the previous one.
    def.noteShownValue(10, 5, true);
    EXPECT_EQ(def.AddrChangedMap[10], 0);
    EXPECT_EQ(def.AddrPrevMap[10], 5);
    def.noteShownValue(10, 6, false);
    EXPECT_EQ(def.AddrChangedMap[10], 1);
    def.noteShownValue(10, 6, false);
    EXPECT_EQ(def.AddrChangedMap[10], 0);
    // keepPrevious marks the change but leaves AddrPrevMap at the old value 6.
    def.noteShownValue(10, 9, false, /*keepPrevious=*/true);
    EXPECT_EQ(def.AddrChangedMap[10], 1);
    EXPECT_EQ(def.AddrPrevMap[10], 6);
    def.noteShownValue(5000, 1, false); // outside the map: ignored
}

TEST(AdcFieldNames, RoundTrip)
{
    // Each field's name maps back to the same field. Unknown names and lower-case names give
    // nothing.
    for (int i = 0; i < kAdcFieldCount; ++i) {
        const auto f = static_cast<AdcField>(i);
        EXPECT_EQ(AdcFieldByName(AdcFieldName(f)), f);
    }
    EXPECT_FALSE(AdcFieldByName("OP0P").has_value());
    EXPECT_FALSE(AdcFieldByName("adcen").has_value());
}

} // namespace
} // namespace qm::bench
