// Runs the built bench program as a user would: from its own folder, then
// asks it to end with a termination signal.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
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

// Polls a condition with a generous bound; the program's start-up time
// varies a lot under the sanitizers and on a loaded machine.
template <class Condition>
bool waitFor(Condition condition, std::chrono::seconds bound = 60s)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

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
        int status = 0;
        const bool ended = waitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, bound);
        if (!ended)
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
    BenchProgram program(folder.path());
    ASSERT_TRUE(program.started());
    // Start-up writes the missing settings file into the program's own folder
    // (chip 0 on the RS232 link: nothing applied yet) and the step file after it.
    const fs::path settings = folder.file("QmADC.cfg");
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder.file("StepADC.txt")); }))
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

// Awkward moments for a close request: a box open at start-up, a settings
// file that is a FIFO, a close that cannot save. Each time the program saves
// what it can and ends with exit code 0.
struct AwkwardCase {
    const char* name;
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
    BenchProgram program(folder.path());
    ASSERT_TRUE(program.started());
    // Up far enough to have looked at its files (a missing one is written).
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder.file("StepADC.txt")) && fs::exists(folder.file("QmADC.cfg")); }));
    std::this_thread::sleep_for(300ms);
    program.signal(SIGTERM);
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    GetParam().check(folder.path());
}

const AwkwardCase kAwkwardCases[] = {
    {"StartUpBoxOpen",
        [](const fs::path& folder) {
            // Not one number where numbers belong: a problem box at start-up.
            std::ofstream(folder / "StepADC.txt", std::ios::binary) << "garbage\r\n";
        },
        [](const fs::path& folder) {
            const std::string closed = readBytes(folder / "QmADC.cfg");
            EXPECT_EQ(closed.rfind("QM720x ENOB V1.3\r\n   0   5  15   5   0\r\n", 0), 0u) << closed;
        }},
    {"SettingsFileIsAFifo",
        [](const fs::path& folder) { ASSERT_EQ(::mkfifo((folder / "QmADC.cfg").c_str(), 0600), 0); },
        [](const fs::path& folder) { EXPECT_TRUE(fs::is_fifo(folder / "QmADC.cfg")); }},
    {"SettingsCannotBeSaved",
        [](const fs::path& folder) { fs::create_directory(folder / "QmADC.cfg"); },
        [](const fs::path& folder) { EXPECT_TRUE(fs::is_directory(folder / "QmADC.cfg")); }},
};

INSTANTIATE_TEST_SUITE_P(Awkward, BenchProgramCloseRequest, testing::ValuesIn(kAwkwardCases),
    [](const testing::TestParamInfo<AwkwardCase>& info) { return std::string(info.param.name); });

} // namespace
