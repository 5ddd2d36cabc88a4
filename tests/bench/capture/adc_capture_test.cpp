/*
 * Tests for AdcCapture: how it decodes 24-bit codes, and how it captures over each link kind.
 * ScriptedLink stands in for the chip link. It plays scripted byte streams, QM7200 reports and
 * pair reports, and logs every call and frame. RecordingView keeps what the capture would show,
 * and ScriptedSerialPort plays the RS232 side. Each test scripts the replies first, then calls
 * start(), which resets Stopped and KeptCount and runs ReadADCALL or ReadADCSH. It then checks
 * RawCodes, the means, the view and the logged traffic.
 */
#include "bench/capture/adc_capture.h"
#include "bench/core/bench_state.h"

#include "bench/link/chip_serial_frames.h"
#include "bench/link/usb_transport.h"
#include "platform/clock.h"
#include "platform/close_request.h"
#include "platform/event_pump.h"
#include "platform/serial_port.h"
#include "tests/support/callback_event_pump.h"

#include <ostream>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qm::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Records as the chip sends them on the RS232 and Special links (low byte first).
Bytes lsbRecords(const std::vector<std::int32_t>& codes)
{
    // Each code is masked to 24 bits and written as three bytes, low byte first; for example -5
    // becomes 0xFFFFFB and goes out as FB FF FF.
    Bytes out;
    for (std::int32_t c : codes) {
        const auto u = static_cast<std::uint32_t>(c) & 0xFFFFFF;
        out.push_back(static_cast<std::uint8_t>(u));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
        out.push_back(static_cast<std::uint8_t>(u >> 16));
    }
    return out;
}

// Consecutive codes from first upward; ramp(-100, 48) gives -100 through -53.
std::vector<std::int32_t> ramp(int first, int count)
{
    std::vector<std::int32_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back(first + i);
    return v;
}

// A chip link that serves a byte stream (Special link), QM7200 reports and
// pair reports from scripts, and logs the calls a capture makes.
class ScriptedLink final : public AdcCaptureLink {
public:
    explicit ScriptedLink(BenchState& s) : state(s) {}

    // Serves one image byte into UsbBuf[0] whatever the count. WriteBytes takes its value from
    // UsbBuf[5], so image shows what the capture wrote back. The "R"/"W" log entries let tests
    // check the read-modify-write order on the stream register.
    bool ReadBytes(std::uint16_t address, std::uint16_t count) override
    {
        log.push_back("R" + std::to_string(address));
        state.UsbBuf[0] = image[address];
        (void)count;
        return true;
    }
    bool WriteBytes(std::uint16_t address, std::uint16_t count) override
    {
        log.push_back("W" + std::to_string(address));
        image[address] = state.UsbBuf[5];
        (void)count;
        return true;
    }
    std::uint8_t GetImage(int address) override { return image[address]; }
    // Only records the pair and leaves image untouched, so tests compare the list rather than
    // memory.
    void SetImage(int address, std::uint8_t value) override { setImages.emplace_back(address, value); }
    // Unlike SetImage, this changes image and logs "WB<address>", which the TS test counts.
    bool WriteByte(int address, std::uint8_t value) override
    {
        image[address] = value;
        log.push_back("WB" + std::to_string(address));
        return true;
    }
    bool EnterCmdMode() override { log.push_back("Enter"); return true; }
    bool LeaveCmdMode() override { log.push_back("Leave"); return true; }
    bool SendModeCommand(std::uint8_t mode) override
    {
        log.push_back("Mode" + std::to_string(mode));
        return true;
    }
    // Copies the next QM7200 report into UsbBuf and returns its first byte, which qmReport fills
    // with the record count. Once the script runs out it answers 0 records.
    std::uint8_t ReadAdcStream() override
    {
        if (reports.empty())
            return 0;
        Bytes r = reports.front();
        reports.pop_front();
        std::copy(r.begin(), r.end(), state.UsbBuf.begin());
        return r[0];
    }
    // Pops the scripted answers, where 1 stands for not ready; once they run out every answer is
    // 0.
    std::uint8_t WaitAdcReady(std::int32_t) override { return readyAnswers.empty() ? 0 : pop(readyAnswers); }
    // Only logs which read code was asked for; the returned byte is not meaningful here.
    std::uint8_t ReadAdcData(std::uint8_t code, std::uint8_t) override
    {
        dataCodes.push_back(code);
        return 0;
    }
    // Each frame is kept in full, and lastFrame steers the next UsbRead. The write fails only when
    // the frame count equals failWriteAt, counted from 1, so failWriteAt 2 fails the second frame.
    bool UsbWrite(int length) override
    {
        lastFrame.assign(state.UsbBuf.begin(), state.UsbBuf.begin() + length);
        frames.push_back(lastFrame);
        return failWriteAt < 0 || static_cast<int>(frames.size()) != failWriteAt;
    }
    // Answers by the last frame sent. A count query (second byte 0x81) announces min(stream bytes,
    // perRound); with perRound 150 and 150 bytes queued it announces 150.
    bool UsbRead(int length) override
    {
        auto& buf = state.UsbBuf;
        if (lastFrame.size() >= 2 && lastFrame[1] == 0x81) {
            announced = std::min<int>(static_cast<int>(stream.size()), perRound);
            buf[0] = static_cast<std::uint8_t>(announced);
        } else if ((lastFrame.size() >= 2 && lastFrame[1] == 0x82) || lastFrame[0] == 0x82) {
            std::fill_n(buf.begin(), 64, 0xEE);
            const int take = std::min({length, announced, static_cast<int>(stream.size())});
            for (int i = 0; i < take; ++i) {
                buf[static_cast<std::size_t>(i)] = stream.front();
                stream.pop_front();
            }
            announced -= take;
        } else if (lastFrame[0] == 0xC4 && lastFrame[1] == 0x04) {
            if (pairReports.empty())
                buf[0] = 0;
            else {
                Bytes r = pairReports.front();
                pairReports.pop_front();
                std::copy(r.begin(), r.end(), buf.begin());
            }
        }
        return true;
    }
    void DataUpdate() override { log.push_back("DataUpdate"); }
    bool AdapterOpen() override { return adapterOpen; }

    static std::uint8_t pop(std::deque<std::uint8_t>& q)
    {
        const std::uint8_t v = q.front();
        q.pop_front();
        return v;
    }

    BenchState& state;
    // Zero-initialised register image; tests preset addresses such as 240 and 30.
    std::array<std::uint8_t, 1024> image{};
    std::vector<std::string> log;
    std::vector<std::pair<int, std::uint8_t>> setImages;
    std::deque<std::uint8_t> stream;
    // Counted in bytes, so the default of 60 is 20 three-byte records a round.
    int perRound = 60;
    int announced = 0;
    std::deque<Bytes> reports;
    std::deque<Bytes> pairReports;
    std::deque<std::uint8_t> readyAnswers;
    std::vector<std::uint8_t> dataCodes;
    Bytes lastFrame;
    std::vector<Bytes> frames;
    // -1 means no write ever fails.
    int failWriteAt = -1;
    bool adapterOpen = true;
};

// Keeps the latest text per cell and row and the latest caption, but every gauge percent and every
// ChartFun count in order.
class RecordingView final : public AdcCaptureView {
public:
    void clearCell(int index) override { cells.erase(index); }
    void setCell(int index, const std::string& text) override { cells[index] = text; }
    void setRowHeader(int row, const std::string& text) override { rows[row] = text; }
    void setReadButtonCaption(const std::string& text) override { caption = text; }
    void setGauge(int percent) override { gauges.push_back(percent); }
    void setGaugeVisible(bool visible) override { gaugeVisible = visible; }
    void ChartFun(int count) override { charted.push_back(count); }
    bool photoChecked() const override { return photo; }
    void setPhotoChecked(bool checked) override { photo = checked; }
    std::map<int, std::string> cells;
    std::map<int, std::string> rows;
    std::string caption;
    std::vector<int> gauges;
    bool gaugeVisible = false;
    std::vector<int> charted;
    bool photo = false;
};

class AdcCaptureTest : public ::testing::Test {
protected:
    // The capture is given the scripted link and recording view. SampleCount 32 and ShiftDivisor 1
    // are defaults the tests override. AdcContinuous starts true so tests can see a capture turn
    // it off.
    AdcCaptureTest() : context(clock, pump, status), link(context.state), capture(context, link, view)
    {
        state().Acq.SampleCount = 32;
        state().Acq.ShiftDivisor = 1;
        state().Acq.AdcContinuous = true;
    }
    BenchState& state() { return context.state; }
    // Places a register field at an address with its width, shift and value, and marks it defined.
    void setField(AdcField f, std::uint16_t address, std::uint8_t width, std::uint8_t shift, std::uint8_t value)
    {
        auto& field = state().Definition.field(f);
        field.Address = address;
        field.Width = width;
        field.Shift = shift;
        field.Value = value;
        field.Defined = 1;
    }
    // The fixture's capture is reused inside loops, so Stopped and KeptCount must be reset before
    // each run; pair selects ReadADCSH instead of ReadADCALL.
    bool start(bool pair = false)
    {
        capture.Stopped = false;
        capture.KeptCount = 0;
        return pair ? capture.ReadADCSH() : capture.ReadADCALL();
    }

    // Declared before context, which takes them in its constructor; members are built in this
    // order.
    platform::VirtualClock clock;
    qm::test::CallbackEventPump pump;
    NullStatusSink status;
    BenchContext context;
    ScriptedLink link;
    RecordingView view;
    AdcCapture capture;
};

// signed24 joins high, middle and low bytes into a sign-extended value: 80 00 00 gives -8388608.
// shifted divides with truncation toward zero, so -5/4 is -1 and -3/4 is 0. A zero or negative
// divisor leaves the code as it was.
TEST(AdcCaptureDecode, SignedCodesAndShiftTruncateTowardZero)
{
    struct Case {
        std::uint8_t h, m, l;
        std::int32_t code;
    } codes[] = {{0xFF, 0xFF, 0xFF, -1}, {0x80, 0x00, 0x00, -8388608}, {0x7F, 0xFF, 0xFF, 8388607}, {0, 0, 5, 5}};
    for (const auto& c : codes)
        EXPECT_EQ(AdcCapture::signed24(c.h, c.m, c.l), c.code);

    struct Shift {
        std::int32_t code, divisor, v;
    } shifts[] = {{-5, 4, -1}, {5, 4, 1}, {-4, 4, -1}, {-3, 4, 0}, {1000, 0, 1000}, {-7, -2, -7}};
    for (const auto& s : shifts)
        EXPECT_EQ(AdcCapture::shifted(s.code, s.divisor), s.v) << s.code << "/" << s.divisor;
}

// Special link: with ramp(-100, 48), the records kept are codes[6] (set to -5) and then
// codes[7..37], which run -93 to -63. Register 240 starts at 0x41, so the final 0x41 shows that
// the stream bit set at the start was cleared again.
TEST_F(AdcCaptureTest, SpecialLinkDropsSixRecordsThenKeepsTargetAndTogglesStreamBit)
{
    state().ChipState.InterfaceKind = kLinkSpecial;
    link.image[240] = 0x41;
    // 6 dropped + 32 kept + 10 more than needed, with a negative code among them.
    std::vector<std::int32_t> codes = ramp(-100, 48);
    codes[6] = -5;
    for (auto b : lsbRecords(codes))
        link.stream.push_back(b);
    std::vector<Bytes> imagesAtStart;

    // The sum of -93 through -63 is 31 terms averaging -78, which is -2418.
    ASSERT_TRUE(start());

    EXPECT_EQ(capture.KeptCount, 32);
    EXPECT_EQ(state().RawCodes[0], -5);
    EXPECT_EQ(capture.KeptCodes[0], -5);
    EXPECT_EQ(state().RawCodes[1], codes[7]);
    EXPECT_EQ(state().RawCodes[31], codes[37]);
    EXPECT_EQ(state().RawCodes[32], 0) << "records past the target are not stored";
    // Kept: -5, then -93 to -63. Mean (-5 - 2418) / 32; the RMS is taken
    // about zero, not about the mean: sqrt((25 + 63^2 + ... + 93^2) / 32).
    EXPECT_DOUBLE_EQ(capture.SampleMean, -75.71875);
    EXPECT_NEAR(static_cast<double>(capture.SampleVrms), 77.2797272898915, 1e-9); // sqrt(191109 / 32)
    EXPECT_TRUE(capture.Stopped);
    EXPECT_EQ(capture.ShownCount, 32);
    EXPECT_FALSE(view.gaugeVisible);
    EXPECT_EQ(view.caption, kReadButtonStop);
    EXPECT_FALSE(state().Acq.AdcContinuous);
    EXPECT_EQ(view.cells[0], "-5");
    // Stream bit on at the start, off at the end, other bits kept.
    ASSERT_GE(link.log.size(), 4u);
    EXPECT_EQ(link.log[0], "R240");
    EXPECT_EQ(link.log[1], "W240");
    // Ending at 0x41 means only the stream bit changed; bit 0x40 and bit 0x01 survive.
    EXPECT_EQ(link.image[240], 0x41);
    EXPECT_EQ(link.log.back(), "W240");
    EXPECT_FALSE(view.charted.empty());
    // Every command asked with the plain command byte (photo box clear).
    EXPECT_EQ(link.frames.front()[0], 0xBA);
}

// 6 dropped plus SampleCount 44 uses all 50 records (150 bytes) of the single round. The photo box
// turns the command byte from 0xBA into 0xBE.
TEST_F(AdcCaptureTest, SpecialLinkJoinsChunkedRepliesOverSixtyFourBytes)
{
    state().ChipState.InterfaceKind = kLinkSpecial;
    view.photo = true;
    link.perRound = 150; // 50 records in one round: 64 + 64 + 22 bytes
    std::vector<std::int32_t> codes = ramp(1000, 50);
    for (auto b : lsbRecords(codes))
        link.stream.push_back(b);
    state().Acq.SampleCount = 44;

    ASSERT_TRUE(start());
    EXPECT_EQ(capture.KeptCount, 44);
    for (int i = 0; i < 44; ++i)
        ASSERT_EQ(state().RawCodes[static_cast<std::size_t>(i)], codes[static_cast<std::size_t>(6 + i)]) << i;
    // 81 query, first 82 with the cmd byte, then two continuation frames.
    ASSERT_GE(link.frames.size(), 4u);
    EXPECT_EQ(link.frames[0], (Bytes{0xBE, 0x81}));
    EXPECT_EQ(link.frames[1], (Bytes{0xBE, 0x82, 150}));
    EXPECT_EQ(link.frames[2][0], 0x82);
    // The second byte of a continuation frame is its own length, 64 and then the remaining 22.
    EXPECT_EQ(link.frames[2][1], 64);
    EXPECT_EQ(link.frames[3][1], 22);
}

// Frame 1 is the 81 count query, so frame 2, the data request, fails. The capture then returns
// false with Stopped still false and the gauge left shown. It never writes register 240 back to
// clear the bit.
TEST_F(AdcCaptureTest, FailedTransferEndsAtOnceWithoutStreamOff)
{
    state().ChipState.InterfaceKind = kLinkSpecial;
    for (auto b : lsbRecords(ramp(0, 20)))
        link.stream.push_back(b);
    link.failWriteAt = 2;
    EXPECT_FALSE(start());
    EXPECT_FALSE(capture.Stopped);
    EXPECT_TRUE(view.gaugeVisible);
    EXPECT_EQ(std::count(link.log.begin(), link.log.end(), "W240"), 1) << "only the stream-on write";
}

// perRound 30 gives 10 records a round. The pump stops the capture once anything is kept, so
// KeptCount ends between 1 and 31. The sentinel mean of 123 shows that a stopped capture computes
// no statistics. The stream bit is still cleared on the way out.
TEST_F(AdcCaptureTest, StopDuringCaptureReturnsFalseAndClearsStreamBit)
{
    state().ChipState.InterfaceKind = kLinkSpecial;
    link.perRound = 30;
    for (auto b : lsbRecords(ramp(7, 200)))
        link.stream.push_back(b);
    pump.handler = [this] {
        if (capture.KeptCount > 0)
            capture.stop();
    };
    capture.SampleMean = 123;
    EXPECT_FALSE(start());
    EXPECT_GT(capture.KeptCount, 0);
    EXPECT_LT(capture.KeptCount, 32);
    EXPECT_EQ(capture.SampleMean, 123) << "a stopped capture leaves the results alone";
    EXPECT_FALSE(view.gaugeVisible);
    EXPECT_EQ(link.log.back(), "W240");
    EXPECT_EQ(link.image[240] & 0x02, 0);
}

// A close request raised through the context's waits ends the capture the same way as a stop. It
// is detached at the end because request lives on this test's stack.
TEST_F(AdcCaptureTest, ACloseRequestEndsTheCaptureAsAFailure)
{
    state().ChipState.InterfaceKind = kLinkSpecial;
    link.perRound = 30;
    for (auto b : lsbRecords(ramp(7, 200)))
        link.stream.push_back(b);
    platform::CloseRequest request;
    context.waits.setCloseRequest(&request);
    pump.handler = [&] {
        if (capture.KeptCount > 0)
            request.request();
    };
    capture.SampleMean = 123;
    EXPECT_FALSE(start());
    EXPECT_LT(capture.KeptCount, 32);
    EXPECT_EQ(capture.SampleMean, 123);
    EXPECT_EQ(link.image[240] & 0x02, 0) << "the stream bit is still cleared";
    context.waits.setCloseRequest(nullptr);
}

// SPI, parallel and UART links have no capture: it reports success with Stopped set and nothing
// kept.
TEST_F(AdcCaptureTest, LinkKindWithoutCaptureKeepsNothingAndReturnsTrue)
{
    for (std::uint16_t kind : {kLinkSpi, kLinkParallel, kLinkUart}) {
        state().ChipState.InterfaceKind = kind;
        EXPECT_TRUE(start()) << kind;
        EXPECT_EQ(capture.KeptCount, 0);
        EXPECT_TRUE(capture.Stopped);
    }
}

// A 64-byte QM7200 report with the record count in byte 0, then three bytes per record, high byte
// first, from byte 1 on. 21 records fill it exactly (1 + 63).
Bytes qmReport(const std::vector<std::array<std::uint8_t, 3>>& records)
{
    Bytes r(64, 0);
    r[0] = static_cast<std::uint8_t>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        std::copy(records[i].begin(), records[i].end(), r.begin() + static_cast<long>(1 + 3 * i));
    return r;
}

struct QmModeCase {
    bool temper;
    std::uint8_t ch;
    std::string mode;
};
// Names each parameter set in test output, for example "temperature 1".
void PrintTo(const QmModeCase& c, std::ostream* os) { *os << (c.temper ? "temperature" : "channel") << " " << int(c.ch); }

class AdcCaptureQmModes : public AdcCaptureTest, public ::testing::WithParamInterface<QmModeCase> {};

// Four reports of 15 records give 60, more than the 13 dropped plus 32 kept. The expected mode is
// Mode1 for channel 0 and Mode2 for channel 1, and Mode3 for temperature whatever the channel. The
// log must end with Leave, Mode0, Leave, and register 240 is never written on this link.
TEST_P(AdcCaptureQmModes, FastReadSendsModeAndLeavesCommandModeAfterwards)
{
    const auto& p = GetParam();
    state().ChipState.InterfaceKind = kLinkQm7200;
    setField(AdcField::CH, 10, 1, 0, p.ch);
    capture.options.ChTemper = p.temper;
    std::vector<std::array<std::uint8_t, 3>> records(15, {0x00, 0x00, 0x01});
    for (int i = 0; i < 4; ++i)
        link.reports.push_back(qmReport(records));
    ASSERT_TRUE(start());
    ASSERT_GE(link.log.size(), 5u);
    EXPECT_EQ(link.log[0], "Enter");
    EXPECT_EQ(link.log[1], p.mode);
    const std::vector<std::string> tail(link.log.end() - 3, link.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Leave", "Mode0", "Leave"}));
    EXPECT_FALSE(state().Acq.ChartLive);
    EXPECT_EQ(std::count(link.log.begin(), link.log.end(), "W240"), 0) << "no stream bit on this link";
}

INSTANTIATE_TEST_SUITE_P(Modes, AdcCaptureQmModes,
                         ::testing::Values(QmModeCase{false, 0, "Mode1"}, QmModeCase{false, 1, "Mode2"},
                                           QmModeCase{true, 0, "Mode3"}, QmModeCase{true, 1, "Mode3"}));

// The first report holds 13 records to drop, then -5 and 5. Two more reports of 21 records of
// 0x000100 (256) supply the other 30 needed. With ShiftDivisor 4 the shown values become -1, 1 and
// 64, so the mean is 1920/32 = 60.
TEST_F(AdcCaptureTest, QmFastReadDropsThirteenRecordsAndDecodesHighByteFirst)
{
    state().ChipState.InterfaceKind = kLinkQm7200;
    state().Acq.ShiftDivisor = 4;
    std::vector<std::array<std::uint8_t, 3>> first(13, {0x12, 0x34, 0x56});
    first.push_back({0xFF, 0xFF, 0xFB}); // -5
    first.push_back({0x00, 0x00, 0x05});
    link.reports.push_back(qmReport(first));
    std::vector<std::array<std::uint8_t, 3>> more(21, {0x00, 0x01, 0x00});
    link.reports.push_back(qmReport(more));
    link.reports.push_back(qmReport(more));
    capture.options.SpikeText = "20";

    ASSERT_TRUE(start());
    EXPECT_EQ(capture.KeptCount, 32);
    EXPECT_EQ(state().RawCodes[0], -5);
    EXPECT_EQ(state().RawCodes[1], 5);
    EXPECT_EQ(state().RawCodes[2], 256);
    EXPECT_EQ(view.cells[0], "-1");
    EXPECT_EQ(view.cells[1], "1");
    EXPECT_EQ(view.cells[2], "64");
    EXPECT_EQ(capture.SpikeThreshold, 100);
    EXPECT_DOUBLE_EQ(capture.SampleMean, (-1 + 1 + 30 * 64) / 32.0);
}

// Temperature records use only the first two bytes, so the trailing 0x99 is ignored and 80 00
// gives -32768. The statistics use values multiplied by 256: -8388608 + 8388352 = -256, which over
// 2 samples gives a mean of -128.
TEST_F(AdcCaptureTest, QmTemperatureRecordsAreSixteenBitAndSumsScaledBy256)
{
    state().ChipState.InterfaceKind = kLinkQm7200;
    capture.options.ChTemper = true;
    capture.options.SpikeText = "0";
    std::vector<std::array<std::uint8_t, 3>> records(13, {0, 0, 0});
    records.push_back({0x80, 0x00, 0x99});
    records.push_back({0x7F, 0xFF, 0x99});
    link.reports.push_back(qmReport(records));
    state().Acq.SampleCount = 2;
    // N below the minimum still captures what was asked (2 samples).
    ASSERT_TRUE(start());
    EXPECT_EQ(capture.KeptCount, 2);
    EXPECT_EQ(state().RawCodes[0], -32768);
    EXPECT_EQ(state().RawCodes[1], 32767);
    EXPECT_EQ(view.cells[0], "-32768");
    // Taken times 256: -8388608 and 8388352.
    EXPECT_DOUBLE_EQ(capture.SampleMean, -128.0);
    EXPECT_NEAR(static_cast<double>(capture.SampleVrms), 8388480.000976577, 1e-6); // sqrt(140733193453568 / 2)
    EXPECT_EQ(capture.SpikeThreshold, 1);
}

// Five not-ready answers come first. No data read follows any of them, so exactly 16 reads are
// made: 13 dropped and 3 kept. The ADCO fields FF FF FE give -2.
TEST_F(AdcCaptureTest, QmSingleReadsSkipRoundsWhenConverterNotReady)
{
    state().ChipState.InterfaceKind = kLinkQm7200;
    capture.options.FastRead = false;
    setField(AdcField::CH, 10, 1, 0, 1);
    setField(AdcField::ADCOH, 20, 8, 0, 0xFF);
    setField(AdcField::ADCOM, 21, 8, 0, 0xFF);
    setField(AdcField::ADCOL, 22, 8, 0, 0xFE);
    state().Acq.SampleCount = 3;
    // 5 of the first rounds are not ready: 13 + 3 good rounds are needed after them.
    for (int i = 0; i < 5; ++i)
        link.readyAnswers.push_back(1);
    ASSERT_TRUE(start());
    EXPECT_EQ(capture.KeptCount, 3);
    EXPECT_EQ(state().RawCodes[0], -2);
    EXPECT_EQ(link.dataCodes.size(), 16u);
    EXPECT_EQ(link.dataCodes[0], 4) << "channel 1 reads with code 4";
    EXPECT_EQ(std::count(link.log.begin(), link.log.end(), "Mode1"), 0) << "no stream mode without fast read";
}

// TS is width 1 at shift 3 of address 30, so 0x81 becomes 0x89. It is written once per reading: 13
// dropped plus 1 kept makes 14. When TS is undefined, no write is made and the register stays
// 0x81. ADCOM 0x80 with ADCOL 0x00 gives -32768 as a 16-bit temperature.
TEST_F(AdcCaptureTest, QmSingleTemperatureReadsSetTsFirstWhenTheChipNamesIt)
{
    struct Case {
        bool tsNamed;
        std::size_t writes;
    } cases[] = {{true, 14}, {false, 0}};
    for (const auto& c : cases) {
        // Reset to an undefined field so the earlier case's TS does not carry over.
        state().Definition.field(AdcField::TS) = TRegField{};
        if (c.tsNamed)
            setField(AdcField::TS, 30, 1, 3, 0);
        link.image[30] = 0x81;
        link.log.clear();
        state().ChipState.InterfaceKind = kLinkQm7200;
        capture.options.FastRead = false;
        capture.options.ChTemper = true;
        setField(AdcField::ADCOM, 21, 8, 0, 0x80);
        setField(AdcField::ADCOL, 22, 8, 0, 0x00);
        state().Acq.SampleCount = 1;
        link.dataCodes.clear();
        ASSERT_TRUE(start());
        EXPECT_EQ(state().RawCodes[0], -32768);
        EXPECT_EQ(link.dataCodes.front(), 6) << "temperature read code";
        EXPECT_EQ(static_cast<std::size_t>(std::count(link.log.begin(), link.log.end(), "WB30")), c.writes);
        EXPECT_EQ(link.image[30], c.tsNamed ? 0x89 : 0x81);
    }
}

// A pair report counts three-byte units in byte 0, two per pair, plus one when extraUnit adds a
// lone unit. Each pair is a 24-bit code high byte first, a 16-bit temperature high byte first, and
// a 0x77 filler byte.
Bytes pairReport(const std::vector<std::pair<std::int32_t, std::uint16_t>>& pairs, bool extraUnit = false)
{
    Bytes r(64, 0);
    r[0] = static_cast<std::uint8_t>(pairs.size() * 2 + (extraUnit ? 1 : 0));
    std::size_t at = 1;
    for (auto [code, temp] : pairs) {
        const auto u = static_cast<std::uint32_t>(code) & 0xFFFFFF;
        r[at++] = static_cast<std::uint8_t>(u >> 16);
        r[at++] = static_cast<std::uint8_t>(u >> 8);
        r[at++] = static_cast<std::uint8_t>(u);
        r[at++] = static_cast<std::uint8_t>(temp >> 8);
        r[at++] = static_cast<std::uint8_t>(temp);
        r[at++] = 0x77;
    }
    if (extraUnit)
        r[at] = 0x7F;
    return r;
}

// The nine junk pairs are split 5 + 4 across two reports, the first with an odd unit count. That
// leaves the third report's first four pairs to keep. Cells interleave code and temperature: -5/4
// shows as -1 and then 65535. Temperatures stay unsigned, and their mean is multiplied by 256.
TEST_F(AdcCaptureTest, PairCaptureDropsNinePairsAndKeepsTemperatureUnsigned)
{
    state().ChipState.InterfaceKind = kLinkQm7200;
    state().Acq.ShiftDivisor = 4;
    state().Acq.SampleCount = 4;
    state().Acq.AdcStage = {0x11, 0x22, 0x33};
    std::vector<std::pair<std::int32_t, std::uint16_t>> junk(9, {999, 1});
    link.pairReports.push_back(pairReport({junk.begin(), junk.begin() + 5}, true));
    link.pairReports.push_back(pairReport({junk.begin(), junk.begin() + 4}));
    link.pairReports.push_back(pairReport({{-5, 0xFFFF}, {8, 0x8000}, {12, 2}, {16, 3}, {20, 4}}));

    ASSERT_TRUE(start(true));
    EXPECT_EQ(capture.KeptCount, 4);
    EXPECT_EQ(capture.AdcCodes[0], -5);
    EXPECT_EQ(capture.TempCodes[0], 65535);
    EXPECT_EQ(capture.TempCodes[1], 32768);
    EXPECT_EQ(view.cells[0], "-1");
    EXPECT_EQ(view.cells[1], "65535");
    EXPECT_EQ(view.cells[2], "2");
    EXPECT_EQ(view.rows[1], "0000");
    EXPECT_DOUBLE_EQ(capture.AdcMean, (-1 + 2 + 3 + 4) / 4.0);
    EXPECT_DOUBLE_EQ(capture.TempMean, (65535.0 + 32768 + 2 + 3) * 256 / 4);
    EXPECT_TRUE(view.photo);
    EXPECT_EQ(link.frames[0], (Bytes{0xC4, 0x03, 7}));
    // The first two writes both carry 0x11 and the third 0x22; AdcStage[2] (0x33) is not written.
    const std::vector<std::pair<int, std::uint8_t>> images{{0, 0x11}, {1, 0x11}, {2, 0x22}};
    EXPECT_EQ(link.setImages, images);
    EXPECT_FALSE(state().Acq.ChartLive);
    EXPECT_EQ(link.log.back(), "Leave");
}

TEST_F(AdcCaptureTest, PairCaptureFailureEndsWithLiveChartOff)
{
    state().ChipState.InterfaceKind = kLinkQm7200;
    link.failWriteAt = 2; // the first C4 04 poll
    EXPECT_FALSE(start(true));
    EXPECT_FALSE(capture.Stopped);
    EXPECT_FALSE(state().Acq.ChartLive);
}

// ---- RS232 link against a scripted port ----

class ScriptedSerialPort final : public platform::SerialPort {
public:
    // Line settings are accepted as given; only the traffic below matters to these tests.
    bool configure(const platform::SerialSettings&) override { return true; }
    bool setDtr(bool) override { return true; }
    bool setRts(bool) override { return true; }
    // Each write is logged and, when a responder is set, its reply is queued as input, so the chip
    // seems to answer at once.
    int write(const std::uint8_t* data, std::size_t size, int) override
    {
        Bytes bytes(data, data + size);
        written.push_back(bytes);
        if (respond)
            for (auto b : respond(bytes))
                input.push_back(b);
        return static_cast<int>(size);
    }
    int read(std::uint8_t* data, std::size_t size, int) override
    {
        std::size_t n = std::min(size, input.size());
        for (std::size_t i = 0; i < n; ++i) {
            data[i] = input.front();
            input.pop_front();
        }
        return static_cast<int>(n);
    }
    int bytesQueued() override { return static_cast<int>(input.size()); }
    // Reports the pending line errors once and clears them, so an error shows only on the read it
    // was raised with.
    std::uint32_t takeLineErrors() override
    {
        const auto e = errors;
        errors = 0;
        return e;
    }
    void purge() override { input.clear(); }
    int handle() const override { return -1; }

    std::function<Bytes(const Bytes&)> respond;
    std::deque<std::uint8_t> input;
    std::vector<Bytes> written;
    std::uint32_t errors = 0;
};

class AdcCaptureRs232Test : public AdcCaptureTest {
protected:
    // Plays the RS232 chip. 0x55 is answered with handshakeReply, and 0x81 announces up to 30
    // bytes (10 records) from chip. 82 n returns those bytes and removes them from chip. A stray
    // 0xEE follows, which the capture must not take as data.
    AdcCaptureRs232Test()
    {
        state().ChipState.InterfaceKind = kLinkRs232;
        state().ChipState.ChipLink.Port = port;
        state().ChipState.ChipLink.Opened = true;
        port->respond = [this](const Bytes& b) -> Bytes {
            if (b == Bytes{0x55})
                return {handshakeReply};
            if (b == Bytes{0x81}) {
                pending = std::min<int>(static_cast<int>(chip.size()), 30);
                return {static_cast<std::uint8_t>(pending)};
            }
            if (b.size() == 2 && b[0] == 0x82) {
                Bytes out(chip.begin(), chip.begin() + pending);
                chip.erase(chip.begin(), chip.begin() + pending);
                out.push_back(0xEE); // a stray byte past the announced count
                return out;
            }
            return {};
        };
    }
    std::shared_ptr<ScriptedSerialPort> port = std::make_shared<ScriptedSerialPort>();
    Bytes chip;
    int pending = 0;
    std::uint8_t handshakeReply = 0xAA;
};

// 40 records in 30-byte rounds: the first six are dropped and the next 32 kept. Status panel 2
// shows the last announced count, 30.
TEST_F(AdcCaptureRs232Test, RoundsKeepRecordsAfterTheFirstSix)
{
    const auto codes = ramp(-20, 40);
    chip = lsbRecords(codes);
    ASSERT_TRUE(start());
    EXPECT_EQ(capture.KeptCount, 32);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(state().RawCodes[static_cast<std::size_t>(i)], codes[static_cast<std::size_t>(6 + i)]) << i;
    EXPECT_EQ(status.statusText(2), "30");
    EXPECT_EQ(port->written[0], Bytes{0x55});
    EXPECT_EQ(port->written[1], Bytes{0x81});
    EXPECT_EQ(port->written[3], (Bytes{0x82, 30}));
    EXPECT_GE(capture.ElapsedMs, 100.0);
}

// 0x55 echoed back instead of 0xAA counts as a failed handshake; the capture reports failure with
// Stopped false and nothing kept.
TEST_F(AdcCaptureRs232Test, HandshakeOtherThanAckFailsTheCapture)
{
    chip = lsbRecords(ramp(0, 40));
    handshakeReply = 0x55;
    EXPECT_FALSE(start());
    EXPECT_FALSE(capture.Stopped);
    EXPECT_EQ(capture.KeptCount, 0);
}

TEST_F(AdcCaptureRs232Test, LineErrorsAreShownWithoutEndingTheCapture)
{
    struct Case {
        std::uint32_t errors;
        const char* text;
    } cases[] = {{platform::kLineErrorParity, "Parity Fail"}, {platform::kLineErrorFrame, "Other Err"}};
    for (const auto& c : cases) {
        chip = lsbRecords(ramp(0, 40));
        // The line error arrives with the count reply of the first round only.
        auto plain = port->respond;
        bool raised = false;
        port->respond = [&, plain](const Bytes& b) {
            if (b == Bytes{0x81} && !raised) {
                raised = true;
                port->errors = c.errors;
            }
            return plain(b);
        };
        std::vector<std::string> shown;
        // Status panel 1 is sampled at every pump. The first sample shows the error text and the
        // last is empty, because a later clean reply clears it.
        pump.handler = [&] { shown.push_back(status.statusText(1)); };
        EXPECT_TRUE(start()) << c.text;
        EXPECT_EQ(capture.KeptCount, 32);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), c.text);
        EXPECT_EQ(shown.back(), "") << "a clean reply empties the panel again";
        pump.handler = nullptr;
        // Restored so the next case starts with the fixture's plain protocol.
        port->respond = plain;
    }
}

// With chip empty every count reply is 0. The capture keeps polling until the fifth pump stops it,
// and it returns false.
TEST_F(AdcCaptureRs232Test, SilentChipRunsUntilStopped)
{
    // The chip answers the handshake but holds no data.
    int rounds = 0;
    pump.handler = [&] {
        if (++rounds == 5)
            capture.stop();
    };
    EXPECT_FALSE(start());
    EXPECT_EQ(rounds, 5);
    EXPECT_EQ(capture.KeptCount, 0);
}

// A capture with nothing to capture over (no serial port, no adapter) or a
// pair capture asked for off the QM7200 link ends before it changes
// anything, and the status bar says why.
TEST_F(AdcCaptureTest, ACaptureWithNothingToCaptureOverEndsAtOnceAndSaysWhy)
{
    const auto port = std::make_shared<ScriptedSerialPort>();
    struct Case {
        const char* what;
        std::uint16_t kind;
        bool pair;
        std::shared_ptr<platform::SerialPort> port; // on the serial link
        bool portOpened;
        bool adapterOpen;
        const char* said;
    };
    // Each case ends the capture before it reaches the link, so no pump runs and no frame or port
    // write is made. The view and RawCodes[0] keep their sentinels, AdcContinuous stays on and
    // LinkLost is set. Only status panel 0 says why.
    const Case cases[] = {
        {"RS232, no port", kLinkRs232, false, nullptr, false, true, kStatusNoSerialPort},
        // A failed choice of another port left the earlier one in the record.
        {"RS232, a port not open", kLinkRs232, false, port, false, true, kStatusNoSerialPort},
        {"Special, no adapter", kLinkSpecial, false, nullptr, false, false, kStatusNoAdapter},
        {"QM7200, no adapter", kLinkQm7200, false, nullptr, false, false, kStatusNoAdapter},
        {"pairs, QM7200, no adapter", kLinkQm7200, true, nullptr, false, false, kStatusNoAdapter},
        {"pairs on RS232", kLinkRs232, true, port, true, true, kStatusQm7200LinkOnly},
        {"pairs on Special", kLinkSpecial, true, nullptr, false, true, kStatusQm7200LinkOnly},
        {"pairs on SPI", kLinkSpi, true, nullptr, false, true, kStatusQm7200LinkOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state().ChipState.InterfaceKind = c.kind;
        state().ChipState.ChipLink.Port = c.port;
        state().ChipState.ChipLink.Opened = c.portOpened;
        link.adapterOpen = c.adapterOpen;
        state().Acq.AdcContinuous = true;
        state().RawCodes[0] = 7;
        view.cells[0] = "kept";
        view.caption = "Reading";
        status.setStatusText(0, "");
        int pumps = 0;
        pump.handler = [&] { ++pumps; };

        EXPECT_FALSE(start(c.pair));
        EXPECT_EQ(status.statusText(0), c.said);
        EXPECT_EQ(pumps, 0) << "it ends at once";
        EXPECT_TRUE(port->written.empty());
        EXPECT_TRUE(link.log.empty());
        EXPECT_TRUE(link.frames.empty());
        EXPECT_EQ(view.cells[0], "kept");
        EXPECT_EQ(view.caption, "Reading");
        EXPECT_TRUE(state().Acq.AdcContinuous);
        EXPECT_EQ(state().RawCodes[0], 7);
        EXPECT_TRUE(capture.LinkLost) << "nothing more is asked of the chip";
    }
    // Cleared because the handler refers to pumps, a local of this test.
    pump.handler = nullptr;
}

} // namespace
} // namespace qm::bench
