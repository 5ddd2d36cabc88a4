#include "tests/support/fifo_peer.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::test {

FifoPeer::FifoPeer(std::filesystem::path path, Side side) : path_(std::move(path)), side_(side)
{
    created_ = ::mkfifo(path_.c_str(), 0600) == 0;
    if (created_)
        thread_ = std::thread([this] { waitForPartner(); });
}

void FifoPeer::waitForPartner()
{
    // Blocks until the other end is opened.
    const int fd = ::open(path_.c_str(), (side_ == Side::Reader ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    if (fd >= 0) {
        if (!releasing_.load())
            opened_.store(true);
        char buffer[4096];
        if (side_ == Side::Reader)
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
        ::close(fd);
    }
    done_.store(true);
}

FifoPeer::~FifoPeer()
{
    if (!thread_.joinable())
        return;
    releasing_.store(true);
    // Open and close the other end until the peer has let go; it may not
    // have reached its open() yet.
    const int flags = (side_ == Side::Reader ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    while (!done_.load()) {
        const int fd = ::open(path_.c_str(), flags);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
}

} // namespace qm::test
