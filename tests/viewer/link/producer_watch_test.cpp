// The watch on the producer, against the substitute producer program in a
// process of its own, ended as a user or the system would end it.
#include "viewer/link/producer_watch.h"

#include "tests/viewer/link/producer_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::viewer {
namespace {

TEST(ProducerWatch, AProducerThatEndsIsGoneWhetherItsObjectsStayOrNot)
{
    const struct {
        const char* name;
        int signal;
        bool objectsStay;
    } cases[] = {
        {"killed outright", SIGKILL, true},
        {"asked to end", SIGTERM, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProducerProcess producer(QM_ENOB_PRODUCER, {"--seconds", "1000"});
        ASSERT_TRUE(producer.WaitReady());
        const LinkNames names = LinkNames::WithPrefix(producer.prefix());
        auto watch = ProducerWatch::Capture(names);
        ASSERT_TRUE(watch);
        EXPECT_EQ(watch->holders(), std::vector<pid_t> {producer.pid()});
        EXPECT_FALSE(watch->Gone());

        producer.Signal(c.signal);
        // Not collected yet: a killed producer whose parent does not collect
        // it stays a zombie, which holds nothing.
        ASSERT_TRUE(producer.WaitEnded());
        EXPECT_EQ(SharedMapping::Open(names.pcmMapping) != nullptr, c.objectsStay);
        EXPECT_TRUE(watch->Gone());
        producer.Reap();
        EXPECT_TRUE(watch->Gone()); // and stays gone
    }
}

TEST(ProducerWatch, AnotherViewerOnTheSameObjectsIsNoProducer)
{
    test::ProducerProcess producer(QM_ENOB_PRODUCER, {"--seconds", "1000"});
    ASSERT_TRUE(producer.WaitReady());
    const LinkNames names = LinkNames::WithPrefix(producer.prefix());
    const auto mapping = SharedMapping::Open(names.pcmMapping);
    ASSERT_TRUE(mapping);
    // A second copy of this program with the objects mapped: a fork runs
    // the same program file and keeps the mapping.
    const pid_t parent = ::getpid();
    const pid_t viewer = ::fork();
    if (viewer == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == parent)
            ::pause();
        ::_exit(0);
    }
    ASSERT_GT(viewer, 0);
    auto watch = ProducerWatch::Capture(names);
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->holders(), std::vector<pid_t> {producer.pid()});
    producer.Signal(SIGKILL);
    ASSERT_TRUE(producer.WaitEnded());
    EXPECT_TRUE(watch->Gone());
    ::kill(viewer, SIGKILL);
    ::waitpid(viewer, nullptr, 0);
}

TEST(ProducerWatch, AProducerInThisProcessIsWatchedByItsNamesAlone)
{
    auto producer = std::make_unique<test::RawProducer>();
    const LinkNames names = LinkNames::WithPrefix(producer->prefix());
    auto watch = ProducerWatch::Capture(names);
    ASSERT_TRUE(watch);
    EXPECT_TRUE(watch->holders().empty());
    EXPECT_FALSE(watch->Gone());
    producer.reset();
    EXPECT_TRUE(watch->Gone());
    EXPECT_FALSE(ProducerWatch::Capture(names)); // nothing to watch without the objects
}

} // namespace
} // namespace qm::viewer
