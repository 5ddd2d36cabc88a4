// Timing and failure paths of the instrument exchanges, on a port scripted in
// virtual time.
#include "bench/core/bench_state.h"
#include "bench/instruments/instrument_protocols.h"

#include "bench/instruments/meter_reading_parser.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "tests/support/sim_instrument_peers.h"
#include "tests/support/sim_instrument_port.h"
#include "platform/close_request.h"

#include <ostream>
#include <gtest/gtest.h>

#include <functional>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace qm::bench {
namespace {

using qm::test::MeterReplyBytes;
using qm::test::ScriptedInstrumentPort;
using Write = ScriptedInstrumentPort::Write;

// Copies the bytes unchanged into a string, so frames holding control bytes such as STX can be
// compared as text.
std::string textOf(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The eight-byte meter request expected on the wire, opening with 0x10 0x02 and closing with the
// DLE ETX pair 0x10 0x03.
const std::vector<std::uint8_t> kMeterRequest{0x10, 0x02, 0, 0, 0, 0, 0x10, 0x03};

class InstrumentProtocolsTest : public ::testing::Test {
protected:
    // Replaces the record's port with a new scripted port on the shared virtual clock. Nothing is
    // queued on it, so each attach starts with a silent instrument.
    std::shared_ptr<ScriptedInstrumentPort> attach(DevcRS232& record)
    {
        auto port = std::make_shared<ScriptedInstrumentPort>(clock);
        record.Port = port;
        return port;
    }
    std::int64_t now() const { return clock.nowMs(); }

    platform::VirtualClock clock;
    platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context{clock, pump, status};
    InstrumentProtocols io{context};
};

// A clock listener sets the close request once virtual time reaches `requestAt`, 250 ms into each
// wait. Every operation on a silent instrument must then fail within 100 ms of that point.
TEST_F(InstrumentProtocolsTest, ACloseRequestEndsEveryInstrumentWaitWithinATenthOfASecond)
{
    std::unique_ptr<platform::CloseRequest> request;
    std::int64_t requestAt = 0;
    // The listener runs on every clock advance. `request` is checked because it stays null until
    // the loop creates one.
    clock.addListener([&](std::int64_t now) {
        if (request && now >= requestAt)
            request->request();
    });
    std::string reply;
    int length = 0;
    const struct {
        const char* name;
        DevcRS232* port;
        std::function<bool()> operation; // true when the instrument answered
    } cases[] = {
        {"chamber read", &context.state.ChamberPort, [&] { return io.ReadChamberWords(16, 1); }},
        {"power-supply query", &context.state.PowerPort, [&] { return io.SendQuery(context.state.PowerPort, "*IDN?", reply); }},
        {"calibrator line", &context.state.FlukePort, [&] { return io.ReadLine(context.state.FlukePort) > 0; }},
        {"meter query", &context.state.MeterPorts[0], [&] { return io.MeterQuery(0, length); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        attach(*c.port); // a silent instrument
        // Each case gets a new, not yet requested CloseRequest, armed 250 ms after the current
        // virtual time.
        request = std::make_unique<platform::CloseRequest>();
        context.waits.setCloseRequest(request.get());
        requestAt = now() + 250;
        EXPECT_FALSE(c.operation());
        EXPECT_LE(now(), requestAt + 100) << "gave up " << now() - requestAt << " ms late";
    }
    // Detaches the request before `request` is destroyed at the end of the test, so the waits keep
    // no pointer to freed memory.
    context.waits.setCloseRequest(nullptr);
}

// ---- chamber controller ----

TEST_F(InstrumentProtocolsTest, ChamberWriteAcceptedAndFrameSent)
{
    auto port = attach(context.state.ChamberPort);
    // The responder queues the acceptance STX "01WSD,OK" CR LF 30 ms after each write.
    port->setResponder([](ScriptedInstrumentPort& p, const Write&) { p.sendAfter(30, "\x02" "01WSD,OK\r\n"); });
    const std::array<std::int32_t, 2> values{-400, 0};
    EXPECT_TRUE(io.WriteChamberWords(0x0102, values));
    ASSERT_EQ(port->writes.size(), 1u);
    // The frame is STX, "01WSD", count "02", start "0102", one four-hex-digit field per word, then
    // CR LF: 1 + 23 + 2 = 26 bytes, matching BytesWritten.
    EXPECT_EQ(textOf(port->writes[0].bytes), "\x02" "01WSD,02,0102,FE70,0000\r\n");
    EXPECT_EQ(context.state.Serial.BytesWritten, 26u);
    EXPECT_LT(now(), 1000) << "returns as soon as the reply is queued";
}

TEST_F(InstrumentProtocolsTest, ChamberWriteRepliesThatFail)
{
    struct Case {
        const char* name;
        std::string reply; // empty: silent
    };
    // The 11-byte replies ("X01WSD,OK\r\n" and the "NG" answer) are judged as soon as they arrive.
    // A silent peer, or the 8-byte STX "01WSD,O", leaves the write waiting its full second.
    const Case cases[] = {
        {"OkWithoutStx", "X01WSD,OK\r\n"},
        {"Refused", "\x02" "01WSD,NG\r\n"},
        {"Silent", ""},
        {"TooShortStillRead", "\x02" "01WSD,O"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto port = attach(context.state.ChamberPort);
        const std::string reply = c.reply;
        port->setResponder([reply](ScriptedInstrumentPort& p, const Write&) {
            if (!reply.empty())
                p.sendAfter(10, reply);
        });
        const std::int64_t start = now();
        const std::array<std::int32_t, 1> run{1};
        EXPECT_FALSE(io.WriteChamberWords(0x0101, run));
        // For example, "TooShortStillRead" has 8 bytes, which is no more than 10, so at least 1000
        // virtual ms pass before the write fails.
        if (c.reply.size() <= 10) {
            EXPECT_GE(now() - start, 1000) << "waited the full second for more than 10 bytes";
        }
    }
}

TEST_F(InstrumentProtocolsTest, ChamberPollRetriesAFailedLookInTheSameRound)
{
    auto port = attach(context.state.ChamberPort);
    port->setResponder([](ScriptedInstrumentPort& p, const Write&) { p.sendAfter(0, "\x02" "01WSD,OK\r\n"); });
    // The first look at the port fails. The reply queued at 0 ms is then seen by the second look
    // in the same polling round, so the clock never moves.
    port->failingLooks = 1;
    const std::array<std::int32_t, 1> run{1};
    EXPECT_TRUE(io.WriteChamberWords(0x0101, run));
    EXPECT_EQ(now(), 0) << "the second look of the same round saw the reply";
}

TEST_F(InstrumentProtocolsTest, ChamberReadWaitsForTheWholeReplyAndKeepsIt)
{
    auto port = attach(context.state.ChamberPort);
    // The reply arrives in two parts; the read waits for all 21 bytes.
    port->setResponder([](ScriptedInstrumentPort& p, const Write&) {
        // STX "01RSD,OK,FE" (12 bytes) arrives at 20 ms and "70,00C8\r\n" (9 bytes) at 300 ms. The
        // read returns only once all 21 bytes are in.
        p.sendAfter(20, "\x02" "01RSD,OK,FE");
        p.sendAfter(300, "70,00C8\r\n");
    });
    EXPECT_TRUE(io.ReadChamberWords(0x0001, 2));
    EXPECT_EQ(textOf(port->writes.at(0).bytes), "\x02" "01RSD,02,0001\r\n");
    EXPECT_EQ(context.state.Serial.BytesRead, 21u);
    // Each reply word is one four-hex-digit field, so 0xFE70 and 0x00C8 here.
    EXPECT_EQ(io.ChamberReplyWord(0), 0xFE70);
    EXPECT_EQ(io.ChamberReplyWord(1), 0x00C8);
    EXPECT_GE(now(), 300);
    EXPECT_LT(now(), 1000);
}

TEST_F(InstrumentProtocolsTest, ChamberReadTakesAPartialReplyAfterTheSecond)
{
    auto port = attach(context.state.ChamberPort);
    // RxBuffer is prefilled with 'Z'. If byte 12 is 0 after the 12-byte reply, the buffer was
    // cleared before receiving.
    context.state.Serial.RxBuffer.fill('Z'); // stale bytes must not survive
    port->setResponder([](ScriptedInstrumentPort& p, const Write&) { p.sendAfter(5, "\x02" "01RSD,OK,01"); });
    // A partial reply, here 12 bytes, still counts as an answer, but only after the full
    // one-second wait.
    EXPECT_TRUE(io.ReadChamberWords(0x0001, 2));
    EXPECT_GE(now(), 1000);
    EXPECT_EQ(context.state.Serial.BytesRead, 12u);
    EXPECT_EQ(context.state.Serial.RxBuffer[12], 0) << "buffer cleared before the read";
}

TEST_F(InstrumentProtocolsTest, ChamberSilentOrWithoutPort)
{
    auto port = attach(context.state.ChamberPort);
    EXPECT_FALSE(io.ReadChamberWords(0x0001, 2));
    EXPECT_GE(now(), 1000);

    // With the port removed, the read behaves like a silent instrument and still waits the full
    // second.
    context.state.ChamberPort.Port.reset();
    const std::int64_t start = now();
    EXPECT_FALSE(io.ReadChamberWords(0x0001, 2));
    EXPECT_GE(now() - start, 1000) << "a missing port is silence after the full wait";
}

TEST_F(InstrumentProtocolsTest, ChamberRunAndStopWords)
{
    auto port = attach(context.state.ChamberPort);
    int answered = 0;
    // `answered` counts the writes. The first `refused` writes get "NG", later ones get "OK", and
    // the test lowers `refused` to 0 before the stop.
    int refused = 1; // the first write is refused, the second accepted
    port->setResponder([&](ScriptedInstrumentPort& p, const Write&) {
        p.sendAfter(5, answered++ < refused ? "\x02" "01WSD,NG\r\n" : "\x02" "01WSD,OK\r\n");
    });
    // ChamberRun writes 0 to 0x0200, which is refused here, and then 1 to 0x0101. Only the second
    // write decides the result.
    EXPECT_TRUE(io.ChamberRun()) << "the result is the second write's";
    ASSERT_EQ(port->writes.size(), 2u);
    EXPECT_EQ(textOf(port->writes[0].bytes), "\x02" "01WSD,01,0200,0000\r\n");
    EXPECT_EQ(textOf(port->writes[1].bytes), "\x02" "01WSD,01,0101,0001\r\n");

    refused = 0;
    EXPECT_TRUE(io.ChamberStop());
    // ChamberStop writes 4 to word 0x0101.
    EXPECT_EQ(textOf(port->writes.at(2).bytes), "\x02" "01WSD,01,0101,0004\r\n");
}

// ---- text lines ----

TEST_F(InstrumentProtocolsTest, SendTextWritesBytesThenWaits)
{
    auto port = attach(context.state.FlukePort);
    const std::string texts[] = {"OUT 100 mV ,0 Hz ", "\r", ""};
    // Every SendText, even one with empty text, waits 20–30 virtual ms after writing.
    for (const auto& text : texts) {
        const std::int64_t start = now();
        io.SendText(context.state.FlukePort, text);
        EXPECT_GE(now() - start, 20);
        EXPECT_LT(now() - start, 30);
    }
    ASSERT_EQ(port->writes.size(), 2u) << "an empty text writes nothing";
    EXPECT_EQ(textOf(port->writes[0].bytes), "OUT 100 mV ,0 Hz ");
    EXPECT_EQ(textOf(port->writes[1].bytes), "\r");
    // These waits never pump events.
    EXPECT_EQ(pump.count, 0) << "no events pumped";
}

TEST_F(InstrumentProtocolsTest, SendTextLongerThanTheBufferGoesOutWhole)
{
    auto port = attach(context.state.FlukePort);
    // 700 bytes is more than the serial scratch buffer holds, yet it still goes out as one write.
    const std::string text(700, 'x');
    io.SendText(context.state.FlukePort, text);
    ASSERT_EQ(port->writes.size(), 1u);
    EXPECT_EQ(port->writes[0].bytes.size(), 700u);
}

// A line case schedules its arrivals relative to the start, then expects the returned length, the
// line text and a minimum virtual time. The test allows up to 5 ms beyond that minimum.
struct LineCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::string>> arrivals; // (ms after start, bytes)
    int length;
    std::string line;
    std::int64_t minElapsed;
};
// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ReadLineTest : public InstrumentProtocolsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLineTest, Collects)
{
    const auto& c = GetParam();
    auto port = attach(context.state.FlukePort);
    for (const auto& [at, bytes] : c.arrivals)
        port->sendAfter(at, bytes);
    // TxBuffer is zeroed first, so a zero at index n shows that nothing past the line was left
    // there.
    context.state.Serial.TxBuffer.fill(0);
    const int n = io.ReadLine(context.state.FlukePort);
    EXPECT_EQ(n, c.length);
    EXPECT_EQ(io.LineText(n), c.line);
    if (n > 0) {
        EXPECT_EQ(context.state.Serial.TxBuffer[static_cast<std::size_t>(n)], 0);
    }
    EXPECT_GE(now(), c.minElapsed);
    EXPECT_LE(now(), c.minElapsed + 5);
}

// "AssembledFromParts" ends at 4000 ms on the CR and drops "junk". "NoCrWithinFiveSeconds" gives
// up at 5000 ms, before the CR at 5100, and returns 0. A LF ahead of the CR stays in the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTest,
    ::testing::Values(
        LineCase{"StopsAtCrDropsRest", {{0, "OK\rX"}}, 2, "OK", 0},
        LineCase{"AssembledFromParts", {{10, "*O"}, {900, "PT"}, {4000, "\rjunk"}}, 4, "*OPT", 4000},
        LineCase{"EmptyLine", {{50, "\r\n"}}, 0, "", 50},
        LineCase{"NoCrWithinFiveSeconds", {{10, "*OPT"}, {5100, "\r"}}, 0, "", 5000},
        LineCase{"Silent", {}, 0, "", 5000},
        LineCase{"LfKeptBeforeCr", {{0, "\nA\r"}}, 2, "\nA", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 801 bytes arrive. The line is cut to kSerialScratchSize - 1 characters: all 400 'a's first, then
// as many 'b's as still fit.
TEST_F(InstrumentProtocolsTest, ReadLineLongerThanTheBufferIsCutNotOverrun)
{
    auto port = attach(context.state.FlukePort);
    port->sendAfter(0, std::string(400, 'a'));
    port->sendAfter(1, std::string(400, 'b') + "\r");
    const int n = io.ReadLine(context.state.FlukePort);
    EXPECT_EQ(n, kSerialScratchSize - 1);
    const std::string line = io.LineText(n);
    EXPECT_EQ(line.substr(0, 400), std::string(400, 'a'));
    EXPECT_EQ(line.substr(400), std::string(static_cast<std::size_t>(n) - 400, 'b'));
}

// ---- queries ----

TEST_F(InstrumentProtocolsTest, SendQueryDropsStaleInputAndReturnsTheReply)
{
    auto port = attach(context.state.PowerPort);
    // "stale" is queued before the query and must be dropped. The reply comes at 100 ms, but
    // SendQuery returns only after its fixed 500 ms wait.
    port->sendAfter(0, "stale\r\n");
    port->setResponder([](ScriptedInstrumentPort& p, const Write& w) {
        if (textOf(w.bytes) == "*IDN?\r\n")
            p.sendAfter(100, "HEWLETT-PACKARD,E3631A\r\n");
    });
    std::string reply = "before";
    EXPECT_TRUE(io.SendQuery(context.state.PowerPort, "*IDN?", reply));
    EXPECT_EQ(reply, "HEWLETT-PACKARD,E3631A\r\n");
    EXPECT_GE(now(), 500);
    EXPECT_LT(now(), 510);
}

TEST_F(InstrumentProtocolsTest, SendQueryWithoutReply)
{
    auto port = attach(context.state.PowerPort);
    // Too late for the fixed wait.
    port->setResponder([](ScriptedInstrumentPort& p, const Write&) { p.sendAfter(600, "late\r\n"); });
    std::string reply = "kept";
    EXPECT_FALSE(io.SendQuery(context.state.PowerPort, "", reply));
    EXPECT_EQ(reply, "kept");
    ASSERT_EQ(port->writes.size(), 1u);
    EXPECT_EQ(textOf(port->writes[0].bytes), "\r\n") << "an empty text sends CR LF only";
}

TEST_F(InstrumentProtocolsTest, SendQueryReadsAReplyLongerThanTheBuffer)
{
    auto port = attach(context.state.PowerPort);
    const std::string big(1200, 'r');
    // A 1200-byte reply is returned whole, even though it is larger than the buffer.
    port->setResponder([&](ScriptedInstrumentPort& p, const Write&) { p.sendAfter(10, big); });
    std::string reply;
    EXPECT_TRUE(io.SendQuery(context.state.PowerPort, "MEAS?", reply));
    EXPECT_EQ(reply, big);
}

// ---- meters ----

class MeterQueryTest : public InstrumentProtocolsTest {
protected:
    // Every MeterQueryTest talks to meter 2 through MeterPorts[2].
    void SetUp() override { port = attach(context.state.MeterPorts[2]); }
    std::shared_ptr<ScriptedInstrumentPort> port;
    // A full 22-byte meter reply reading -1.2345 scaled by 10^-3, with flag bytes 0x06 and 0x00.
    const std::vector<std::uint8_t> reply = MeterReplyBytes("-1.2345", 0x06, 0x00, '-', '3');
};

TEST_F(MeterQueryTest, WholeReplyAtOnce)
{
    port->setResponder([&](ScriptedInstrumentPort& p, const Write&) { p.sendAfter(50, reply); });
    int length = 0;
    EXPECT_TRUE(io.MeterQuery(2, length));
    EXPECT_EQ(length, 22);
    ASSERT_EQ(port->writes.size(), 1u);
    EXPECT_EQ(port->writes[0].bytes, kMeterRequest);
    // The request goes out only after the 100 ms drain pause.
    EXPECT_EQ(port->writes[0].atMs, 100) << "sent after the 100 ms drain pause";
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), context.state.Serial.MeterReply.begin()));
}

TEST_F(MeterQueryTest, DrainsOldInputBeforeTheRequest)
{
    // Bytes queued at 0 and 50 ms are drained before the request, so MeterReply starts with the
    // reply's own 0x10.
    port->sendAfter(0, "old");
    port->sendAfter(50, "older");
    port->setResponder([&](ScriptedInstrumentPort& p, const Write&) { p.sendAfter(10, reply); });
    int length = 0;
    EXPECT_TRUE(io.MeterQuery(2, length));
    EXPECT_EQ(length, 22);
    EXPECT_EQ(context.state.Serial.MeterReply[0], 0x10);
}

TEST_F(MeterQueryTest, ReplyInTwoPartsIsAssembled)
{
    const std::vector<std::uint8_t> head(reply.begin(), reply.begin() + 14);
    const std::vector<std::uint8_t> tail(reply.begin() + 14, reply.end());
    port->setResponder([&](ScriptedInstrumentPort& p, const Write&) {
        p.sendAfter(10, head);
        p.sendAfter(200, tail);
    });
    int length = 0;
    EXPECT_TRUE(io.MeterQuery(2, length));
    EXPECT_EQ(length, 22);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), context.state.Serial.MeterReply.begin()));
    EXPECT_EQ(pump.count, 0);
}

TEST_F(MeterQueryTest, EndPairSplitBetweenTheParts)
{
    // Splitting after byte 21 leaves the DLE at the end of the first part and the ETX in the
    // second. The end pair is still recognised across the two parts.
    const std::vector<std::uint8_t> head(reply.begin(), reply.begin() + 21); // ends with DLE
    const std::vector<std::uint8_t> tail(reply.begin() + 21, reply.end());  // ETX
    port->setResponder([&](ScriptedInstrumentPort& p, const Write&) {
        p.sendAfter(10, head);
        p.sendAfter(20, tail);
    });
    int length = 0;
    EXPECT_TRUE(io.MeterQuery(2, length));
    EXPECT_EQ(length, 22);
}

TEST_F(MeterQueryTest, RestOfASplitReplyNeverComes)
{
    const std::vector<std::uint8_t> head(reply.begin(), reply.begin() + 14);
    port->setResponder([&](ScriptedInstrumentPort& p, const Write&) { p.sendAfter(10, head); });
    int length = 0;
    EXPECT_FALSE(io.MeterQuery(2, length));
    // 14 bytes arrive at 110 ms and the rest never does. The query fails after a 500 ms wait for
    // the rest and pumps no events.
    EXPECT_GE(now(), 100 + 10 + 500);
    EXPECT_EQ(pump.count, 0) << "a time-out on the rest ends at once";
}

TEST_F(MeterQueryTest, SilentMeterGetsTheRequestTwiceThenFailsWithoutPause)
{
    int length = 0;
    EXPECT_FALSE(io.MeterQuery(2, length));
    ASSERT_EQ(port->writes.size(), 2u);
    EXPECT_EQ(port->writes[0].atMs, 100);
    // Trace: first request at 100 ms, a 1 s wait, then a 1 s pause, so the repeat goes out at 2100
    // ms. After that, a 500 ms wait ends the query at 2600 ms with no pause.
    EXPECT_EQ(port->writes[1].atMs, 100 + 1000 + 1000) << "1 s wait, then 1 s pause";
    EXPECT_EQ(port->writes[1].bytes, kMeterRequest);
    EXPECT_EQ(now(), 100 + 2000 + 500);
    EXPECT_EQ(pump.count, 0);
}

TEST_F(MeterQueryTest, AnswerToTheRepeatedRequest)
{
    int writes = 0;
    port->setResponder([&](ScriptedInstrumentPort& p, const Write&) {
        // Only the repeated request is answered, and that answer is enough.
        if (++writes == 2)
            p.sendAfter(100, reply);
    });
    int length = 0;
    EXPECT_TRUE(io.MeterQuery(2, length));
    EXPECT_EQ(length, 22);
}

TEST_F(MeterQueryTest, GarbageEndsWithPumpedPauseAndDrain)
{
    port->setResponder([&](ScriptedInstrumentPort& p, const Write&) {
        // Sixteen 'G's are not a reply, so the query fails. The three 'H's arriving during the
        // pumped 50 ms pause are drained after it.
        p.sendAfter(10, std::string(16, 'G'));
        p.sendAfter(30, std::string(3, 'H')); // drained after the pause
    });
    int length = 0;
    EXPECT_FALSE(io.MeterQuery(2, length));
    EXPECT_GT(pump.count, 0) << "the 50 ms pause keeps the windows alive";
    EXPECT_EQ(port->bytesQueued(), 0) << "drained";
    EXPECT_GE(now(), 100 + 10 + 50);
}

TEST_F(MeterQueryTest, ReadMeterOutcomes)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> answer; // empty: silent
        double value;
        bool error;
    };
    auto shortReply = MeterReplyBytes(" 1.0000 ", 0x06, 0, '+', '0');
    // Removing bytes 10–12 leaves 19 bytes that still hold both the start and end pairs.
    shortReply.erase(shortReply.begin() + 10, shortReply.begin() + 13); // 19 bytes, both pairs
    // Overload and silence read as 0 with no error. An unconvertible display or a short reply
    // reads as 0 with the error flag set.
    const Case cases[] = {
        {"Reading", reply, -0.0012345, false},
        {"Overload", MeterReplyBytes(" OL     ", 0x06, 0, '+', '0'), 0.0, false},
        {"Unconvertible", MeterReplyBytes(" 1..0   ", 0x06, 0, '+', '0'), 0.0, true},
        {"ShortReply", shortReply, 0.0, true},
        {"Silent", {}, 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = attach(context.state.MeterPorts[2]);
        const auto answer = c.answer;
        fresh->setResponder([answer](ScriptedInstrumentPort& p, const Write&) {
            if (!answer.empty())
                p.sendAfter(10, answer);
        });
        bool error = true;
        // The 0xEE starting values show whether ReadMeter writes the flag bytes.
        std::uint8_t a = 0xEE, b = 0xEE;
        const double value = io.ReadMeter(2, error, a, b);
        EXPECT_NEAR(value, c.value, 1e-12);
        EXPECT_EQ(error, c.error);
        if (std::string(c.name) == "Reading") {
            EXPECT_EQ(a, 0x06);
            EXPECT_EQ(b, 0x00);
        }
    }
}

TEST_F(MeterQueryTest, ExponentThatIsNoDigitReachesTheCaller)
{
    port->setResponder([](ScriptedInstrumentPort& p, const Write&) {
        // '?' as the exponent digit makes the parser throw, and ReadMeter lets the
        // MeterReadingError pass through.
        p.sendAfter(10, MeterReplyBytes(" 1.0000 ", 0, 0, '+', '?'));
    });
    bool error = false;
    std::uint8_t a = 0, b = 0;
    EXPECT_THROW(io.ReadMeter(2, error, a, b), MeterReadingError);
}

TEST_F(InstrumentProtocolsTest, MeterIndexOutsideTheSixFails)
{
    // Only indices 0–5 are accepted. An index outside that range fails and sets `length` to 0,
    // replacing the 7 preset here.
    int length = 7;
    EXPECT_FALSE(io.MeterQuery(6, length));
    EXPECT_FALSE(io.MeterQuery(-1, length));
    EXPECT_EQ(length, 0);
}

TEST_F(InstrumentProtocolsTest, LineErrorsAndQueueCountAreRecorded)
{
    auto port = attach(context.state.ChamberPort);
    // The parity error pending on the port shows up in ErrorWord. InQueue records the 11 bytes
    // waiting: STX, "01WSD,OK", CR LF.
    port->pendingLineErrors = platform::kLineErrorParity;
    port->setResponder([](ScriptedInstrumentPort& p, const Write&) { p.sendAfter(0, "\x02" "01WSD,OK\r\n"); });
    const std::array<std::int32_t, 1> run{1};
    EXPECT_TRUE(io.WriteChamberWords(0x0101, run));
    EXPECT_EQ(context.state.Serial.ErrorWord, platform::kLineErrorParity);
    EXPECT_EQ(context.state.Serial.InQueue, 11u);
}

} // namespace
} // namespace qm::bench
