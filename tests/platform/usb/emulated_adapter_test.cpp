/*
 * Tests the emulated USB stack. EmulatedChip answers command frames from a memory array and a
 * command-mode flag. EmulatedUsbBackend opens plugged HID and bulk candidates by slot. Tests plug
 * a candidate, open it, push frames through write and check what read returns. faultFor picks a
 * TransferFault for each outgoing frame, and openDevices and bulkOpenTries report how many devices
 * are open and how many bulk opens were attempted.
 */
#include "platform/usb/emulated_adapter.h"

#include <gtest/gtest.h>

namespace qm::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EmulatedChip, ChipByteFramesDecodeTheAddressByProductStyle)
{
    // Each row writes one data byte. The address takes its low 8 bits from frame byte 2 and bits 8
    // and 9 from bits 2 and 3 of frame byte 1, so 0x0C with 0x21 gives 0x321 and 0x04 with 0xFF
    // gives 0x1FF.
    const struct {
        const char* name;
        Bytes frame;
        std::size_t address;
    } cases[] = {
        {"low byte only", {0xBE, 0x40, 0x21, 0x01, 0x01, 0x5A}, 0x021},
        {"bits 8 and 9 in bits 2 and 3", {0xBE, 0x0C, 0x21, 0x01, 0x01, 0x5A}, 0x321},
        {"bit 8", {0xBE, 0x04, 0xFF, 0x01, 0x01, 0x5A}, 0x1FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChip chip;
        EXPECT_EQ(chip.handle(c.frame), Bytes{EmulatedChip::kOk});
        EXPECT_EQ(chip.memory[c.address], 0x5A);
        // The read frame is the write frame with bit 7 of byte 1 set and the trailing data byte
        // dropped; the chip answers with the stored byte.
        Bytes read = c.frame;
        read[1] |= 0x80;
        read.resize(5);
        EXPECT_EQ(chip.handle(read), Bytes{0x5A});
    }
}

TEST(EmulatedChip, RegisterCommandsNeedCommandMode)
{
    EmulatedChip chip;
    const Bytes write = {0xC4, 0x00, 0x01, 0x00, 0x10, 0x12, 0x34, 0x56};
    // Before command mode is entered, the register write is refused.
    EXPECT_EQ(chip.handle(write)[0], EmulatedChip::kRefused);
    // Enters command mode; the same frame with a last byte of 0 leaves it again below.
    chip.handle(Bytes{0xC4, 0x05, 0x05});
    EXPECT_EQ(chip.handle(write)[0], EmulatedChip::kOk);
    EXPECT_EQ(chip.handle(Bytes{0xC4, 0x00, 0x01, 0x01, 0x10}), (Bytes{0xFA, 0x12, 0x34, 0x00}));
    chip.handle(Bytes{0xC4, 0x05, 0x00});
    EXPECT_FALSE(chip.commandMode);
}

TEST(EmulatedAdapter, HidRepliesComeAsWholeReportsAfterTheId)
{
    EmulatedUsbBackend backend;
    backend.plugHid(0, EmulatedCandidate::hidAdapter());
    auto device = backend.openHid(0);
    ASSERT_NE(device, nullptr);
    // Output report: byte 0 is report id 0 and the frame starts at byte 1, making 65 bytes.
    Bytes report(65, 0);
    report[1] = 0xF9;
    report[2] = 0xAC;
    ASSERT_TRUE(device->write(0, report.data(), report.size(), 1000));
    // Filled with 0xEE so the test sees that the reply overwrites every byte, up to the zero
    // padding at byte 64.
    Bytes in(65, 0xEE);
    ASSERT_EQ(device->read(0, in.data(), in.size(), 1000), 65);
    EXPECT_EQ(in[0], 0x00);
    EXPECT_EQ(std::string(in.begin() + 1, in.begin() + 9), "Dalvenor");
    EXPECT_EQ(in[64], 0x00);
    // One reply per frame: a second read finds nothing before its deadline.
    EXPECT_EQ(device->read(0, in.data(), in.size(), 1000), -1);
}

TEST(EmulatedAdapter, InjectedFaultsFailTheirTransfer)
{
    // A write-side fault fails the write and leaves nothing to read. Read-side faults keep the
    // write but fail the read, except ShortRead, which returns 4 of the 8 bytes asked for.
    const struct {
        TransferFault fault;
        bool writeOk;
        int readResult;
    } cases[] = {{TransferFault::None, true, 8},       {TransferFault::FailWrite, false, -1},
                 {TransferFault::LateWrite, false, -1}, {TransferFault::FailRead, true, -1},
                 {TransferFault::LateRead, true, -1},   {TransferFault::NoReply, true, -1},
                 {TransferFault::ShortRead, true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        EmulatedUsbBackend backend;
        backend.plugBulk(0, EmulatedCandidate::bulkAdapter());
        // The row's fault applies to every frame.
        backend.faultFor = [&c](std::span<const std::uint8_t>) { return c.fault; };
        auto device = backend.openBulk(0);
        const Bytes frame = {0xF9, 0x02, 0x00, 0x00};
        EXPECT_EQ(device->write(1, frame.data(), frame.size(), 1000), c.writeOk);
        Bytes in(8, 0);
        EXPECT_EQ(device->read(0, in.data(), in.size(), 1000), c.readResult);
    }
}

TEST(EmulatedAdapter, ClosedDevicesRefuseEverything)
{
    EmulatedUsbBackend backend;
    backend.plugBulk(0, EmulatedCandidate::bulkAdapter());
    auto device = backend.openBulk(0);
    device->close();
    EXPECT_EQ(backend.openDevices(), 0);
    DescriptorBuffer d{};
    EXPECT_FALSE(device->deviceDescriptor(d));
    const Bytes frame = {0xF9, 0x02};
    EXPECT_FALSE(device->write(1, frame.data(), frame.size(), 1000));
    // Only slot 0 is plugged, so slot 1 opens nothing, yet that try is still counted, giving 2
    // tries in all.
    EXPECT_EQ(backend.openBulk(1), nullptr);
    EXPECT_EQ(backend.bulkOpenTries(), 2);
}

} // namespace
} // namespace qm::platform
