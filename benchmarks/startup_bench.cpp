// Start-up of the bench program against a bare Qt multiple-document program:
// each round starts both as whole processes (the order alternating), each
// measured from the moment it is started to its main window's first paint,
// with the peak memory each process had reached by then. The first-paint
// probe (benchmarks/startup/first_paint_probe.cpp) is loaded into both the
// same way and ends them at that paint; the bench program runs from its own
// folder with the files it keeps there.
//
//   taskset -c 2,3 build/benchmarks/startup_bench [--rounds=N] [--verbose]
//
// Both draw on an X server, as on a desktop: a private Xvfb that the
// benchmark starts and ends. QT_QPA_PLATFORM=offscreen measures without any
// display. --verbose keeps the programs' own output.
#include "benchmarks/bench_rounds.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

extern char** environ;

namespace {

struct StartUp {
    double ms = 0;      // start to first paint
    double peakMiB = 0; // peak resident memory up to then
};

long long MonotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool verbose = false;

std::optional<StartUp> Run(const char* program)
{
    int report[2];
    if (::pipe(report) != 0)
        return std::nullopt;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("QM_FIRST_PAINT_FD=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back(std::string("LD_PRELOAD=") + QM_FIRST_PAINT_PROBE);
    env.push_back("QM_FIRST_PAINT_FD=" + std::to_string(report[1]));
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, report[0]);
    // Their warnings about the offscreen platform would bury the table.
    if (!verbose) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const long long start = MonotonicNs();
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
    if (rc != 0) {
        ::close(report[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", program, std::strerror(rc));
        return std::nullopt;
    }
    char line[64] = {};
    std::size_t got = 0;
    while (got + 1 < sizeof line) {
        const ssize_t n = ::read(report[0], line + got, sizeof line - 1 - got);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(report[0]);
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (got == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended before its main window was painted\n", program);
        return std::nullopt;
    }
    const long long painted = std::atoll(line);
    return StartUp {static_cast<double>(painted - start) / 1e6, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// A private X server on a free display number, ended with the benchmark.
class PrivateXServer {
public:
    PrivateXServer()
    {
        if (::access(kXvfb, X_OK) != 0)
            return;
        int number[2];
        if (::pipe(number) != 0)
            return;
        const std::string fd = std::to_string(number[1]);
        std::string program = kXvfb;
        char* argv[] = {program.data(), const_cast<char*>("-displayfd"), const_cast<char*>(fd.c_str()),
            const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), const_cast<char*>("-screen"),
            const_cast<char*>("0"), const_cast<char*>("1280x1024x24"), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, number[0]);
        if (!verbose)
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, kXvfb, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(number[1]);
        if (rc != 0) {
            pid_ = -1;
            ::close(number[0]);
            return;
        }
        // The number comes as a line, maybe in pieces; the pipe stays open
        // while the server runs, since it may write to it again.
        numberPipe_ = number[0];
        std::string text;
        char c = 0;
        while (text.size() < 8 && ::read(numberPipe_, &c, 1) == 1 && c != '\n')
            text += c;
        if (!text.empty())
            display_ = ":" + text;
    }
    ~PrivateXServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (numberPipe_ >= 0)
            ::close(numberPipe_);
    }
    const std::string& display() const { return display_; }

private:
    static constexpr const char* kXvfb = "/usr/bin/Xvfb";
    pid_t pid_ = -1;
    int numberPipe_ = -1;
    std::string display_;
};

int Options(int argc, char** argv)
{
    int rounds = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
    }
    return rounds;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = Options(argc, argv);
    std::optional<PrivateXServer> xServer;
    if (!std::getenv("QT_QPA_PLATFORM")) {
        xServer.emplace();
        if (xServer->display().empty()) {
            std::fprintf(stderr, "cannot start Xvfb: set QT_QPA_PLATFORM=offscreen to measure without a display\n");
            return 1;
        }
        ::setenv("DISPLAY", xServer->display().c_str(), 1);
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("platform %s, display %s\n", platform ? platform : "xcb", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "none");
    // Once each unmeasured: the program writes its settings files on its
    // first start, and both come from the page cache afterwards.
    if (!Run(QM_BENCH_PROGRAM) || !Run(QM_BARE_MDI_PROGRAM))
        return 1;

    qm::benchmarks::RoundTable time("start-up to the first painted main window", "ms", "bare MDI");
    std::vector<double> ourPeak;
    std::vector<double> barePeak;
    time.Begin();
    for (int round = 0; round < rounds; ++round) {
        std::optional<StartUp> ours;
        std::optional<StartUp> bare;
        if (round % 2 == 0) {
            ours = Run(QM_BENCH_PROGRAM);
            bare = Run(QM_BARE_MDI_PROGRAM);
        } else {
            bare = Run(QM_BARE_MDI_PROGRAM);
            ours = Run(QM_BENCH_PROGRAM);
        }
        if (!ours || !bare)
            return 1;
        ourPeak.push_back(ours->peakMiB);
        barePeak.push_back(bare->peakMiB);
        char extra[96];
        std::snprintf(extra, sizeof extra, "peak memory %.1f MiB against %.1f MiB (+%.1f)", ours->peakMiB,
                      bare->peakMiB, ours->peakMiB - bare->peakMiB);
        time.Add(ours->ms, bare->ms, extra);
    }
    time.End();
    std::printf("peak memory, median: ours %.1f MiB, bare MDI %.1f MiB, difference %.1f MiB\n",
                qm::benchmarks::Median(ourPeak), qm::benchmarks::Median(barePeak),
                qm::benchmarks::Median(ourPeak) - qm::benchmarks::Median(barePeak));
    return 0;
}
