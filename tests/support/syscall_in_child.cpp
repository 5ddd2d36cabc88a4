/*
 * Forks a child and installs in it a seccomp filter that gives one system call number a chosen
 * action. The body then runs there, and the wait status becomes a ChildEnd. The parent waits for
 * the child before returning, so each helper call completes before the caller goes on.
 */
#include "tests/support/syscall_in_child.h"

#include <cstddef>
#include <cstdlib>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::test {

namespace {

#if defined(__x86_64__)
// The filter checks this architecture first, so a call number is matched only under the
// processor's own calling convention.
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this processor"
#endif

// A filter that answers `action` to `call` and lets every other call pass.
bool installRule(long call, unsigned action)
{
    // Classic BPF: load the architecture and allow outright if it differs; else load the call
    // number, return action on a match and allow otherwise.
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, action),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};
    // No-new-privileges must be set before an unprivileged process may install a filter; either
    // step failing means no filter.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// A body that itself returns this value is also reported as noFilter.
constexpr int kNoFilterExit = 125;

ChildEnd runWith(long call, unsigned action, const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!installRule(call, action))
            ::_exit(kNoFilterExit);
        ::_exit(body());
    }
    ChildEnd end;
    int status = 0;
    // A failed fork or wait returns the defaults: not killed, no filter, exit code -1.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return end;
    // The kill-process action ends the child with SIGSYS.
    end.killedAtCall = WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS;
    if (WIFEXITED(status))
        end.exitCode = WEXITSTATUS(status);
    end.noFilter = end.exitCode == kNoFilterExit;
    return end;
}

} // namespace

ChildEnd killAtFirstCall(long call, const std::function<int()>& body)
{
    return runWith(call, SECCOMP_RET_KILL_PROCESS, body);
}

ChildEnd failEveryCall(long call, int error, const std::function<int()>& body)
{
    // The errno is kept to the return-data bits and joined to the errno action.
    return runWith(call, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA), body);
}

} // namespace qm::test
