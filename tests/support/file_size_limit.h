#pragma once
// A full disk in miniature: while it lives, every write of this process past
// `bytes` into any file fails (EFBIG) instead of raising SIGXFSZ.
#include <csignal>
#include <sys/resource.h>

namespace qm::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit old_ {};
    struct sigaction oldAction_ {};
};

} // namespace qm::test
