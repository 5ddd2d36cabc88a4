/*
 * Captures ADC samples from the chip over an RS232, Special or QM7200 link and stores them in the
 * shared state, the view's grid and running sums. ReadADCALL and ReadADCSH first take the link
 * turn from Busy and check the link. Then begin resets the counters, and a link-specific loop
 * reads records until targetReached, skipping a fixed number of first records. finish clears the
 * stream bit where one was set and turns the sums into mean and RMS. Any failure goes through
 * lost, which sets LinkLost and returns false.
 */
#include "bench/capture/adc_capture.h"

#include "bench/core/bench_state.h"
#include "bench/core/number_text.h"
#include "bench/chipdef/reg_field.h"
#include "bench/link/chip_serial_frames.h"
#include "bench/link/usb_transport.h"
#include "platform/serial_port.h"

#include <algorithm>
#include <cmath>

namespace qm::bench {

namespace {

// streamBit sets this bit of register 240 before a capture on the RS232 and Special links, and
// clears it afterwards.
constexpr std::uint16_t kStreamRegister = 240;
constexpr std::uint8_t kStreamBit = 0x02;
// recordIndex_ counts every decoded record, so with 6 dropped the seventh record is the first one
// kept.
constexpr int kLsbDropped = 6;   // RS232 and Special: first records after stream-on
constexpr int kQmDropped = 13;   // QM7200 single channel
constexpr int kPairDropped = 9;  // QM7200 pairs
constexpr int kWriteTimeoutMs = 1000;

std::string decimal(std::int64_t v) { return std::to_string(v); }

// Masks to 16 bits first, so 0x12345 is formatted as 0x2345.
std::string hex4(int v) { return IntToHexPad(static_cast<std::uint16_t>(v & 0xFFFF), 4); }

} // namespace

AdcCapture::AdcCapture(BenchContext& context, AdcCaptureLink& link, AdcCaptureView& view)
    : context_(context), state_(context.state), link_(link), view_(view)
{
}

std::int32_t AdcCapture::signed24(std::uint8_t high, std::uint8_t mid, std::uint8_t low)
{
    // The first byte is the most significant. 0xFF,0xFF,0xFE makes 16777214, which is at least
    // 0x800000 and so becomes -2; 0x7F,0xFF,0xFF stays 8388607.
    std::int32_t v = (static_cast<std::int32_t>(high) << 16) | (mid << 8) | low;
    if (v >= 0x800000)
        v -= 0x1000000;
    return v;
}

std::int32_t AdcCapture::shifted(std::int32_t code, std::int32_t divisor)
{
    // A divisor of zero or less leaves the code as it is. With truncation, -7 / 4 gives -1, where
    // an arithmetic shift would give -2.
    return divisor > 0 ? code / divisor : code; // C++ division truncates toward zero
}

std::uint8_t AdcCapture::fieldValue(AdcField f) const { return state_.Definition.field(f).Value; }

void AdcCapture::status(int panel, const std::string& text)
{
    if (context_.status)
        context_.status->setStatusText(panel, text);
}

void AdcCapture::pump() { context_.waits.pump().processEvents(); }

void AdcCapture::gauge()
{
    // The 64-bit product cannot overflow: 128 kept of a 256 target gives 50. A zero target shows
    // 0.
    view_.setGauge(TargetCount > 0 ? static_cast<int>(static_cast<std::int64_t>(KeptCount) * 100 / TargetCount) : 0);
}

void AdcCapture::streamBit(bool on)
{
    link_.ReadBytes(kStreamRegister, 1);
    // The bit is set or cleared in the byte read back at UsbBuf[0], with the other bits kept. The
    // result is put at UsbBuf[5] before the write, and & 0xFF keeps the cleared value within a
    // byte after ~ widens it to int.
    state_.UsbBuf[5] = on ? (state_.UsbBuf[0] | kStreamBit) : (state_.UsbBuf[0] & ~kStreamBit & 0xFF);
    link_.WriteBytes(kStreamRegister, 1);
}

void AdcCapture::begin()
{
    KeptCount = 0;
    startMs_ = context_.waits.clock().nowMs();
    view_.setGauge(0);
    view_.setGaugeVisible(true);
    // A positive SampleCount is capped at kMaxSamples; zero or a negative count asks for 256.
    TargetCount = state_.Acq.SampleCount > 0 ? std::min(state_.Acq.SampleCount, kMaxSamples) : 256;
    sum_ = 0;
    sumSquares_ = 0;
    tempSum_ = 0;
    tempSumSquares_ = 0;
    recordIndex_ = 0;
}

// Records past the target are not stored: the arrays end at the largest N.
void AdcCapture::keep(std::int32_t code, bool temperatureScale)
{
    if (KeptCount >= TargetCount)
        return;
    const int k = KeptCount;
    // The raw code goes to both arrays, while the grid and the sums take the shifted value.
    state_.RawCodes[static_cast<std::size_t>(k)] = code;
    KeptCodes[static_cast<std::size_t>(k)] = code;
    const std::int32_t v = shifted(code, state_.Acq.ShiftDivisor);
    view_.setCell(k, decimal(v));
    // With temperature scale the value is multiplied by 256, so v = -3 adds -768 to sum_ and
    // 589824 to sumSquares_.
    const long double s = temperatureScale ? static_cast<long double>(v) * 256 : v;
    sum_ += static_cast<double>(s);
    sumSquares_ += s * s;
    KeptCount = k + 1;
}

void AdcCapture::decodeLsbFirst(int count)
{
    const auto& b = state_.UsbBuf;
    // Records are three bytes, lowest byte first. The loop stops at the last whole record inside
    // both count and the buffer, so a count of 10 decodes bytes 0 to 8 and leaves byte 9.
    for (int j = 0; j + 2 < count && j + 2 < static_cast<int>(b.size()); j += 3) {
        const std::int32_t code = signed24(b[j + 2], b[j + 1], b[j]);
        if (recordIndex_++ >= kLsbDropped)
            keep(code, false);
    }
}

bool AdcCapture::lost()
{
    // Returning false lets each failure path end with return lost().
    LinkLost = true;
    return false;
}

bool AdcCapture::linkReady(const LinkTurn& turn, bool pair)
{
    // An empty turn means another operation holds Busy, and the check fails silently. Otherwise
    // the first problem found is told through the turn: a pair capture needs QM7200, RS232 needs
    // an open serial port, and Special and QM7200 need an open adapter. Other kinds pass.
    if (!turn)
        return false;
    const std::uint16_t kind = state_.ChipState.InterfaceKind;
    const char* problem = nullptr;
    if (pair && kind != kLinkQm7200)
        problem = kStatusQm7200LinkOnly;
    else if (kind == kLinkRs232 && !serialLinkOpen(state_.ChipState.ChipLink))
        problem = kStatusNoSerialPort;
    else if ((kind == kLinkSpecial || kind == kLinkQm7200) && !link_.AdapterOpen())
        problem = kStatusNoAdapter;
    if (problem == nullptr)
        return true;
    turn.tell(problem);
    return false;
}

bool AdcCapture::LinkReady(bool pair) { return linkReady(state_.Busy.take(), pair); }

bool AdcCapture::ReadADCALL()
{
    // Taken before anything changes: a capture asked for inside another
    // operation's wait, or with nothing to capture over, leaves everything
    // as it was.
    const LinkTurn turn = state_.Busy.take();
    if (!turn)
        return false;
    // At this point only LinkLost has changed.
    if (!linkReady(turn, false))
        return lost(); // there is nothing to ask the chip over
    LinkLost = false;
    state_.Acq.AdcContinuous = false;
    view_.setReadButtonCaption(kReadButtonStop);
    // Grid cells and RawCodes are cleared for SampleCount entries, clamped to 0..kMaxSamples.
    const int n = std::clamp(state_.Acq.SampleCount, 0, kMaxSamples);
    for (int i = 0; i < n; ++i) {
        view_.clearCell(i);
        state_.RawCodes[static_cast<std::size_t>(i)] = 0;
    }
    const std::uint16_t kind = state_.ChipState.InterfaceKind;
    // QM7200 streams through mode commands in qm7200Capture, so only the other kinds set the
    // stream bit.
    if (kind != kLinkQm7200)
        streamBit(true);
    begin();
    ElapsedMs = 0;

    // Any other interface kind reads nothing, and finish runs at once with no sample kept.
    switch (kind) {
    case kLinkRs232:
        while (!targetReached())
            if (!rs232Round(turn))
                return lost();
        break;
    case kLinkSpecial:
        while (!targetReached())
            if (!specialRound())
                return lost();
        break;
    case kLinkQm7200:
        if (!qm7200Capture())
            return lost();
        break;
    default:
        break;
    }
    return finish(kind != kLinkQm7200, false);
}

bool AdcCapture::finish(bool streamOff, bool pair)
{
    ElapsedMs = static_cast<double>(context_.waits.clock().nowMs() - startMs_);
    if (streamOff) {
        // On RS232 there is a 100 ms wait before the stream bit is cleared.
        if (state_.ChipState.InterfaceKind == kLinkRs232)
            context_.waits.WaitDays(100 * kOneMsInDays);
        streamBit(false);
    }
    view_.setGaugeVisible(false);
    // When the capture is Stopped or a close is pending, false is returned and the means, RMS and
    // ShownCount keep their old values.
    if (Stopped || context_.waits.closeRequested())
        return false;
    // A single capture fills SampleMean and SampleVrms; a pair capture fills the ADC and
    // temperature pairs instead. Kept values 3 and -3 give a mean of 0 and an RMS of sqrt(18 / 2)
    // = 3.
    if (KeptCount > 0 && !pair) {
        SampleMean = sum_ / KeptCount;
        SampleVrms = std::sqrt(sumSquares_ / KeptCount);
    } else if (KeptCount > 0) {
        AdcMean = sum_ / KeptCount;
        AdcVrms = std::sqrt(sumSquares_ / KeptCount);
        TempMean = tempSum_ / KeptCount;
        TempVrms = std::sqrt(tempSumSquares_ / KeptCount);
    }
    ShownCount = KeptCount;
    Stopped = true;
    return true;
}

// ---- RS232 link ----

int AdcCapture::queued()
{
    auto& port = state_.ChipState.ChipLink.Port;
    // With no port the count is 0, and a negative count is clamped to 0.
    return port ? std::max(port->bytesQueued(), 0) : 0;
}

int AdcCapture::waitQueued(int count, std::int64_t ms)
{
    const auto wait = context_.waits.WaitForQueued([&] { return std::optional<int>(queued()); }, count,
        context_.waits.clock().nowMs(), ms);
    // Returns the count the wait ended with, or 0 when it gave none.
    return wait.queued.value_or(0);
}

int AdcCapture::readQueued(std::uint8_t* into, int limit)
{
    // Reads only what is already queued, up to limit, with a zero timeout.
    const int q = std::min(queued(), limit);
    if (q <= 0)
        return 0;
    const int got = state_.ChipState.ChipLink.Port->read(into, static_cast<std::size_t>(q), 0);
    return std::max(got, 0);
}

void AdcCapture::flushSerial()
{
    auto& rx = state_.Serial.RxBuffer;
    // Discards queued bytes into RxBuffer. It stops when a read yields nothing, so a port that
    // reports bytes but delivers none cannot spin here.
    while (queued() > 0)
        if (readQueued(rx.data(), static_cast<int>(rx.size())) <= 0)
            break;
}

void AdcCapture::noteErrors(bool reportOthers)
{
    auto& port = state_.ChipState.ChipLink.Port;
    const std::uint32_t errors = port ? port->takeLineErrors() : 0;
    state_.Serial.ErrorWord = errors;
    // Only an exact parity error is named. Any other nonzero word, parity included, shows "Other
    // Err", and a clean line clears panel 1; both happen only when reportOthers is set.
    if (errors == platform::kLineErrorParity)
        status(1, "Parity Fail");
    else if (!reportOthers)
        return;
    else if (errors == 0)
        status(1, "");
    else
        status(1, "Other Err");
}

bool AdcCapture::sendByte(const LinkTurn& turn, std::uint8_t b)
{
    // True only when exactly one byte went out.
    return SendChipBytes(turn, state_.ChipState.ChipLink, &b, 1, kWriteTimeoutMs) == 1;
}

bool AdcCapture::helloAck(const LinkTurn& turn, std::int64_t ms)
{
    // Stale input is flushed first, so the first byte read is the reply to 0x55. Only 0xAA counts
    // as success.
    flushSerial();
    sendByte(turn, 0x55);
    waitQueued(1, ms);
    noteErrors(false);
    auto& rx = state_.Serial.RxBuffer;
    const int got = readQueued(rx.data(), static_cast<int>(rx.size()));
    return got > 0 && rx[0] == 0xAA;
}

bool AdcCapture::rs232Round(const LinkTurn& turn)
{
    if (!serialLinkOpen(state_.ChipState.ChipLink)) {
        turn.tell(kStatusNoSerialPort);
        return false;
    }
    auto& buf = state_.UsbBuf;
    int count = 0;
    // A round is a handshake, then 0x81 asks for a byte count, which is the first reply byte.
    if (!helloAck(turn, 100))
        return false;
    sendByte(turn, 0x81);
    waitQueued(1, 100);
    noteErrors(true);
    if (queued() > 0 && readQueued(buf.data(), static_cast<int>(buf.size())) > 0)
        count = buf[0];
    // A zero count is still a successful round, so the caller's loop polls again after the pause.
    if (count > 0) {
        if (!helloAck(turn, 2000))
            return false;
        const std::uint8_t frame[2] = {0x82, static_cast<std::uint8_t>(count)};
        SendChipBytes(turn, state_.ChipState.ChipLink, frame, 2, kWriteTimeoutMs);
        // count is in bytes: 9 bytes hold three records.
        waitQueued(count, 500);
        // Never more than the chip announced: later bytes belong to no record.
        const int got = readQueued(buf.data(), count);
        decodeLsbFirst(std::min(got, count));
        status(2, decimal(count));
        gauge();
    }
    pump();
    // Events are pumped and 50 ms pass between rounds, whether or not data came.
    context_.waits.WaitDays(50 * kOneMsInDays);
    return true;
}

// ---- Special link ----

bool AdcCapture::specialRound()
{
    auto& buf = state_.UsbBuf;
    // The first command byte, chosen by the photo box, is used in every frame of the round.
    const std::uint8_t cmd = view_.photoChecked() ? 0xBE : 0xBA;
    buf[0] = cmd;
    buf[1] = 0x81;
    if (!link_.UsbWrite(2) || !link_.UsbRead(1))
        return false;
    const int count = buf[0];
    // Fewer than 3 bytes hold no whole record; such a round only redraws the chart and pumps
    // events.
    if (count >= 3) {
        buf[0] = cmd;
        buf[1] = 0x82;
        buf[2] = static_cast<std::uint8_t>(count);
        if (!link_.UsbWrite(3) || !link_.UsbRead(std::min(count, 64)))
            return false;
        std::copy_n(buf.begin(), 64, StageBuf.begin());
        int offset = 64;
        // The rest arrives in parts of at most 64 bytes. For a count of 150, the parts are 64, 64
        // and 22, staged at offsets 0, 64 and 128; room keeps the copies inside StageBuf.
        int remaining = count - 64;
        while (remaining > 0) {
            const int part = std::min(remaining, 64);
            buf[0] = 0x82;
            buf[1] = static_cast<std::uint8_t>(part);
            if (!link_.UsbWrite(3) || !link_.UsbRead(part))
                return false;
            const int room = std::min<int>(64, static_cast<int>(StageBuf.size()) - offset);
            if (room > 0)
                std::copy_n(buf.begin(), room, StageBuf.begin() + offset);
            offset += 64;
            remaining -= 64;
        }
        // count comes from one byte, so it is at most 255, and the 256 staged bytes give
        // decodeLsbFirst the whole block from index 0.
        std::copy_n(StageBuf.begin(), 256, buf.begin());
        decodeLsbFirst(count);
        status(2, decimal(count));
        gauge();
    }
    view_.ChartFun(KeptCount);
    pump();
    return true;
}

// ---- QM7200 link ----

bool AdcCapture::qm7200Capture()
{
    auto& buf = state_.UsbBuf;
    link_.EnterCmdMode();
    const std::uint8_t ch = fieldValue(AdcField::CH);
    // In fast read, mode 3 is sent for the temperature channel, 1 for CH 0 and 2 for CH 1; any
    // other CH sends no mode.
    if (options.FastRead) {
        std::uint8_t mode = 0;
        if (options.ChTemper)
            mode = 3;
        else if (ch == 0)
            mode = 1;
        else if (ch == 1)
            mode = 2;
        if (mode != 0)
            link_.SendModeCommand(mode);
    }
    recordIndex_ = 0;
    int threshold = 0;
    try {
        // Unparsable text gives 0, and std::stoi reads a leading number ("250x" gives 250). The
        // floor is 1 for temperature and 100 otherwise, so "" and "50" both give 100 for the ADC.
        threshold = std::stoi(options.SpikeText);
    } catch (...) {
        threshold = 0;
    }
    SpikeThreshold = options.ChTemper ? std::max(threshold, 1) : std::max(threshold, 100);
    state_.Acq.ChartLive = true;

    do {
        int count = 0;
        if (options.FastRead) {
            // The stream's record count is capped at 21.
            count = std::min<int>(link_.ReadAdcStream(), 21); // a 64-byte report holds 21 records
        } else if (options.ChTemper) {
            // A chip whose definition names no TS field gets no register write.
            const TRegField& ts = state_.Definition.field(AdcField::TS);
            if (const auto byte = PlanFieldWrite(ts, link_.GetImage(ts.Address), 1))
                link_.WriteByte(ts.Address, *byte);
            link_.EnterCmdMode();
            context_.waits.WaitDays(20 * kOneMsInDays);
            // The temperature read waits 20 ms, then uses code 6. Its two result bytes go to
            // buf[1] and buf[2], so the loop below reads them as one record at the same place
            // streamed records start.
            if (link_.WaitAdcReady(2) == 0 && link_.ReadAdcData(6, fieldValue(AdcField::SDOH)) == 0) {
                count = 1;
                buf[1] = fieldValue(AdcField::ADCOM);
                buf[2] = fieldValue(AdcField::ADCOL);
            }
        } else {
            // Code 2 reads CH 0 and code 4 any other channel. The three field bytes fill one
            // record at buf[1].
            const std::uint8_t code = ch == 0 ? 2 : 4;
            if (link_.WaitAdcReady(2) == 0 && link_.ReadAdcData(code, fieldValue(AdcField::SDOH)) == 0) {
                count = 1;
                buf[1] = fieldValue(AdcField::ADCOH);
                buf[2] = fieldValue(AdcField::ADCOM);
                buf[3] = fieldValue(AdcField::ADCOL);
            }
        }
        for (int r = 0; r < count; ++r) {
            // Records are three bytes from buf[1]. A temperature record uses its first two bytes
            // as a signed 16-bit value: 0xFF,0x38 gives -200.
            const std::uint8_t* rec = &buf[static_cast<std::size_t>(1 + 3 * r)];
            std::int32_t code = 0;
            if (options.ChTemper)
                code = static_cast<std::int16_t>(static_cast<std::uint16_t>((rec[0] << 8) | rec[1]));
            else
                code = signed24(rec[0], rec[1], rec[2]);
            // The 13 dropped records count across the whole capture, not per pass.
            if (recordIndex_++ >= kQmDropped)
                keep(code, options.ChTemper);
        }
        status(2, decimal(count));
        // Updated on each pass so the time is current during the capture; finish sets it again.
        ElapsedMs = static_cast<double>(context_.waits.clock().nowMs() - startMs_);
        gauge();
        // A failed transfer has closed the adapter: nothing more will come.
        if (!link_.AdapterOpen()) {
            state_.Acq.ChartLive = false;
            return false;
        }
        pump();
    } while (!targetReached());

    // Reached only when the target is met; the failure returns clear ChartLive but send no mode 0.
    endQm7200Stream();
    return true;
}

// Stops the chart and takes the QM7200 link out of streaming: mode 0 between
// two leaves of command mode.
void AdcCapture::endQm7200Stream()
{
    state_.Acq.ChartLive = false;
    link_.LeaveCmdMode();
    link_.SendModeCommand(0);
    link_.LeaveCmdMode();
}

bool AdcCapture::ReadADCSH()
{
    const LinkTurn turn = state_.Busy.take();
    if (!turn)
        return false;
    if (!linkReady(turn, true))
        return lost();
    LinkLost = false;
    state_.Acq.AdcContinuous = false;
    view_.setReadButtonCaption(kReadButtonStop);
    const int n = std::clamp(state_.Acq.SampleCount, 0, kMaxSamples);
    // The pair capture clears 2n cells, capped at kMaxSamples. Each row header shows its row index
    // less one: cell 35 is in row 3, whose header is hex4(2).
    for (int i = 0; i < std::min(2 * n, kMaxSamples); ++i) {
        view_.setRowHeader(i / 16 + 1, hex4(i / 16));
        view_.clearCell(i);
        state_.RawCodes[static_cast<std::size_t>(i)] = 0;
    }
    begin();
    const std::uint16_t kind = state_.ChipState.InterfaceKind;
    if (kind == kLinkQm7200) {
        auto& buf = state_.UsbBuf;
        view_.setPhotoChecked(true);
        link_.ReadBytes(0, 1);
        link_.SetImage(0, state_.Acq.AdcStage[0]);
        link_.ReadBytes(1, 1);
        link_.SetImage(1, state_.Acq.AdcStage[0]);
        link_.SetImage(2, state_.Acq.AdcStage[1]);
        link_.DataUpdate();
        link_.EnterCmdMode();
        // Mode 7 is for CH 0, 8 for any other channel, sent as 0xC4,0x03,mode with a 4-byte reply.
        const std::uint8_t mode = fieldValue(AdcField::CH) == 0 ? 7 : 8;
        buf[0] = 0xC4;
        buf[1] = 0x03;
        buf[2] = mode;
        if (!link_.UsbWrite(3) || !link_.UsbRead(4))
            return lost();
        recordIndex_ = 0;
        int threshold = 0;
        try {
            threshold = std::stoi(options.SpikeText);
        } catch (...) {
            threshold = 0;
        }
        SpikeThreshold = std::max(threshold, 100);
        state_.Acq.ChartLive = true;
        do {
            buf[0] = 0xC4;
            buf[1] = 0x04;
            if (!link_.UsbWrite(2) || !link_.UsbRead(64)) {
                // The live chart would otherwise go on redrawing a capture that ended.
                state_.Acq.ChartLive = false;
                return lost();
            }
            // The first reply byte counts 3-byte units, capped at 21. Units alternate between a
            // signed 24-bit ADC code and an unsigned 16-bit temperature, and an odd count leaves
            // the last unit unread, so 21 units make 10 pairs.
            const int units = std::min<int>(buf[0], 21);
            for (int p = 0; p + 1 < units; p += 2) {
                const std::uint8_t* a = &buf[static_cast<std::size_t>(1 + 3 * p)];
                const std::uint8_t* t = a + 3;
                const std::int32_t code = signed24(a[0], a[1], a[2]);
                const std::int32_t temp = (t[0] << 8) | t[1];
                // recordIndex_ counts pairs here. The first 9 pairs are dropped, and pairs past
                // the target are skipped.
                if (recordIndex_++ < kPairDropped || KeptCount >= TargetCount)
                    continue;
                const int k = KeptCount;
                AdcCodes[static_cast<std::size_t>(k)] = code;
                TempCodes[static_cast<std::size_t>(k)] = temp;
                const std::int32_t v = shifted(code, state_.Acq.ShiftDivisor);
                // Pair k fills cells 2k and 2k+1 only while both lie below kMaxSamples; the arrays
                // and sums take the pair either way.
                if (2 * k + 1 < kMaxSamples) {
                    view_.setCell(2 * k, decimal(v));
                    view_.setCell(2 * k + 1, decimal(temp));
                }
                // ADC sums use the shifted value unscaled, while temperature is scaled by 256: a
                // temperature of 100 adds 25600 to tempSum_.
                sum_ += v;
                sumSquares_ += static_cast<long double>(v) * v;
                const long double ts = static_cast<long double>(temp) * 256;
                tempSum_ += static_cast<double>(ts);
                tempSumSquares_ += ts * ts;
                KeptCount = k + 1;
            }
            status(2, decimal(units));
            gauge();
            if (!link_.AdapterOpen()) {
                state_.Acq.ChartLive = false;
                return lost();
            }
            pump();
        } while (!targetReached());
        endQm7200Stream();
    }
    // pair is true, so the results go to the ADC and temperature means and RMS. The stream bit is
    // cleared only for a kind other than QM7200.
    return finish(kind != kLinkQm7200, true);
}

} // namespace qm::bench
