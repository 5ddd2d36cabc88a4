#pragma once
// The substitute producer program in a process of its own, as a user runs
// it, for tests that end it the hard way. It is killed with the test
// process if that dies first, and objects it leaves behind are removed.
#include "tests/viewer/link/raw_producer.h"

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qm::test {

class ProducerProcess {
public:
    // Starts `program` with --prefix and `args`; every object name gets a prefix of its own.
    ProducerProcess(const std::string& program, std::vector<std::string> args) : prefix_(UniqueLinkPrefix())
    {
        args.insert(args.begin(), {program, "--prefix", prefix_});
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
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        output_ = out[0];
    }

    ~ProducerProcess()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            ::close(output_);
        RemoveLinkObjects(prefix_); // what a killed producer leaves behind
    }

    ProducerProcess(const ProducerProcess&) = delete;
    ProducerProcess& operator=(const ProducerProcess&) = delete;

    const std::string& prefix() const { return prefix_; }
    pid_t pid() const { return pid_; }

    // Reads what it prints until it says it has made its objects.
    bool WaitReady(std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        std::string seen;
        while (pid_ > 0 && seen.find("ready") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p {output_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char chunk[256];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            seen.append(chunk, static_cast<std::size_t>(n));
        }
        return pid_ > 0;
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

    // Collects the ended process.
    void Reap()
    {
        if (pid_ > 0 && !reaped_ && ::waitpid(pid_, nullptr, 0) == pid_)
            reaped_ = true;
    }

private:
    std::string prefix_;
    pid_t pid_ = -1;
    int output_ = -1;
    bool reaped_ = false;
};

} // namespace qm::test
