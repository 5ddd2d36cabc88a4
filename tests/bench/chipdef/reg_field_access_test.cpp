/*
 * Exercises RegFieldAccess against a 1024-byte image through the two callbacks the fixture hands
 * it. The read callback returns the image byte. The write callback logs each attempt and, unless
 * refuse is set, stores the byte. The tests check that toggle, choice-list and selector writes
 * keep the register's other bits, and that a refused write leaves the image as it was. They also
 * check that undefined or out-of-image fields never reach the write callback.
 */
#include "bench/chipdef/reg_field_access.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace qm::bench {
namespace {

// A link that writes into the image, or refuses and leaves it.
class RegFieldAccessTest : public ::testing::Test {
protected:
    RegFieldAccess access{[this](int a) { return image.at(static_cast<std::size_t>(a)); },
        [this](int a, std::uint8_t v) {
            // The attempt is logged before the refusal check, so writes also lists refused writes.
            writes.emplace_back(a, v);
            if (refuse)
                return false;
            image.at(static_cast<std::size_t>(a)) = v;
            return true;
        }};

    TRegField field(std::uint16_t address, std::uint8_t width, std::uint8_t shift)
    {
        TRegField f;
        f.Address = address;
        f.Width = width;
        f.Shift = shift;
        f.Defined = 1;
        return f;
    }

    std::array<std::uint8_t, 1024> image{};
    std::vector<std::pair<int, std::uint8_t>> writes;
    bool refuse = false;
};

TEST_F(RegFieldAccessTest, ToggleWritesTheOtherBitsAsTheImageHoldsThem)
{
    image[0x30] = 0xC3;
    TRegField f = field(0x30, 1, 7);
    EXPECT_EQ(access.Refresh(f), 1);
    EXPECT_TRUE(access.Toggle(f));
    // 0xC3 with bit 7 cleared is 0x43, so the other seven bits come from the image byte.
    EXPECT_EQ(writes, (std::vector<std::pair<int, std::uint8_t>>{{0x30, 0x43}}));
    EXPECT_EQ(access.Refresh(f), 0);
}

TEST_F(RegFieldAccessTest, ChoiceListPastTheMaskKeepsTheFieldValue)
{
    image[0x31] = 0x04;
    TRegField f = field(0x31, 1, 2);
    access.Refresh(f);
    EXPECT_EQ(access.Choose(f, 3), 1) << "\"11\" on a one-bit field shows the field's value";
    EXPECT_EQ(image[0x31], 0x04);
    EXPECT_EQ(access.Choose(f, 0), 0);
    EXPECT_EQ(image[0x31], 0x00);

    TRegField wide = field(0x32, 2, 3);
    image[0x32] = 0xFF;
    // Width 2 at shift 3 covers mask 0x18. Writing 2 sets bit 4 and clears bit 3, so 0xFF becomes
    // 0xF7.
    access.Choose(wide, 2);
    EXPECT_EQ(image[0x32], 0xF7);
}

TEST_F(RegFieldAccessTest, SelectorWrapsPastTheMask)
{
    TRegField inx = field(0x33, 1, 0);
    image[0x33] = 0x01;
    access.Refresh(inx);
    // One-bit selector: from 1 it steps past the mask to 0, then back to 1.
    access.SelectNext(inx);
    EXPECT_EQ(image[0x33], 0x00);
    access.SelectNext(inx);
    EXPECT_EQ(image[0x33], 0x01);
}

TEST_F(RegFieldAccessTest, RefusedWriteShowsTheOldValueAtTheNextRefresh)
{
    image[0x40] = 0x00;
    TRegField f = field(0x40, 1, 0);
    refuse = true;
    EXPECT_FALSE(access.Toggle(f));
    EXPECT_EQ(f.Value, 1) << "the chosen value until the refresh";
    EXPECT_EQ(access.Refresh(f), 0);
}

TEST_F(RegFieldAccessTest, UndefinedFieldsNeverWriteRegisterZero)
{
    image[0] = 0xAA;
    TRegField undefined;
    EXPECT_EQ(access.Refresh(undefined), 0);
    EXPECT_FALSE(access.Toggle(undefined));
    access.Choose(undefined, 1);
    EXPECT_FALSE(access.SelectNext(undefined));
    // Address 2000 lies past the 1024-byte image, and the test expects it to be handled like an
    // undefined field.
    TRegField outside = field(2000, 1, 0);
    EXPECT_EQ(access.Refresh(outside), 0);
    EXPECT_FALSE(access.Toggle(outside));
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(image[0], 0xAA);
}

} // namespace
} // namespace qm::bench
