#include "portsetup/port_configuration.h"

#include <cerrno>
#include <sys/ioctl.h>

namespace corvanta {

namespace {

// The bits of each flag word that the fixed configuration decides.
constexpr tcflag_t kControlBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CREAD | CLOCAL;
constexpr tcflag_t kInputBits = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF
    | IXANY | INPCK;
constexpr tcflag_t kOutputBits = OPOST;
constexpr tcflag_t kLocalBits = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

int systemGetAttributes(int fd, termios* out) { return ::tcgetattr(fd, out); }
int systemSetAttributes(int fd, const termios* in) { return ::tcsetattr(fd, TCSANOW, in); }
int systemLowerModemLines(int fd, int lines) { return ::ioctl(fd, TIOCMBIC, &lines); }

constexpr std::uint8_t kConfigured = 0;
constexpr std::uint8_t kReadFailed = 1;
constexpr std::uint8_t kWriteFailed = 2;

} // namespace

TerminalCalls systemTerminalCalls()
{
    return {systemGetAttributes, systemSetAttributes, systemLowerModemLines};
}

void applyFixedConfiguration(termios& state)
{
    ::cfsetispeed(&state, B9600);
    ::cfsetospeed(&state, B9600);
    // 8 data bits, no parity, one stop bit; no RTS/CTS flow; the modem status
    // lines are not watched (no DSR or carrier sensitivity); receiver on.
    state.c_cflag = (state.c_cflag & ~kControlBits) | CS8 | CREAD | CLOCAL;
    // Binary: every byte passes as it came, no parity checks, no XON/XOFF.
    state.c_iflag &= ~kInputBits;
    state.c_oflag &= ~kOutputBits;
    state.c_lflag &= ~kLocalBits;
}

bool fixedConfigurationTaken(const termios& wanted, const termios& readBack)
{
    return ::cfgetispeed(&readBack) == ::cfgetispeed(&wanted) && ::cfgetospeed(&readBack) == ::cfgetospeed(&wanted)
        && (readBack.c_cflag & kControlBits) == (wanted.c_cflag & kControlBits)
        && (readBack.c_iflag & kInputBits) == (wanted.c_iflag & kInputBits)
        && (readBack.c_oflag & kOutputBits) == (wanted.c_oflag & kOutputBits)
        && (readBack.c_lflag & kLocalBits) == (wanted.c_lflag & kLocalBits);
}

std::uint8_t configurePort(int fd, const TerminalCalls& calls)
{
    termios original{};
    if (calls.getAttributes(fd, &original) != 0)
        return kReadFailed;

    termios wanted = original;
    applyFixedConfiguration(wanted);

    termios readBack{};
    const bool taken = calls.setAttributes(fd, &wanted) == 0 && calls.getAttributes(fd, &readBack) == 0
        && fixedConfigurationTaken(wanted, readBack);
    // A port without modem control lines (a pseudo-terminal) has none to lower.
    const bool linesLowered = taken
        && (calls.lowerModemLines(fd, TIOCM_DTR | TIOCM_RTS) == 0 || errno == ENOTTY || errno == EINVAL);
    if (taken && linesLowered)
        return kConfigured;

    // A partly applied state must not be left behind.
    calls.setAttributes(fd, &original);
    return kWriteFailed;
}

} // namespace corvanta
