// "Read RAM": the read plan of each link kind, and the plan run against the
// emulated adapter and a simulated serial chip.
#include "bench/link/read_ram.h"

#include "platform/serial_port.h"
#include "tests/bench/link/chip_link_fixture.h"
#include "tests/support/serial_chip_port.h"
#include "tools/sim/pty_pair.h"

#include <gtest/gtest.h>

namespace qm::bench::test {
namespace {

using Plan = std::vector<RamRead>;

// A byte read of count bytes starting at address.
RamRead B(std::uint16_t address, std::uint16_t count) { return {RamRead::Kind::Bytes, address, count}; }

// Builds a definition with the given bank ranges and register area 1; the other banks keep their
// default ranges.
ChipDefinition WithRanges(std::initializer_list<std::pair<int, AddressRange>> banks, AddressRange reg1 = {})
{
    ChipDefinition d;
    for (const auto& [bank, range] : banks)
        d.RamBankRange[bank] = range;
    d.Reg1Range = reg1;
    return d;
}

TEST(ReadRamPlan, ReadsOfEachLinkKind)
{
    // The special kind reads 0 to 25, skips 26 and 27, reads 28 to 63, and then reads 64-byte
    // blocks up to 255. RS232 covers the same low area in three frames.
    const Plan specialBase = {B(0, 26), B(28, 36), B(64, 64), B(128, 64), B(192, 64)};
    const Plan rs232Base = {B(0, 26), B(28, 100), B(128, 128)};
    auto with = [](Plan base, const Plan& more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    struct Case {
        const char* name;
        std::uint16_t kind;
        ChipDefinition definition;
        Plan expected;
    } cases[] = {
        {"special, no banks", kLinkSpecial, {}, specialBase},
        {"special, bank 0 alone adds nothing", kLinkSpecial, WithRanges({{0, {0x40, 0xFF}}}), specialBase},
        {"special, a range with last = first does not exist", kLinkSpecial, WithRanges({{1, {256, 256}}}),
            specialBase},
        {"special, everything", kLinkSpecial,
            WithRanges({{1, {256, 383}}, {2, {512, 767}}, {3, {768, 1023}}, {4, {1024, 1279}}}, {384, 511}),
            with(specialBase,
                {B(256, 64), B(320, 64), B(384, 64), B(448, 64), B(512, 64), B(576, 64), B(640, 64), B(704, 64),
                    B(768, 64), B(832, 64), B(896, 64), B(960, 64), B(1024, 64), B(1088, 64), B(1152, 64),
                    B(1216, 64)})},
        {"special, register area 1 alone", kLinkSpecial, WithRanges({}, {384, 400}),
            with(specialBase, {B(384, 64), B(448, 64)})},
        {"rs232, no banks", kLinkRs232, {}, rs232Base},
        {"rs232, bank 1 in halves", kLinkRs232, WithRanges({{1, {256, 383}}}),
            with(rs232Base, {B(256, 64), B(320, 64)})},
        {"rs232, odd range: the second half is longer", kLinkRs232, WithRanges({{1, {256, 260}}}),
            with(rs232Base, {B(256, 2), B(258, 3)})},
        {"rs232, order bank 1, bank 2, reg 1, bank 3, bank 4", kLinkRs232,
            WithRanges({{4, {900, 903}}, {3, {800, 803}}, {2, {600, 603}}, {1, {300, 303}}}, {400, 403}),
            with(rs232Base,
                {B(300, 2), B(302, 2), B(600, 2), B(602, 2), B(400, 2), B(402, 2), B(800, 2), B(802, 2), B(900, 2),
                    B(902, 2)})},
        {"rs232, halves of 255 are one frame each", kLinkRs232, WithRanges({{1, {256, 765}}}),
            with(rs232Base, {B(256, 255), B(511, 255)})},
        {"rs232, a half of 129 is one frame", kLinkRs232, WithRanges({{1, {256, 513}}}),
            with(rs232Base, {B(256, 129), B(385, 129)})},
        {"rs232, a half beyond one frame is split", kLinkRs232, WithRanges({{2, {256, 1023}}}),
            with(rs232Base, {B(256, 255), B(511, 129), B(640, 255), B(895, 129)})},
        {"qm7200, two registers", kLinkQm7200, WithRanges({{1, {256, 383}}}),
            {{RamRead::Kind::Qm7200Register, 0, 0}, {RamRead::Kind::Qm7200Register, 1, 0}}},
        {"spi reads nothing", kLinkSpi, {}, {}},
        {"parallel reads nothing", kLinkParallel, {}, {}},
    };
    // Special reads banks 1 to 4 and register area 1 in 64-byte blocks; bank 0 and a range whose
    // last equals its first add nothing. RS232 splits each range into two halves, with the odd
    // byte in the second: 256 to 260 is 5 bytes, giving 2 and 3. 256 to 1023 gives halves of 384,
    // each sent as 255 plus 129. RS232 order is bank 1, bank 2, register area 1, bank 3, bank 4.
    // QM7200 reads two registers whatever the ranges, and SPI and parallel read nothing.
    for (const auto& c : cases)
        EXPECT_EQ(ReadRamPlan(c.kind, c.definition), c.expected) << c.name;
}

class ReadRamTest : public ChipLinkFixture {
protected:
    // Memory holds a*7+3 and the image 0xEE, so every address shows whether it was read.
    void SetUp() override
    {
        for (std::size_t a = 0; a < chip().memory.size(); ++a)
            chip().memory[a] = static_cast<std::uint8_t>(a * 7 + 3);
        state().ChipState.RegImage.fill(0xEE);
    }

    ReadRamResult run()
    {
        // ReadRam works through a ChipLinkRamReadLink wrapping the fixture's link.
        ChipLinkRamReadLink readLink(link);
        return ReadRam(state(), readLink, host);
    }

    const auto& image() { return state().ChipState.RegImage; }
};

TEST_F(ReadRamTest, SpecialWithoutBanksReadsFiveBlocksAndSkips26And27)
{
    connect();
    ASSERT_EQ(run(), ReadRamResult::Done);
    // Byte 3 of each frame is the block's byte count.
    const auto sent = frames(5);
    ASSERT_EQ(sent.size(), 5u);
    const std::uint8_t counts[] = {26, 36, 64, 64, 64};
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i][3], counts[i]) << "read " << i;
    for (int a = 0; a < 256; ++a) {
        if (a == 26 || a == 27)
            EXPECT_EQ(image()[a], 0xEE) << a;
        else
            EXPECT_EQ(image()[a], chip().memory[a]) << a;
    }
    // Without banks nothing past the base blocks is read, and the host is refreshed once.
    EXPECT_EQ(image()[256], 0xEE);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Refresh"}));
}

TEST_F(ReadRamTest, SpecialWithAllBanksFillsTheWholeImage)
{
    state().Definition = WithRanges({{1, {256, 383}}, {2, {512, 767}}, {3, {768, 1023}}, {4, {1024, 1279}}},
        {384, 511});
    connect();
    // Bank 4 lies beyond the image: its blocks are read and their bytes dropped.
    ASSERT_EQ(run(), ReadRamResult::Done);
    // 5 base blocks plus 16 bank blocks.
    EXPECT_EQ(frames().size(), 21u);
    for (int a = 28; a < kImageSize; ++a)
        ASSERT_EQ(image()[a], chip().memory[a]) << a;
    // The single refresh comes after the last block, since the image it saw equals the final one.
    ASSERT_EQ(host.imagesAtRefresh.size(), 1u);
    EXPECT_EQ(host.imagesAtRefresh[0], image());
}

TEST_F(ReadRamTest, FailedReadStopsAndLeavesEarlierBytesWithoutRefresh)
{
    state().Definition = WithRanges({{1, {256, 383}}});
    connect();
    // The read of the block at 128 fails: bytes up to 127 are in, nothing after.
    failFramesStartingWith({0xBE, 0x80, 0x80}, platform::TransferFault::FailRead);
    // A failed read gives ReadFailed and no refresh.
    EXPECT_EQ(run(), ReadRamResult::ReadFailed);
    EXPECT_EQ(image()[127], chip().memory[127]);
    EXPECT_EQ(image()[128], 0xEE);
    EXPECT_EQ(image()[300], 0xEE);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ReadRamTest, Qm7200StoresRegisterStagesAtAddressesZeroToTwo)
{
    connect(false, kLinkQm7200);
    chip().registers[0] = {0x11, 0x12, 0x13};
    chip().registers[1] = {0x21, 0x22, 0x23};
    ASSERT_EQ(run(), ReadRamResult::Done);
    // Register 0 gives its first byte at address 0, and register 1 its first two bytes at 1 and 2.
    // The third bytes are not stored, and address 3 keeps 0xEE.
    EXPECT_EQ(image()[0], 0x11);
    EXPECT_EQ(image()[1], 0x21);
    EXPECT_EQ(image()[2], 0x22);
    EXPECT_EQ(image()[3], 0xEE);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Refresh"}));
}

TEST_F(ReadRamTest, Qm7200RefusedRegisterEndsTheCommand)
{
    connect(false, kLinkQm7200);
    // The refused status ends the command at the first register, before anything is stored.
    chip().registerStatus = 0xEE;
    EXPECT_EQ(run(), ReadRamResult::ReadFailed);
    EXPECT_EQ(image()[0], 0xEE);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ReadRamTest, KindWithoutAPlanReadsNothing)
{
    // Uart has no read plan, so the result is NotReadable, with no frames and no refresh.
    connect(false, kLinkUart);
    EXPECT_EQ(run(), ReadRamResult::NotReadable);
    EXPECT_TRUE(frames().empty());
    EXPECT_TRUE(host.calls.empty());
}

// The RS232 kind with the chip at the far end of a pseudo-terminal.
class ReadRamSerialTest : public ReadRamTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the image fill and the emulated chip stay as in
        // ReadRamTest. The far-end chip gets its own pattern, a xor 0x5A.
        ReadRamTest::SetUp();
        for (std::size_t a = 0; a < peer.chip.memory.size(); ++a)
            peer.chip.memory[a] = static_cast<std::uint8_t>(a ^ 0x5A);
        std::string error;
        auto inner = platform::openSerialDevice(pty.slavePath(), &error);
        ASSERT_NE(inner, nullptr) << error;
        auto& chipLink = state().ChipState.ChipLink;
        // The slave end of the pair is wrapped in SyncedPeerPort so that peer answers each frame.
        // The record, handle and kind are set by hand instead of through a port choice.
        chipLink.Port = std::make_shared<qm::test::SyncedPeerPort>(inner, pty, peer);
        chipLink.Handle = chipLink.Port->handle();
        chipLink.Opened = true;
        state().ChipState.InterfaceKind = kLinkRs232;
    }
    qm::tools::PtyPair pty;
    qm::tools::SerialChip peer;
};

TEST_F(ReadRamSerialTest, BankIsReadInTwoHalvesIntoTheImage)
{
    state().Definition = WithRanges({{1, {256, 260}}});
    ASSERT_EQ(run(), ReadRamResult::Done);
    // Each frame is 0xC0, the address's low byte, its high byte, then the count. The 3-byte half
    // at 258 is therefore 0xC0, 2, 1, 3.
    const std::vector<Bytes> expected = {{0xC0, 0, 0, 26}, {0xC0, 28, 0, 100}, {0xC0, 128, 0, 128},
        {0xC0, 0, 1, 2}, {0xC0, 2, 1, 3}};
    EXPECT_EQ(peer.frames, expected);
    for (int a = 0; a <= 260; ++a) {
        if (a == 26 || a == 27)
            EXPECT_EQ(image()[a], 0xEE) << a;
        else
            EXPECT_EQ(image()[a], peer.chip.memory[a]) << a;
    }
    EXPECT_EQ(image()[261], 0xEE);
}

TEST_F(ReadRamSerialTest, ABankHalfOfUpTo255BytesIsOneFrame)
{
    state().Definition = WithRanges({{1, {256, 655}}});
    ASSERT_EQ(run(), ReadRamResult::Done);
    // 256 to 655 is 400 bytes, split into two halves of 200. The second half starts at 456, which
    // is low byte 200 and high byte 1.
    const std::vector<Bytes> halves(peer.frames.end() - 2, peer.frames.end());
    EXPECT_EQ(halves, (std::vector<Bytes>{{0xC0, 0, 1, 200}, {0xC0, 200, 1, 200}}));
    for (int a = 256; a <= 655; ++a)
        EXPECT_EQ(image()[a], peer.chip.memory[a]) << a;
}

TEST_F(ReadRamSerialTest, ShortReplyEndsTheCommand)
{
    // The peer cuts its first reply to 10 bytes, so the command stops after one frame without a
    // refresh.
    peer.shortReply = 10;
    EXPECT_EQ(run(), ReadRamResult::ReadFailed);
    EXPECT_EQ(peer.frames.size(), 1u);
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
} // namespace qm::bench::test
