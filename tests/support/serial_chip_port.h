#pragma once
// The simulated chip behind a real pseudo-terminal, answering each write
// before the caller looks for the reply, so that the link's waits can run in
// virtual time.
#include "tests/support/sim_instrument_peers.h"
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

// The simulated chip as the peer of a port the program opens through
// <program folder>/ports (SimPortBench).
class SerialChipPeer final : public SimInstrument {
public:
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes) override { return chip.feed(bytes); }
    tools::SerialChip chip;
};

} // namespace qm::test
