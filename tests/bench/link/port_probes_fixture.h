#pragma once
// A temporary program folder whose ports/COMn links lead to pseudo-terminals,
// with a simulated instrument behind each one that should answer. The probes
// open ports through the program folder as the program does; the opened port
// is then wrapped so that the instrument answers every write at once and the
// protocol waits can run in virtual time.
#include "bench/link/port_probes.h"

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/serial_port.h"
#include "tests/support/sim_instrument_peers.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/pty_pair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qm::bench::testing_support {

// Answers every line ended by CR with a fixed text.
class FixedAnswer final : public test::SimInstrument {
public:
    explicit FixedAnswer(std::string answer) : answer_(std::move(answer)) {}
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes) override
    {
        std::vector<std::uint8_t> reply;
        for (std::uint8_t byte : bytes) {
            if (byte == '\r')
                reply.insert(reply.end(), answer_.begin(), answer_.end());
        }
        return reply;
    }

private:
    std::string answer_;
};

// Where the simulated ports live: one pseudo-terminal per linked COM number.
class SimPortBench {
public:
    SimPortBench() { std::filesystem::create_directories(folder.path() / "ports"); }

    std::string programFolder() const { return folder.folder(); }

    // ports/COMn leads to a fresh pseudo-terminal; `peer` (may be null: a
    // port with nothing behind it) answers what is written there.
    void link(int comNumber, test::SimInstrument* peer)
    {
        auto pair = std::make_unique<tools::PtyPair>();
        std::filesystem::create_symlink(pair->slavePath(), linkPath(comNumber));
        peers[comNumber] = peer;
        pairs[comNumber] = std::move(pair);
    }
    // ports/COMn leads nowhere: the port cannot be opened.
    void linkMissing(int comNumber)
    {
        std::filesystem::create_symlink(folder.path() / "no-such-device", linkPath(comNumber));
    }

    std::filesystem::path linkPath(int comNumber) const
    {
        return folder.path() / "ports" / ("COM" + std::to_string(comNumber));
    }

    test::TempDir folder;
    std::map<int, std::unique_ptr<tools::PtyPair>> pairs;
    std::map<int, test::SimInstrument*> peers;
    std::vector<std::string> opened; // every successful open, by name
};

// The program's probes, with the opened port handed to the simulated peer.
class SimPortProbes final : public PortProbes {
public:
    SimPortProbes(BenchContext& context, SimPortBench& bench) : PortProbes(context), bench_(bench) {}

protected:
    std::shared_ptr<platform::SerialPort> OpenPort(const std::string& portName) override
    {
        std::shared_ptr<platform::SerialPort> port = PortProbes::OpenPort(portName);
        if (!port)
            return port;
        bench_.opened.push_back(portName);
        const int number = std::stoi(portName.substr(3));
        const auto pair = bench_.pairs.find(number);
        const auto peer = bench_.peers.find(number);
        if (pair == bench_.pairs.end() || peer == bench_.peers.end() || !peer->second)
            return port;
        return std::make_shared<test::SyncedInstrumentPort>(port, *pair->second, *peer->second);
    }

private:
    SimPortBench& bench_;
};

} // namespace qm::bench::testing_support
