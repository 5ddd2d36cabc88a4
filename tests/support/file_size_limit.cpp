/*
 * Lowers only the soft file-size limit and ignores SIGXFSZ, saving both old settings; the
 * destructor restores the limit and then the handler.
 */
#include "tests/support/file_size_limit.h"

#include <stdexcept>

namespace qm::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &oldAction_);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit limited = old_;
    limited.rlim_cur = bytes;
    // A `bytes` value above the hard limit makes this call fail.
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
        throw std::runtime_error("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::sigaction(SIGXFSZ, &oldAction_, nullptr);
}

} // namespace qm::test
