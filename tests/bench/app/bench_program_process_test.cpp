// Runs the built bench program as a user would: from its own folder, then
// asks it to end with a termination signal.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's folder, told file by file: start-up renames each file it
// writes into place. Waits go from event to event, with a generous bound
// (start-up takes long under the sanitizers and on a loaded machine).
class FolderEvents {
public:
    explicit FolderEvents(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE);
    }
    ~FolderEvents()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    template <class Condition>
    bool waitFor(Condition condition, std::chrono::seconds bound = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!condition()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (fd_ < 0 || left.count() <= 0)
                return false;
            pollfd ready {fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) {
                char events[4096];
                while (::read(fd_, events, sizeof events) > 0) {
                }
            }
        }
        return true;
    }

private:
    int fd_;
};

class BenchProgram {
public:
    explicit BenchProgram(const fs::path& folder)
    {
        const fs::path program = folder / "Qm7206HID";
        fs::copy_file(QM_BENCH_PROGRAM, program);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.emplace_back(*e);
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        started_ = ::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
    }
    ~BenchProgram()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return started_; }
    void signal(int number) { ::kill(pid_, number); }
    // The exit status once the program ended within the bound.
    std::optional<int> waitForExit(std::chrono::seconds bound = 60s)
    {
        // The process's own descriptor becomes readable when it ends.
        const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (ended < 0)
            return std::nullopt;
        pollfd ready {ended, POLLIN, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bound).count();
        while (::poll(&ready, 1, static_cast<int>(ms)) < 0 && errno == EINTR) {
        }
        ::close(ended);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_)
            return std::nullopt;
        reaped_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    bool started_ = false;
    bool reaped_ = false;
};

class BenchProgramProcess : public testing::TestWithParam<int> {};

TEST_P(BenchProgramProcess, StartsInItsFolderAndEndsCleanlyOnATerminationSignal)
{
    qm::test::TempDir folder;
    fs::copy(QM_SHIPPED_INCLUDE_DIR, folder.file("INCLUDE"), fs::copy_options::recursive);
    FolderEvents events(folder.path());
    BenchProgram program(folder.path());
    ASSERT_TRUE(program.started());
    // Start-up writes the missing settings file into the program's own folder
    // (chip 0 on the RS232 link: nothing applied yet) and the step file after it.
    const fs::path settings = folder.file("QmADC.cfg");
    ASSERT_TRUE(events.waitFor([&] { return fs::exists(folder.file("StepADC.txt")); }))
        << "no step file appeared in " << folder.path();
    EXPECT_EQ(readBytes(settings).rfind("QM720x ENOB V1.3\r\n   0   0  ", 0), 0u);
    program.signal(GetParam());
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // Closing wrote what start-up applied: chip 0 on the QM7200 link with the
    // fixed port, baud and parity, and the opto-coupler box the chip load checked.
    const std::string closed = readBytes(settings);
    EXPECT_EQ(closed.rfind("QM720x ENOB V1.3\r\n   0   5  15   5   0\r\n", 0), 0u) << closed;
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, BenchProgramProcess, testing::Values(SIGTERM, SIGINT));

// Awkward moments for a close request: a step file start-up cannot read, a
// settings file that is a FIFO, a close that cannot save. Each time the
// program saves what it can and ends with exit code 0. (Start-up opens no
// box: what it cannot read goes to the status bar. A box open when the
// request comes is the close-request bridge's own test.)
struct AwkwardCase {
    const char* name;
    const char* writtenAtStart; // missing before: start-up writes it
    std::function<void(const fs::path& folder)> prepare;
    std::function<void(const fs::path& folder)> check;
};

void PrintTo(const AwkwardCase& c, std::ostream* os) { *os << c.name; }

class BenchProgramCloseRequest : public testing::TestWithParam<AwkwardCase> {};

TEST_P(BenchProgramCloseRequest, EndsWithExitCodeZero)
{
    qm::test::TempDir folder;
    fs::copy(QM_SHIPPED_INCLUDE_DIR, folder.file("INCLUDE"), fs::copy_options::recursive);
    GetParam().prepare(folder.path());
    FolderEvents events(folder.path());
    BenchProgram program(folder.path());
    ASSERT_TRUE(program.started());
    // Up far enough to have looked at its files: a missing one has been written.
    ASSERT_TRUE(events.waitFor([&] { return fs::exists(folder.file(GetParam().writtenAtStart)); }));
    program.signal(SIGTERM);
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    GetParam().check(folder.path());
}

const AwkwardCase kAwkwardCases[] = {
    {"StepFileUnreadable", "QmADC.cfg",
        [](const fs::path& folder) {
            // Not one number where numbers belong.
            std::ofstream(folder / "StepADC.txt", std::ios::binary) << "garbage\r\n";
        },
        [](const fs::path& folder) {
            const std::string closed = readBytes(folder / "QmADC.cfg");
            EXPECT_EQ(closed.rfind("QM720x ENOB V1.3\r\n   0   5  15   5   0\r\n", 0), 0u) << closed;
        }},
    {"SettingsFileIsAFifo", "StepADC.txt",
        [](const fs::path& folder) { ASSERT_EQ(::mkfifo((folder / "QmADC.cfg").c_str(), 0600), 0); },
        [](const fs::path& folder) { EXPECT_TRUE(fs::is_fifo(folder / "QmADC.cfg")); }},
    {"SettingsCannotBeSaved", "StepADC.txt",
        [](const fs::path& folder) { fs::create_directory(folder / "QmADC.cfg"); },
        [](const fs::path& folder) { EXPECT_TRUE(fs::is_directory(folder / "QmADC.cfg")); }},
};

INSTANTIATE_TEST_SUITE_P(Awkward, BenchProgramCloseRequest, testing::ValuesIn(kAwkwardCases),
    [](const testing::TestParamInfo<AwkwardCase>& info) { return std::string(info.param.name); });

} // namespace
