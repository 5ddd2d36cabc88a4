#pragma once
// The simulated chip behind a real pseudo-terminal, answering each write
// before the caller looks for the reply, so that the link's waits can run in
// virtual time.
#include "tests/support/synced_pty_port.h"
#include "tools/sim/serial_chip.h"

#include <memory>

namespace qm::test {

class SyncedPeerPort final : public SyncedPtyPort {
public:
    SyncedPeerPort(std::shared_ptr<platform::SerialPort> inner, tools::PtyPair& pair, tools::SerialChip& peer)
        : SyncedPtyPort(std::move(inner), pair, [&peer](std::span<const std::uint8_t> bytes) { return peer.feed(bytes); })
    {
    }
};

} // namespace qm::test
