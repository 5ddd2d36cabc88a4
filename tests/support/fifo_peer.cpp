#include "tests/support/fifo_peer.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qm::test {

FifoPeer::FifoPeer(std::filesystem::path path, Side side) : path_(std::move(path)), side_(side)
{
    created_ = ::mkfifo(path_.c_str(), 0600) == 0;
    if (!created_)
        return;
    handle_ = ::open(path_.c_str(), O_PATH | O_CLOEXEC);
    thread_ = std::thread([this] { waitForPartner(); });
    // Only a peer already asleep in open() is woken by an opening that is
    // undone at once (a non-blocking open closed again).
    while (!asleepInOpen() && !done_.load())
        std::this_thread::yield();
}

bool FifoPeer::asleepInOpen() const
{
    const pid_t tid = tid_.load();
    if (tid == 0)
        return false;
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    std::ifstream syscall(task + "/syscall");
    long number = -1;
    if (!(syscall >> number) || number != SYS_openat)
        return false;
    // A partner's open wakes the thread within that open, before it returns.
    std::ifstream statFile(task + "/stat");
    std::stringstream stat;
    stat << statFile.rdbuf();
    const std::string text = stat.str();
    const auto afterName = text.rfind(')');
    return afterName != std::string::npos && afterName + 2 < text.size() && text[afterName + 2] == 'S';
}

bool FifoPeer::opened() const
{
    for (;;) {
        if (opened_.load())
            return true;
        if (done_.load() || asleepInOpen())
            return opened_.load();
        std::this_thread::yield(); // woken, on its way out of open()
    }
}

void FifoPeer::waitForPartner()
{
    tid_.store(static_cast<pid_t>(::syscall(SYS_gettid)));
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
    // Open and close the other end until the peer has let go.
    const int flags = (side_ == Side::Reader ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    const std::string fifo = handle_ >= 0 ? "/proc/self/fd/" + std::to_string(handle_) : path_.string();
    while (!done_.load()) {
        const int fd = ::open(fifo.c_str(), flags);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
    if (handle_ >= 0)
        ::close(handle_);
}

} // namespace qm::test
