/*
 * Checks GetGain, which works out the front-end gain through the read, image-write and refresh
 * operations of a GainChipAccess. On the RS-232, special and UART links it reads registers 60 and
 * 61 and decodes them with RegisterGain. On the QM7200 link it reads addresses 0 and 1 and copies
 * their bytes into the register image. It then multiplies the FRB doubling by the PGA and ADGN
 * table entries found through the field definitions. FakeGainChip answers reads from a map and
 * records them, while the last fixture goes through the emulated link.
 */
#include "bench/capture/noise_gain.h"

#include "tests/bench/link/chip_link_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace qm::bench {
namespace {

// As the expected gains show, bits 0-2 of register 60 run from 0.25 up to 16, and bits 3-4
// multiply that by 1, 2, 4 or 8. Bits 5-7 play no part. Bit 3 of register 61 doubles the result,
// so all bits set gives 16 x 8 x 2 = 256.
TEST(NoiseGain, RegisterSixtyAndSixtyOneBits)
{
    const struct {
        std::uint8_t r60, r61;
        double gain;
    } cases[] = {
        {0x00, 0x00, 0.25}, {0x01, 0x00, 0.5}, {0x02, 0x00, 1},   {0x05, 0x00, 8},    {0x06, 0x00, 16},
        {0x07, 0x00, 16},   {0x0A, 0x00, 2},   {0x12, 0x00, 4},   {0x1A, 0x00, 8},    {0xE2, 0x00, 1},
        {0x02, 0x08, 2},    {0x02, 0xF7, 1},   {0xFF, 0xFF, 256}, {0x00, 0x08, 0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RegisterGain(c.r60, c.r61), c.gain) << int(c.r60) << " " << int(c.r61);
}

// A chip whose registers answer through the command buffer (or the QM7200 stage).
class FakeGainChip {
public:
    explicit FakeGainChip(BenchState& state) : state_(state) {}

    // A read succeeds only for mapped addresses. It puts the first byte into UsbBuf[0] and all
    // three into AdcStage; an unknown address returns false and leaves both buffers untouched.
    // Image writes go through at(), so an address outside the image throws.
    GainChipAccess access()
    {
        return GainChipAccess{
            [this](std::uint16_t address, std::uint16_t) {
                reads.push_back(address);
                const auto it = registers.find(address);
                if (it == registers.end())
                    return false;
                state_.UsbBuf[0] = it->second[0];
                state_.Acq.AdcStage = it->second;
                return true;
            },
            [this](int address, std::uint8_t value) { state_.ChipState.RegImage.at(address) = value; },
            [this] { ++refreshes; },
        };
    }

    // The three bytes answered for each register address.
    std::map<std::uint16_t, std::array<std::uint8_t, 3>> registers;
    // Addresses in the order GetGain asked for them.
    std::vector<std::uint16_t> reads;
    int refreshes = 0;

private:
    BenchState& state_;
};

class NoiseGainLinks : public ::testing::Test {
protected:
    // The fields sit at image addresses 0, 1 and 2, which receive the bytes copied from chip
    // addresses 0 and 1. The tables give each field value its multiplier.
    NoiseGainLinks()
    {
        // FRB: bit 7 of address 0; PGA: bits 0-2 of address 1; ADGN: bits 4-5 of address 2.
        define(AdcField::FRB, 0, 1, 7);
        define(AdcField::PGA, 1, 3, 0);
        define(AdcField::ADGN, 2, 2, 4);
        state.Definition.PgaGainTable = {1, 2, 4, 8, 16, 32, 64, 128};
        state.Definition.AdgnGainTable = {1, 3, 5, 7};
    }

    void define(AdcField f, std::uint16_t address, std::uint8_t width, std::uint8_t shift)
    {
        auto& field = state.Definition.field(f);
        field.Address = address;
        field.Width = width;
        field.Shift = shift;
        field.Defined = 1;
    }

    BenchState state;
    FakeGainChip chip{state};
};

TEST_F(NoiseGainLinks, OtherLinksReadSixtyThenSixtyOne)
{
    for (std::uint16_t kind : {kLinkRs232, kLinkSpecial, kLinkUart}) {
        state.ChipState.InterfaceKind = kind;
        chip.reads.clear();
        chip.registers = {{60, {0x0B, 0, 0}}, {61, {0x08, 0, 0}}};
        // 0x0B gives PGA x2 and ADC gain x2, and bit 3 of register 61 doubles that to 8; these
        // links need no refresh.
        EXPECT_DOUBLE_EQ(GetGain(state, chip.access()), 8) << kind; // 2 x 2, doubled
        EXPECT_EQ(chip.reads, (std::vector<std::uint16_t>{60, 61})) << kind;
        EXPECT_EQ(chip.refreshes, 0);
    }
}

TEST_F(NoiseGainLinks, FailedReadsCountAsTwoAndZero)
{
    state.ChipState.InterfaceKind = kLinkSpecial;
    state.UsbBuf[0] = 0xFF; // stale bytes in the buffer must not count
    // Both reads fail here, and the 0xFF left in the buffer is not taken as register 60. Once
    // register 61 answers, its bit 3 doubles the gain to 2.
    EXPECT_DOUBLE_EQ(GetGain(state, chip.access()), 1);
    chip.registers = {{61, {0x08, 0, 0}}};
    EXPECT_DOUBLE_EQ(GetGain(state, chip.access()), 2);
}

TEST_F(NoiseGainLinks, Qm7200TakesFrbPgaAndAdgnFromTheRefreshedImage)
{
    state.ChipState.InterfaceKind = kLinkQm7200;
    const struct {
        std::uint8_t r0, r1a, r1b;
        double gain;
    } cases[] = {
        {0x00, 0x00, 0x00, 1},        // all first entries
        {0x80, 0x00, 0x00, 2},        // FRB set
        {0x7F, 0x03, 0x00, 8},        // PGA 3; FRB clear despite the other bits
        {0x00, 0xFD, 0x20, 32 * 5},   // PGA 5, ADGN 2
        {0x80, 0x07, 0x30, 2 * 128 * 7},
    };
    for (const auto& c : cases) {
        // Address 0 supplies one image byte and address 1 supplies two, so the 0x55 after the
        // first byte of address 0 never reaches the image. In the fourth case, 0xFD gives PGA 5
        // (x32) and 0x20 gives ADGN 2 (x5).
        chip.registers = {{0, {c.r0, 0x55, 0}}, {1, {c.r1a, c.r1b, 0}}};
        EXPECT_DOUBLE_EQ(GetGain(state, chip.access()), c.gain) << int(c.r0) << " " << int(c.r1a);
        EXPECT_EQ(state.ChipState.RegImage[0], c.r0);
        EXPECT_EQ(state.ChipState.RegImage[1], c.r1a);
        EXPECT_EQ(state.ChipState.RegImage[2], c.r1b);
    }
    // One refresh for each of the five calls.
    EXPECT_EQ(chip.refreshes, 5);
}

TEST_F(NoiseGainLinks, Qm7200FailedReadLeavesTheImageAndUsesWhatItHolds)
{
    state.ChipState.InterfaceKind = kLinkQm7200;
    state.ChipState.RegImage[1] = 0x02; // PGA 2
    state.ChipState.RegImage[2] = 0x10; // ADGN 1
    state.Acq.AdcStage = {0xFF, 0xFF, 0xFF};
    chip.registers = {{0, {0x80, 0, 0}}};
    // The read of address 1 fails, so the image keeps PGA 2 and ADGN 1, and the stale AdcStage
    // bytes are ignored. The gain is FRB 2 x 4 x 3 = 24.
    EXPECT_DOUBLE_EQ(GetGain(state, chip.access()), 2 * 4 * 3);
    EXPECT_EQ(state.ChipState.RegImage[1], 0x02);
    EXPECT_EQ(state.ChipState.RegImage[2], 0x10);
    EXPECT_EQ(chip.reads, (std::vector<std::uint16_t>{0, 1}));
}

TEST_F(NoiseGainLinks, Qm7200GainIsNeverZeroBeforeAnyDefinitionLoad)
{
    state.ChipState.InterfaceKind = kLinkQm7200;
    state.Definition.PgaGainTable = {};
    state.Definition.AdgnGainTable = {};
    chip.registers = {{0, {0, 0, 0}}, {1, {0x07, 0x30, 0}}};
    // With empty tables, no field value has a multiplier, and the gain comes out as 1 rather than
    // 0.
    EXPECT_DOUBLE_EQ(GetGain(state, chip.access()), 1);
}

TEST_F(NoiseGainLinks, MissingOperationsStillGiveAGain)
{
    state.ChipState.InterfaceKind = kLinkQm7200;
    // A default GainChipAccess carries no operations at all.
    EXPECT_DOUBLE_EQ(GetGain(state, GainChipAccess{}), 1);
    state.ChipState.InterfaceKind = kLinkRs232;
    EXPECT_DOUBLE_EQ(GetGain(state, GainChipAccess{}), 1);
}

// Through the chip link and the emulated adapter.
class NoiseGainOverTheLink : public test::ChipLinkFixture {
protected:
    GainChipAccess access()
    {
        // Reads and image writes go to the link, and the refresh operation is left empty.
        return GainChipAccess{
            [this](std::uint16_t address, std::uint16_t count) { return link.ReadBytes(address, count); },
            [this](int address, std::uint8_t value) { link.SetImage(address, value); },
            {},
        };
    }
};

TEST_F(NoiseGainOverTheLink, SpecialLinkReadsTheGainRegisters)
{
    connect(false, kLinkSpecial);
    chip().memory[60] = 0x14; // PGA 4 (x4), ADC gain 2 (x4)
    chip().memory[61] = 0x08;
    // 0x14 gives PGA x4 and ADC gain x4, and 0x08 in register 61 doubles that to 32.
    EXPECT_DOUBLE_EQ(GetGain(state(), access()), 32);
}

TEST_F(NoiseGainOverTheLink, Qm7200LinkCopiesRegistersZeroAndOneIntoTheImage)
{
    connect(false, kLinkQm7200);
    auto& def = state().Definition;
    def.field(AdcField::FRB) = TRegField{0, 1, 0, 0, 1};
    def.field(AdcField::PGA) = TRegField{1, 3, 1, 0, 1};
    def.field(AdcField::ADGN) = TRegField{2, 2, 0, 0, 1};
    def.PgaGainTable = {1, 2, 4, 8, 16, 32, 64, 128};
    def.AdgnGainTable = {1, 2, 4, 8};
    chip().registers[0] = {0x01, 0, 0};
    chip().registers[1] = {0x06, 0x03, 0}; // PGA 3, ADGN 3
    // FRB set, PGA 3 and ADGN 3 give 2 x 8 x 8 with these tables. The emulated chip must also have
    // left command mode by the end.
    EXPECT_DOUBLE_EQ(GetGain(state(), access()), 2 * 8 * 8);
    EXPECT_EQ(state().ChipState.RegImage[0], 0x01);
    EXPECT_EQ(state().ChipState.RegImage[1], 0x06);
    EXPECT_EQ(state().ChipState.RegImage[2], 0x03);
    EXPECT_FALSE(chip().commandMode);
}

} // namespace
} // namespace qm::bench
