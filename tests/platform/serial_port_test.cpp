/*
 * Tests the POSIX serial layer. resolveSerialPortName maps a name of the form COMn to a link under
 * a ports folder, whatever its case, and otherwise to /dev/ttyS(n-1). openSerialDevice reports
 * missing, non-terminal and in-use devices, sorting them into failure kinds. An open SerialPort is
 * driven against a pseudo-terminal pair: PtyPair sends and receives raw bytes on the far side,
 * while PtyPeer runs a callback on the bytes the port wrote and can answer them. A port comes back
 * as a shared_ptr, and releasing the last copy frees the device for another open.
 */
#include "platform/serial_port.h"

#include "tests/support/pty_peer.h"
#include "tests/support/temp_dir.h"

#include <ostream>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace qm::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Port name resolution

struct ResolveCase {
    const char* name;
    // An empty expected string means the name must resolve to no device at all.
    const char* expected; // "" = no device
};
// Quoted, so an empty name is still visible in test output.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << "\"" << c.name << "\""; }

class ResolveSerialPortNameTest : public ::testing::TestWithParam<ResolveCase> {};

// The fresh temporary folder has no ports folder, so only the built-in mapping applies.
TEST_P(ResolveSerialPortNameTest, MapsToTheFallbackDeviceWithoutAPortsFolder)
{
    test::TempDir dir;
    EXPECT_EQ(resolveSerialPortName(dir.folder(), GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, ResolveSerialPortNameTest,
    ::testing::Values(ResolveCase{"COM1", "/dev/ttyS0"}, ResolveCase{"COM16", "/dev/ttyS15"},
        ResolveCase{"COM17", "/dev/ttyS16"}, ResolveCase{"com3", "/dev/ttyS2"}, ResolveCase{"COM255", "/dev/ttyS254"},
        ResolveCase{"COM0", ""}, ResolveCase{"COM256", ""}, ResolveCase{"COM01", ""}, ResolveCase{"COM", ""},
        ResolveCase{"COM1A", ""}, ResolveCase{"LPT1", ""}, ResolveCase{"", ""}, ResolveCase{"COM-1", ""},
        ResolveCase{"/dev/ttyUSB0", ""}));

TEST(ResolveSerialPortName, PrefersALinkInThePortsFolder)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("ports"));
    // The link path itself is returned, not its target.
    std::filesystem::create_symlink("/dev/null", dir.file("ports/COM3"));
    EXPECT_EQ(resolveSerialPortName(dir.folder(), "COM3"), dir.file("ports/COM3").string());
    // A port with no link falls back to the ttyS mapping.
    EXPECT_EQ(resolveSerialPortName(dir.folder(), "COM4"), "/dev/ttyS3");
}

TEST(ResolveSerialPortName, KeepsADanglingLinkSoTheOpenReportsIt)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("ports"));
    // A link to a missing target is still returned, so the later open fails with a message instead
    // of a quiet fallback.
    std::filesystem::create_symlink(dir.file("no-such-device"), dir.file("ports/COM5"));
    const std::string path = resolveSerialPortName(dir.folder(), "COM5");
    EXPECT_EQ(path, dir.file("ports/COM5").string());
    std::string error;
    EXPECT_EQ(openSerialDevice(path, &error), nullptr);
    // The error text must name the port, here COM5.
    EXPECT_NE(error.find("COM5"), std::string::npos) << error;
}

TEST(ResolveSerialPortName, FindsALinkWrittenInAnotherCase)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("Ports"));
    // Both the folder and the link differ in case from the name being looked up.
    std::filesystem::create_symlink("/dev/null", dir.file("Ports/com7"));
    EXPECT_EQ(resolveSerialPortName(dir.folder(), "COM7"), dir.file("Ports/com7").string());
}

// ---------------------------------------------------------------------------
// Opening

TEST(OpenSerialDevice, ReportsAMissingDevice)
{
    test::TempDir dir;
    std::string error;
    EXPECT_EQ(openSerialDevice(dir.file("ttyNone").string(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    // An empty path also fails and also fills in the error.
    EXPECT_EQ(openSerialDevice("", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(OpenSerialDevice, RefusesAFileThatIsNoTerminal)
{
    test::TempDir dir;
    { const int fd = ::open(dir.file("plain").c_str(), O_CREAT | O_WRONLY, 0600); ::close(fd); }
    std::string error;
    EXPECT_EQ(openSerialDevice(dir.file("plain").string(), &error), nullptr);
    // The error must say the file is not a serial device.
    EXPECT_NE(error.find("not a serial device"), std::string::npos) << error;
}

TEST(OpenSerialDevice, IsExclusiveUntilClosed)
{
    tools::PtyPair pty;
    // Holding first keeps the device open and claimed.
    auto first = openSerialDevice(pty.slavePath());
    ASSERT_NE(first, nullptr);
    std::string error;
    SerialOpenFailure why = SerialOpenFailure::None;
    // A second open of the same device fails with InUse.
    EXPECT_EQ(openSerialDevice(pty.slavePath(), &error, &why), nullptr);
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    EXPECT_EQ(why, SerialOpenFailure::InUse);
    // Releasing the only shared_ptr closes the port.
    first.reset();
    // The reopen succeeds and resets why to None.
    EXPECT_NE(openSerialDevice(pty.slavePath(), &error, &why), nullptr);
    EXPECT_EQ(why, SerialOpenFailure::None);
}

TEST(OpenSerialDevice, AMissingDeviceOrAPlainFileIsNotInUse)
{
    test::TempDir dir;
    { const int fd = ::open(dir.file("plain").c_str(), O_CREAT | O_WRONLY, 0600); ::close(fd); }
    // Neither a missing path nor a plain file counts as InUse; both are Other, and a null error
    // pointer is accepted.
    for (const std::string& path : {dir.file("ttyNone").string(), dir.file("plain").string()}) {
        SerialOpenFailure why = SerialOpenFailure::None;
        EXPECT_EQ(openSerialDevice(path, nullptr, &why), nullptr) << path;
        EXPECT_EQ(why, SerialOpenFailure::Other) << path;
    }
}

// ---------------------------------------------------------------------------
// An open port against a pseudo-terminal peer

class SerialPortOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        port = openSerialDevice(pty.slavePath(), &error);
        // A failed assertion here stops the test before any test body uses a null port.
        ASSERT_NE(port, nullptr) << error;
    }

    // Returns the count written, a partial count at the deadline, or -1 on a port error.
    int writeAll(const Bytes& bytes, int timeoutMs = 1000)
    {
        return port->write(bytes.data(), bytes.size(), timeoutMs);
    }

    tools::PtyPair pty;
    std::shared_ptr<SerialPort> port;
};

TEST_F(SerialPortOnPty, BytesPassUnchangedBothWays)
{
    // Every byte value, including CR, LF, XON/XOFF, ^C and 0xFF, must pass as
    // it is: raw mode, no flow control, no parity marking.
    Bytes all(256);
    // Fills all with 0 to 255, each value once.
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);

    ASSERT_EQ(writeAll(all), 256);
    // The pty side must see the same 256 bytes in the same order.
    EXPECT_EQ(pty.receive(256), all);

    ASSERT_TRUE(pty.send(all));
    Bytes in(256);
    // The 5000 ms deadline only bounds the wait; the read returns as soon as all 256 bytes are in.
    ASSERT_EQ(port->read(in.data(), in.size(), 5000), 256);
    EXPECT_EQ(in, all);
}

TEST_F(SerialPortOnPty, BytesQueuedCountsWhatWaitsAndReadTakesIt)
{
    EXPECT_EQ(port->bytesQueued(), 0);
    // The literal is split so \x02 is not read together with the following digits as one escape.
    // It gives 0x02 plus "01WSD,OK\r\n", 11 bytes in all.
    ASSERT_TRUE(pty.send(std::string("\x02" "01WSD,OK\r\n")));
    // Waiting until the bytes sit on the port side keeps bytesQueued from racing the sender.
    ASSERT_TRUE(pty.waitUntilSlaveQueued(11));
    EXPECT_EQ(port->bytesQueued(), 11);

    // The buffer is larger than the data; with a zero deadline, read returns only the 11 bytes
    // already there.
    Bytes in(513);
    EXPECT_EQ(port->read(in.data(), in.size(), 0), 11);
    // Index 7 is the 'O' of "OK": 0x02, then '0', '1', 'W', 'S', 'D', ',', 'O'.
    EXPECT_EQ(in[0], 0x02);
    EXPECT_EQ(in[7], 'O');
    EXPECT_EQ(port->bytesQueued(), 0);
}

TEST_F(SerialPortOnPty, ReadWithoutDataReturnsZeroAtTheDeadline)
{
    Bytes in(4);
    // A zero deadline returns at once, and a 20 ms deadline returns 0 after waiting, so no data is
    // not an error.
    EXPECT_EQ(port->read(in.data(), in.size(), 0), 0);
    EXPECT_EQ(port->read(in.data(), in.size(), 20), 0);
}

TEST_F(SerialPortOnPty, ReadWaitsForTheRestOfAReplyThatComesInParts)
{
    // The peer answers any write with two separate sends, so the reply may arrive in parts.
    test::PtyPeer peer(pty, [](test::PtyPeer& p, std::span<const std::uint8_t>) {
        p.send(std::string("AB"));
        p.send(std::string("CD"));
    });
    ASSERT_EQ(writeAll({0x55}), 1);
    Bytes in(4);
    // read keeps waiting until all 4 bytes arrive or the deadline passes.
    EXPECT_EQ(port->read(in.data(), in.size(), 5000), 4);
    EXPECT_EQ(in, (Bytes{'A', 'B', 'C', 'D'}));
}

TEST_F(SerialPortOnPty, ReadReturnsWhatCameWhenTheDeadlinePasses)
{
    ASSERT_TRUE(pty.send(std::string("xyz")));
    ASSERT_TRUE(pty.waitUntilSlaveQueued(3));
    Bytes in(10);
    // Only 3 of the 10 asked for exist, so read hands back those 3 at the 30 ms deadline.
    EXPECT_EQ(port->read(in.data(), in.size(), 30), 3);
}

TEST_F(SerialPortOnPty, PurgeDropsWaitingInput)
{
    ASSERT_TRUE(pty.send(std::string("stale")));
    ASSERT_TRUE(pty.waitUntilSlaveQueued(5));
    // purge drops the 5 queued bytes without reading them.
    port->purge();
    EXPECT_EQ(port->bytesQueued(), 0);
    Bytes in(5);
    EXPECT_EQ(port->read(in.data(), in.size(), 0), 0);
}

TEST_F(SerialPortOnPty, AHungUpPeerIsAPortError)
{
    // After the far side hangs up, read, bytesQueued and write all return -1, which is distinct
    // from the 0 of a timeout.
    pty.hangUp();
    Bytes in(4);
    EXPECT_EQ(port->read(in.data(), in.size(), 100), -1);
    EXPECT_EQ(port->bytesQueued(), -1);
    EXPECT_EQ(writeAll({1, 2, 3}), -1);
}

TEST_F(SerialPortOnPty, WriteStopsAtTheDeadlineWhenThePeerDoesNotRead)
{
    // Fill the line until the output side refuses; the write must come back
    // with a partial count instead of blocking.
    Bytes block(64 * 1024, 0x5A);
    int total = 0;
    for (int i = 0; i < 64; ++i) {
        // Each write gets a 10 ms deadline, so a full buffer gives a short count rather than a
        // hang.
        const int n = writeAll(block, 10);
        ASSERT_GE(n, 0);
        total += n;
        // A short count means the output side filled; stop there.
        if (n < static_cast<int>(block.size()))
            break;
    }
    EXPECT_GT(total, 0);
    // Less than the full 4 MiB shows the writes really stopped at the full buffer.
    EXPECT_LT(total, 64 * 64 * 1024);
}

TEST_F(SerialPortOnPty, ConfigureReadsTheRateBack)
{
    // Each standard rate must be accepted and read back exactly; the default SerialSettings must
    // read back as 8 data bits with no parity.
    for (const int baud : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        SerialSettings s;
        s.baud = baud;
        EXPECT_TRUE(port->configure(s)) << baud;
        const auto actual = port->currentSettings();
        ASSERT_TRUE(actual.has_value());
        EXPECT_EQ(actual->baud, baud);
        EXPECT_EQ(actual->dataBits, 8);
        EXPECT_EQ(actual->parity, Parity::None);
    }
}

struct BadSettingsCase {
    const char* what;
    SerialSettings settings;
};
void PrintTo(const BadSettingsCase& c, std::ostream* os) { *os << c.what; }

// Combines the open-port fixture with one bad-settings case per instance.
class ConfigureRefuses : public SerialPortOnPty, public ::testing::WithParamInterface<BadSettingsCase> {};

TEST_P(ConfigureRefuses, ValuesOutOfRangeWithoutChangingTheLine)
{
    SerialSettings good;
    good.baud = 19200;
    ASSERT_TRUE(port->configure(good));
    EXPECT_FALSE(port->configure(GetParam().settings)) << GetParam().what;
    EXPECT_EQ(port->currentSettings()->baud, 19200);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigureRefuses,
    ::testing::Values(BadSettingsCase{"baud 0", {0, 8, Parity::None, 1}},
        BadSettingsCase{"baud 12345", {12345, 8, Parity::None, 1}},
        BadSettingsCase{"negative baud", {-9600, 8, Parity::None, 1}},
        BadSettingsCase{"4 data bits", {9600, 4, Parity::None, 1}},
        BadSettingsCase{"9 data bits", {9600, 9, Parity::None, 1}},
        BadSettingsCase{"0 stop bits", {9600, 8, Parity::None, 0}},
        BadSettingsCase{"3 stop bits", {9600, 8, Parity::None, 3}},
        BadSettingsCase{"parity 7", {9600, 8, static_cast<Parity>(7), 1}}));

TEST_F(SerialPortOnPty, ConfigureReportsWhatThePseudoTerminalCannotKeep)
{
    // A pseudo-terminal forces 8 data bits without parity: the read-back
    // must expose that rather than claim success.
    SerialSettings even{9600, 7, Parity::Even, 1};
    // configure returns false because the read-back does not match what was asked for.
    EXPECT_FALSE(port->configure(even));
    const auto actual = port->currentSettings();
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(actual->dataBits, 8);
    EXPECT_EQ(actual->parity, Parity::None);
}

TEST_F(SerialPortOnPty, ModemLinesAreRefusedWithoutHarm)
{
    // The pseudo-terminal refuses DTR and RTS control, and each call reports it.
    EXPECT_FALSE(port->setDtr(true));
    EXPECT_FALSE(port->setDtr(false));
    EXPECT_FALSE(port->setRts(true));
    // After the refused calls, the port still passes data.
    ASSERT_EQ(writeAll({0x42}), 1);
    EXPECT_EQ(pty.receive(1), Bytes{0x42});
}

TEST_F(SerialPortOnPty, NoLineErrorsOnAPseudoTerminal)
{
    ASSERT_TRUE(pty.send(Bytes{0xFF, 0x00, 0xFF}));
    ASSERT_TRUE(pty.waitUntilSlaveQueued(3));
    // Taking the line errors yields none and does not consume the 3 queued bytes.
    EXPECT_EQ(port->takeLineErrors(), 0u);
    EXPECT_EQ(port->bytesQueued(), 3);
}

TEST_F(SerialPortOnPty, HandleIsTheOpenDescriptor)
{
    // handle() is a descriptor that isatty accepts.
    EXPECT_GE(port->handle(), 0);
    EXPECT_TRUE(::isatty(port->handle()));
}

TEST_F(SerialPortOnPty, ScriptedPeerAnswersAHandshake)
{
    // The way chip and instrument simulators use the peer: answer 0x55 with 0xAA.
    test::PtyPeer peer(pty, [](test::PtyPeer& p, std::span<const std::uint8_t> bytes) {
        for (const auto b : bytes)
            if (b == 0x55)
                p.send(Bytes{0xAA});
    });
    // The 0x55 sent here is what the peer's callback answers.
    ASSERT_EQ(writeAll({0x55}), 1);
    std::uint8_t reply = 0;
    ASSERT_EQ(port->read(&reply, 1, 5000), 1);
    EXPECT_EQ(reply, 0xAA);
    // Waits until the peer has recorded the byte before its received log is checked.
    ASSERT_TRUE(peer.waitForReceived(1));
    EXPECT_EQ(peer.received(), Bytes{0x55});
}

} // namespace
} // namespace qm::platform

namespace qm::platform {
namespace {

TEST(PtyPeerWithSerialPort, PortClosedAndOpenedAgainStillReachesThePeer)
{
    // The options form closes a port after a failed probe and may open it
    // again; the simulated instrument must survive that.
    tools::PtyPair pty;
    // The peer answers each carriage return with "*OPT\r".
    test::PtyPeer peer(pty, [](test::PtyPeer& p, std::span<const std::uint8_t> bytes) {
        for (const auto b : bytes)
            if (b == '\r')
                p.send(std::string("*OPT\r"));
    });
    // The port is a loop-local variable, so it is closed at the end of each round before the next
    // open.
    for (int round = 1; round <= 2; ++round) {
        auto port = openSerialDevice(pty.slavePath());
        ASSERT_NE(port, nullptr) << round;
        const std::uint8_t query[] = {'*', 'O', 'P', 'T', '\r'};
        ASSERT_EQ(port->write(query, sizeof query, 1000), 5);
        std::uint8_t reply[5] = {};
        ASSERT_EQ(port->read(reply, sizeof reply, 5000), 5) << round;
        EXPECT_EQ(std::string(reply, reply + 5), "*OPT\r");
    }
    // 5 query bytes per round over 2 rounds makes 10.
    ASSERT_TRUE(peer.waitForReceived(10));
    // The peer is stopped before its log is read, so the count no longer changes.
    peer.stop();
    EXPECT_EQ(peer.received().size(), 10u);
}

} // namespace
} // namespace qm::platform
