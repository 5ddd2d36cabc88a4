#include "platform/serial_port.h"

#include "platform/file_lookup.h"
#include "platform/serial_line_errors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qm::platform {

namespace {

struct BaudCode {
    int rate;
    speed_t code;
};

constexpr BaudCode kBaudCodes[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> baudCode(int rate)
{
    for (const auto& entry : kBaudCodes)
        if (entry.rate == rate)
            return entry.code;
    return std::nullopt;
}

int baudRate(speed_t code)
{
    for (const auto& entry : kBaudCodes)
        if (entry.code == code)
            return entry.rate;
    return 0;
}

tcflag_t sizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

int dataBitsOf(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

std::string errnoText(const std::string& what, int err)
{
    return what + ": " + std::strerror(err);
}

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until the deadline, never negative.
int remainingMs(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// Waits for `events` on fd until the deadline; the poll revents, 0 on time-out,
// -1 on a poll failure.
int waitFor(int fd, short events, SteadyClock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        return n == 0 ? 0 : p.revents;
    }
}

class PosixSerialPort final : public SerialPort {
public:
    explicit PosixSerialPort(int fd) : fd_(fd) { errorBaseline_ = readCounters(); }

    ~PosixSerialPort() override
    {
        // The exclusive flag outlives this descriptor on devices that stay
        // open elsewhere (a pseudo-terminal's master); give it back.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }

    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    bool configure(const SerialSettings& s) override
    {
        const auto code = baudCode(s.baud);
        if (!code || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2))
            return false;
        if (s.parity != Parity::None && s.parity != Parity::Odd && s.parity != Parity::Even)
            return false;

        termios t{};
        if (::tcgetattr(fd_, &t) != 0)
            return false;
        // Parity errors are counted by the driver and the byte passes as it
        // came; marking them in the data stream would change byte counts.
        t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        t.c_cflag |= sizeFlag(s.dataBits) | CLOCAL | CREAD;
        if (s.parity != Parity::None)
            t.c_cflag |= PARENB;
        if (s.parity == Parity::Odd)
            t.c_cflag |= PARODD;
        if (s.stopBits == 2)
            t.c_cflag |= CSTOPB;
        if (::cfsetispeed(&t, *code) != 0 || ::cfsetospeed(&t, *code) != 0)
            return false;
        if (::tcsetattr(fd_, TCSANOW, &t) != 0)
            return false;

        // tcsetattr succeeds when any part of the request was taken, so only
        // the read-back tells whether the line runs as asked.
        const auto actual = currentSettings();
        return actual && actual->baud == s.baud && actual->dataBits == s.dataBits && actual->parity == s.parity
            && actual->stopBits == s.stopBits;
    }

    std::optional<SerialSettings> currentSettings() override
    {
        termios t{};
        if (::tcgetattr(fd_, &t) != 0)
            return std::nullopt;
        SerialSettings s;
        s.baud = baudRate(::cfgetospeed(&t));
        s.dataBits = dataBitsOf(t.c_cflag);
        s.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? Parity::Odd : Parity::Even) : Parity::None;
        s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
        return s;
    }

    bool setDtr(bool on) override { return setModemLine(TIOCM_DTR, on); }
    bool setRts(bool on) override { return setModemLine(TIOCM_RTS, on); }

    int write(const std::uint8_t* data, std::size_t size, int timeoutMs) override
    {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return fail();
            const int revents = waitFor(fd_, POLLOUT, deadline);
            if (revents < 0 || (revents & (POLLERR | POLLHUP | POLLNVAL)))
                return fail();
            if (revents == 0)
                break; // deadline passed
        }
        return static_cast<int>(done);
    }

    int read(std::uint8_t* data, std::size_t size, int timeoutMs) override
    {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd_, data + done, size - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // With VMIN 1 and O_NONBLOCK an empty queue gives EAGAIN; 0 means
            // the device hung up.
            if (n == 0 || errno != EAGAIN) {
                fail();
                return done > 0 ? static_cast<int>(done) : -1;
            }
            const int revents = waitFor(fd_, POLLIN, deadline);
            if (revents < 0 || (revents & (POLLERR | POLLNVAL))) {
                fail();
                return done > 0 ? static_cast<int>(done) : -1;
            }
            if (revents == 0)
                break; // deadline passed
            // POLLHUP without data: the next read reports the hang-up.
        }
        return static_cast<int>(done);
    }

    int bytesQueued() override
    {
        int queued = 0;
        if (::ioctl(fd_, FIONREAD, &queued) != 0)
            return fail();
        // A device that went away still answers FIONREAD with 0.
        if (queued == 0 && hungUp())
            return fail();
        return queued;
    }

    bool failed() override
    {
        if (!failed_ && hungUp())
            failed_ = true;
        return failed_;
    }

    std::uint32_t takeLineErrors() override
    {
        const auto now = readCounters();
        const std::uint32_t word = (now && errorBaseline_) ? lineErrorWord(*errorBaseline_, *now) : 0;
        errorBaseline_ = now;
        return word;
    }

    void purge() override { ::tcflush(fd_, TCIOFLUSH); }

    int handle() const override { return fd_; }

private:
    int fail()
    {
        failed_ = true;
        return -1;
    }

    bool hungUp() const
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    }

    bool setModemLine(int bit, bool on)
    {
        return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
    }

    // The driver's error counters; nothing on devices without them (ptys).
    std::optional<LineErrorCounts> readCounters() const
    {
        serial_icounter_struct c{};
        if (::ioctl(fd_, TIOCGICOUNT, &c) != 0)
            return std::nullopt;
        return LineErrorCounts{c.buf_overrun, c.overrun, c.parity, c.frame, c.brk};
    }

    int fd_;
    bool failed_ = false;
    std::optional<LineErrorCounts> errorBaseline_;
};

// "COMn" (any letter case, n from 1 to 255 without leading zeros) → n, else 0.
int comPortNumber(const std::string& name)
{
    if (name.size() < 4 || name.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[static_cast<std::size_t>(i)])) != "COM"[i])
            return 0;
    if (name[3] == '0')
        return 0;
    int n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n <= 255 ? n : 0;
}

} // namespace

std::string resolveSerialPortName(const std::string& programFolder, const std::string& portName)
{
    const int n = comPortNumber(portName);
    if (n == 0)
        return {};
    const std::string canonical = "COM" + std::to_string(n);
    if (!programFolder.empty()) {
        // A link the user made counts even when its target is missing, so
        // that opening it reports the missing device instead of using another.
        std::error_code ec;
        const std::filesystem::path exact = std::filesystem::path(programFolder) / "ports" / canonical;
        if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec)))
            return exact.string();
        if (const auto found = findEntryIgnoringCase(programFolder, "ports/" + canonical))
            return found->string();
    }
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::shared_ptr<SerialPort> openSerialDevice(const std::string& devicePath, std::string* errorText,
                                             SerialOpenFailure* failure)
{
    if (failure)
        *failure = SerialOpenFailure::None;
    auto fail = [&](const std::string& text, SerialOpenFailure why = SerialOpenFailure::Other)
        -> std::shared_ptr<SerialPort> {
        if (errorText)
            *errorText = text;
        if (failure)
            *failure = why;
        return nullptr;
    };
    if (devicePath.empty())
        return fail("No serial device named");

    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == EBUSY) // held with TIOCEXCL by another opener
            return fail(errnoText(devicePath + " is in use", err), SerialOpenFailure::InUse);
        return fail(errnoText("Cannot open " + devicePath, err));
    }
    auto closeAndFail = [&](const std::string& text, SerialOpenFailure why = SerialOpenFailure::Other) {
        ::close(fd);
        return fail(text, why);
    };
    if (!::isatty(fd))
        return closeAndFail(devicePath + " is not a serial device");
    // flock keeps out every other process of ours, privileged or not;
    // TIOCEXCL keeps out unprivileged openers that do not lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK)
            return closeAndFail(devicePath + " is in use", SerialOpenFailure::InUse);
        return closeAndFail(errnoText("Cannot lock " + devicePath, err));
    }
    // The device may already be held by a program that does not lock:
    // TIOCEXCL only refuses later opens, so it cannot tell; go on.
    ::ioctl(fd, TIOCEXCL);

    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        const int err = errno;
        ::ioctl(fd, TIOCNXCL);
        return closeAndFail(errnoText("Cannot read the settings of " + devicePath, err));
    }
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXOFF | IXANY);
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    // VMIN 1 makes an empty non-blocking read report EAGAIN, so that a read
    // of 0 bytes can only mean a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        const int err = errno;
        ::ioctl(fd, TIOCNXCL);
        return closeAndFail(errnoText("Cannot set up " + devicePath, err));
    }
    return std::make_shared<PosixSerialPort>(fd);
}

} // namespace qm::platform
