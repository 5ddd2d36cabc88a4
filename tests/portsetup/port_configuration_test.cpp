// The port configuration with the terminal calls replaced by an in-memory
// terminal, to show what a real pseudo-terminal cannot: a driver that refuses
// or quietly ignores settings, and line settings a pseudo-terminal forces.
#include "portsetup/port_configuration.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

namespace corvanta {
namespace {

// How fakeSet treats the first write: apply it, refuse it, accept it but keep the old speeds, or
// accept it but keep the old parity bits.
enum class Driver { Applies, Refuses, IgnoresSpeed, KeepsParity };

// The in-memory terminal state, the behavior chosen for each case, and counters the tests read
// afterward.
struct FakeTerminal {
    termios state{};
    Driver driver = Driver::Applies;
    int getCalls = 0;
    // The 1-based number of the first get call that fails; every later get fails as well.
    int failGetFromCall = 0; // 0: never fails
    int linesErrno = 0;      // 0: lowering the modem lines works
    int loweredLines = 0;
    int setCalls = 0;
};

// TerminalCalls holds plain function pointers with no context argument, so the fakes reach the
// current fixture's terminal through this global, which SetUp sets and TearDown clears.
FakeTerminal* fake = nullptr;
// Only this descriptor is readable; fakeGet fails any other number with EBADF.
constexpr int kFd = 7;

int fakeGet(int fd, termios* out)
{
    ++fake->getCalls;
    if (fd != kFd || (fake->failGetFromCall && fake->getCalls >= fake->failGetFromCall)) {
        errno = EBADF;
        return -1;
    }
    *out = fake->state;
    return 0;
}

int fakeSet(int, const termios* in)
{
    ++fake->setCalls;
    const termios old = fake->state;
    // Only the first write misbehaves, so any later write, such as one putting back the previous
    // state, is applied as given.
    if (fake->driver == Driver::Refuses && fake->setCalls == 1) {
        errno = EINVAL;
        return -1;
    }
    fake->state = *in;
    // The write is stored first, then the old speeds or the old parity bits are put back, as a
    // driver that quietly ignores part of a request would do.
    if (fake->setCalls == 1 && fake->driver == Driver::IgnoresSpeed) {
        ::cfsetispeed(&fake->state, ::cfgetispeed(&old));
        ::cfsetospeed(&fake->state, ::cfgetospeed(&old));
    }
    if (fake->setCalls == 1 && fake->driver == Driver::KeepsParity)
        fake->state.c_cflag |= old.c_cflag & (PARENB | PARODD);
    return 0;
}

int fakeLower(int, int lines)
{
    // When linesErrno is set, every lowering fails with that errno; otherwise the lowered lines
    // accumulate by OR.
    if (fake->linesErrno) {
        errno = fake->linesErrno;
        return -1;
    }
    fake->loweredLines |= lines;
    return 0;
}

// Aggregate initialization follows TerminalCalls' member order: read the state, write it, lower
// the modem lines.
constexpr TerminalCalls kFakeCalls = {fakeGet, fakeSet, fakeLower};

// 7 data bits, even parity, two stop bits, hardware and software flow
// control, cooked input and output, non-default XON/XOFF characters.
termios foreignState()
{
    // Every c_cc slot gets a distinct value (0x30 + i), so a memcmp detects any special character
    // that was moved or reset.
    termios t{};
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    // HUPCL, IGNPAR, IUTF8 and ONLCR are set though the configuration names none of them, so the
    // test can check they survive.
    t.c_cflag |= CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
    t.c_iflag = IXON | IXOFF | ICRNL | INPCK | ISTRIP | IGNPAR | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG;
    for (std::size_t i = 0; i < NCCS; ++i)
        t.c_cc[i] = static_cast<cc_t>(0x30 + i);
    t.c_cc[VSTART] = 0x05;
    t.c_cc[VSTOP] = 0x06;
    return t;
}

class CorvantaPortSeamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        terminal.state = foreignState();
        fake = &terminal;
    }
    void TearDown() override { fake = nullptr; }

    // True only when the terminal holds exactly the state SetUp wrote, compared byte for byte.
    bool stateIsForeign() const
    {
        const termios original = foreignState();
        return std::memcmp(&terminal.state, &original, sizeof original) == 0;
    }

    FakeTerminal terminal;
};

TEST_F(CorvantaPortSeamTest, MapsEverySettingAndKeepsTheRest)
{
    ASSERT_EQ(configurePort(kFd, kFakeCalls), 0);
    const termios& t = terminal.state;
    EXPECT_EQ(::cfgetospeed(&t), B9600);
    EXPECT_EQ(::cfgetispeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_FALSE(t.c_cflag & (PARENB | PARODD | CSTOPB | CRTSCTS));
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | INPCK | ISTRIP));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    // Both DTR and RTS must be lowered, and each through the lowering call, not through termios.
    EXPECT_EQ(terminal.loweredLines, TIOCM_DTR | TIOCM_RTS);

    // What the configuration does not name is left as it was.
    const termios original = foreignState();
    EXPECT_TRUE(t.c_cflag & HUPCL);
    EXPECT_EQ(t.c_iflag & (IGNPAR | IUTF8), tcflag_t{IGNPAR | IUTF8});
    EXPECT_TRUE(t.c_oflag & ONLCR);
    EXPECT_EQ(std::memcmp(t.c_cc, original.c_cc, sizeof t.c_cc), 0);
}

TEST_F(CorvantaPortSeamTest, UnreadableStateGivesOneWithoutWriting)
{
    // The very first read fails, so the result must be 1, with no write, no lowering, and an
    // untouched state.
    terminal.failGetFromCall = 1;
    EXPECT_EQ(configurePort(kFd, kFakeCalls), 1);
    EXPECT_EQ(terminal.setCalls, 0);
    EXPECT_EQ(terminal.loweredLines, 0);
    EXPECT_TRUE(stateIsForeign());
}

struct OutcomeCase {
    const char* name;
    Driver driver;
    int failGetFromCall;
    int linesErrno;
    int expected;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class CorvantaPortOutcomeTest : public CorvantaPortSeamTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(CorvantaPortOutcomeTest, ReportsWhetherThePortTookTheSettings)
{
    const OutcomeCase& c = GetParam();
    terminal.driver = c.driver;
    terminal.failGetFromCall = c.failGetFromCall;
    terminal.linesErrno = c.linesErrno;

    // Expected 2 requires the state to equal foreignState afterward, which for every case whose
    // first write was stored means the previous settings must be written back.
    EXPECT_EQ(configurePort(kFd, kFakeCalls), c.expected);
    if (c.expected == 2)
        EXPECT_TRUE(stateIsForeign()) << "a refused configuration must leave the previous one";
    else
        EXPECT_EQ(::cfgetospeed(&terminal.state), B9600);
}

// ENOTTY when lowering the lines still counts as success, while EIO gives 2. In ReadBackFails the
// first read succeeds and the second, the read-back, fails.
INSTANTIATE_TEST_SUITE_P(Corvanta, CorvantaPortOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Taken", Driver::Applies, 0, 0, 0},
        OutcomeCase{"NoModemLines", Driver::Applies, 0, ENOTTY, 0},
        OutcomeCase{"WriteRefused", Driver::Refuses, 0, 0, 2},
        OutcomeCase{"SpeedIgnored", Driver::IgnoresSpeed, 0, 0, 2},
        OutcomeCase{"ParityKept", Driver::KeepsParity, 0, 0, 2},
        OutcomeCase{"ReadBackFails", Driver::Applies, 2, 0, 2},
        OutcomeCase{"ModemLinesFail", Driver::Applies, 0, EIO, 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvanta
