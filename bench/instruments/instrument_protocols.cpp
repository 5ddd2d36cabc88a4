/*
 * Runs the instruments' serial exchanges over the port records in the bench state, using its
 * serial scratch buffers as shared working space. Low-level helpers poll the input queue, wait for
 * a byte count on the bench clock, read what is queued and write bytes, recording each count in
 * the scratch. The chamber, text, query and meter operations are built from these helpers. Every
 * wait also stops when a close is requested, so callers must cope with short or empty replies.
 * Because the scratch is shared, each operation overwrites the buffers left by the one before it.
 */
#include "bench/instruments/instrument_protocols.h"

#include "bench/core/bench_state.h"
#include "bench/instruments/instrument_frames.h"
#include "bench/instruments/meter_reading_parser.h"
#include "platform/serial_port.h"

#include <algorithm>
#include <array>

namespace qm::bench {

namespace {

constexpr int kWriteTimeoutMs = 1000;
constexpr std::int64_t kChamberReplyMs = 1000;
constexpr int kChamberWriteReplyBytes = 11; // more than 10
constexpr std::int64_t kTextPauseMs = 20;
constexpr std::int64_t kLineWaitMs = 5000;
constexpr std::int64_t kQueryWaitMs = 500;
constexpr std::int64_t kMeterDrainPauseMs = 100;
constexpr std::int64_t kMeterFirstWaitMs = 1000;
constexpr std::int64_t kMeterRetryPauseMs = 1000;
constexpr std::int64_t kMeterSecondWaitMs = 500;
constexpr std::int64_t kMeterRestWaitMs = 500;
constexpr int kMeterFirstPartBytes = 14;
constexpr std::int32_t kMeterFailPauseMs = 50;
// A query reply longer than the receive buffer is read in several takes;
// bounded so that a port that never stops talking cannot hold us forever.
constexpr int kQueryMaxTakes = 64;

constexpr std::uint16_t kChamberRunModeWord = 0x0200;
constexpr std::uint16_t kChamberCommandWord = 0x0101;
constexpr std::int32_t kChamberRunCommand = 1;
constexpr std::int32_t kChamberStopCommand = 4;

} // namespace

std::optional<int> InstrumentProtocols::pollQueue(DevcRS232& port)
{
    auto& scratch = state_.Serial;
    // Without a port, the recorded counts are zeroed so values left from an earlier port are not
    // read as current.
    if (!port.Port) {
        scratch.ErrorWord = 0;
        scratch.InQueue = 0;
        return std::nullopt;
    }
    // A negative bytesQueued means the look failed, so it is tried once more. The error word is
    // recorded on both tries.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint32_t errors = port.Port->takeLineErrors();
        const int queued = port.Port->bytesQueued();
        scratch.ErrorWord = errors;
        if (queued >= 0) {
            scratch.InQueue = static_cast<std::uint32_t>(queued);
            return queued;
        }
        scratch.InQueue = 0;
    }
    return std::nullopt;
}

std::optional<int> InstrumentProtocols::waitForQueued(DevcRS232& port, int count, std::int64_t startMs,
                                                      std::int64_t ms, bool& timedOut)
{
    // timedOut is the inverse of the helper's reached flag. The queued count is returned even
    // after a timeout, so callers can still read a partial reply.
    const auto wait = context_.waits.WaitForQueued([&] { return pollQueue(port); }, count, startMs, ms);
    timedOut = !wait.reached;
    return wait.queued;
}

int InstrumentProtocols::readQueued(DevcRS232& port, int queued, std::uint8_t* buffer, std::size_t capacity)
{
    if (!port.Port || queued <= 0)
        return 0;
    // Never asks for more than the buffer can hold, even when more bytes are queued.
    const std::size_t take = std::min(static_cast<std::size_t>(queued), capacity);
    const int got = port.Port->read(buffer, take, 0);
    // A negative read result is recorded and returned as 0.
    state_.Serial.BytesRead = got > 0 ? static_cast<std::uint32_t>(got) : 0;
    return std::max(got, 0);
}

int InstrumentProtocols::writeBytes(DevcRS232& port, const std::uint8_t* data, std::size_t size)
{
    int sent = 0;
    if (port.Port && size > 0)
        sent = port.Port->write(data, size, kWriteTimeoutMs);
    // As with reads, a failed or absent write is recorded as 0 bytes written.
    state_.Serial.BytesWritten = sent > 0 ? static_cast<std::uint32_t>(sent) : 0;
    return sent;
}

void InstrumentProtocols::drain(DevcRS232& port)
{
    const std::optional<int> queued = pollQueue(port);
    if (queued && *queued > 0)
        readQueued(port, *queued, state_.Serial.RxBuffer.data(), state_.Serial.RxBuffer.size());
}

void InstrumentProtocols::busyWaitMs(std::int64_t ms)
{
    platform::Clock& clock = context_.waits.clock();
    const std::int64_t start = clock.nowMs();
    // The loop also ends on a close request, so a pause can be shorter than ms.
    while (clock.nowMs() - start < ms && !context_.waits.closeRequested())
        clock.idle();
}

bool InstrumentProtocols::exchangeChamberFrame(const std::vector<std::uint8_t>& frame, int replyBytes, int& received)
{
    DevcRS232& port = state_.ChamberPort;
    auto& scratch = state_.Serial;
    received = 0;
    // Clearing the buffer first leaves zeros after the frame in TxBuffer.
    std::fill(scratch.TxBuffer.begin(), scratch.TxBuffer.end(), std::uint8_t{0});
    std::copy(frame.begin(), frame.end(), scratch.TxBuffer.begin());
    writeBytes(port, scratch.TxBuffer.data(), frame.size());
    const std::int64_t start = context_.waits.clock().nowMs();
    bool timedOut = false;
    // replyBytes only sets what the wait aims for. Whatever is queued when the wait ends is read,
    // even if it is fewer bytes.
    const std::optional<int> queued = waitForQueued(port, replyBytes, start, kChamberReplyMs, timedOut);
    if (!queued || *queued <= 0)
        return false;
    // Zeroing RxBuffer means bytes past a short reply read as zeros, not as leftovers from an
    // earlier exchange.
    std::fill(scratch.RxBuffer.begin(), scratch.RxBuffer.end(), std::uint8_t{0});
    received = readQueued(port, *queued, scratch.RxBuffer.data(), scratch.RxBuffer.size());
    return received > 0;
}

bool InstrumentProtocols::WriteChamberWords(std::uint16_t address, std::span<const std::int32_t> values)
{
    const auto frame = BuildChamberWriteFrame(address, values);
    if (frame.empty())
        return false;
    int received = 0;
    if (!exchangeChamberFrame(frame, kChamberWriteReplyBytes, received))
        return false;
    // Only the received bytes are checked, so a reply shorter than 9 bytes fails.
    return ChamberWriteAccepted(std::span<const std::uint8_t>(state_.Serial.RxBuffer.data(),
                                                              static_cast<std::size_t>(received)));
}

bool InstrumentProtocols::ReadChamberWords(std::uint16_t address, int count)
{
    const auto frame = BuildChamberReadFrame(address, count);
    if (frame.empty())
        return false;
    int received = 0;
    // For count 3 the wait aims at 5 * 3 + 11 = 26 bytes, but any received byte counts as success.
    return exchangeChamberFrame(frame, ChamberReadReplyLength(count), received);
}

std::uint16_t InstrumentProtocols::ChamberReplyWord(int index) const
{
    // Reads from the whole RxBuffer rather than the received length, so words past a short reply
    // come from the zeroed tail.
    return qm::bench::ChamberReplyWord(state_.Serial.RxBuffer, index);
}

bool InstrumentProtocols::ChamberRun()
{
    const std::array<std::int32_t, 1> mode{0};
    const std::array<std::int32_t, 1> run{kChamberRunCommand};
    // The first write's result is ignored; only the command write decides the return value.
    WriteChamberWords(kChamberRunModeWord, mode);
    return WriteChamberWords(kChamberCommandWord, run);
}

bool InstrumentProtocols::ChamberStop()
{
    const std::array<std::int32_t, 1> stop{kChamberStopCommand};
    return WriteChamberWords(kChamberCommandWord, stop);
}

void InstrumentProtocols::SendText(DevcRS232& port, const std::string& text)
{
    auto& tx = state_.Serial.TxBuffer;
    // One byte is kept free for the terminating zero, so TxBuffer holds at most size - 1 bytes of
    // the text.
    const std::size_t kept = std::min(text.size(), tx.size() - 1);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), kept, tx.begin());
    tx[kept] = 0;
    // Written from the text itself, so a text longer than the buffer still
    // goes out whole.
    writeBytes(port, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    busyWaitMs(kTextPauseMs);
}

int InstrumentProtocols::ReadLine(DevcRS232& port)
{
    auto& scratch = state_.Serial;
    platform::Clock& clock = context_.waits.clock();
    // One byte of the line buffer stays free for the terminating zero.
    std::array<std::uint8_t, kSerialScratchSize> line{};
    std::size_t length = 0;
    bool sawCr = false;
    const std::int64_t start = clock.nowMs();
    for (;;) {
        const std::optional<int> queued = pollQueue(port);
        if (queued && *queued > 0) {
            const int got = readQueued(port, *queued, scratch.RxBuffer.data(), scratch.RxBuffer.size());
            // Bytes are appended until a CR. Bytes beyond the line's room are dropped silently,
            // but reading continues until the CR arrives.
            for (int i = 0; i < got; ++i) {
                const std::uint8_t c = scratch.RxBuffer[static_cast<std::size_t>(i)];
                if (c == kCr) {
                    sawCr = true;
                    break; // what follows the CR in this take is dropped
                }
                if (length < line.size() - 1)
                    line[length++] = c;
            }
        }
        // The test runs after every poll, so a line is taken as soon as its CR arrives. The 5 s
        // limit counts from the start of the call, not from the last byte received.
        if (sawCr || clock.nowMs() - start >= kLineWaitMs || context_.waits.closeRequested())
            break;
        clock.idle();
    }
    // A timeout or close without a CR returns 0 and leaves TxBuffer unchanged, even when bytes
    // were collected.
    if (!sawCr)
        return 0;
    // The line is kept in TxBuffer, since RxBuffer is overwritten on every take; LineText reads it
    // back from there.
    std::copy_n(line.begin(), length, scratch.TxBuffer.begin());
    scratch.TxBuffer[length] = 0;
    return static_cast<int>(length);
}

std::string InstrumentProtocols::LineText(int length) const
{
    const auto& tx = state_.Serial.TxBuffer;
    // A negative length gives an empty string, and a length beyond the buffer is clipped to its
    // size.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(length, 0)), tx.size());
    return std::string(reinterpret_cast<const char*>(tx.data()), n);
}

bool InstrumentProtocols::SendQuery(DevcRS232& port, const std::string& text, std::string& reply)
{
    auto& scratch = state_.Serial;
    // Input left over from earlier exchanges is drained first, so the reply holds only the answer
    // to this query.
    drain(port);

    std::string frame = text;
    frame.push_back(static_cast<char>(kCr));
    frame.push_back(static_cast<char>(kLf));
    // TxBuffer keeps a copy that is clipped to its size and zero-terminated only when room
    // remains. The write itself sends the full frame.
    const std::size_t kept = std::min(frame.size(), scratch.TxBuffer.size());
    std::copy_n(reinterpret_cast<const std::uint8_t*>(frame.data()), kept, scratch.TxBuffer.begin());
    if (kept < scratch.TxBuffer.size())
        scratch.TxBuffer[kept] = 0;
    writeBytes(port, reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());

    // This is a fixed pause, not a wait for a byte count: whatever has arrived by then is taken as
    // the reply.
    busyWaitMs(kQueryWaitMs);

    std::optional<int> queued = pollQueue(port);
    if (!queued || *queued <= 0)
        return false;
    std::string received;
    // Takes are read while the queue still reports bytes, up to 64 of them. If the queue is empty
    // between takes, later bytes are not waited for.
    for (int take = 0; take < kQueryMaxTakes && queued && *queued > 0; ++take) {
        const int got = readQueued(port, *queued, scratch.RxBuffer.data(), scratch.RxBuffer.size());
        if (got <= 0)
            break;
        received.append(reinterpret_cast<const char*>(scratch.RxBuffer.data()), static_cast<std::size_t>(got));
        queued = pollQueue(port);
    }
    if (received.empty())
        return false;
    reply = std::move(received);
    return true;
}

bool InstrumentProtocols::MeterQuery(int meter, int& replyLength)
{
    replyLength = 0;
    if (meter < 0 || meter >= kMeterCount)
        return false;
    DevcRS232& port = state_.MeterPorts[static_cast<std::size_t>(meter)];
    auto& scratch = state_.Serial;
    platform::Clock& clock = context_.waits.clock();

    // Two drains around a 100 ms pause also drop stale bytes that arrive late.
    drain(port);
    busyWaitMs(kMeterDrainPauseMs);
    drain(port);

    const auto request = BuildMeterRequest();
    std::copy(request.begin(), request.end(), scratch.TxBuffer.begin());
    writeBytes(port, scratch.TxBuffer.data(), request.size());

    bool timedOut = false;
    // Waits up to 1 s for the first 14 bytes. Any bytes already queued at the timeout are read
    // anyway.
    std::optional<int> queued = waitForQueued(port, kMeterFirstPartBytes, clock.nowMs(), kMeterFirstWaitMs, timedOut);
    int got = queued ? readQueued(port, *queued, scratch.RxBuffer.data(), scratch.RxBuffer.size()) : 0;
    // On a timeout, the request is sent once more after 1 s from the copy still in TxBuffer, with
    // a 500 ms wait. A second timeout fails without draining.
    if (timedOut) {
        busyWaitMs(kMeterRetryPauseMs);
        writeBytes(port, scratch.TxBuffer.data(), request.size());
        queued = waitForQueued(port, kMeterFirstPartBytes, clock.nowMs(), kMeterSecondWaitMs, timedOut);
        got = queued ? readQueued(port, *queued, scratch.RxBuffer.data(), scratch.RxBuffer.size()) : 0;
        if (timedOut)
            return false;
    }

    auto& reply = scratch.MeterReply;
    std::copy_n(scratch.RxBuffer.begin(), got, reply.begin());
    replyLength = got;
    const std::span<const std::uint8_t> firstPart(reply.data(), static_cast<std::size_t>(got));
    const bool hasStart = ContainsPair(firstPart, kDle, kStx);
    const bool hasEnd = ContainsPair(firstPart, kDle, kEtx);

    // When both the start pair and the end pair are in the first part, the reply is already
    // complete.
    if (hasStart && hasEnd)
        return true;
    if (hasStart) {
        // With only the start pair seen, the rest is awaited: after a first part of 14 bytes, that
        // is 22 - 14 = 8 more bytes within 500 ms.
        const int missing = kMeterReplyLength - got;
        queued = waitForQueued(port, missing, clock.nowMs(), kMeterRestWaitMs, timedOut);
        if (timedOut)
            return false;
        // The second read is limited to the room left in MeterReply after the first part.
        const std::size_t room = reply.size() - static_cast<std::size_t>(got);
        const int more = queued ? readQueued(port, *queued, scratch.RxBuffer.data(), room) : 0;
        std::copy_n(scratch.RxBuffer.begin(), more, reply.begin() + got);
        replyLength = got + more;
        // Start one byte early: the pair may be split between the two parts.
        const std::size_t from = got > 0 ? static_cast<std::size_t>(got - 1) : 0;
        const std::span<const std::uint8_t> rest(reply.data() + from, static_cast<std::size_t>(replyLength) - from);
        // Success needs new bytes and an end pair found from one byte before them. With got 14 and
        // DLE at byte 13, the pair is still found.
        if (more > 0 && ContainsPair(rest, kDle, kEtx))
            return true;
    }

    // This point is reached when there was no start pair, or no end pair after the rest arrived.
    // It pauses 50 ms and drains, so the next query starts without the leftover bytes.
    context_.waits.DelayMs(kMeterFailPauseMs);
    drain(port);
    return false;
}

double InstrumentProtocols::ReadMeter(int meter, bool& error, std::uint8_t& flagA, std::uint8_t& flagB)
{
    error = false;
    flagA = 0;
    flagB = 0;
    int length = 0;
    if (!MeterQuery(meter, length))
        return 0.0;
    // Only the received bytes are parsed, so a reply under 22 bytes gets the parser's error flag.
    const MeterReading reading = ParseMeterReply(
        std::span<const std::uint8_t>(state_.Serial.MeterReply.data(), static_cast<std::size_t>(length)));
    error = reading.error;
    flagA = reading.flagA;
    flagB = reading.flagB;
    return reading.value;
}

} // namespace qm::bench
