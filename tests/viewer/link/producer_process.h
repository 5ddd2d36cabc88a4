#pragma once
// The link's programs in processes of their own, as a user runs them, for
// tests that end them the hard way or run two of them at once: the
// substitute producer, and ENOB itself on the offscreen platform. A child is
// killed with the test process if that dies first, and objects a killed
// producer leaves behind are removed.
#include "tests/viewer/link/raw_producer.h"

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qm::test {

// ASAN_OPTIONS as this process has them plus `option`, for a child whose
// sanitizer would otherwise get in the test's way (its own SIGBUS handler,
// its strict reading of strings a system library leaves unterminated). Has
// no effect on a build without the sanitizer.
inline std::pair<std::string, std::string> SanitizerOptionsWith(const std::string& option)
{
    const char* current = std::getenv("ASAN_OPTIONS");
    return {"ASAN_OPTIONS", (current && *current ? std::string(current) + ":" : std::string()) + option};
}

class ChildProcess {
public:
    // Starts `args` (the program first) with `env` added to this process's
    // environment; what it prints, on either stream, can be read back.
    ChildProcess(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env = {})
    {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe between fork and exec.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            for (const auto& [name, value] : env)
                ::setenv(name.c_str(), value.c_str(), 1);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(out[1], STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        output_ = out[0];
    }

    ~ChildProcess()
    {
        Kill();
        if (output_ >= 0)
            ::close(output_);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Reads what it prints until `text` has appeared (or it ended, or the bound passed).
    bool WaitOutput(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (pid_ > 0 && seen_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p {output_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            if (!ReadSome())
                return false;
        }
        return pid_ > 0;
    }

    // Everything it printed so far (all of it once it has ended).
    const std::string& output()
    {
        pollfd p {output_, POLLIN, 0};
        while (output_ >= 0 && ::poll(&p, 1, 0) > 0 && ReadSome()) {
        }
        return seen_;
    }

    void Signal(int number) { ::kill(pid_, number); }

    // Waits until the process has ended, leaving it unreaped (a zombie), as
    // a producer whose parent does not collect it stays.
    bool WaitEnded()
    {
        siginfo_t info {};
        int rc = 0;
        do
            rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
        while (rc != 0 && errno == EINTR);
        return rc == 0;
    }

    // Collects the ended process; its wait status, or nothing when it was
    // collected before.
    std::optional<int> Reap()
    {
        int status = 0;
        if (pid_ > 0 && !reaped_ && ::waitpid(pid_, &status, 0) == pid_) {
            reaped_ = true;
            return status;
        }
        return std::nullopt;
    }

    // Waits for the end within `bound` (killing it after that); its wait status.
    std::optional<int> WaitExit(std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        siginfo_t info {};
        while (std::chrono::steady_clock::now() < deadline) {
            info.si_pid = 0;
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | WNOHANG) == 0 && info.si_pid != 0)
                return Reap();
            output(); // a child that prints much must not block on a full pipe
            ::usleep(10000);
        }
        ::kill(pid_, SIGKILL);
        Reap();
        return std::nullopt;
    }

protected:
    // Ends it outright, unless it was collected already.
    void Kill()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
    }

private:
    bool ReadSome()
    {
        char chunk[256];
        const ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        seen_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    bool reaped_ = false;
    std::string seen_;
};

// The substitute producer program, on names of its own.
class ProducerProcess : public ChildProcess {
public:
    // Starts `program` with --prefix and `args`.
    ProducerProcess(const std::string& program, std::vector<std::string> args, std::string prefix = UniqueLinkPrefix())
        : ChildProcess(WithPrefix(program, std::move(args), prefix)), prefix_(std::move(prefix))
    {
    }
    ~ProducerProcess()
    {
        Kill();
        RemoveLinkObjects(prefix_); // what a killed producer leaves behind
    }

    const std::string& prefix() const { return prefix_; }

    // Reads what it prints until it says it has made its objects.
    bool WaitReady(std::chrono::milliseconds bound = std::chrono::seconds(30)) { return WaitOutput("ready", bound); }

private:
    static std::vector<std::string> WithPrefix(const std::string& program, std::vector<std::string> args,
        const std::string& prefix)
    {
        args.insert(args.begin(), {program, "--prefix", prefix});
        return args;
    }

    std::string prefix_;
};

// The viewer program on the offscreen platform, on the objects of `prefix`.
class ViewerProcess : public ChildProcess {
    static std::vector<std::pair<std::string, std::string>> WithEnv(
        std::vector<std::pair<std::string, std::string>> env, const std::vector<std::pair<std::string, std::string>>& more)
    {
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }

public:
    ViewerProcess(const std::string& program, const std::string& prefix,
        const std::vector<std::pair<std::string, std::string>>& more = {})
        : ChildProcess({program}, WithEnv({{"QT_QPA_PLATFORM", "offscreen"}, {"ENOB_LINK_PREFIX", prefix}}, more))
    {
    }
};

} // namespace qm::test
