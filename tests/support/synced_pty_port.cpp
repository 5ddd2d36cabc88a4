#include "tests/support/synced_pty_port.h"

#include <algorithm>

namespace qm::test {

int SyncedPtyPort::write(const std::uint8_t* data, std::size_t size, int timeoutMs)
{
    const int n = inner_->write(data, size, timeoutMs);
    if (n <= 0)
        return n;
    const auto arrived = pair_.receive(static_cast<std::size_t>(n), 5000);
    const auto reply = answer_(arrived);
    if (!reply.empty()) {
        // Bytes already waiting count too: wait for all of them plus the answer.
        const int before = std::max(inner_->bytesQueued(), 0);
        pair_.send(std::span<const std::uint8_t>(reply));
        pair_.waitUntilSlaveQueued(static_cast<std::size_t>(before) + reply.size(), 5000);
    }
    return n;
}

} // namespace qm::test
