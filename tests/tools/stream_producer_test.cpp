/*
 * Checks the producer side of the shared-memory link and its helpers. Each test takes a unique
 * name prefix, so the /dev/shm entries it counts are only its own. Stale objects are put in place
 * before `Create`, sending is checked against the mapping sizes, and a whole `RunProducer` run is
 * traced into an in-process `CENOBApp`. A table of arguments checks `ParseProducerOptions`, and
 * `ComputeFigures` is checked on a block whose figures are known.
 */
#include "tools/producer/producer_run.h"
#include "tools/producer/stream_producer.h"

#include "tests/viewer/link/raw_producer.h"
#include "tests/viewer/link/recording_sink.h"
#include "viewer/link/enob_app.h"

#include <ostream>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

namespace qm::tools {
namespace {

using namespace std::chrono_literals;
using viewer::LinkNames;

// Matches the prefix anywhere in the file name, so on Linux, where named semaphores also sit in
// /dev/shm, they are counted along with the mappings.
int CountShm(const std::string& prefix)
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm"))
        n += e.path().filename().string().find(prefix) != std::string::npos ? 1 : 0;
    return n;
}

int SemValue(const std::string& name)
{
    // The open flag is 0 rather than O_CREAT, so a missing semaphore gives -1 and the helper never
    // creates one.
    sem_t* s = ::sem_open(("/" + name).c_str(), 0);
    if (s == SEM_FAILED)
        return -1;
    const int v = test::SemaphoreValue(s);
    ::sem_close(s);
    return v;
}

long ShmSize(const std::string& name)
{
    std::error_code ec;
    // The error_code overload reports a missing file as -1 instead of throwing, which the size
    // checks can compare directly.
    const auto size = std::filesystem::file_size("/dev/shm/" + name, ec);
    return ec ? -1 : static_cast<long>(size);
}

TEST(StreamProducer, CreateReplacesStaleObjectsWithTheContractsInitialState)
{
    const std::string prefix = test::UniqueLinkPrefix();
    const auto names = LinkNames::WithPrefix(prefix);
    // What a crashed producer may have left: a signalled copy event, a held
    // mutex and a mapping of the wrong size.
    sem_t* stale = ::sem_open(("/" + names.dcCopyEvent).c_str(), O_CREAT, 0600, 5);
    ASSERT_NE(stale, SEM_FAILED);
    ::sem_close(stale);
    stale = ::sem_open(("/" + names.pcmMutex).c_str(), O_CREAT, 0600, 0);
    ASSERT_NE(stale, SEM_FAILED);
    ::sem_close(stale);
    const int fd = ::shm_open(("/" + names.pcmMapping).c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    // Three bytes matches neither size the producer asks for, so a producer that reused the object
    // would fail the size check below.
    ASSERT_EQ(::ftruncate(fd, 3), 0);
    ::close(fd);

    {
        // The two sizes are 1012 bytes for the DC mapping and 28 for the PCM one, and `ShmSize`
        // must report exactly these.
        StreamProducer producer(names, ProducerSizes {12 + 1000, 12 + 16});
        std::string error;
        ASSERT_TRUE(producer.Create(&error)) << error;
        // The stale values 5 (copy event) and 0 (mutex) must be gone: each mutex and each empty
        // event starts at 1 and each copy event at 0.
        const std::pair<const std::string*, int> expected[] = {
            {&names.dcMutex, 1}, {&names.dcCopyEvent, 0}, {&names.dcEmptyEvent, 1},
            {&names.pcmMutex, 1}, {&names.pcmCopyEvent, 0}, {&names.pcmEmptyEvent, 1},
        };
        for (const auto& [name, value] : expected)
            EXPECT_EQ(SemValue(*name), value) << *name;
        EXPECT_EQ(ShmSize(names.dcMapping), 12 + 1000);
        EXPECT_EQ(ShmSize(names.pcmMapping), 12 + 16);
        // Eight entries: the six semaphores listed above plus the two mappings.
        EXPECT_EQ(CountShm(prefix), 8);
    }
    EXPECT_EQ(CountShm(prefix), 0); // removed at exit
}

TEST(StreamProducer, FailedCreateLeavesNothingBehind)
{
    // A name longer than the system allows fails part way through.
    const std::string prefix = test::UniqueLinkPrefix();
    auto names = LinkNames::WithPrefix(prefix);
    // Only this one name is made too long, so the objects created before it must be taken away
    // again for the count to reach 0.
    names.pcmMutex = prefix + std::string(300, 'x');
    StreamProducer producer(names);
    std::string error;
    EXPECT_FALSE(producer.Create(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(CountShm(prefix), 0);
}

TEST(StreamProducer, SendWaitsForTheViewerAndRefusesWhatDoesNotFit)
{
    const auto names = LinkNames::WithPrefix(test::UniqueLinkPrefix());
    // Both mappings are 20 bytes here, so a message either fits whole or `Send` refuses it without
    // blocking the link.
    StreamProducer producer(names, ProducerSizes {12 + 8, 12 + 8});
    ASSERT_TRUE(producer.Create());
    EXPECT_FALSE(producer.Send(*MakeFiguresMessage({1, 2, 3, 4, 5, 6, 7}, 0), 10ms)); // 68 bytes > 20
    ASSERT_TRUE(producer.Send(*MakeRunEndMessage(1), 10ms));
    EXPECT_FALSE(producer.Send(*MakeRunEndMessage(2), 10ms)); // nobody took the first
    // The viewer side never wrote, so `Receive` gives null once its 1 ms has run out.
    EXPECT_EQ(producer.Receive(1ms), nullptr);
}

TEST(StreamProducer, OneRunReachesTheViewerWholeAndTheViewersMessagesComeBack)
{
    const auto names = LinkNames::WithPrefix(test::UniqueLinkPrefix());
    StreamProducer producer(names);
    ASSERT_TRUE(producer.Create());

    platform::SystemClock clock;
    test::RecordingSink sink;
    // The sink reports this value as its window handle, and `RunProducer` must record it as
    // `lastHandle`.
    sink.handle = 0x00C0FFEEu;
    viewer::CENOBApp app(clock, names);
    app.mainView().Attach(&sink);
    ASSERT_TRUE(app.OpenLink());
    // The click is sent before the run starts, and the report must count it exactly once.
    app.SendClickMessage();

    ProducerOptions options;
    options.channels = 3;
    options.speedClass = 7;
    options.seconds = 0.3;
    std::atomic<bool> stop {false};
    std::ostringstream log;
    const ProducerReport report = RunProducer(producer, options, stop, log);

    EXPECT_GT(report.samplesSent, 0u);
    // At speed class 7 the idle flush delivers the tail after the run end;
    // the run end itself may still be on its way when the last sample is in.
    ASSERT_TRUE(sink.WaitUntil([&] {
        return sink.samples.size() >= report.samplesSent
            && std::count(sink.events.begin(), sink.events.end(), "end") > 0;
    }));
    app.CloseLink();
    app.mainView().Detach(&sink);

    EXPECT_EQ(sink.samples.size(), report.samplesSent);
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.front(), "start 7");
    EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), "end"), 1);
    EXPECT_EQ(sink.figures.size(), 1u);
    // Five slots, one per channel allowed by the option table's upper bound; each starts at 0.
    std::array<std::int32_t, 5> lastTime {};
    for (const auto& s : sink.samples) {
        ASSERT_LT(s.channel, options.channels);
        // Per channel, sample times never go backwards, although samples of different channels
        // interleave.
        ASSERT_GE(s.time, lastTime[static_cast<std::size_t>(s.channel)]);
        lastTime[static_cast<std::size_t>(s.channel)] = s.time;
    }
    EXPECT_EQ(report.clicks, 1u);
    EXPECT_EQ(report.handleReplies, 1u);
    EXPECT_EQ(report.lastHandle, 0x00C0FFEEu);
}

// `channels` and `speed` are checked only when `ok` is true; failing cases leave them at 0.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    bool ok;
    int channels;
    int speed;
};
// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class ProducerOptionCases : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ProducerOptionCases, Parse)
{
    const auto& c = GetParam();
    ProducerOptions o;
    std::string error;
    ASSERT_EQ(ParseProducerOptions(c.args, o, error), c.ok) << error;
    if (c.ok) {
        EXPECT_EQ(o.channels, c.channels);
        EXPECT_EQ(o.speedClass, c.speed);
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// The defaults are 1 channel and speed class 5. Valid values reach up to 5 channels and speed 10,
// while 0 or 6 channels and speed 11 are refused. The last lambda names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(Table, ProducerOptionCases,
    ::testing::Values(OptionCase {"defaults", {}, true, 1, 5},
        OptionCase {"largest", {"--channels", "5", "--speed", "10"}, true, 5, 10},
        OptionCase {"no_channel", {"--channels", "0"}, false, 0, 0},
        OptionCase {"six_channels", {"--channels", "6"}, false, 0, 0},
        OptionCase {"speed_11", {"--speed", "11"}, false, 0, 0},
        OptionCase {"speed_not_a_number", {"--speed", "7x"}, false, 0, 0},
        OptionCase {"speed_without_value", {"--speed"}, false, 0, 0},
        OptionCase {"negative_seconds", {"--seconds", "-1"}, false, 0, 0},
        OptionCase {"prefix_with_slash", {"--prefix", "a/b"}, false, 0, 0},
        OptionCase {"unknown", {"--bogus"}, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProducerFigures, FromAKnownBlock)
{
    double f[7];
    ComputeFigures({0, 2, 0, 2}, f); // mean 1, RMS 1, peak-to-peak 2
    EXPECT_DOUBLE_EQ(f[4], 1.0);
    EXPECT_DOUBLE_EQ(f[5], 2.0);
    EXPECT_DOUBLE_EQ(f[2], 24.0);
    EXPECT_DOUBLE_EQ(f[6], 23.0);
    // Slot 3 lies log2(sqrt 12), about 1.79, below slot 2's 24, so about 22.21.
    EXPECT_NEAR(f[3], 24.0 - std::log2(std::sqrt(12.0)), 1e-12);
    EXPECT_NEAR(f[0], 2.0 * 2.5 / 8388608.0 * 1e9, 1e-9);
    // An empty block still fills the array, with slot 3 at 0.
    ComputeFigures({}, f);
    EXPECT_EQ(f[3], 0.0);
}

} // namespace
} // namespace qm::tools
