/*
 * Opens a pseudo-terminal pair at construction and throws when either side cannot be had. The
 * destructor closes both descriptors, and copying is deleted so each descriptor has a single
 * owner. The code under test uses port(), the subordinate side, while the test drives peer(), the
 * controlling side. closePort lets a test drop the port side early, and the destructor then skips
 * it. readExactly is static and polls whichever descriptor it is given.
 */
#pragma once
// A pseudo-terminal pair: the subordinate side plays the serial port, the
// controlling side the device at the other end of the line.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvanta::test {

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        // The subordinate side can be opened only after grantpt and unlockpt succeed, so any
        // failure throws before ptsname is called.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        const char* name = ::ptsname(master_);
        // A null name from ptsname leaves -1 here, which throws below.
        port_ = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
        if (port_ < 0)
            throw std::runtime_error("cannot open the pseudo-terminal's port side");
    }
    ~PseudoTerminal()
    {
        if (port_ >= 0)
            ::close(port_);
        ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int port() const { return port_; }
    int peer() const { return master_; }

    void closePort()
    {
        ::close(port_);
        // Marking the port closed keeps the destructor from closing the number a second time.
        port_ = -1;
    }

    // Reads from fd until `count` bytes came or a generous bound ran out.
    static std::vector<std::uint8_t> readExactly(int fd, std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            // A 100 ms timeout or a poll error just retries until the 10 second deadline.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            std::uint8_t chunk[512];
            // The read asks only for what is still missing, so the result never exceeds count:
            // with count 1000 and 600 held, at most 400 are read.
            const auto n = ::read(fd, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (n > 0)
                bytes.insert(bytes.end(), chunk, chunk + n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                break;
        }
        // Returns fewer than count bytes after the deadline or a hard read error; a zero-byte read
        // keeps looping until the deadline.
        return bytes;
    }

private:
    int master_ = -1;
    int port_ = -1;
};

} // namespace corvanta::test
