#include "tests/support/pump_until.h"
#include "viewer/app/dlg_enob_view.h"
#include "viewer/link/enob_app.h"
#include "viewer/app/queued_view_sink.h"

#include "tests/viewer/link/raw_producer.h"

#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

// Records every entry point in order, and whether any ran off the window thread.
class LoggingView final : public CDlgENOBView {
public:
    using CDlgENOBView::CDlgENOBView;
    void OnLiveFlushes(const LiveFlushes& flushes) override
    {
        Check();
        ++handOvers;
        flushes.ForEachRun([&](int channel, std::span<const LiveSample> run) {
            for (const LiveSample& s : run) {
                samples.push_back({s.value, s.time, channel});
                log.push_back("s" + std::to_string(channel));
            }
        });
        CDlgENOBView::OnLiveFlushes(flushes);
    }
    void OnRunStart(std::uint8_t speedClass) override
    {
        Check();
        log.push_back("start " + std::to_string(speedClass));
        CDlgENOBView::OnRunStart(speedClass);
    }
    void OnRunEnd() override
    {
        Check();
        log.push_back("end");
        CDlgENOBView::OnRunEnd();
    }
    void SetFigures(const EnobFigures& figures) override
    {
        Check();
        log.push_back("figures");
        CDlgENOBView::SetFigures(figures);
    }

    struct Sample {
        std::int32_t value;
        std::int32_t time;
        int channel;
    };
    std::vector<Sample> samples;
    std::vector<std::string> log;
    int handOvers = 0; // of live samples
    bool offWindowThread = false;

private:
    void Check() { offWindowThread = offWindowThread || QThread::currentThread() != qApp->thread(); }
};

using qm::test::PumpUntil;

std::vector<LiveSample> Burst(std::int32_t first, int count)
{
    std::vector<LiveSample> b;
    for (int i = 0; i < count; ++i)
        b.push_back({first + i, 10 * (first + i)});
    return b;
}

TEST(QueuedViewSink, BurstIsOneHandOverTakenWholeOnTheWindowThread)
{
    LoggingView view(nullptr);
    QueuedViewSink sink(&view);
    const auto burst = Burst(0, 100);
    std::thread worker([&] { sink.OnLiveSamples(3, burst); });
    worker.join();
    EXPECT_EQ(sink.handOvers(), 1u);
    EXPECT_TRUE(view.samples.empty()); // nothing runs on the worker
    ASSERT_TRUE(PumpUntil([&] { return view.samples.size() == 100; }));
    EXPECT_FALSE(view.offWindowThread);
    EXPECT_EQ(view.handOvers, 1);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(view.samples[static_cast<std::size_t>(i)].value, i);
        EXPECT_EQ(view.samples[static_cast<std::size_t>(i)].time, 10 * i);
        EXPECT_EQ(view.samples[static_cast<std::size_t>(i)].channel, 3);
    }
    EXPECT_EQ(view.liveSampleCount(), 100);
}

TEST(QueuedViewSink, CallsMadeWhileAHandOverIsPendingJoinItInTheirOrder)
{
    LoggingView view(nullptr);
    QueuedViewSink sink(&view);
    std::thread worker([&] {
        sink.OnRunStart(9);
        sink.OnLiveSamples(0, Burst(0, 2));
        sink.OnLiveSamples(4, Burst(2, 1));
        sink.OnLiveSamples(0, {});
        sink.OnLiveSample(3, 30, 1);
        sink.SetFigures({1, 2, 3, 4, 5, 6, 7});
        sink.OnLiveSamples(0, Burst(4, 1));
        sink.OnRunEnd();
    });
    worker.join();
    EXPECT_EQ(sink.handOvers(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return view.log.size() == 8; }));
    EXPECT_EQ(view.log, (std::vector<std::string> {"start 9", "s0", "s0", "s4", "s1", "figures", "s0", "end"}));
    // The flushes between two other calls reach the view together.
    EXPECT_EQ(view.handOvers, 2);
    for (std::size_t i = 0; i < view.samples.size(); ++i)
        EXPECT_EQ(view.samples[i].value, static_cast<std::int32_t>(i));
    EXPECT_EQ(view.rateClass(), 9);
    EXPECT_EQ(view.figures()[6], 7.0);

    // Once delivered, the next call is a hand-over of its own.
    sink.OnLiveSamples(2, Burst(5, 3));
    EXPECT_EQ(sink.handOvers(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return view.samples.size() == 8; }));
    EXPECT_EQ(view.samples.back().value, 7);
}

TEST(QueuedViewSink, BatchOfTheProcessThreadIsHandedOverOnceAtItsEnd)
{
    LoggingView view(nullptr);
    QueuedViewSink sink(&view);
    std::thread worker([&] {
        sink.OnBatchBegin();
        for (int i = 0; i < 50; ++i)
            sink.OnLiveSamples(i % 5, Burst(2 * i, 2));
        sink.OnRunEnd();
        // Nothing is sent while the batch is still being decoded.
        EXPECT_EQ(sink.handOvers(), 0u);
        sink.OnBatchEnd();
        sink.OnBatchBegin(); // an empty batch sends nothing more
        sink.OnBatchEnd();
    });
    worker.join();
    EXPECT_EQ(sink.handOvers(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return view.log.size() == 101; }));
    EXPECT_EQ(view.log.back(), "end");
    EXPECT_EQ(view.handOvers, 1);
    for (std::size_t i = 0; i < view.samples.size(); ++i) {
        EXPECT_EQ(view.samples[i].value, static_cast<std::int32_t>(i));
        EXPECT_EQ(view.samples[i].channel, static_cast<int>(i / 2 % 5));
    }
}

// The decoder writes a flush into room the batch gives: those flushes and
// the ones passed whole reach the view in their order, each sample as
// written; outside a batch there is no room.
TEST(QueuedViewSink, FlushesWrittenIntoTheBatchArriveInOrderWithTheOthers)
{
    LoggingView view(nullptr);
    QueuedViewSink sink(&view);
    std::thread worker([&] {
        EXPECT_EQ(sink.ReserveLiveSamples(0, 3), nullptr);
        sink.OnBatchBegin();
        std::int32_t next = 0;
        for (int i = 0; i < 60; ++i) {
            const int count = 1 + i % 4;
            if (i % 3 == 0) {
                sink.OnLiveSamples(i % 5, Burst(next, count));
            } else {
                LiveSample* room = sink.ReserveLiveSamples(i % 5, static_cast<std::size_t>(count));
                ASSERT_NE(room, nullptr);
                const auto burst = Burst(next, count);
                std::copy(burst.begin(), burst.end(), room);
            }
            next += count;
            if (i == 30)
                sink.OnRunEnd();
        }
        EXPECT_EQ(sink.ReserveLiveSamples(1, 0), nullptr);
        sink.OnBatchEnd();
    });
    worker.join();
    EXPECT_EQ(sink.handOvers(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return view.log.size() == 151; }));
    EXPECT_EQ(view.handOvers, 2); // before and after the run end
    ASSERT_EQ(view.samples.size(), 150u);
    std::size_t at = 0;
    for (int i = 0; i < 60; ++i) {
        for (int k = 0; k < 1 + i % 4; ++k, ++at) {
            EXPECT_EQ(view.samples[at].value, static_cast<std::int32_t>(at));
            EXPECT_EQ(view.samples[at].time, static_cast<std::int32_t>(10 * at));
            EXPECT_EQ(view.samples[at].channel, i % 5);
        }
    }
    std::ptrdiff_t beforeEnd = 0;
    for (int i = 0; i <= 30; ++i)
        beforeEnd += 1 + i % 4;
    EXPECT_EQ(std::find(view.log.begin(), view.log.end(), "end") - view.log.begin(), beforeEnd);
}

// Batches that end while the window thread has not yet taken the first are
// joined to it: every sample of each, written into the room or passed whole,
// arrives once and in order, with one hand-over for all.
TEST(QueuedViewSink, BatchesEndedBeforeTheWindowTakesThemArriveWholeAndInOrder)
{
    LoggingView view(nullptr);
    QueuedViewSink sink(&view);
    constexpr int kBatches = 4;
    constexpr int kFlushes = 25;
    std::thread worker([&] {
        std::int32_t next = 0;
        for (int b = 0; b < kBatches; ++b) {
            sink.OnBatchBegin();
            for (int i = 0; i < kFlushes; ++i) {
                const int count = 1 + (b + i) % 7;
                const auto burst = Burst(next, count);
                if (i % 2 == 0) {
                    LiveSample* room = sink.ReserveLiveSamples(b, static_cast<std::size_t>(count));
                    ASSERT_NE(room, nullptr);
                    std::copy(burst.begin(), burst.end(), room);
                } else {
                    sink.OnLiveSamples(b, burst);
                }
                next += count;
            }
            sink.OnBatchEnd();
        }
    });
    worker.join();
    EXPECT_EQ(sink.handOvers(), 1u);
    std::size_t total = 0;
    for (int b = 0; b < kBatches; ++b)
        for (int i = 0; i < kFlushes; ++i)
            total += static_cast<std::size_t>(1 + (b + i) % 7);
    ASSERT_TRUE(PumpUntil([&] { return view.samples.size() >= total; }));
    ASSERT_EQ(view.samples.size(), total);
    EXPECT_EQ(view.handOvers, 1);
    std::size_t at = 0;
    for (int b = 0; b < kBatches; ++b) {
        for (int i = 0; i < kFlushes; ++i) {
            for (int k = 0; k < 1 + (b + i) % 7; ++k, ++at) {
                EXPECT_EQ(view.samples[at].value, static_cast<std::int32_t>(at));
                EXPECT_EQ(view.samples[at].time, static_cast<std::int32_t>(10 * at));
                EXPECT_EQ(view.samples[at].channel, b);
            }
        }
    }
}

// Sees every queued call the window thread delivers, to any object, and
// swallows it while told to: a call that outlives its view is then counted
// instead of running into freed memory.
class QueuedCallTrap final : public QObject {
public:
    QueuedCallTrap() { qApp->installEventFilter(this); }
    ~QueuedCallTrap() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        receivers.push_back(receiver);
        return swallow;
    }
    std::vector<QObject*> receivers;
    bool swallow = false;
};

TEST(QueuedViewSink, DestroyingTheViewWithAHandOverPendingDropsIt)
{
    auto view = std::make_unique<LoggingView>(nullptr);
    QCoreApplication::processEvents(); // what the view queued for itself while it was made
    auto sink = std::make_unique<QueuedViewSink>(view.get());
    QueuedCallTrap trap;
    // The trap sees a hand-over to a view that is still there.
    sink->OnLiveSamples(0, Burst(0, 5));
    QCoreApplication::processEvents();
    ASSERT_EQ(view->samples.size(), 5u);
    EXPECT_NE(std::find(trap.receivers.begin(), trap.receivers.end(), view.get()), trap.receivers.end());

    // One still on its way when the view goes is never delivered to anyone.
    trap.receivers.clear();
    trap.swallow = true;
    sink->OnLiveSamples(0, Burst(5, 5));
    ASSERT_EQ(sink->handOvers(), 2u);
    sink.reset();
    view.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(trap.receivers.empty());
}

// The whole way: producer, receive and process threads, decoder, hand-over,
// the dialog's entry points. Every packet is past its channel's collecting
// window, so each one is a flush of its own.
class LinkToView : public ::testing::TestWithParam<int> {};

TEST_P(LinkToView, EverySampleArrivesInOrderWithAtMostOneHandOverPerProcessWakeUp)
{
    const int perMessage = GetParam();
    constexpr int kMessages = 300;
    test::RawProducer::Options options;
    options.dcSize = 12 + 4 * 100;
    test::RawProducer producer(options);
    platform::SystemClock clock;
    CENOBApp app(clock, LinkNames::WithPrefix(producer.prefix()));
    LoggingView view(nullptr);
    QueuedViewSink sink(&view);
    app.mainView().Attach(&sink);
    ASSERT_TRUE(app.OpenLink());

    std::thread producerThread([&] {
        producer.Send(test::MakeRecord(kLinkRunStart, 0, 2));
        const std::uint32_t base = MonotonicTickMs() + 100000u;
        std::int32_t next[2] = {0, 0};
        for (int m = 0; m < kMessages; ++m) {
            const int channel = m % 2;
            std::vector<std::int32_t> values;
            for (int i = 0; i < perMessage; ++i)
                values.push_back(next[channel]++);
            producer.Send(test::MakeRecord(kLinkSamples, static_cast<std::uint8_t>(channel), 0,
                base + 60u * static_cast<std::uint32_t>(m), test::SamplePayload(values)));
        }
        producer.Send(test::MakeRecord(kLinkRunEnd));
    });
    const bool arrived = PumpUntil([&] { return !view.log.empty() && view.log.back() == "end"; });
    producerThread.join();
    const std::uint64_t processWakeUps = app.processThread()->batches();
    app.CloseLink();
    app.mainView().Detach(&sink);
    ASSERT_TRUE(arrived);

    EXPECT_FALSE(view.offWindowThread);
    ASSERT_EQ(view.samples.size(), static_cast<std::size_t>(kMessages * perMessage));
    std::int32_t expected[2] = {0, 0};
    for (const auto& s : view.samples)
        ASSERT_EQ(s.value, expected[s.channel]++);
    EXPECT_EQ(view.log.front(), "start 2");
    // The window thread is woken once per process-thread wake-up at most,
    // whatever the number of flushes and samples in it.
    EXPECT_GE(sink.handOvers(), 1u);
    EXPECT_LE(sink.handOvers(), processWakeUps);
}

INSTANTIATE_TEST_SUITE_P(SamplesPerMessage, LinkToView, ::testing::Values(1, 100),
    [](const auto& info) { return std::to_string(info.param) + "_per_message"; });

} // namespace
} // namespace qm::viewer
