/*
 * The constructor makes a non-blocking eventfd and starts run on its own thread. run waits on the
 * master descriptor and the eventfd, appends each chunk to the log under logMutex_, wakes any
 * waiters, and then hands the chunk to the handler on the peer thread. send serializes writes
 * through sendMutex_, so a reply from the handler and a write from the test thread do not
 * interleave. stop wakes the poll through the eventfd and joins the thread, and the destructor
 * then closes the eventfd.
 */
#include "tests/support/pty_peer.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qm::test {

namespace {

std::span<const std::uint8_t> asBytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

PtyPeer::PtyPeer(tools::PtyPair& pair, Handler handler) : pair_(pair), handler_(std::move(handler))
{
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    thread_ = std::thread([this] { run(); });
}

PtyPeer::~PtyPeer()
{
    stop();
    ::close(wakeFd_);
}

void PtyPeer::stop()
{
    if (!thread_.joinable())
        return;
    // The flag is set before the wake-up so that run sees it as soon as poll returns.
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto ignored = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
}

bool PtyPeer::send(std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(sendMutex_);
    return pair_.send(bytes);
}

bool PtyPeer::send(const std::string& text)
{
    return send(asBytes(text));
}

std::vector<std::uint8_t> PtyPeer::received() const
{
    std::lock_guard lock(logMutex_);
    return log_;
}

bool PtyPeer::waitForReceived(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(logMutex_);
    return logChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return log_.size() >= count; });
}

void PtyPeer::run()
{
    const int master = pair_.masterFd();
    std::uint8_t buf[512];
    while (!stopping_) {
        pollfd p[2] = {{master, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int n = ::poll(p, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        // POLLNVAL means the master descriptor was closed under the thread.
        if (n < 0 || stopping_ || (p[0].revents & POLLNVAL))
            break;
        // POLLHUP and POLLERR fall through to the read, whose result of zero or less ends the
        // loop.
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t got = ::read(master, buf, sizeof buf);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break; // the pair was hung up
        const std::span<const std::uint8_t> chunk(buf, static_cast<std::size_t>(got));
        {
            std::lock_guard lock(logMutex_);
            log_.insert(log_.end(), chunk.begin(), chunk.end());
        }
        logChanged_.notify_all();
        // Called with no lock held, so the handler may call send or received without deadlocking.
        if (handler_)
            handler_(*this, chunk);
    }
}

} // namespace qm::test
