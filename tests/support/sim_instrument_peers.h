#pragma once
// Simulated bench instruments for tests: the chamber controller, the
// calibrator, the power supply and a meter, each fed the bytes the code under
// test wrote and answering with what the instrument would send. A
// SyncedInstrumentPort puts one behind a real pseudo-terminal and lets it
// answer every write before the caller looks for the reply, so protocol
// waits can run in virtual time.
#include "platform/serial_port.h"
#include "tests/support/synced_pty_port.h"
#include "tools/sim/pty_pair.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qm::test {

// Answers complete frames; partial input waits for the rest.
class SimInstrument {
public:
    virtual ~SimInstrument() = default;
    virtual std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes) = 0;
};

// STX "01WSD,nn,AAAA,VVVV..." CR LF stores the words and answers
// STX "01WSD,OK" CR LF; STX "01RSD,nn,AAAA" CR LF answers
// STX "01RSD,OK" then "," and four hex digits per word, CR LF.
class SimChamberController final : public SimInstrument {
public:
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes) override;

    std::map<std::uint16_t, std::uint16_t> words;
    std::vector<std::string> frames; // without STX and CR LF
    bool silent = false;
    std::string writeAnswer = "OK"; // what a write frame is answered with

private:
    std::vector<std::uint8_t> pending_;
};

// Answers every line ended by CR with the echo of the line, CR LF.
class SimCalibrator final : public SimInstrument {
public:
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes) override;

    std::vector<std::string> lines;
    bool silent = false;
    std::string answer; // when set, every line is answered with this instead of its echo

private:
    std::string pending_;
};

// Lines end with CR LF; "*IDN?" is answered with `identity` CR LF, other
// lines with nothing.
class SimPowerSupply final : public SimInstrument {
public:
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes) override;

    std::vector<std::string> commands;
    std::string identity = "HEWLETT-PACKARD,E3631A,0,2.1-5.0-1.0";

private:
    std::string pending_;
};

// A meter reply of 22 bytes: DLE STX, flags at 4 and 5, the eight display
// characters at 8..15, exponent sign and digit at 17 and 18, DLE ETX last.
std::vector<std::uint8_t> MeterReplyBytes(const std::string& display, std::uint8_t flagA, std::uint8_t flagB,
                                          char exponentSign, char exponentDigit);

// Answers each 8-byte request with its present reply.
class SimMeter final : public SimInstrument {
public:
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes) override;

    std::vector<std::uint8_t> reply = MeterReplyBytes(" 1.0000 ", 0x06, 0x00, '+', '0');
    int requests = 0;

private:
    std::vector<std::uint8_t> pending_;
};

// The pseudo-terminal port whose peer is this simulator.
class SyncedInstrumentPort final : public SyncedPtyPort {
public:
    SyncedInstrumentPort(std::shared_ptr<platform::SerialPort> inner, tools::PtyPair& pair, SimInstrument& peer)
        : SyncedPtyPort(std::move(inner), pair, [&peer](std::span<const std::uint8_t> bytes) { return peer.feed(bytes); })
    {
    }
};

} // namespace qm::test
