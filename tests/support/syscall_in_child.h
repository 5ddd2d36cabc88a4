#pragma once
// Runs code in a child process in which one system call does not happen as
// asked: the process is killed on the spot when it makes the call (as a
// kill -9 at that moment would end it), or the call fails with an error the
// machine at hand cannot be made to give (a file system without fallocate).
// The body's exit code tells the parent what it saw.
#include <functional>

namespace qm::test {

struct ChildEnd {
    bool noFilter = false;     // the system lets no process filter its calls: nothing ran
    bool killedAtCall = false; // the call was made: the child died there
    int exitCode = -1;         // otherwise what the body returned
};
// For tests: skip (the machine cannot show the case) when no filter could be set.
#define QM_SKIP_WITHOUT_FILTER(end) \
    if ((end).noFilter)             \
    GTEST_SKIP() << "this machine lets no process filter its system calls"

// `call` is a system call number (SYS_ftruncate, ...).
ChildEnd killAtFirstCall(long call, const std::function<int()>& body);
ChildEnd failEveryCall(long call, int error, const std::function<int()>& body);

} // namespace qm::test
