// The watch on the producer, against the substitute producer program in a
// process of its own, ended as a user or the system would end it.
#include "viewer/objects/producer_watch.h"

#include "tests/viewer/link/producer_process.h"
#include "tests/viewer/link/wait_for.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::viewer {
namespace {

std::optional<ObjectId> ObjectOf(const std::string& mappingName)
{
    struct stat st {};
    if (::stat(("/dev/shm/" + mappingName).c_str(), &st) != 0)
        return std::nullopt;
    return ObjectId {st.st_dev, st.st_ino};
}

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

// A viewer is told by the lock it holds on the link, not by its program
// file: an installed copy of ENOB runs another file than this test, and a
// fork of this test runs the same one.
TEST(ProducerWatch, AViewerOnTheSameObjectsIsNoProducer)
{
    for (const bool installedCopy : {true, false}) {
        SCOPED_TRACE(installedCopy ? "the ENOB program" : "a fork of this program holding a viewer's lock");
        test::ProducerProcess producer(QM_ENOB_PRODUCER, {"--seconds", "1000"});
        ASSERT_TRUE(producer.WaitReady());
        const LinkNames names = LinkNames::WithPrefix(producer.prefix());
        std::optional<test::ViewerProcess> enob;
        pid_t viewer = -1;
        if (installedCopy) {
            enob.emplace(QM_ENOB, producer.prefix());
            // It took the run start: its objects are open and mapped.
            ASSERT_TRUE(producer.WaitOutput("viewer connected")) << enob->output();
            viewer = enob->pid();
        } else {
            const std::string posix = PosixObjectName(names.pcmMapping);
            const pid_t parent = ::getpid();
            viewer = ::fork();
            if (viewer == 0) {
                // System calls only: takes the lock and maps the object as a viewer does.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                const int fd = ::shm_open(posix.c_str(), O_RDONLY, 0);
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0
                    || ::mmap(nullptr, 12, PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED)
                    ::_exit(1);
                if (::getppid() == parent)
                    ::pause();
                ::_exit(0);
            }
            ASSERT_GT(viewer, 0);
            ASSERT_TRUE(test::WaitFor([&] { return ViewerHolding(*ObjectOf(names.pcmMapping)) == viewer; }));
        }
        auto watch = ProducerWatch::Capture(names);
        ASSERT_TRUE(watch);
        EXPECT_EQ(watch->holders(), std::vector<pid_t> {producer.pid()});
        producer.Signal(SIGKILL);
        ASSERT_TRUE(producer.WaitEnded());
        EXPECT_TRUE(watch->Gone());
        if (enob) {
            enob->Signal(SIGTERM);
            const auto status = enob->WaitExit();
            ASSERT_TRUE(status);
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        } else {
            ::kill(viewer, SIGKILL);
            ::waitpid(viewer, nullptr, 0);
        }
    }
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
