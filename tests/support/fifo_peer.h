#pragma once
// A FIFO for tests of code that must never open one. A thread stands at its
// other end, so that code which does open it is let through at once and
// caught by opened(), instead of blocking the test for ever.
#include <atomic>
#include <filesystem>
#include <sys/types.h>
#include <thread>

namespace qm::test {

class FifoPeer {
public:
    // Reader: the peer waits to read, catching an open for writing.
    // Writer: the peer waits to write, catching an open for reading.
    enum class Side { Reader, Writer };

    FifoPeer(std::filesystem::path path, Side side);
    ~FifoPeer();
    FifoPeer(const FifoPeer&) = delete;
    FifoPeer& operator=(const FifoPeer&) = delete;

    bool created() const { return created_; }
    // Something opened the FIFO's other end.
    bool opened() const;

private:
    void waitForPartner();
    bool asleepInOpen() const;

    std::filesystem::path path_;
    Side side_;
    // The FIFO itself, not opened (O_PATH): the peer is let go through it
    // even when the code under test has put something else under its name.
    int handle_ = -1;
    bool created_ = false;
    std::atomic<bool> releasing_ {false};
    std::atomic<bool> opened_ {false};
    std::atomic<bool> done_ {false};
    std::atomic<pid_t> tid_ {0};
    std::thread thread_;
};

} // namespace qm::test
