/*
 * Opens a pseudo-terminal master and holds its slave open in raw mode, giving non-blocking byte
 * I/O on the master with deadlines. send and receive loop over partial transfers, retrying on
 * EINTR and polling on EAGAIN until the deadline. receiveAvailable drains without waiting.
 * waitUntilSlaveQueued polls the slave's input count. hangUp closes both descriptors and sets them
 * to -1, after which every call returns at once.
 */
#include "tools/sim/pty_pair.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <thread>
#include <termios.h>
#include <unistd.h>

namespace qm::tools {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Clamped at 0 because poll treats a negative timeout as infinite; 0 makes it return immediately.
int msLeft(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        throw std::runtime_error(std::string("tcgetattr on a pseudo-terminal: ") + std::strerror(errno));
    ::cfmakeraw(&t);
    // A read on the slave returns as soon as one byte is there, with no inter-byte timer.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        throw std::runtime_error(std::string("tcsetattr on a pseudo-terminal: ") + std::strerror(errno));
}

// The timeout covers the whole write, not each chunk; a zero-byte write falls through to poll.
bool writeAll(int fd, std::span<const std::uint8_t> bytes, int timeoutMs)
{
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        pollfd p{fd, POLLOUT, 0};
        // Time-out or poll error ends with false; bytes already written stay written.
        if (::poll(&p, 1, msLeft(deadline)) <= 0)
            return false;
    }
    return true;
}

std::span<const std::uint8_t> asBytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

PtyPair::PtyPair()
{
    // O_NOCTTY keeps the master from becoming this process's controlling terminal.
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd_ < 0)
        throw std::runtime_error(std::string("posix_openpt: ") + std::strerror(errno));
    try {
        if (::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0)
            throw std::runtime_error(std::string("grantpt/unlockpt: ") + std::strerror(errno));
        char name[128] = {};
        if (::ptsname_r(masterFd_, name, sizeof name) != 0)
            throw std::runtime_error(std::string("ptsname_r: ") + std::strerror(errno));
        slavePath_ = name;
        // Holding the slave open keeps the master readable when the program
        // closes and reopens its port, and lets us make the line raw before
        // anything is written (no echo, no line editing).
        slaveHoldFd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slaveHoldFd_ < 0)
            throw std::runtime_error(std::string("open ") + name + ": " + std::strerror(errno));
        makeRaw(slaveHoldFd_);
        makeRaw(masterFd_);
        const int flags = ::fcntl(masterFd_, F_GETFL);
        ::fcntl(masterFd_, F_SETFL, flags | O_NONBLOCK);
    } catch (...) {
        if (slaveHoldFd_ >= 0)
            ::close(slaveHoldFd_);
        ::close(masterFd_);
        throw;
    }
}

PtyPair::~PtyPair()
{
    hangUp();
}

bool PtyPair::send(std::span<const std::uint8_t> bytes, int timeoutMs)
{
    return masterFd_ >= 0 && writeAll(masterFd_, bytes, timeoutMs);
}

bool PtyPair::send(const std::string& text, int timeoutMs)
{
    return send(asBytes(text), timeoutMs);
}

// Returns up to `count` bytes, or fewer on time-out, end of file or error, and nothing once hung
// up.
std::vector<std::uint8_t> PtyPair::receive(std::size_t count, int timeoutMs)
{
    std::vector<std::uint8_t> out;
    if (masterFd_ < 0)
        return out;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    std::uint8_t buf[512];
    while (out.size() < count) {
        const ssize_t n = ::read(masterFd_, buf, std::min(sizeof buf, count - out.size()));
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // With n < 0 here, errno is neither EINTR nor, to go on, anything but EAGAIN; only EAGAIN
        // leads to a poll.
        if (n == 0 || errno != EAGAIN)
            break;
        pollfd p{masterFd_, POLLIN, 0};
        if (::poll(&p, 1, msLeft(deadline)) <= 0)
            break;
    }
    return out;
}

// The master is non-blocking, so this reads until EAGAIN and never waits.
std::vector<std::uint8_t> PtyPair::receiveAvailable()
{
    std::vector<std::uint8_t> out;
    std::uint8_t buf[512];
    for (;;) {
        if (masterFd_ < 0)
            return out;
        const ssize_t n = ::read(masterFd_, buf, sizeof buf);
        if (n > 0)
            out.insert(out.end(), buf, buf + n);
        else if (!(n < 0 && errno == EINTR))
            return out;
    }
}

// False when the ioctl fails or the deadline passes first.
bool PtyPair::waitUntilSlaveQueued(std::size_t count, int timeoutMs)
{
    if (slaveHoldFd_ < 0)
        return false;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int queued = 0;
        if (::ioctl(slaveHoldFd_, FIONREAD, &queued) != 0)
            return false;
        if (static_cast<std::size_t>(queued) >= count)
            return true;
        if (msLeft(deadline) == 0)
            return false;
        // No event tells when the line discipline has moved the bytes over.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Safe to call twice: each descriptor is closed once and then marked -1.
void PtyPair::hangUp()
{
    if (slaveHoldFd_ >= 0) {
        ::close(slaveHoldFd_);
        slaveHoldFd_ = -1;
    }
    if (masterFd_ >= 0) {
        ::close(masterFd_);
        masterFd_ = -1;
    }
}

} // namespace qm::tools
