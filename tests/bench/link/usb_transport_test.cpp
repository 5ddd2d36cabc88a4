/*
 * Tests UsbTransport's adapter scan, connection handshake, identity check, writes and adapter
 * commands against the emulated USB backend. The table-driven tests build a fresh backend, state
 * and transport for each case, so open-try counts and open devices never carry over between cases.
 * The other tests use the fixture's shared backend, transport and device record, together with its
 * helpers for connecting and reading sent frames. Faults are injected through the backend's
 * faultFor hook, either for frames with a given prefix or for every transfer, and after a failure
 * the device record must be reset and the device closed.
 */
#include "bench/link/usb_transport.h"

#include "tests/bench/link/chip_link_fixture.h"

#include <gtest/gtest.h>

namespace qm::bench::test {
namespace {

using platform::EmulatedCandidate;
using platform::TransferFault;

class UsbTransportTest : public ChipLinkFixture {};

// One scan scenario: mode and deviceName are compared only when found is true, while both try
// counts are always compared.
struct ScanCase {
    const char* name;
    std::function<void(platform::EmulatedUsbBackend&)> plug;
    bool found;
    const char* deviceName; // after a successful scan
    TransferMode mode;
    int bulkTries;
    int hidTries;
};

// Starts from the default answering bulk candidate and applies one change, so each case differs
// from a good adapter in one field only.
EmulatedCandidate bulkWith(std::function<void(EmulatedCandidate&)> change)
{
    auto c = EmulatedCandidate::bulkAdapter();
    change(c);
    return c;
}

// The HID counterpart of bulkWith.
EmulatedCandidate hidWith(std::function<void(EmulatedCandidate&)> change)
{
    auto c = EmulatedCandidate::hidAdapter();
    change(c);
    return c;
}

TEST_F(UsbTransportTest, ScanAcceptsOnlyAnAnsweringAdapterAndClosesEveryRejectedCandidate)
{
    // The try counts show the scan order: with nothing found, 32 bulk names and then 128 HID
    // indices are tried. A bulk adapter at number 1 costs 2 bulk tries and no HID tries. A HID
    // adapter at index 7 costs all 32 bulk tries and 8 HID tries. A bulk adapter at 31 ends the
    // scan before any HID device is tried, even with a HID adapter at 0.
    const ScanCase cases[] = {
        {"nothing attached", [](auto&) {}, false, "", TransferMode::Bulk, 32, 128},
        {"bulk with another product id",
         [](auto& b) { b.plugBulk(3, bulkWith([](auto& c) { c.productId = 0x1005; })); }, false, "",
         TransferMode::Bulk, 32, 128},
        {"bulk handshake FFFE, next number answers",
         [](auto& b) {
             b.plugBulk(0, bulkWith([](auto& c) { c.handshakeWord = 0xFFFE; }));
             b.plugBulk(1, EmulatedCandidate::bulkAdapter());
         },
         true, "Qmusb-1", TransferMode::Bulk, 2, 0},
        {"bulk with IN and OUT pipes swapped",
         [](auto& b) {
             b.plugBulk(0, bulkWith([](auto& c) {
                 c.pipe0Endpoint = 0x02;
                 c.pipe1Endpoint = 0x82;
             }));
         },
         false, "", TransferMode::Bulk, 32, 128},
        {"bulk refusing the descriptor request",
         [](auto& b) { b.plugBulk(0, bulkWith([](auto& c) { c.queriesFail = true; })); }, false, "",
         TransferMode::Bulk, 32, 128},
        {"HID of version 0726",
         [](auto& b) { b.plugHid(5, hidWith([](auto& c) { c.version = 0x0726; })); }, false, "",
         TransferMode::Bulk, 32, 128},
        {"HID of another vendor",
         [](auto& b) { b.plugHid(0, hidWith([](auto& c) { c.vendorId = 0x04D9; })); }, false, "",
         TransferMode::Hid, 32, 128},
        {"HID adapter at index 7", [](auto& b) { b.plugHid(7, EmulatedCandidate::hidAdapter()); }, true, "",
         TransferMode::Hid, 32, 8},
        {"HID with a wrong handshake, then a good one",
         [](auto& b) {
             b.plugHid(1, hidWith([](auto& c) { c.handshakeWord = 0x0000; }));
             b.plugHid(2, EmulatedCandidate::hidAdapter());
         },
         true, "", TransferMode::Hid, 32, 3},
        {"bulk preferred to HID",
         [](auto& b) {
             b.plugHid(0, EmulatedCandidate::hidAdapter());
             b.plugBulk(31, EmulatedCandidate::bulkAdapter());
         },
         true, "Qmusb-31", TransferMode::Bulk, 32, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::EmulatedUsbBackend backend;
        BenchState st;
        // Preset so that a failed scan can be shown to leave the handle at kNoHandle.
        st.ChipState.UsbDev.Handle = kNoHandle;
        UsbTransport t(st, backend);
        c.plug(backend);
        // The returned flag and the record's Opened flag must agree for every case.
        EXPECT_EQ(t.FindUsbDevice(t.take(), st.ChipState.UsbDev), c.found);
        EXPECT_EQ(st.ChipState.UsbDev.Opened, c.found);
        EXPECT_EQ(backend.bulkOpenTries(), c.bulkTries);
        EXPECT_EQ(backend.hidOpenTries(), c.hidTries);
        // Every rejected candidate has to be closed again, so exactly one device stays open after
        // a success and none after a failure.
        EXPECT_EQ(backend.openDevices(), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_EQ(st.ChipState.UsbDev.DeviceName, c.deviceName);
            EXPECT_EQ(t.transferMode(), c.mode);
        } else {
            EXPECT_EQ(st.ChipState.UsbDev.Handle, kNoHandle);
        }
    }
}

// Candidates with the wrong product id are turned away before anything is written to them.
TEST_F(UsbTransportTest, RejectedProductIdSendsNoFrame)
{
    usb.plugBulk(0, bulkWith([](auto& c) { c.productId = 0x1005; }));
    EXPECT_FALSE(transport.FindUsbDevice(transport.take(), dev()));
    EXPECT_TRUE(usb.wire().empty());
}

TEST_F(UsbTransportTest, BulkConnectionSendsHandshakeNumberStepAndSetUpPair)
{
    usb.plugBulk(2, EmulatedCandidate::bulkAdapter());
    ASSERT_TRUE(transport.FindUsbDevice(transport.take(), dev()));
    // The emulated adapter answers the numbered steps with the word plus one.
    const std::vector<Bytes> expected = {
        {0xF9, 0x02, 0x00, 0x00}, {0xF9, 0x01, 0x02, 0x00}, {0xF9, 0x04, 0x03, 0x00},
        {0xC5, 0xFF, 0x01, 0x00}, {0xC5, 0xFF, 0x00, 0x00}};
    EXPECT_EQ(frames(), expected);
    std::vector<int> readPipes;
    // Writes always use pipe 1, and each of the five frames is answered by a read on pipe 0.
    for (const auto& t : usb.wire())
        if (t.write)
            EXPECT_EQ(t.pipe, 1);
        else
            readPipes.push_back(t.pipe);
    EXPECT_EQ(readPipes, std::vector<int>(5, 0));
    EXPECT_EQ(dev().Pipes[0].EndpointAddress, 0x82);
    EXPECT_EQ(dev().Pipes[1].EndpointAddress, 0x02);
    // Bytes 8 to 11 of a standard USB device descriptor hold the vendor and product ids, low byte
    // first.
    EXPECT_EQ(dev().DeviceDescriptor[8] | (dev().DeviceDescriptor[9] << 8), 0x0547);
    EXPECT_EQ(dev().DeviceDescriptor[10] | (dev().DeviceDescriptor[11] << 8), 0x1004);
}

TEST_F(UsbTransportTest, HidConnectionSendsWholeReportsWithTheExtraStep)
{
    usb.plugHid(4, EmulatedCandidate::hidAdapter());
    ASSERT_TRUE(transport.FindUsbDevice(transport.take(), dev()));
    // HID adds a 0x06 step whose word is 6, the reply to the 0x04 step for index 4 (4, then 5,
    // then 6).
    const std::vector<Bytes> expected = {
        {0xF9, 0x02, 0x00, 0x00}, {0xF9, 0x01, 0x04, 0x00}, {0xF9, 0x04, 0x05, 0x00},
        {0xF9, 0x06, 0x06, 0x00}, {0xC5, 0xFF, 0x01, 0x00}, {0xC5, 0xFF, 0x00, 0x00}};
    EXPECT_EQ(frames(4), expected);
    for (const auto& t : usb.wire()) {
        if (!t.write)
            continue;
        // Every HID write is a full 65-byte report whose first byte is the report id.
        ASSERT_EQ(t.bytes.size(), 65u);
        EXPECT_EQ(t.bytes[0], 0x00); // report id
    }
    EXPECT_EQ(transport.hidAttributes().outputReportLength, 65);
}

TEST_F(UsbTransportTest, HidWriteSendsAWholeReportWhateverTheLength)
{
    connect(true);
    state().UsbBuf[0] = 0xC4;
    state().UsbBuf[1] = 0x05;
    state().UsbBuf[2] = 0x05;
    state().UsbBuf[63] = 0x77;
    // Only 3 bytes are asked for, but the report carries all 64 buffer bytes shifted by one for
    // the report id, so UsbBuf[63] ends up in report[64].
    ASSERT_TRUE(transport.UsbWrite(transport.take(), dev(), 3));
    ASSERT_EQ(usb.wire().size(), 1u);
    const Bytes& report = usb.wire()[0].bytes;
    ASSERT_EQ(report.size(), 65u);
    EXPECT_EQ(report[1], 0xC4);
    EXPECT_EQ(report[64], 0x77); // all 64 buffer bytes go out
}

// After connect() the record is open, so a second find only sends the identity query and opens no
// new device.
TEST_F(UsbTransportTest, OpenAdapterAnsweringIdentityNeedsNoScan)
{
    connect();
    const int tries = usb.bulkOpenTries();
    EXPECT_TRUE(transport.FindUsbDevice(transport.take(), dev()));
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xF9, 0xAC}}));
    EXPECT_EQ(usb.bulkOpenTries(), tries);
}

// The handshake alone opens Qmusb-0. The next find then fails on its identity but keeps that
// record open and does not move on to the good adapter at Qmusb-1.
TEST_F(UsbTransportTest, OpenAdapterWithAnotherIdentityIsKeptAndNotReplaced)
{
    usb.plugBulk(0, bulkWith([](auto& c) { c.identity = "Dalvenox"; }));
    usb.plugBulk(1, EmulatedCandidate::bulkAdapter());
    ASSERT_TRUE(transport.FindUsbDevice(transport.take(), dev()));
    usb.clearWire();
    const int tries = usb.bulkOpenTries();
    EXPECT_FALSE(transport.FindUsbDevice(transport.take(), dev()));
    EXPECT_TRUE(dev().Opened);
    EXPECT_EQ(dev().DeviceName, "Qmusb-0");
    EXPECT_EQ(usb.bulkOpenTries(), tries);
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xF9, 0xAC}}));
    EXPECT_FALSE(transport.CheckUsbIdentity(transport.take(), dev()));
}

// Without an open record no identity frame is sent. Once open, this identity, which differs in
// letter case, is still refused and the record stays open.
TEST_F(UsbTransportTest, IdentityIsCaseSensitiveAndNeedsAnOpenRecord)
{
    usb.plugBulk(0, bulkWith([](auto& c) { c.identity = "dalvenor"; }));
    EXPECT_FALSE(transport.CheckUsbIdentity(transport.take(), dev())); // not open: nothing sent
    EXPECT_TRUE(usb.wire().empty());
    ASSERT_TRUE(transport.FindUsbDevice(transport.take(), dev())); // the handshake alone opens it
    EXPECT_FALSE(transport.CheckUsbIdentity(transport.take(), dev()));
    EXPECT_TRUE(dev().Opened);
}

// A failure in either set-up exchange fails the whole scan and leaves the record closed, with no
// handle and no open device.
TEST_F(UsbTransportTest, FailedSetUpTransferIsReportedAsNoConnection)
{
    const struct {
        const char* name;
        Bytes frame;
        TransferFault fault;
    } cases[] = {
        {"first set-up write", {0xC5, 0xFF, 0x01}, TransferFault::FailWrite},
        {"first set-up reply late", {0xC5, 0xFF, 0x01}, TransferFault::LateRead},
        {"second set-up reply missing", {0xC5, 0xFF, 0x00}, TransferFault::NoReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::EmulatedUsbBackend backend;
        BenchState st;
        UsbTransport t(st, backend);
        backend.plugBulk(0, EmulatedCandidate::bulkAdapter());
        const Bytes prefix = c.frame;
        const TransferFault fault = c.fault;
        // Only frames whose start matches the case's prefix get the fault, so the handshake steps
        // before them succeed.
        backend.faultFor = [prefix, fault](std::span<const std::uint8_t> f) {
            return f.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), f.begin())
                ? fault
                : TransferFault::None;
        };
        EXPECT_FALSE(t.FindUsbDevice(t.take(), st.ChipState.UsbDev));
        EXPECT_FALSE(st.ChipState.UsbDev.Opened);
        EXPECT_EQ(st.ChipState.UsbDev.Handle, kNoHandle);
        EXPECT_EQ(backend.openDevices(), 0);
    }
}

// Each fault kind, hit during an identity check on a connected adapter, closes the device and
// clears the record's name, handle and descriptor bytes.
TEST_F(UsbTransportTest, EveryFailedTransferClosesTheAdapter)
{
    const TransferFault faults[] = {TransferFault::FailWrite, TransferFault::LateWrite, TransferFault::FailRead,
                                    TransferFault::LateRead, TransferFault::NoReply};
    for (const auto fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        platform::EmulatedUsbBackend backend;
        BenchState st;
        UsbTransport t(st, backend);
        backend.plugBulk(0, EmulatedCandidate::bulkAdapter());
        ASSERT_TRUE(t.FindUsbDevice(t.take(), st.ChipState.UsbDev));
        backend.faultFor = [fault](std::span<const std::uint8_t>) { return fault; };
        EXPECT_FALSE(t.CheckUsbIdentity(t.take(), st.ChipState.UsbDev));
        const Devc& d = st.ChipState.UsbDev;
        EXPECT_FALSE(d.Opened);
        EXPECT_EQ(d.Handle, kNoHandle);
        EXPECT_EQ(d.DeviceName, "");
        EXPECT_EQ(d.DeviceDescriptor[8] | d.DeviceDescriptor[10] | d.DeviceDescriptor[12], 0);
        EXPECT_EQ(backend.openDevices(), 0);
        // The closed record fails the next transfer at once, without a frame.
        backend.clearWire();
        EXPECT_FALSE(t.UsbWrite(t.take(), st.ChipState.UsbDev, 4));
        EXPECT_TRUE(backend.wire().empty());
    }
}

// The word 0x12FF goes out low byte first as FF 12, and the reply is written back into the same
// variable: 0x12FF plus one gives 0x1300.
TEST_F(UsbTransportTest, AdapterCommandTakesTheReplyWordLittleEndian)
{
    connect();
    std::uint16_t word = 0x12FF;
    ASSERT_TRUE(transport.UsbAdapterCommand(transport.take(), dev(), 6, word));
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xF9, 0x06, 0xFF, 0x12}}));
    EXPECT_EQ(word, 0x1300);
}

// Adapters sit at numbers 0, 9 and 31. Only the exact names open them; a lowercase prefix, a
// suffix, leading zeros, an empty number or Qmusb-32 open nothing.
TEST_F(UsbTransportTest, OnlyQmusbNamesUpTo31OpenBulkDevices)
{
    for (int n : {0, 9, 31})
        usb.plugBulk(n, EmulatedCandidate::bulkAdapter());
    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"Qmusb-0", true},  {"Qmusb-9", true},  {"Qmusb-31", true}, {"Qmusb-32", false},
                 {"Qmusb-", false},  {"qmusb-9", false}, {"Qmusb-9x", false}, {"Qmusb-009", false}};
    for (const auto& c : cases)
        EXPECT_EQ(transport.OpenUsbDevice(c.name) != nullptr, c.opens) << c.name;
}

} // namespace
} // namespace qm::bench::test
