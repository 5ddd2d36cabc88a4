/*
 * Tests ChipLink against an emulated USB adapter and chip, covering the register image, the exact
 * bulk frames for each link kind and product, WriteByte's write-then-read-back path, and the
 * registers that are handled specially. It also covers QM7200 command-mode framing and the adapter
 * status shown by CheckUsb and USBConnect. The fixture supplies the emulator (`usb`), the
 * simulated chip, a host recorder, a virtual clock and `connect()`, which opens an adapter.
 * `frames()` returns what was written to the wire. Loop tests that expect a failure unplug, close
 * and reconnect on each pass, because a failed transfer can leave the adapter closed.
 */
#include "bench/link/chip_link.h"

#include "tests/bench/link/chip_link_fixture.h"

#include <gtest/gtest.h>

namespace qm::bench::test {
namespace {

using platform::TransferFault;

class ChipLinkTest : public ChipLinkFixture {};

// The image covers addresses 0 to 1023. Writes outside that range are dropped, and reads outside
// it return 0.
TEST_F(ChipLinkTest, ImageAccessIgnoresAddressesOutsideTheImage)
{
    link.SetImage(0, 0x11);
    link.SetImage(1023, 0x22);
    link.SetImage(1024, 0x33);
    link.SetImage(-1, 0x44);
    EXPECT_EQ(link.GetImage(0), 0x11);
    EXPECT_EQ(link.GetImage(1023), 0x22);
    EXPECT_EQ(link.GetImage(1024), 0);
    EXPECT_EQ(link.GetImage(-1), 0);
    EXPECT_TRUE(host.calls.empty()); // SetImage refreshes nothing
    // Unlike SetImage, UpdateByte refreshes the host once, and the new value is already in the
    // image when the refresh happens.
    link.UpdateByte(5, 0x55);
    EXPECT_EQ(host.calls, std::vector<std::string>{"Refresh"});
    ASSERT_EQ(host.imagesAtRefresh.size(), 1u);
    EXPECT_EQ(host.imagesAtRefresh[0][5], 0x55);
}

struct FrameCase {
    const char* name;
    std::uint16_t kind;
    const char* product;
    bool write;
    std::uint16_t address;
    std::uint16_t count;
    Bytes data; // UsbBuf[5..] (Special) or AdcStage (QM7200) before a write
    std::vector<Bytes> expected;
};

TEST_F(ChipLinkTest, FramesOnTheWireByKindProductAddressAndCount)
{
    // Every QM7200 transfer is wrapped in this pair of frames.
    const Bytes enter = {0xC4, 0x05, 0x05};
    const Bytes leave = {0xC4, 0x05, 0x00};
    // A special frame is 0xBE, a control byte, the address low byte, and the count twice, followed
    // by data for writes. For reads on other products the control byte is 0x80 | (high byte << 2):
    // 0x3FF gives 0x8C, and 0x1234 gives 0x80 | 0x48 = 0xC8. 52R40 and 52R60 use 0xC0 for reads
    // and 0x40 for writes, without address bits. QM7200 frames carry the register, 0x01 for a read
    // or 0x00 for a write, a register-dependent fifth byte, and the three staged bytes for writes.
    const FrameCase cases[] = {
        {"special read, other product", kLinkSpecial, "52R41", false, 0x1A5, 3, {}, {{0xBE, 0x84, 0xA5, 0x03, 0x03}}},
        {"special read, 52R40", kLinkSpecial, "52R40", false, 0x1A5, 3, {}, {{0xBE, 0xC0, 0xA5, 0x03, 0x03}}},
        {"special read, 52R60", kLinkSpecial, "52R60", false, 0x010, 1, {}, {{0xBE, 0xC0, 0x10, 0x01, 0x01}}},
        {"special read, top of memory", kLinkSpecial, "", false, 0x3FF, 2, {}, {{0xBE, 0x8C, 0xFF, 0x02, 0x02}}},
        {"special read, address bit 12", kLinkSpecial, "", false, 0x1234, 1, {}, {{0xBE, 0xC8, 0x34, 0x01, 0x01}}},
        {"special write, other product", kLinkSpecial, "52R41", true, 0x1A5, 2, {0x11, 0x22},
         {{0xBE, 0x04, 0xA5, 0x02, 0x02, 0x11, 0x22}}},
        {"special write, 52R40", kLinkSpecial, "52R40", true, 0x020, 1, {0x33}, {{0xBE, 0x40, 0x20, 0x01, 0x01, 0x33}}},
        {"qm7200 read reg 0", kLinkQm7200, "", false, 0, 0, {}, {enter, {0xC4, 0x00, 0x00, 0x01, 0x08}, leave}},
        {"qm7200 read reg 1", kLinkQm7200, "", false, 1, 0, {}, {enter, {0xC4, 0x00, 0x01, 0x01, 0x10}, leave}},
        {"qm7200 read reg 2", kLinkQm7200, "", false, 2, 0, {}, {enter, {0xC4, 0x00, 0x02, 0x01, 0x18}, leave}},
        {"qm7200 read reg 5", kLinkQm7200, "", false, 5, 0, {}, {enter, {0xC4, 0x00, 0x05, 0x01, 0x18}, leave}},
        {"qm7200 read reg 6", kLinkQm7200, "", false, 6, 0, {}, {enter, {0xC4, 0x00, 0x06, 0x01, 0x10}, leave}},
        {"qm7200 read reg 7", kLinkQm7200, "", false, 7, 0, {}, {enter, {0xC4, 0x00, 0x07, 0x01, 0x18}, leave}},
        {"qm7200 write reg 0", kLinkQm7200, "", true, 0, 0, {0xAB, 0xCD, 0xEF},
         {enter, {0xC4, 0x00, 0x00, 0x00, 0x08, 0xAB, 0xCD, 0xEF}, leave}},
        {"qm7200 write reg 1", kLinkQm7200, "", true, 1, 0, {1, 2, 3},
         {enter, {0xC4, 0x00, 0x01, 0x00, 0x10, 1, 2, 3}, leave}},
        {"qm7200 write reg 2", kLinkQm7200, "", true, 2, 0, {1, 2, 3},
         {enter, {0xC4, 0x00, 0x02, 0x00, 0x18, 1, 2, 3}, leave}},
        {"qm7200 write reg 3", kLinkQm7200, "", true, 3, 0, {1, 2, 3},
         {enter, {0xC4, 0x00, 0x03, 0x00, 0x10, 1, 2, 3}, leave}},
        {"qm7200 write reg 4", kLinkQm7200, "", true, 4, 0, {1, 2, 3},
         {enter, {0xC4, 0x00, 0x04, 0x00, 0x18, 1, 2, 3}, leave}},
        {"qm7200 write reg 9", kLinkQm7200, "", true, 9, 0, {1, 2, 3},
         {enter, {0xC4, 0x00, 0x09, 0x00, 0x10, 1, 2, 3}, leave}},
    };
    connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        usb.clearWire();
        state().ChipState.InterfaceKind = c.kind;
        definitions.ProductName = c.product;
        // Each case starts outside command mode so the enter frame is always expected.
        chip().commandMode = false;
        bool ok = false;
        if (c.write) {
            // QM7200 writes send AdcStage, and special writes send UsbBuf from offset 5.
            if (c.kind == kLinkQm7200)
                std::copy(c.data.begin(), c.data.end(), state().Acq.AdcStage.begin());
            else
                std::copy(c.data.begin(), c.data.end(), state().UsbBuf.begin() + 5);
            ok = link.WriteBytes(c.address, c.count);
        } else {
            ok = link.ReadBytes(c.address, c.count);
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(frames(), c.expected); // bulk: exactly the bytes written
        EXPECT_TRUE(dev().Opened);
    }
}

TEST_F(ChipLinkTest, SpecialReadLeavesChipBytesInTheBufferAndSettles)
{
    connect();
    chip().memory[0x1A5] = 0x12;
    chip().memory[0x1A6] = 0x34;
    const auto before = clock.nowMs();
    // A read leaves the chip bytes at the start of UsbBuf and takes at least 50 ms of virtual
    // time.
    ASSERT_TRUE(link.ReadBytes(0x1A5, 2));
    EXPECT_EQ(state().UsbBuf[0], 0x12);
    EXPECT_EQ(state().UsbBuf[1], 0x34);
    EXPECT_GE(clock.nowMs() - before, 50);
}

// No connect(): with the adapter closed, the read fails before anything is sent.
TEST_F(ChipLinkTest, SpecialReadOnAClosedAdapterSendsNothing)
{
    state().ChipState.InterfaceKind = kLinkSpecial;
    EXPECT_FALSE(link.ReadBytes(0, 1));
    EXPECT_TRUE(usb.wire().empty());
}

TEST_F(ChipLinkTest, UnusedLinkKindsReadAndWriteNothing)
{
    connect();
    // Kind 9 stands for any unlisted value; none of these kinds may put a byte on the wire.
    for (std::uint16_t kind : {std::uint16_t{kLinkSpi}, std::uint16_t{kLinkParallel}, std::uint16_t{kLinkUart}, std::uint16_t{9}}) {
        state().ChipState.InterfaceKind = kind;
        EXPECT_FALSE(link.ReadBytes(0, 1));
        EXPECT_FALSE(link.WriteBytes(0, 1));
        EXPECT_FALSE(link.WriteByte(3, 1));
    }
    EXPECT_TRUE(usb.wire().empty());
}

// A read puts the register's three bytes in AdcStage and leaves command mode. When the chip
// refuses, the stage is left as it was, yet the leave frame is still sent (three frames), and the
// adapter stays open.
TEST_F(ChipLinkTest, Qm7200ReadKeepsTheRegisterInTheStageAndRefusalStillLeavesCommandMode)
{
    connect(false, kLinkQm7200);
    chip().registers[2] = {0x01, 0x02, 0x03};
    ASSERT_TRUE(link.ReadBytes(2, 0));
    EXPECT_EQ(state().Acq.AdcStage, (std::array<std::uint8_t, 3>{0x01, 0x02, 0x03}));
    EXPECT_FALSE(chip().commandMode);

    usb.clearWire();
    chip().registerStatus = 0xEE;
    state().Acq.AdcStage = {9, 9, 9};
    EXPECT_FALSE(link.ReadBytes(2, 0));
    EXPECT_EQ(state().Acq.AdcStage, (std::array<std::uint8_t, 3>{9, 9, 9}));
    EXPECT_EQ(frames().size(), 3u);
    EXPECT_EQ(frames().back(), (Bytes{0xC4, 0x05, 0x00}));
    EXPECT_TRUE(dev().Opened); // a refusal is no transfer failure
}

TEST_F(ChipLinkTest, WriteByteStoresTheReadBackByteAndRefreshesOnce)
{
    connect();
    definitions.ProductName = "52R41";
    // The chip keeps other bits than were written: the image must show the chip's byte.
    usb.faultFor = [this](std::span<const std::uint8_t> f) {
        if (f.size() >= 3 && f[0] == 0xBE && (f[1] & 0x80) != 0)
            chip().memory[f[2]] = 0x5A;
        return TransferFault::None;
    };
    ASSERT_TRUE(link.WriteByte(0x12, 0x7F));
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xBE, 0x00, 0x12, 0x01, 0x01, 0x7F}, {0xBE, 0x80, 0x12, 0x01, 0x01}}));
    EXPECT_EQ(link.GetImage(0x12), 0x5A);
    EXPECT_EQ(host.calls, std::vector<std::string>{"Refresh"});
    EXPECT_EQ(host.imagesAtRefresh.at(0)[0x12], 0x5A);
}

TEST_F(ChipLinkTest, FailedWriteOrReadBackLeavesTheImageUntouched)
{
    // For each case, frames that start with `prefix` get `fault`, and `closes` says whether the
    // adapter ends up closed. Only a cut-short reply keeps it open.
    const struct {
        const char* name;
        Bytes prefix;
        TransferFault fault;
        bool closes;
    } cases[] = {
        {"write refused", {0xBE, 0x00}, TransferFault::FailWrite, true},
        {"write acknowledgement late", {0xBE, 0x00}, TransferFault::LateRead, true},
        {"read-back frame refused", {0xBE, 0x80}, TransferFault::FailWrite, true},
        {"read-back reply missing", {0xBE, 0x80}, TransferFault::NoReply, true},
        {"read-back reply cut short", {0xBE, 0x80}, TransferFault::ShortRead, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopen the adapter that the previous case may have closed.
        usb.unplugAll();
        transport.CloseUsbDevice(dev());
        connect();
        definitions.ProductName = "52R41";
        host.calls.clear();
        state().ChipState.RegImage[0x12] = 0x99;
        state().UsbBuf.fill(0xCC); // stale bytes that must not reach the image
        failFramesStartingWith(c.prefix, c.fault);
        EXPECT_FALSE(link.WriteByte(0x12, 0x01));
        EXPECT_EQ(link.GetImage(0x12), 0x99);
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(dev().Opened, !c.closes);
        usb.faultFor = nullptr;
    }
}

// Register 27 goes out as a two-byte write starting at 26, taking 26's byte from the image. No
// read-back follows, and the host is refreshed once.
TEST_F(ChipLinkTest, Register27IsWrittenAsAPairWithoutReadBack)
{
    connect();
    definitions.ProductName = "52R41";
    state().ChipState.RegImage[26] = 0x26;
    state().ChipState.RegImage[27] = 0x77;
    ASSERT_TRUE(link.WriteByte(27, 0xA1));
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xBE, 0x00, 0x1A, 0x02, 0x02, 0x26, 0xA1}}));
    EXPECT_EQ(chip().memory[26], 0x26);
    EXPECT_EQ(chip().memory[27], 0xA1);
    EXPECT_EQ(link.GetImage(27), 0);
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(ChipLinkTest, Registers49And50ReadBackOneSecondAfterTheWrite)
{
    for (int address : {49, 50}) {
        SCOPED_TRACE(address);
        usb.unplugAll();
        transport.CloseUsbDevice(dev());
        connect();
        std::vector<std::int64_t> writeTimes;
        // Records the virtual time of every frame so the gap between write and read-back can be
        // measured.
        usb.faultFor = [&](std::span<const std::uint8_t>) {
            writeTimes.push_back(clock.nowMs());
            return TransferFault::None;
        };
        const bool ok = link.WriteByte(address, 0x3C);
        usb.faultFor = nullptr; // it refers to this iteration's list
        ASSERT_TRUE(ok);
        ASSERT_EQ(writeTimes.size(), 2u);
        EXPECT_GE(writeTimes[1] - writeTimes[0], 1000);
        EXPECT_EQ(link.GetImage(address), 0x3C);
    }
}

// The one-second wait happens even when the write frame itself fails; the image and host are left
// alone.
TEST_F(ChipLinkTest, Register49WaitsItsSecondEvenWhenTheWriteFailed)
{
    connect();
    failFramesStartingWith({0xBE}, TransferFault::FailWrite);
    const auto before = clock.nowMs();
    EXPECT_FALSE(link.WriteByte(49, 0x3C));
    EXPECT_GE(clock.nowMs() - before, 1000);
    EXPECT_EQ(link.GetImage(49), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ChipLinkTest, Qm7200WriteByteStagesRegisterBytesAndStoresOnlyItsAddress)
{
    const Bytes enter = {0xC4, 0x05, 0x05};
    const Bytes leave = {0xC4, 0x05, 0x00};
    const struct {
        int address;
        Bytes writeFrame;
        int storedAt;
    } cases[] = {
        {0, {0xC4, 0x00, 0x00, 0x00, 0x08, 0x5E, 0x00, 0x00}, 0},
        {1, {0xC4, 0x00, 0x01, 0x00, 0x10, 0x5E, 0x22, 0x00}, 1},
        {2, {0xC4, 0x00, 0x01, 0x00, 0x10, 0x11, 0x5E, 0x00}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        usb.unplugAll();
        transport.CloseUsbDevice(dev());
        connect(false, kLinkQm7200);
        host.calls.clear();
        state().Acq.AdcStage = {0, 0, 0};
        state().ChipState.RegImage[0] = 0x00;
        state().ChipState.RegImage[1] = 0x11;
        state().ChipState.RegImage[2] = 0x22;
        // Address 0 maps to register 0, and addresses 1 and 2 both map to register 1. Register 1
        // is staged from image bytes 1 and 2 with the new byte in place: address 2 gives 11 5E 00.
        const std::uint8_t reg = c.address == 0 ? 0 : 1;
        const auto before = state().ChipState.RegImage;
        ASSERT_TRUE(link.WriteByte(c.address, 0x5E));
        const std::vector<Bytes> expected = {enter, c.writeFrame, leave, enter,
                                             {0xC4, 0x00, reg, 0x01, static_cast<std::uint8_t>(reg == 0 ? 0x08 : 0x10)},
                                             leave};
        EXPECT_EQ(frames(), expected);
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(link.GetImage(a), a == c.storedAt ? 0x5E : before[static_cast<std::size_t>(a)]) << a;
        EXPECT_EQ(host.calls, std::vector<std::string>{"Refresh"});
    }
}

// Addresses 3 and 5 are beyond what WriteByte maps on this kind, so nothing is sent and nothing is
// refreshed.
TEST_F(ChipLinkTest, Qm7200WriteByteBeyondItsRegistersSendsNothing)
{
    connect(false, kLinkQm7200);
    EXPECT_FALSE(link.WriteByte(5, 0x12));
    EXPECT_FALSE(link.WriteByte(3, 0x12));
    EXPECT_TRUE(usb.wire().empty());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ChipLinkTest, Qm7200WriteByteWithAFailedReadBackLeavesTheImage)
{
    connect(false, kLinkQm7200);
    // The read-back of register 0 gets no reply, which fails the write and closes the adapter.
    failFramesStartingWith({0xC4, 0x00, 0x00, 0x01}, TransferFault::NoReply);
    state().ChipState.RegImage[0] = 0x44;
    EXPECT_FALSE(link.WriteByte(0, 0x12));
    EXPECT_EQ(link.GetImage(0), 0x44);
    EXPECT_FALSE(dev().Opened);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ChipLinkTest, ScaleAndDmmRegistersRememberTheValueWritten)
{
    const struct {
        int address;
        int choice;
        std::size_t slot;
    } cases[] = {{60, 0, 0}, {64, 0, 4}, {48, 0, 5}, {61, 1, 1}, {48, 1, 5}, {62, 2, 2}};
    connect();
    // The chip reads back something else: the written value is what is kept.
    usb.faultFor = [this](std::span<const std::uint8_t> f) {
        if (f.size() >= 3 && f[0] == 0xBE && (f[1] & 0x80) != 0)
            chip().memory[f[2]] = 0x01;
        return TransferFault::None;
    };
    for (const auto& c : cases) {
        // The trace encodes address and choice: 48 with choice 1 prints 481.
        SCOPED_TRACE(c.address * 10 + c.choice);
        state().Acq.ScaleRegSet.fill(0);
        state().Acq.DmmRegSet.fill(0);
        analysis.choice = c.choice;
        ASSERT_TRUE(link.WriteByte(c.address, 0xB7));
        EXPECT_EQ(state().Acq.ScaleRegSet[c.slot], c.choice == 0 ? 0xB7 : 0);
        EXPECT_EQ(state().Acq.DmmRegSet[c.slot], c.choice == 1 ? 0xB7 : 0);
    }
    analysis.choice = 0;
    state().Acq.ScaleRegSet.fill(0);
    // Register 59 is not one of the remembered addresses.
    ASSERT_TRUE(link.WriteByte(59, 0xB7));
    EXPECT_EQ(state().Acq.ScaleRegSet, (std::array<std::uint8_t, 6>{}));
}

TEST_F(ChipLinkTest, CheckUsbShowsTheAdapterStateInPanelZero)
{
    // With no adapter plugged, the check reports it missing. After an HID adapter is plugged, the
    // check opens it and reports it online.
    link.CheckUsb();
    EXPECT_EQ(status.statusText(0), "USB not Connect !!!");
    usb.plugHid(3, platform::EmulatedCandidate::hidAdapter());
    link.CheckUsb();
    EXPECT_EQ(status.statusText(0), "USB On Line");
    EXPECT_TRUE(dev().Opened);
    // An adapter that stops answering is closed by the check.
    usb.faultFor = [](std::span<const std::uint8_t>) { return TransferFault::NoReply; };
    link.CheckUsb();
    EXPECT_EQ(status.statusText(0), "USB not Connect !!!");
    EXPECT_FALSE(dev().Opened);
    EXPECT_EQ(usb.openDevices(), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ChipLinkTest, UsbConnectNeedsTheIdentityAndThenCallsTheHost)
{
    // A bulk adapter whose identity matches connects, and the host is told with USBClient.
    usb.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
    EXPECT_TRUE(link.USBConnect());
    EXPECT_EQ(status.statusText(0), "USB On Line");
    EXPECT_EQ(host.calls, std::vector<std::string>{"USBClient"});
}

TEST_F(ChipLinkTest, UsbConnectWithAWrongIdentityKeepsTheAdapterOpen)
{
    auto c = platform::EmulatedCandidate::bulkAdapter();
    // A mismatched identity fails the connect but leaves the adapter open and the host uncalled.
    c.identity = "Dalvenoo";
    usb.plugBulk(0, c);
    EXPECT_FALSE(link.USBConnect());
    EXPECT_EQ(status.statusText(0), "USB not Connect !!!");
    EXPECT_TRUE(dev().Opened);
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
} // namespace qm::bench::test
