// A producer may cut its objects short at any moment. The viewer reads a
// mapping whose pages are guarded, or the object's descriptor once a page
// was cut (or when the object was empty as it was opened), so a record cut
// short is a malformed record, never a dead viewer: this producer truncates
// and restores both objects in a loop while it streams samples and asks for
// the window handle, and the viewer must still answer at the end and close
// with exit code 0. Once with the objects empty when the viewer opens them,
// once with them whole (and so mapped).
#include "viewer/app/dlg_enob_view.h"
#include "viewer/app/enob_program.h"
#include "viewer/link/enob_app.h"
#include "viewer/objects/guarded_pages.h"

#include "tests/viewer/app/close_when.h"
#include "tests/viewer/link/raw_producer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

constexpr auto kCutting = 10s;
constexpr std::size_t kDcSize = 12 + 400;
constexpr std::size_t kPcmSize = 12 + 64;

class CuttingProducer : public ::testing::TestWithParam<bool> {};

TEST_P(CuttingProducer, NeverKillsTheViewer)
{
    const bool emptyWhenOpened = GetParam();
    test::RawProducer::Options o;
    o.dcSize = kDcSize;
    o.pcmSize = kPcmSize;
    o.unmapped = true;
    test::RawProducer producer(o);

    if (emptyWhenOpened) {
        producer.ResizeDc(0);
        producer.ResizePcm(0);
    }
    std::atomic<bool> cutting {true};
    std::atomic<std::uint64_t> cuts {0};
    // Cuts each object to a random length short of a whole record (down to
    // nothing), leaves it so for a moment, then gives it its size back.
    std::thread cutter([&] {
        std::this_thread::sleep_for(300ms);
        std::minstd_rand random(12345);
        const auto until = std::chrono::steady_clock::now() + kCutting;
        while (std::chrono::steady_clock::now() < until) {
            producer.ResizeDc(random() % 20);
            producer.ResizePcm(random() % 16);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 50));
            producer.ResizeDc(kDcSize);
            producer.ResizePcm(kPcmSize);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 50));
            cuts.fetch_add(1);
        }
        cutting.store(false);
    });

    std::atomic<std::uint64_t> requests {0};
    std::atomic<std::uint64_t> replies {0};
    std::optional<std::vector<std::uint8_t>> lastReply;
    std::atomic<bool> producerDone {false};
    // Streams full sample records and window-handle requests, and takes
    // whatever replies come, for as long as the cutting goes on; then, with
    // the objects whole again, one last request that must get its reply.
    std::thread streamer([&] {
        producer.Send(test::MakeRecord(kLinkRunStart, 0, 7), 2s);
        std::vector<std::int32_t> values(100);
        std::uint32_t n = 0;
        while (cutting.load()) {
            for (auto& v : values)
                v = static_cast<std::int32_t>(n++);
            producer.Send(test::MakeRecord(kLinkSamples, 0, 0, MonotonicTickMs(), test::SamplePayload(values)), 100ms);
            if (n % 1000 == 0 && producer.Send(test::MakeRecord(kLinkWindowHandle), 100ms))
                requests.fetch_add(1);
            if (producer.Receive(0ms))
                replies.fetch_add(1);
        }
        while (producer.Receive(50ms))
            replies.fetch_add(1);
        if (producer.Send(test::MakeRecord(kLinkWindowHandle), 10s))
            lastReply = producer.Receive(10s);
        producerDone.store(true);
    });

    std::uint32_t windowId = 0;
    int threadsAtTheEnd = -1;
    std::int64_t samplesShown = 0;
    const int code = RunEnobProgram(LinkNames::WithPrefix(producer.prefix()), {},
        [&](CDlgENOBView& view, CENOBApp& app) {
            windowId = static_cast<std::uint32_t>(view.winId());
            test::CloseWhen(view, [&] { return producerDone.load(); },
                [&] {
                    threadsAtTheEnd = app.runningThreadCount();
                    samplesShown = view.liveSampleCount();
                },
                20ms);
        });
    cutter.join();
    streamer.join();

    EXPECT_EQ(code, 0);
    EXPECT_EQ(threadsAtTheEnd, 3) << "every link thread still running after the cutting";
    EXPECT_GT(cuts.load(), 1000u);
    EXPECT_GT(samplesShown, 0);
    ASSERT_TRUE(lastReply) << "the viewer answers once the objects are whole again";
    ASSERT_EQ(lastReply->size(), 16u);
    EXPECT_EQ(ReadLe32(lastReply->data() + 12), windowId);
    RecordProperty("cuts", std::to_string(cuts.load()));
    RecordProperty("pages read as zeros", std::to_string(GuardedPages::Replaced()));
    RecordProperty("requests", std::to_string(requests.load()));
    RecordProperty("replies", std::to_string(replies.load()));
}

INSTANTIATE_TEST_SUITE_P(BothObjects, CuttingProducer, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "EmptyWhenOpened" : "WholeWhenOpened"; });

} // namespace
} // namespace qm::viewer
