// The RS232 link kind: a 55/AA handshake before every frame, then a read
// frame [C0 A H n] or a write frame [40 A H n data...] acknowledged with AA.
#include "bench/core/bench_state.h"
#include "bench/link/chip_link.h"

#include "bench/link/chip_serial_frames.h"

#include "platform/serial_port.h"

#include <algorithm>

namespace qm::bench {

namespace {

// Sent before every frame; the chip answers a ready state with kAck.
constexpr std::uint8_t kHello = 0x55;
constexpr std::uint8_t kAck = 0xAA;
// A read makes up to three handshake tries, each waiting 100 ms for an answer; a write makes a
// single try.
constexpr int kHandshakeTries = 3;
constexpr std::int64_t kHandshakeWaitMs = 100;
// How long a read waits for its full reply.
constexpr std::int64_t kReplyWaitMs = 4000;
constexpr double kSettleSeconds = 0.1;
// The pause after a failed handshake or transfer, also used between the handshake tries of a read.
constexpr double kFailureSeconds = 4.0;
constexpr int kWriteTimeoutMs = 1000;

} // namespace

bool ChipLink::portOpen() const
{
    return serialLinkOpen(state_.ChipState.ChipLink);
}

bool ChipLink::portOpenFor(const LinkTurn& turn) const
{
    if (portOpen())
        return true;
    turn.tell(kStatusNoSerialPort);
    return false;
}

// Waits on the bench clock until `count` bytes are queued or `ms` passed;
// returns the bytes queued then (a port error counts as none).
int ChipLink::waitForQueued(int count, std::int64_t ms)
{
    // Negative queue counts from the port are clamped to 0, so the wait never sees an error value.
    auto& port = *state_.ChipState.ChipLink.Port;
    const auto wait = context_.waits.WaitForQueued([&] { return std::optional<int>(std::max(port.bytesQueued(), 0)); },
        count, context_.waits.clock().nowMs(), ms);
    return wait.queued.value_or(0);
}

// Stores the taken line errors and the queue depth in the serial scratch state. A word that is
// exactly the parity bit always shows on panel 1. Any other outcome shows only when reportOthers
// is set: no errors clears the panel, and parity combined with another error counts as other.
void ChipLink::noteLineErrors(bool reportOthers)
{
    auto& port = *state_.ChipState.ChipLink.Port;
    const std::uint32_t errors = port.takeLineErrors();
    state_.Serial.ErrorWord = errors;
    state_.Serial.InQueue = static_cast<std::uint32_t>(std::max(port.bytesQueued(), 0));
    if (errors == platform::kLineErrorParity)
        setStatus(1, kStatusParityFail);
    else if (!reportOthers)
        return;
    else if (errors == 0)
        setStatus(1, "");
    else
        setStatus(1, kStatusOtherErr);
}

// One handshake try. The handshake byte keeps what was sent when nothing
// came back, so a silent chip reads as a failed try.
bool ChipLink::rs232Handshake(const LinkTurn& turn)
{
    auto& port = *state_.ChipState.ChipLink.Port;
    auto& scratch = state_.Serial;
    // Input already waiting is drained first, so an old byte cannot pass for the acknowledgement.
    const int waiting = std::max(port.bytesQueued(), 0);
    if (waiting > 0) {
        const int n = port.read(scratch.RxBuffer.data(),
                                std::min<std::size_t>(static_cast<std::size_t>(waiting), scratch.RxBuffer.size()), 0);
        (void)n;
    }
    state_.Handshake = kHello;
    const int sent = SendChipBytes(turn, state_.ChipState.ChipLink, &state_.Handshake, 1, kWriteTimeoutMs);
    scratch.BytesWritten = sent > 0 ? static_cast<std::uint32_t>(sent) : 0;
    const int queued = waitForQueued(1, kHandshakeWaitMs);
    noteLineErrors(false);
    if (queued > 0) {
        const int n = port.read(scratch.RxBuffer.data(),
                                std::min<std::size_t>(static_cast<std::size_t>(queued), scratch.RxBuffer.size()), 0);
        scratch.BytesRead = n > 0 ? static_cast<std::uint32_t>(n) : 0;
        if (n > 0)
            state_.Handshake = scratch.RxBuffer[0];
    }
    return state_.Handshake == kAck;
}

// Up to three handshakes with 4 s pauses between failures, then the 4-byte frame [C0 low high n].
// After that, a single read of whatever queued within 4 s. Success needs at least n bytes, which
// sit in UsbBuf from index 0.
bool ChipLink::readRs232(const LinkTurn& turn, std::uint16_t address, std::uint16_t count)
{
    if (!portOpenFor(turn))
        return false;
    bool ready = false;
    for (int attempt = 0; attempt < kHandshakeTries && !ready; ++attempt) {
        // The port is checked again before every try and after the loop; a closed port ends the
        // read without a message.
        if (!portOpen())
            return false;
        if (rs232Handshake(turn))
            ready = true;
        else if (attempt + 1 < kHandshakeTries) // the pause is only before another try
            context_.waits.WaitDays(secondsToDays(kFailureSeconds));
    }
    if (!ready || !portOpen())
        return false;

    auto& port = *state_.ChipState.ChipLink.Port;
    auto& buf = state_.UsbBuf;
    // Only the low byte of count goes out, so a count of 256 is sent as 0.
    const std::uint8_t n = static_cast<std::uint8_t>(count & 0xFF);
    buf[0] = 0xC0;
    buf[1] = static_cast<std::uint8_t>(address & 0xFF);
    buf[2] = static_cast<std::uint8_t>(address >> 8);
    buf[3] = n;
    const int sent = SendChipBytes(turn, state_.ChipState.ChipLink, buf.data(), 4, kWriteTimeoutMs);
    state_.Serial.BytesWritten = sent > 0 ? static_cast<std::uint32_t>(sent) : 0;

    const int queued = waitForQueued(n, kReplyWaitMs);
    noteLineErrors(true);
    // When nothing at all arrived, panel 1 shows Data Empty and the link pauses 4 s before
    // failing.
    if (queued <= 0) {
        setStatus(1, kStatusDataEmpty);
        context_.waits.WaitDays(secondsToDays(kFailureSeconds));
        return false;
    }
    const int got = port.read(buf.data(), std::min<std::size_t>(static_cast<std::size_t>(queued), buf.size()), 0);
    state_.Serial.BytesRead = got > 0 ? static_cast<std::uint32_t>(got) : 0;
    context_.waits.WaitDays(secondsToDays(kSettleSeconds));
    // A reply shorter than asked would pass older buffer bytes off as chip data.
    return got >= static_cast<int>(n) && got > 0;
}

// One handshake only, with a 4 s pause if it fails. The data bytes move from buf[5] down to buf[4]
// to follow the 4-byte header. For example, writing 0x3C to 0x0031 sends 40 31 00 01 3C.
bool ChipLink::writeRs232(const LinkTurn& turn, std::uint16_t address, std::uint16_t count)
{
    if (!portOpenFor(turn))
        return false;
    if (!rs232Handshake(turn)) {
        context_.waits.WaitDays(secondsToDays(kFailureSeconds));
        return false;
    }
    auto& port = *state_.ChipState.ChipLink.Port;
    auto& buf = state_.UsbBuf;
    const std::uint8_t n = static_cast<std::uint8_t>(count & 0xFF);
    std::copy_n(buf.begin() + 5, n, buf.begin() + 4);
    buf[0] = 0x40;
    buf[1] = static_cast<std::uint8_t>(address & 0xFF);
    buf[2] = static_cast<std::uint8_t>(address >> 8);
    buf[3] = n;
    const int sent = SendChipBytes(turn, state_.ChipState.ChipLink, buf.data(), static_cast<std::size_t>(n) + 4,
                                   kWriteTimeoutMs);
    state_.Serial.BytesWritten = sent > 0 ? static_cast<std::uint32_t>(sent) : 0;

    // The acknowledgement gets only 100 ms. A silent chip costs a 0.1 s pause, and a wrong reply
    // byte costs 4 s.
    const int queued = waitForQueued(1, kHandshakeWaitMs);
    noteLineErrors(false);
    if (queued <= 0) {
        context_.waits.WaitDays(secondsToDays(kSettleSeconds));
        return false;
    }
    const int got = port.read(buf.data(), std::min<std::size_t>(static_cast<std::size_t>(queued), buf.size()), 0);
    state_.Serial.BytesRead = got > 0 ? static_cast<std::uint32_t>(got) : 0;
    if (got <= 0 || buf[0] != kAck) {
        context_.waits.WaitDays(secondsToDays(kFailureSeconds));
        return false;
    }
    context_.waits.WaitDays(secondsToDays(kSettleSeconds));
    return true;
}

} // namespace qm::bench
