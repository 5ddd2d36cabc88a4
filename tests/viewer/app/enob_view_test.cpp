/*
 * Checks the viewer window and the program that runs it. A `QueuedViewSink` fed from a worker
 * thread must deliver every call to the view on the UI thread, in call order. `RunEnobProgram`
 * must return 0 with no producer and create no objects. With a producer it shows the stream and
 * stops on SIGTERM, and closing the dialog stops the link threads and closes the objects.
 * `RecordingView` subclasses the real view to record what arrives and still forwards each call to
 * it.
 */
#include "tests/support/pump_until.h"
#include "viewer/app/dlg_enob_view.h"
#include "viewer/app/enob_program.h"
#include "viewer/link/enob_app.h"
#include "viewer/app/queued_view_sink.h"

#include "tests/viewer/app/close_when.h"
#include "tests/viewer/link/raw_producer.h"
#include "tests/viewer/link/wait_for.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

// Records what reaches the view and on which thread.
class RecordingView final : public CDlgENOBView {
public:
    using CDlgENOBView::CDlgENOBView;
    void OnLiveFlushes(const LiveFlushes& flushes) override
    {
        // Once set, the flag stays set, so a single flush handled off the UI thread fails the
        // test.
        offUiThread = offUiThread || QThread::currentThread() != qApp->thread();
        for (const LiveSample& s : flushes.samples)
            values.push_back(s.value);
        // Forwarding keeps the base view's state, such as `rateClass` and `lastLiveTime`, updating
        // as in the program.
        CDlgENOBView::OnLiveFlushes(flushes);
    }
    void OnRunEnd() override
    {
        // The run end is queued last, so seeing it means every earlier call has been delivered.
        ++runEnds;
        CDlgENOBView::OnRunEnd();
    }
    std::vector<std::int32_t> values;
    int runEnds = 0;
    bool offUiThread = false;
};

using qm::test::PumpUntil;

bool ShmHasPrefix(const std::string& prefix)
{
    // Stops at the first entry that contains the prefix.
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm"))
        if (e.path().filename().string().find(prefix) != std::string::npos)
            return true;
    return false;
}

TEST(CDlgENOBView, WorkerCallsArriveOnTheUiThreadInOrder)
{
    RecordingView view(nullptr);
    QueuedViewSink sink(&view);
    constexpr int kCalls = 2000;
    std::thread worker([&] {
        sink.OnRunStart(8);
        for (int i = 0; i < kCalls; ++i)
            sink.OnLiveSample(i, 10 * i, i % 5);
        sink.SetFigures({1, 2, 3, 4, 5, 6, 7});
        sink.OnRunEnd();
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return view.runEnds == 1; }));
    EXPECT_FALSE(view.offUiThread);
    ASSERT_EQ(view.values.size(), static_cast<std::size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(view.values[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(view.rateClass(), 8);
    EXPECT_TRUE(view.hasFigures());
    EXPECT_EQ(view.figures()[6], 7.0);
    EXPECT_EQ(view.lastLiveTime(), 0); // cleared by the run end after the samples
    // The sink gives out the view's native window id as the handle it reports to the producer.
    EXPECT_EQ(sink.WindowHandle(), static_cast<std::uint32_t>(view.winId()));
}

TEST(EnobProgram, WithoutAProducerEndsAtOnceWithCodeZeroAndCreatesNothing)
{
    const std::string prefix = test::UniqueLinkPrefix();
    int shown = 0;
    int threads = -1;
    // The callback still runs once without a producer, and no link thread is running at that
    // point.
    const int code = RunEnobProgram(LinkNames::WithPrefix(prefix), {}, [&](CDlgENOBView&, CENOBApp& app) {
        ++shown;
        threads = app.runningThreadCount();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(threads, 0);
    EXPECT_FALSE(ShmHasPrefix(prefix));
}

TEST(EnobProgram, WithAProducerShowsTheStreamAndStopsOnSigterm)
{
    test::RawProducer producer;
    std::optional<std::vector<std::uint8_t>> reply;
    std::atomic<bool> producerDone{false};
    // Everything is written before the viewer starts: the first record waits
    // in the mapping, so the link threads find it the moment they start.
    std::thread producerThread([&] {
        producer.Send(test::MakeRecord(6));
        producer.Send(test::MakeRecord(2, 0, 7));
        // Each of the ten samples is 100 ms past the one before.
        const std::uint32_t t = MonotonicTickMs() + 100000u; // far past the start: each packet flushes
        for (int i = 0; i < 10; ++i)
            producer.Send(test::MakeRecord(1, 0, 0, t + 100u * static_cast<unsigned>(i), test::SamplePayload({i})));
        // Blocks until the viewer replies to the window-handle request; the reply is 16 bytes,
        // with the window id little-endian at offset 12.
        reply = producer.Receive();
        producerDone = true;
    });

    std::uint32_t windowId = 0;
    std::int64_t samplesSeen = 0;
    int threadsBeforeSignal = -1;
    const int code = RunEnobProgram(LinkNames::WithPrefix(producer.prefix()), {},
        [&](CDlgENOBView& view, CENOBApp& app) {
            windowId = static_cast<std::uint32_t>(view.winId());
            // The deadline makes sure the window still closes if the stream never arrives, and the
            // checks below then fail instead of the test hanging.
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            // Wait for the reply too: a busy machine may run the access
            // thread after the samples are shown, and the close would drop it.
            test::CloseWhen(view,
                [&, deadline] {
                    return (view.liveSampleCount() >= 10 && producerDone)
                        || std::chrono::steady_clock::now() >= deadline;
                },
                [&] {
                    samplesSeen = view.liveSampleCount();
                    threadsBeforeSignal = app.runningThreadCount();
                });
        });
    producerThread.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(samplesSeen, 10);
    // Three threads are running just before SIGTERM, and none is running after a close, as the
    // last test shows.
    EXPECT_EQ(threadsBeforeSignal, 3);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 16u);
    EXPECT_EQ(ReadLe32(reply->data() + 12), windowId);
}

TEST(EnobProgram, ClosingTheDialogStopsTheLinkThreadsFirst)
{
    test::RawProducer producer;
    int threadsAfterClose = -1;
    int openAfterClose = -1;
    const int code = RunEnobProgram(LinkNames::WithPrefix(producer.prefix()), {},
        [&](CDlgENOBView& view, CENOBApp& app) {
            QTimer::singleShot(0, &view, [&] {
                view.close();
                // Read right after `close` returns, so the threads must already be stopped and the
                // objects closed by the time `close` finishes.
                threadsAfterClose = app.runningThreadCount();
                openAfterClose = app.openObjectCount();
            });
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(threadsAfterClose, 0);
    EXPECT_EQ(openAfterClose, 0);
}

} // namespace
} // namespace qm::viewer
