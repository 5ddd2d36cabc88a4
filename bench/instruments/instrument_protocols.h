#pragma once
// The exchanges with the bench instruments over their serial ports: the
// chamber controller's word frames, text lines for the calibrator, queries
// for the power supply and request/reply frames for the meters. Everything
// runs synchronously on the caller's thread in busy waits on the bench clock,
// through the serial scratch of the bench state (one operation at a time).
// Nothing here opens or closes a port: a record without a port behaves like
// a silent instrument.
#include "bench/core/bench_context.h"
#include "bench/core/chip_state.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qm::bench {

class InstrumentProtocols {
public:
    explicit InstrumentProtocols(BenchContext& context) : context_(context), state_(context.state) {}

    // Chamber controller on ChamberPort. True when the reply has STX first
    // and "OK" at bytes 7 and 8; false at once for more than four values.
    bool WriteChamberWords(std::uint16_t address, std::span<const std::int32_t> values);
    // True when any reply byte arrived; the reply stays in Serial.RxBuffer.
    bool ReadChamberWords(std::uint16_t address, int count);
    // Word `index` of the last read reply in Serial.RxBuffer.
    std::uint16_t ChamberReplyWord(int index) const;
    // Word 0x0200 := 0, then word 0x0101 := 1; the second write's result.
    bool ChamberRun();
    // Word 0x0101 := 4.
    bool ChamberStop();

    // Writes the text's bytes (no terminator), then waits 20 ms.
    void SendText(DevcRS232& port, const std::string& text);
    // Collects input up to CR for at most 5 s; leaves the line without CR at
    // the start of Serial.TxBuffer and returns its length (0: no line).
    int ReadLine(DevcRS232& port);
    // Drops stale input, writes text + CR LF, waits 500 ms and returns what
    // came in `reply` (left as it was when nothing came).
    bool SendQuery(DevcRS232& port, const std::string& text, std::string& reply);

    // One request/reply exchange with meter 0..5; the reply lands in
    // Serial.MeterReply and its length in `replyLength`.
    bool MeterQuery(int meter, int& replyLength);
    // MeterQuery plus the reading's parse. A silent meter reads 0 with the
    // error flag clear; a short reply or a display that is no number reads 0
    // with it set. Throws MeterReadingError for an exponent that is no digit.
    double ReadMeter(int meter, bool& error, std::uint8_t& flagA, std::uint8_t& flagB);

    // The received line of the last ReadLine, as text.
    std::string LineText(int length) const;

private:
    // One look at the input queue (a failed look is repeated once); records
    // the error word and the count, nothing when the port cannot tell.
    std::optional<int> pollQueue(DevcRS232& port);
    // Polls until at least `count` bytes are queued or `ms` passed since
    // `startMs`; the queued count of the last successful poll, or nothing.
    std::optional<int> waitForQueued(DevcRS232& port, int count, std::int64_t startMs, std::int64_t ms,
                                     bool& timedOut);
    // Reads what is queued now (at most the buffer) into `buffer`.
    int readQueued(DevcRS232& port, int queued, std::uint8_t* buffer, std::size_t capacity);
    int writeBytes(DevcRS232& port, const std::uint8_t* data, std::size_t size);
    void drain(DevcRS232& port);
    void busyWaitMs(std::int64_t ms);
    bool exchangeChamberFrame(const std::vector<std::uint8_t>& frame, int replyBytes, int& received);

    BenchContext& context_;
    BenchState& state_;
};

} // namespace qm::bench
