// ConfigurePortXX through the loaded library, on pseudo-terminals.
#include "tests/portsetup/corvanta_library.h"
#include "tests/portsetup/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace corvanta::test {
namespace {

// The check uses EXPECT and not ASSERT, because ASSERT cannot be used in a function returning a
// value; on failure it records the error and returns the zeroed struct.
termios stateOf(int fd)
{
    termios t{};
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    return t;
}

// A port left by another program: 19200 baud, 7 data bits, even parity, two
// stop bits, hardware and software flow control, a cooked line discipline,
// and XON/XOFF characters other than the usual ones.
termios foreignConfiguration(termios t)
{
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    // CSIZE is cleared before CS7 is set, and CLOCAL is cleared so that the modem lines count,
    // which the library is expected to undo.
    t.c_cflag = (t.c_cflag & ~(CSIZE | CLOCAL)) | CS7 | PARENB | CSTOPB | CRTSCTS;
    t.c_iflag |= IXON | IXOFF | IXANY | ICRNL | INPCK | ISTRIP;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    // Distinctive start, stop and interrupt characters let the tests check that configuring leaves
    // c_cc untouched. VMIN 1 with VTIME 0 makes reads block until at least one byte arrives.
    t.c_cc[VSTART] = 0x01;
    t.c_cc[VSTOP] = 0x02;
    t.c_cc[VINTR] = 0x07;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// Members are built in declaration order: the library is loaded, then the pseudo-terminal is
// opened, and then SetUp writes the foreign settings to the port end.
class CorvantaConfigurePortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const termios foreign = foreignConfiguration(stateOf(pty.port()));
        ASSERT_EQ(::tcsetattr(pty.port(), TCSANOW, &foreign), 0);
        before = stateOf(pty.port());
        // What a pseudo-terminal keeps of it (it forces 8 data bits, no parity).
        ASSERT_EQ(::cfgetospeed(&before), B19200);
        // Only what the pseudo-terminal keeps is asserted, since it forces 8 data bits and no
        // parity.
        ASSERT_TRUE(before.c_cflag & CSTOPB);
        ASSERT_TRUE(before.c_cflag & CRTSCTS);
        ASSERT_TRUE(before.c_iflag & IXON);
        ASSERT_TRUE(before.c_lflag & ICANON);
    }

    CorvantaLibrary lib;
    PseudoTerminal pty;
    termios before{};
};

// After one call the line must be 9600 baud, 8N1, with no flow control, CLOCAL and CREAD set, and
// raw input, output and local modes.
TEST_F(CorvantaConfigurePortTest, SetsTheFixedConfigurationAndKeepsTheSpecialCharacters)
{
    ASSERT_EQ(lib.configurePort(pty.port()), CORVANTA_PORT_CONFIGURED);

    const termios after = stateOf(pty.port());
    EXPECT_EQ(::cfgetospeed(&after), B9600);
    EXPECT_EQ(::cfgetispeed(&after), B9600);
    EXPECT_EQ(after.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_FALSE(after.c_cflag & (PARENB | PARODD | CMSPAR)) << "no parity";
    EXPECT_FALSE(after.c_cflag & CSTOPB) << "one stop bit";
    EXPECT_FALSE(after.c_cflag & CRTSCTS) << "no hardware flow control";
    EXPECT_TRUE(after.c_cflag & CLOCAL) << "modem status lines ignored";
    EXPECT_TRUE(after.c_cflag & CREAD);
    EXPECT_FALSE(after.c_iflag & (IXON | IXOFF | IXANY)) << "no software flow control";
    EXPECT_FALSE(after.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK | BRKINT));
    EXPECT_FALSE(after.c_oflag & OPOST);
    EXPECT_FALSE(after.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN));
    // The whole c_cc array must match the state captured in SetUp byte for byte, not just the two
    // flow control characters.
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0) << "special characters changed";
    EXPECT_EQ(after.c_cc[VSTART], 0x01);
    EXPECT_EQ(after.c_cc[VSTOP], 0x02);
}

TEST_F(CorvantaConfigurePortTest, LeavesTheDescriptorOpenAndItsFlagsAlone)
{
    // F_GETFL holds the open-file status flags and F_GETFD the descriptor flags such as
    // FD_CLOEXEC; the call must change neither.
    const int flags = ::fcntl(pty.port(), F_GETFL);
    const int fdFlags = ::fcntl(pty.port(), F_GETFD);
    ASSERT_EQ(lib.configurePort(pty.port()), CORVANTA_PORT_CONFIGURED);
    EXPECT_EQ(::fcntl(pty.port(), F_GETFL), flags);
    EXPECT_EQ(::fcntl(pty.port(), F_GETFD), fdFlags);
    // Configuring again is harmless and gives the same state.
    const termios once = stateOf(pty.port());
    ASSERT_EQ(lib.configurePort(pty.port()), CORVANTA_PORT_CONFIGURED);
    const termios twice = stateOf(pty.port());
    // The whole termios struct is compared, so a second call must produce exactly the same state
    // as the first.
    EXPECT_EQ(std::memcmp(&once, &twice, sizeof once), 0);
}

TEST_F(CorvantaConfigurePortTest, PassesEveryByteValueUnchangedBothWays)
{
    ASSERT_EQ(lib.configurePort(pty.port()), CORVANTA_PORT_CONFIGURED);

    // Includes the XON/XOFF characters (old and new), CR, LF and the
    // interrupt character, which a cooked or flow-controlled line would eat.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    // Bytes travel from peer to port, then from port to peer; any translation, echo or flow
    // control would change or drop some of them.
    ASSERT_EQ(::write(pty.peer(), all.data(), all.size()), 256);
    EXPECT_EQ(PseudoTerminal::readExactly(pty.port(), all.size()), all);

    ASSERT_EQ(::write(pty.port(), all.data(), all.size()), 256);
    EXPECT_EQ(PseudoTerminal::readExactly(pty.peer(), all.size()), all);
}

TEST_F(CorvantaConfigurePortTest, ClosedPortGivesOneAndTheLineKeepsItsSettings)
{
    // The number is kept before closing so the library gets a descriptor that is no longer open.
    const int closedFd = pty.port();
    pty.closePort();
    // The line's settings stay readable from the other side.
    const termios line = stateOf(pty.peer());
    EXPECT_EQ(lib.configurePort(closedFd), CORVANTA_PORT_READ_FAILED);
    const termios after = stateOf(pty.peer());
    EXPECT_EQ(std::memcmp(&line, &after, sizeof line), 0);
    // F_GETFD failing shows that nothing is open at that number after the call.
    EXPECT_EQ(::fcntl(closedFd, F_GETFD), -1) << "the library opened something at the closed number";
}

// Descriptors that are no terminal give 1 and stay as they were.
struct NotAPortCase {
    const char* name;
    int (*open)(qm::test::TempDir& dir);
};

void PrintTo(const NotAPortCase& c, std::ostream* os) { *os << c.name; }

int regularFile(qm::test::TempDir& dir)
{
    // The ofstream temporary is destroyed at the end of the statement, so "data" is flushed and
    // closed before the file is reopened.
    std::ofstream(dir.file("plain.bin")) << "data";
    return ::open(dir.file("plain.bin").c_str(), O_RDWR);
}
int pipeEnd(qm::test::TempDir&)
{
    // The write end is closed and only the read end is returned; a failed pipe() gives -1, which
    // fails ASSERT_GE in the test.
    int ends[2];
    if (::pipe(ends) != 0)
        return -1;
    ::close(ends[1]);
    return ends[0];
}
int nullDevice(qm::test::TempDir&) { return ::open("/dev/null", O_RDWR); }

class CorvantaNotAPortTest : public ::testing::TestWithParam<NotAPortCase> {};

TEST_P(CorvantaNotAPortTest, GivesOneAndChangesNothing)
{
    CorvantaLibrary lib;
    qm::test::TempDir dir;
    const int fd = GetParam().open(dir);
    ASSERT_GE(fd, 0);
    const int flags = ::fcntl(fd, F_GETFL);
    // For the pipe lseek fails with -1 both times, so the comparison still holds and checks the
    // offset only where one exists.
    const off_t position = ::lseek(fd, 0, SEEK_CUR);

    EXPECT_EQ(lib.configurePort(fd), CORVANTA_PORT_READ_FAILED);
    EXPECT_EQ(::fcntl(fd, F_GETFL), flags) << "descriptor closed or changed";
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), position);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Corvanta, CorvantaNotAPortTest,
    ::testing::Values(NotAPortCase{"RegularFile", regularFile}, NotAPortCase{"Pipe", pipeEnd},
        NotAPortCase{"NullDevice", nullDevice}),
    [](const auto& info) { return std::string(info.param.name); });

// The values are negative or too large to be an open descriptor, and each must give the
// read-failed status.
TEST(CorvantaInvalidDescriptorTest, NegativeAndUnusedNumbersGiveOne)
{
    CorvantaLibrary lib;
    for (int fd : {-1, -42, INT_MIN, INT_MAX})
        EXPECT_EQ(lib.configurePort(fd), CORVANTA_PORT_READ_FAILED) << fd;
}

} // namespace
} // namespace corvanta::test
