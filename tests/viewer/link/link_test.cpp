#include "viewer/link/enob_app.h"
#include "viewer/objects/guarded_pages.h"

#include "tests/viewer/link/raw_producer.h"
#include "tests/viewer/link/recording_sink.h"
#include "tests/viewer/link/wait_for.h"

#include <ostream>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <unistd.h>
#include <thread>

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;
using test::RawProducer;

// Short waits so that the retry paths run in milliseconds.
LinkTimings FastTimings()
{
    LinkTimings t;
    t.receivePoll = 200ms;
    t.mutexWait = 30ms;
    t.emptyWait = 30ms;
    t.retryPause = 10ms;
    t.stopCheck = 10ms;
    return t;
}

class LinkFixture {
public:
    explicit LinkFixture(RawProducer::Options options = {})
        : producer(options), app(clock, LinkNames::WithPrefix(producer.prefix()), FastTimings())
    {
        sink.handle = 0xA1B2C3D4u;
        app.mainView().Attach(&sink);
    }
    ~LinkFixture()
    {
        app.CloseLink();
        app.mainView().Detach(&sink);
    }

    std::vector<std::string> Events()
    {
        return sink.Read<std::vector<std::string>>([&] { return sink.events; });
    }
    bool WaitForEvents(std::size_t count)
    {
        return sink.WaitUntil([&] { return sink.events.size() >= count; });
    }

    RawProducer producer;
    platform::SystemClock clock;
    test::RecordingSink sink;
    CENOBApp app;
};

std::vector<std::uint8_t> FiguresRecord(double first)
{
    std::vector<std::uint8_t> payload(56, 0);
    std::memcpy(payload.data(), &first, sizeof first);
    return test::MakeRecord(kLinkFigures, 0, 0, 0, payload);
}

TEST(Link, EveryRecordIsDeliveredExactlyOnceUnderMutexContention)
{
    LinkFixture f;
    ASSERT_TRUE(f.app.OpenLink());
    constexpr int kRecords = 300;
    // The first record is announced while its mutex is held past the
    // viewer's wait, so the retry path surely runs at least once.
    ASSERT_TRUE(test::WaitSemaphore(f.producer.dcEmpty, 1s));
    ASSERT_TRUE(test::WaitSemaphore(f.producer.dcMutex, 1s));
    const auto first = FiguresRecord(0);
    std::memcpy(f.producer.dcMapping(), first.data(), first.size());
    ::sem_post(f.producer.dcCopy);
    ASSERT_TRUE(test::WaitFor([&] { return f.app.receiveThread()->retried() >= 1; }));
    ::sem_post(f.producer.dcMutex);
    std::atomic<bool> done {false};
    // Another holder of the producer-side mutex, sometimes for longer than the
    // viewer waits for it, so both the plain and the retry path run.
    std::thread contender([&] {
        unsigned n = 0;
        while (!done.load()) {
            if (!test::WaitSemaphore(f.producer.dcMutex, 1s))
                continue;
            std::this_thread::sleep_for(std::chrono::microseconds((n++ % 7 == 0) ? 40000 : 200));
            ::sem_post(f.producer.dcMutex);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    for (int i = 1; i < kRecords; ++i)
        ASSERT_TRUE(f.producer.Send(FiguresRecord(i)));
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkRunEnd)));
    const bool arrived = f.WaitForEvents(kRecords + 1);
    done.store(true);
    contender.join();
    ASSERT_TRUE(arrived);
    const auto figures = f.sink.Read<std::vector<EnobFigures>>([&] { return f.sink.figures; });
    ASSERT_EQ(figures.size(), static_cast<std::size_t>(kRecords));
    for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(figures[static_cast<std::size_t>(i)][0], i);
    EXPECT_EQ(f.Events().back(), "end");
    EXPECT_EQ(f.app.receiveThread()->received(), kRecords + 1u);
    // Both paths ran: records were put back, and others taken at once.
    EXPECT_GE(f.app.receiveThread()->retried(), 1u);
    EXPECT_LT(f.app.receiveThread()->retried(), kRecords + 1u);
}

TEST(Link, RecordWhoseMutexIsHeldPastTheWaitIsTakenLaterOnce)
{
    LinkFixture f;
    ASSERT_TRUE(f.app.OpenLink());
    // The producer announces a record while still holding the mutex.
    ASSERT_TRUE(test::WaitSemaphore(f.producer.dcEmpty, 1s));
    ASSERT_TRUE(test::WaitSemaphore(f.producer.dcMutex, 1s));
    const auto record = FiguresRecord(42);
    std::memcpy(f.producer.dcMapping(), record.data(), record.size());
    ::sem_post(f.producer.dcCopy);
    // The viewer takes the announcement, gives up on the mutex and puts the
    // announcement back for a later try.
    ASSERT_TRUE(test::WaitFor([&] { return test::SemaphoreValue(f.producer.dcCopy) == 0; }));
    ASSERT_TRUE(test::WaitFor([&] { return test::SemaphoreValue(f.producer.dcCopy) == 1; }));
    EXPECT_GE(f.app.receiveThread()->retried(), 1u);
    EXPECT_TRUE(f.Events().empty());
    ::sem_post(f.producer.dcMutex);
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkRunEnd)));
    ASSERT_TRUE(f.WaitForEvents(2));
    EXPECT_EQ(f.Events(), (std::vector<std::string> {"figures", "end"}));
}

TEST(Link, WindowHandleRequestGetsTheExactReply)
{
    LinkFixture f;
    ASSERT_TRUE(f.app.OpenLink());
    // Request fields other than the type must not leak into the reply.
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkWindowHandle, 3, 7, 0x01020304u)));
    const auto reply = f.producer.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (std::vector<std::uint8_t> {0, 0, 0, 0, 6, 0, 4, 0, 0, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1}));
}

TEST(Link, ClicksQueueWhileTheProducerKeepsItsMappingAndGoOutInOrderOnceFreed)
{
    RawProducer::Options o;
    o.pcmEmptyInitial = 0; // the producer never says its mapping is free
    LinkFixture f(o);
    ASSERT_TRUE(f.app.OpenLink());
    for (int i = 0; i < 3; ++i)
        f.app.SendClickMessage();
    ASSERT_TRUE(test::WaitFor([&] { return f.app.accessThread()->queued() == 3; }));
    // Several retry rounds pass and nothing is written.
    EXPECT_FALSE(test::WaitSemaphore(f.producer.pcmCopy, 150ms));
    EXPECT_EQ(f.app.accessThread()->queued(), 3u);

    ::sem_post(f.producer.pcmEmpty);
    const std::vector<std::uint8_t> click {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const auto got = f.producer.Receive(); // frees the mapping for the next
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(*got, click);
    }
    EXPECT_FALSE(test::WaitSemaphore(f.producer.pcmCopy, 50ms));
}

TEST(Link, StoppingWithClicksStillQueuedFreesThem)
{
    RawProducer::Options o;
    o.pcmEmptyInitial = 0;
    LinkFixture f(o);
    ASSERT_TRUE(f.app.OpenLink());
    for (int i = 0; i < 5; ++i)
        f.app.SendClickMessage();
    ASSERT_TRUE(test::WaitFor([&] { return f.app.accessThread()->queued() == 5; }));
    f.app.CloseLink(); // the leak checker sees whether the five were freed
    EXPECT_EQ(f.app.runningThreadCount(), 0);
    EXPECT_EQ(f.app.openObjectCount(), 0);
    EXPECT_EQ(test::SemaphoreValue(f.producer.pcmCopy), 0);
}

TEST(Link, AProducerThatFloodsRequestsAndNeverReadsCannotGrowTheQueue)
{
    RawProducer::Options o;
    o.pcmEmptyInitial = 0; // it never frees its mapping for the replies
    LinkFixture f(o);
    ASSERT_TRUE(f.app.OpenLink());
    constexpr std::size_t kLimit = CThreadMapViewAccess::kQueueLimit;
    constexpr std::size_t kRequests = kLimit + 700;
    for (std::size_t i = 0; i < kRequests; ++i)
        ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkWindowHandle)));
    // The last request is followed by a record the view sees, so every
    // request before it has been answered (or dropped) by then.
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkRunEnd)));
    ASSERT_TRUE(f.WaitForEvents(1));
    EXPECT_EQ(f.app.accessThread()->queued(), kLimit);
    EXPECT_EQ(f.app.accessThread()->overflowed(), kRequests - kLimit);
    // A click while the queue is full is dropped and counted the same way.
    f.app.SendClickMessage();
    EXPECT_EQ(f.app.accessThread()->overflowed(), kRequests - kLimit + 1);

    // Once the producer reads, the queued replies go out in order, the
    // queue empties, and new messages are taken again.
    ::sem_post(f.producer.pcmEmpty);
    for (std::size_t i = 0; i < kLimit; ++i) {
        const auto reply = f.producer.Receive();
        ASSERT_TRUE(reply) << i;
        ASSERT_EQ(reply->size(), 16u);
        ASSERT_EQ((*reply)[4], kLinkWindowHandle);
    }
    EXPECT_FALSE(test::WaitSemaphore(f.producer.pcmCopy, 50ms));
    EXPECT_EQ(f.app.accessThread()->queued(), 0u);
    f.app.SendClickMessage();
    const auto click = f.producer.Receive();
    ASSERT_TRUE(click);
    EXPECT_EQ((*click)[4], kLinkClick);
}

TEST(Link, SemaphoresCutShortStallTheLinkButNeverEndTheViewer)
{
    LinkFixture f;
    ASSERT_TRUE(f.app.OpenLink());
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkRunEnd)));
    ASSERT_TRUE(f.WaitForEvents(1));
    const std::uint64_t before = GuardedPages::Replaced();
    // A producer truncates every semaphore file: the viewer's next touch of
    // one would end it with SIGBUS.
    const auto names = LinkNames::WithPrefix(f.producer.prefix());
    for (const std::string* n : {&names.dcMutex, &names.dcCopyEvent, &names.dcEmptyEvent, &names.pcmMutex,
             &names.pcmCopyEvent, &names.pcmEmptyEvent})
        ASSERT_EQ(::truncate(SemaphoreFilePath(*n).c_str(), 0), 0) << *n;
    // The receive thread waits on the copy event all the time, and a click
    // makes the access thread wait for the producer's empty event.
    f.app.SendClickMessage();
    ASSERT_TRUE(test::WaitFor([&] { return GuardedPages::Replaced() >= before + 2; }));
    EXPECT_EQ(f.app.runningThreadCount(), 3);
    f.app.CloseLink();
    EXPECT_EQ(f.app.runningThreadCount(), 0);
    EXPECT_EQ(f.app.openObjectCount(), 0);
}

struct LengthCase {
    const char* name;
    std::size_t mappingSize;
    std::uint16_t lengthField;
    bool delivered;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class OversizedLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(OversizedLength, RecordThatDoesNotFitIsDroppedAndTheLinkGoesOn)
{
    const auto& c = GetParam();
    RawProducer::Options o;
    o.dcSize = c.mappingSize;
    LinkFixture f(o);
    ASSERT_TRUE(f.app.OpenLink());
    // Only the header is written: the length field may claim far more.
    std::vector<std::uint8_t> header = test::MakeRecord(kLinkFigures);
    header[6] = static_cast<std::uint8_t>(c.lengthField);
    header[7] = static_cast<std::uint8_t>(c.lengthField >> 8);
    ASSERT_TRUE(f.producer.SendRaw(header.data(), header.size()));
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkRunEnd)));
    ASSERT_TRUE(f.WaitForEvents(c.delivered ? 2 : 1));
    const std::vector<std::string> expected = c.delivered ? std::vector<std::string> {"figures", "end"}
                                                          : std::vector<std::string> {"end"};
    EXPECT_EQ(f.Events(), expected);
    EXPECT_EQ(f.app.receiveThread()->dropped(), c.delivered ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, OversizedLength,
    ::testing::Values(LengthCase {"exactly_fills", 12 + 100, 100, true},
        LengthCase {"one_byte_past", 12 + 100, 101, false},
        LengthCase {"largest_field", 12 + 100, 0xFFFF, false},
        LengthCase {"page_sized_mapping_largest_field", 4096, 0xFFFF, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Link, MessagesTheViewerDoesNotActOnChangeNothing)
{
    LinkFixture f;
    ASSERT_TRUE(f.app.OpenLink());
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkClick)));
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(7, 0, 0, 0, std::vector<std::uint8_t>(8, 1))));
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkFigures, 0, 0, 0, std::vector<std::uint8_t>(40, 1))));
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkRunEnd)));
    ASSERT_TRUE(f.WaitForEvents(1));
    EXPECT_EQ(f.Events(), (std::vector<std::string> {"end"}));
    EXPECT_FALSE(test::WaitSemaphore(f.producer.pcmCopy, 20ms)); // and nothing was answered
}

TEST(Link, SamplePacketOf400BytesTravelsWholeToTheView)
{
    LinkFixture f;
    ASSERT_TRUE(f.app.OpenLink());
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkRunStart, 0, 3)));
    ASSERT_TRUE(f.WaitForEvents(1));
    std::vector<std::int32_t> values(100);
    for (int i = 0; i < 100; ++i)
        values[static_cast<std::size_t>(i)] = (i % 2 ? -1 : 1) * i * 1000003;
    // A stamp far past the run start flushes the packet at once.
    const std::uint32_t t = MonotonicTickMs() + 100000u;
    ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkSamples, 2, 0, t, test::SamplePayload(values))));
    ASSERT_TRUE(f.WaitForEvents(101));
    const auto samples = f.sink.Read<std::vector<test::LiveSample>>([&] { return f.sink.samples; });
    ASSERT_EQ(samples.size(), 100u);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(samples[i].value, values[i]) << i;
        ASSERT_EQ(samples[i].channel, 2);
        if (i > 0) {
            ASSERT_GE(samples[i].time, samples[i - 1].time);
        }
    }
}

struct PresenceCase {
    const char* name;
    unsigned objects;
    bool connected;
    int openBeforeClose;
};
void PrintTo(const PresenceCase& c, std::ostream* os) { *os << c.name; }

class Presence : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(Presence, OnlyTheViewerSideMutexAndMappingDecide)
{
    const auto& c = GetParam();
    RawProducer::Options o;
    o.objects = c.objects;
    LinkFixture f(o);
    EXPECT_EQ(f.app.OpenLink(), c.connected);
    EXPECT_EQ(f.app.openObjectCount(), c.openBeforeClose);
    EXPECT_EQ(f.app.runningThreadCount(), c.connected ? 3 : 0);
    if (c.connected) {
        // Whatever is missing, the viewer keeps going and stops in order.
        f.app.SendClickMessage();
        if (c.objects & RawProducer::kDcMapping) {
            ASSERT_TRUE(f.producer.Send(test::MakeRecord(kLinkRunEnd), 2s));
        }
    }
    f.app.CloseLink();
    EXPECT_EQ(f.app.openObjectCount(), 0);
    EXPECT_EQ(f.app.runningThreadCount(), 0);
    f.app.CloseLink(); // again: nothing left to do
    EXPECT_EQ(f.app.openObjectCount(), 0);
}

using R = RawProducer;
INSTANTIATE_TEST_SUITE_P(Table, Presence,
    ::testing::Values(PresenceCase {"all_eight", R::kAll, true, 8},
        PresenceCase {"none", 0, false, 0},
        PresenceCase {"mutex_without_mapping", R::kAll & ~R::kPcmMapping, false, 1},
        PresenceCase {"mapping_without_mutex", R::kAll & ~R::kPcmMutex, false, 0},
        PresenceCase {"only_the_two_tested", R::kPcmMutex | R::kPcmMapping, true, 2},
        PresenceCase {"producer_side_mutex_missing", R::kAll & ~R::kDcMutex, true, 7},
        PresenceCase {"viewer_side_events_missing", R::kAll & ~(R::kPcmCopy | R::kPcmEmpty), true, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Link, ProducerSideMutexMissingStillDeliversRecords)
{
    RawProducer::Options o;
    o.objects = R::kAll & ~R::kDcMutex;
    LinkFixture f(o);
    ASSERT_TRUE(f.app.OpenLink());
    // Without the mutex the test producer writes with the events alone.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(test::WaitSemaphore(f.producer.dcEmpty, 10s));
        const auto r = FiguresRecord(i);
        std::memcpy(f.producer.dcMapping(), r.data(), r.size());
        RawProducer::SetFlag(f.producer.dcCopy);
    }
    ASSERT_TRUE(f.WaitForEvents(3));
    EXPECT_EQ(f.Events(), (std::vector<std::string>(3, "figures")));
}

// Each record goes to the one viewer that copies it out, so a second viewer
// on the same producer would take part of the stream from the first.
TEST(Link, ASecondViewerIsTurnedAwayAndTakesNothing)
{
    LinkFixture first;
    ASSERT_TRUE(first.app.OpenLink());
    platform::SystemClock clock;
    CENOBApp second(clock, LinkNames::WithPrefix(first.producer.prefix()), FastTimings());
    test::RecordingSink secondSink;
    second.mainView().Attach(&secondSink);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(second.OpenLink());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(second.otherViewer(), std::optional<pid_t>(::getpid()));
    EXPECT_NE(said.find("another ENOB (process " + std::to_string(::getpid()) + ")"), std::string::npos) << said;
    EXPECT_EQ(second.runningThreadCount(), 0);
    EXPECT_EQ(second.ExitInstance(), 1);

    constexpr int kRecords = 50;
    for (int i = 0; i < kRecords; ++i)
        ASSERT_TRUE(first.producer.Send(FiguresRecord(i), 2s));
    ASSERT_TRUE(first.WaitForEvents(kRecords));
    EXPECT_EQ(first.Events().size(), static_cast<std::size_t>(kRecords));
    EXPECT_TRUE(secondSink.Read<bool>([&] { return secondSink.events.empty(); }));

    // Once the first has closed, the link is free for another.
    first.app.CloseLink();
    EXPECT_TRUE(second.OpenLink());
    EXPECT_FALSE(second.otherViewer());
    second.CloseLink();
    second.mainView().Detach(&secondSink);
    EXPECT_EQ(second.ExitInstance(), 0);
}

TEST(EnobApp, InitInstanceRunsTheDialogAndLeavesTheLinkClosed)
{
    struct Dialog final : EnobMainDialog {
        CENOBApp* app = nullptr;
        std::vector<std::string> calls;
        int threadsAtCreate = -1;
        int threadsWhileShown = -1;
        void Create() override
        {
            calls.push_back("create");
            threadsAtCreate = app->runningThreadCount();
        }
        void RunModal(bool quit) override
        {
            calls.push_back(quit ? "run, quit at once" : "run");
            threadsWhileShown = app->runningThreadCount();
        }
        void Destroy() override
        {
            calls.push_back("destroy");
            EXPECT_EQ(app->openObjectCount(), 0);
        }
    };
    for (bool producerThere : {true, false}) {
        std::unique_ptr<RawProducer> producer;
        std::string prefix = test::UniqueLinkPrefix();
        if (producerThere) {
            producer = std::make_unique<RawProducer>();
            prefix = producer->prefix();
        }
        platform::SystemClock clock;
        CENOBApp app(clock, LinkNames::WithPrefix(prefix), FastTimings());
        Dialog dialog;
        dialog.app = &app;
        EXPECT_FALSE(app.InitInstance(dialog));
        EXPECT_EQ(dialog.calls,
            (std::vector<std::string> {"create", producerThere ? "run" : "run, quit at once", "destroy"}));
        EXPECT_EQ(dialog.threadsAtCreate, 0); // the view is there before any link thread
        EXPECT_EQ(dialog.threadsWhileShown, producerThere ? 3 : 0);
        EXPECT_EQ(app.openObjectCount(), 0);
        EXPECT_EQ(app.ExitInstance(), 0);
    }
}

} // namespace
} // namespace qm::viewer
