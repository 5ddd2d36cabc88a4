#include "viewer/link/stream_decoder.h"

#include "tests/viewer/link/raw_producer.h"
#include "tests/viewer/link/recording_sink.h"

#include <ostream>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace qm::viewer {
namespace {

using test::LiveSample;

constexpr std::int64_t kBase = 1000; // the virtual tick count at the run start

struct Harness {
    platform::VirtualClock clock {kBase};
    test::RecordingSink sink;
    int replies = 0;
    StreamDecoder decoder {clock, sink, [this] { ++replies; }};

    void Dispatch(const std::vector<std::uint8_t>& record)
    {
        auto m = CopyLinkRecord(record.data(), record.size());
        ASSERT_TRUE(m);
        decoder.DispatchLinkMessage(*m);
    }
    void Start(std::uint8_t speedClass) { Dispatch(test::MakeRecord(kLinkRunStart, 0, speedClass)); }
    // A packet stamped `offset` ms after the base time.
    void Raw(int channel, std::int64_t offset, const std::vector<std::uint8_t>& payload, std::int64_t base = kBase)
    {
        Dispatch(test::MakeRecord(kLinkSamples, static_cast<std::uint8_t>(channel), 0,
            static_cast<std::uint32_t>(base + offset), payload));
    }
    void Samples(int channel, std::int64_t offset, const std::vector<std::int32_t>& values)
    {
        Raw(channel, offset, test::SamplePayload(values));
    }
    // Moves the clock to `offset` ms after the base time and lets the idle flush look.
    void IdleAt(std::int64_t offset)
    {
        clock.advance(kBase + offset - clock.nowMs());
        decoder.IdleFlush();
    }
};

struct DecoderCase {
    const char* name;
    std::function<void(Harness&)> script;
    std::vector<LiveSample> expected;
};
void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.name; }

std::vector<DecoderCase> DecoderCases()
{
    return {
        {"worked_example",
            [](Harness& h) {
                h.Start(0);
                h.Samples(0, 100, {9});          // flushes alone: last flush at base + 100
                h.Samples(0, 110, {1, 2, 3});    // collected
                h.Samples(0, 160, {4, 5});       // past last flush + 50: flushes all five
            },
            {{9, 1000, 0}, {1, 1120, 0}, {2, 1240, 0}, {3, 1360, 0}, {4, 1480, 0}, {5, 1600, 0}}},
        {"packets_10ms_apart_collect_until_past_50",
            [](Harness& h) {
                h.Start(0);
                for (int t = 10; t <= 50; t += 10)
                    h.Samples(0, t, {t});
                h.Samples(0, 60, {60});
            },
            {{10, 100, 0}, {20, 200, 0}, {30, 300, 0}, {40, 400, 0}, {50, 500, 0}, {60, 600, 0}}},
        {"channel_5_and_short_payloads_ignored",
            [](Harness& h) {
                h.Start(0);
                h.Samples(5, 60, {7});
                h.Raw(0, 60, {1, 2, 3});
                h.Samples(0, 70, {8});
            },
            {{8, 700, 0}}},
        {"lone_six_byte_payload_yields_one_sample",
            [](Harness& h) {
                h.Start(0);
                h.Raw(0, 60, {1, 0, 0, 0, 0xAA, 0xBB});
            },
            {{1, 600, 0}}},
        {"odd_payload_shifts_later_sample_boundaries",
            [](Harness& h) {
                h.Start(0);
                h.Raw(0, 10, {1, 0, 0, 0, 2, 0});
                h.Raw(0, 60, {3, 0, 4, 0, 0, 0, 5, 0});
            },
            // bytes 01 00 00 00 | 02 00 03 00 | 04 00 00 00 | 05 00 (discarded)
            {{1, 200, 0}, {0x00030002, 400, 0}, {4, 600, 0}}},
        {"channels_are_collected_separately",
            [](Harness& h) {
                h.Start(0);
                h.Samples(1, 10, {11});
                h.Samples(0, 20, {1});
                h.Samples(0, 60, {2});
                h.Samples(1, 80, {12});
            },
            {{1, 300, 0}, {2, 600, 0}, {11, 400, 1}, {12, 800, 1}}},
        {"run_start_clears_collected_samples",
            [](Harness& h) {
                h.Start(0);
                h.Samples(0, 10, {1, 2});
                h.clock.advance(5);
                h.Start(0); // base is now kBase + 5
                h.Samples(0, 65, {3});
            },
            {{3, 600, 0}}},
        {"idle_flush_waits_for_speed_class_7",
            [](Harness& h) {
                h.Start(6);
                h.Samples(0, 10, {1, 2});
                h.IdleAt(500);
            },
            {}},
        {"idle_flush_at_class_7_after_70ms_stamped_now",
            [](Harness& h) {
                h.Start(7);
                h.Samples(0, 10, {1, 2});
                h.IdleAt(69); // not yet
                h.IdleAt(100);
            },
            {{1, 500, 0}, {2, 1000, 0}}},
        // The idle flush stamps with the viewer's clock; a packet sent before
        // it that arrives after it is only collected, not flushed backwards.
        {"late_packet_stamped_before_an_idle_flush_is_collected",
            [](Harness& h) {
                h.Start(7);
                h.Samples(0, 10, {1});
                h.IdleAt(100);             // flushes: last flush at base + 100
                h.Samples(0, 95, {2});     // 5 ms before it: collected
                h.Samples(0, 160, {3});    // past 100 + 50: flushes both
            },
            {{1, 1000, 0}, {2, 1300, 0}, {3, 1600, 0}}},
        // The producer's stamps run a little ahead of the viewer's clock: the
        // idle flush waits for its 70 ms after the last stamp.
        {"idle_flush_waits_while_the_clock_is_behind_the_last_flush",
            [](Harness& h) {
                h.Start(7);
                h.Samples(0, 60, {1});     // flushes: last flush at base + 60
                h.Samples(0, 70, {2});     // collected
                h.IdleAt(55);              // the viewer's clock 5 ms behind
                h.IdleAt(129);             // not yet
                h.IdleAt(130);
            },
            {{1, 600, 0}, {2, 1300, 0}}},
        {"oversized_packet_on_an_empty_channel_still_moves_the_window",
            [](Harness& h) {
                h.Start(0);
                h.Raw(0, 60, std::vector<std::uint8_t>(2004, 1)); // dropped, flushes nothing
                h.Samples(0, 100, {2}); // within 50 ms of 60: collected
                h.Samples(0, 111, {3}); // flushes
            },
            {{2, 855, 0}, {3, 1110, 0}}},
    };
}

class StreamDecoderCases : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(StreamDecoderCases, DeliversTheExpectedStamps)
{
    // Whether the view gives room to write each flush into or not.
    for (const bool reserving : {false, true}) {
        SCOPED_TRACE(reserving ? "written into the view's room" : "passed to OnLiveSamples");
        Harness h;
        h.sink.reserving = reserving;
        GetParam().script(h);
        h.sink.Settle();
        EXPECT_EQ(h.sink.samples, GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StreamDecoderCases, ::testing::ValuesIn(DecoderCases()),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamDecoder, PacketThatWouldOverflowIsDroppedWholeAndTheFlushStillDelivers)
{
    Harness h;
    h.Start(0);
    std::vector<std::int32_t> full(499);
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i] = static_cast<std::int32_t>(i);
    h.Samples(0, 10, full);           // 1996 bytes
    h.Samples(0, 60, {-1, -2});       // 8 more would pass 2000: dropped, but flushes
    ASSERT_EQ(h.sink.samples.size(), 499u);
    EXPECT_EQ(h.sink.samples.back(), (LiveSample {498, 600, 0}));
    EXPECT_EQ(h.decoder.fill(0), 0);
    h.Samples(0, 70, {5});            // room again after the flush
    EXPECT_EQ(h.decoder.fill(0), 4);
}

// Flushes of every length up to a few groups of four carry each value with
// its own stamp, whether written into the view's room or passed whole.
TEST(StreamDecoder, FlushesOfAnyLengthPairEachValueWithItsStamp)
{
    for (const bool reserving : {false, true}) {
        SCOPED_TRACE(reserving ? "written into the view's room" : "passed to OnLiveSamples");
        Harness h;
        h.sink.reserving = reserving;
        h.Start(0);
        std::vector<LiveSample> expected;
        std::int64_t at = 0;
        for (std::uint32_t n = 1; n <= 13; ++n) {
            std::vector<std::int32_t> values;
            for (std::uint32_t i = 0; i < n; ++i)
                values.push_back(static_cast<std::int32_t>((expected.size() + i + 1) * 2654435761u));
            const std::int64_t last = at;
            at += 51 + n; // past the collecting time: each packet is a flush of its own
            h.Samples(2, at, values);
            std::vector<std::uint32_t> stamps(n);
            SpreadStamps(static_cast<std::uint32_t>(last * 10), static_cast<std::uint32_t>((at - last) * 10), n,
                stamps.data());
            for (std::uint32_t i = 0; i < n; ++i)
                expected.push_back(LiveSample {values[i], static_cast<std::int32_t>(stamps[i]), 2});
        }
        h.sink.Settle();
        EXPECT_EQ(h.sink.samples, expected);
    }
}

TEST(StreamDecoder, TickCountWrapStillStampsFromTheRunStart)
{
    Harness h;
    const std::int64_t nearWrap = 0xFFFFFFFFll - 5; // base 6 ms before the 32-bit wrap
    h.clock.advance(nearWrap - h.clock.nowMs());
    h.Start(0);
    h.Raw(0, 20, test::SamplePayload({1}), nearWrap);
    h.Raw(0, 60, test::SamplePayload({2}), nearWrap); // wraps to 54
    EXPECT_EQ(h.sink.samples, (std::vector<LiveSample> {{1, 300, 0}, {2, 600, 0}}));
}

TEST(StreamDecoder, ChannelKeepsFlushingAcrossTheTickCountWrap)
{
    // The run starts 60 ms before the 32-bit tick count wraps; packets come
    // every 10 ms, so the first flush falls due just at the wrap.
    Harness h;
    const std::int64_t nearWrap = 0x100000000ll - 60;
    h.clock.advance(nearWrap - h.clock.nowMs());
    h.Start(0);
    for (int t = 10; t <= 300; t += 10) {
        h.clock.advance(nearWrap + t - h.clock.nowMs());
        h.Raw(0, t, test::SamplePayload({t}), nearWrap);
    }
    ASSERT_FALSE(h.sink.samples.empty()) << "the channel was never flushed after the wrap";
    EXPECT_LE(h.decoder.fill(0), 6 * 4) << "bytes wait longer than the collect time";
    EXPECT_EQ(h.sink.samples.front().value, 10);
}

TEST(StreamDecoder, IdleFlushWaitsItsSeventyMillisecondsAcrossTheTickCountWrap)
{
    // The run starts 30 ms before the 32-bit tick count wraps, so the
    // channel's flush falls due 40 ms after the wrap.
    Harness h;
    const std::int64_t nearWrap = 0x100000000ll - 30;
    h.clock.advance(nearWrap - h.clock.nowMs());
    h.Start(7);
    h.Raw(0, 10, test::SamplePayload({5}), nearWrap); // collected
    for (const std::int64_t early : {20, 29, 30, 45, 69}) { // before and after the wrap
        h.clock.advance(nearWrap + early - h.clock.nowMs());
        h.decoder.IdleFlush();
        ASSERT_TRUE(h.sink.samples.empty()) << "flushed " << early << " ms after the last flush";
    }
    h.clock.advance(nearWrap + 70 - h.clock.nowMs());
    h.decoder.IdleFlush();
    EXPECT_EQ(h.sink.samples, (std::vector<LiveSample> {{5, 700, 0}}));
}

TEST(StreamDecoder, ControlMessagesReachTheView)
{
    Harness h;
    h.Start(9);
    EXPECT_EQ(h.decoder.speedClass(), 9);
    const double values[7] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
    std::vector<std::uint8_t> payload(56);
    std::memcpy(payload.data(), values, 56);
    h.Dispatch(test::MakeRecord(kLinkFigures, 0, 0, 0, payload));
    // Figures shorter than seven doubles, a click echoed back and an unknown
    // type change nothing.
    h.Dispatch(test::MakeRecord(kLinkFigures, 0, 0, 0, std::vector<std::uint8_t>(55, 0xFF)));
    h.Dispatch(test::MakeRecord(kLinkClick));
    h.Dispatch(test::MakeRecord(7, 0, 0, 0, test::SamplePayload({1})));
    h.Dispatch(test::MakeRecord(kLinkWindowHandle));
    h.Dispatch(test::MakeRecord(kLinkRunEnd));
    EXPECT_EQ(h.sink.events, (std::vector<std::string> {"start 9", "figures", "end"}));
    ASSERT_EQ(h.sink.figures.size(), 1u);
    EXPECT_EQ(h.sink.figures[0][0], 1.5);
    EXPECT_EQ(h.sink.figures[0][6], 7.5);
    EXPECT_EQ(h.replies, 1);
}

TEST(StreamDecoder, SamplesBeforeAnyRunStartCountFromTheFirstPacket)
{
    Harness h;
    h.Samples(0, 10, {1});
    h.Samples(0, 70, {2});
    EXPECT_EQ(h.sink.samples, (std::vector<LiveSample> {{1, 350, 0}, {2, 700, 0}}));
    EXPECT_EQ(h.sink.events.front(), "sample"); // no invented run start for the view
}

// ---- spreading the remainder ----

struct SpreadCase {
    std::uint32_t n;
    std::uint32_t span;
    std::vector<std::uint32_t> expected; // relative to the start
};
void PrintTo(const SpreadCase& c, std::ostream* os) { *os << c.n << " samples over " << c.span; }

class SpreadStampCases : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(SpreadStampCases, MatchTheTable)
{
    const auto& c = GetParam();
    for (std::uint32_t start : {0u, 1000u, 0xFFFFFF00u}) {
        std::vector<std::uint32_t> stamps(c.n);
        SpreadStamps(start, c.span, c.n, stamps.data());
        for (auto& s : stamps)
            s -= start;
        EXPECT_EQ(stamps, c.expected) << "start " << start;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SpreadStampCases,
    ::testing::Values(SpreadCase {10, 1002, {100, 201, 301, 401, 501, 602, 702, 802, 902, 1002}},
        SpreadCase {10, 1003, {101, 201, 301, 402, 502, 602, 703, 803, 903, 1003}},
        SpreadCase {7, 706, {100, 201, 302, 403, 504, 604, 706}},
        SpreadCase {5, 600, {120, 240, 360, 480, 600}},
        SpreadCase {1, 10, {10}},
        SpreadCase {3, 0, {0, 0, 0}},
        SpreadCase {4, 2, {0, 1, 1, 2}},
        // A remainder exactly on a bound takes that bound's rule.
        SpreadCase {8, 802, {100, 201, 301, 401, 501, 602, 702, 802}},              // r = n * 0.25
        SpreadCase {6, 602, {101, 201, 301, 402, 502, 602}},                        // r = n / 3
        SpreadCase {10, 1004, {100, 201, 301, 401, 502, 602, 703, 803, 903, 1004}}, // r = 2n / 5
        SpreadCase {8, 804, {100, 201, 301, 402, 502, 603, 703, 804}},              // r = n * 0.5
        SpreadCase {10, 1006, {100, 201, 301, 402, 503, 603, 704, 804, 905, 1006}}, // r = 3n / 5
        SpreadCase {6, 604, {100, 201, 302, 402, 503, 604}},                        // r = 2n / 3
        SpreadCase {8, 806, {100, 201, 302, 403, 503, 604, 705, 806}}),             // r = 3n / 4
    [](const auto& info) {
        return "n" + std::to_string(info.param.n) + "_span" + std::to_string(info.param.span);
    });

TEST(SpreadStamps, EveryRowKeepsStampsEvenAndEndsExactly)
{
    for (std::uint32_t n = 1; n <= 60; ++n) {
        for (std::uint32_t span = 0; span <= 4 * n; ++span) {
            std::vector<std::uint32_t> s(n);
            SpreadStamps(0, span, n, s.data());
            const std::uint32_t step = span / n;
            ASSERT_EQ(s.back(), span);
            std::uint32_t prev = 0;
            for (std::uint32_t i = 0; i + 1 < n; ++i) {
                ASSERT_TRUE(s[i] - prev == step || s[i] - prev == step + 1) << n << " " << span << " " << i;
                ASSERT_LE(s[i], span);
                prev = s[i];
            }
        }
    }
}

} // namespace
} // namespace qm::viewer
