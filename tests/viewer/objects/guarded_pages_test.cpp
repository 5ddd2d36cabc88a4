// The guard's table of page ranges is fixed in size and shared by every
// link the process opens: each opening takes a range per object and each
// closing must give it back, and an object that finds the table full is
// not used unguarded.
#include "viewer/link/enob_app.h"
#include "viewer/objects/guarded_pages.h"
#include "viewer/objects/named_objects.h"

#include "tests/viewer/link/raw_producer.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::viewer {
namespace {

TEST(GuardedPages, GuardingAndReleasingTheSamePagesLeavesTheTableAsItWas)
{
    static const char pages[3][8192] = {};
    const std::size_t before = GuardedPages::GuardedRanges();
    for (std::size_t round = 0; round < 4 * GuardedPages::kCapacity; ++round) {
        const char* at = pages[round % 3];
        ASSERT_TRUE(GuardedPages::Guard(at, sizeof pages[0])) << round;
        ASSERT_TRUE(GuardedPages::Guard(at)) << round; // the same page twice: two ranges
        GuardedPages::Release(at);
        GuardedPages::Release(at);
        ASSERT_EQ(GuardedPages::GuardedRanges(), before) << round;
    }
    // Every free range is still there to be taken.
    std::size_t taken = 0;
    while (GuardedPages::Guard(pages[taken % 3]))
        ++taken;
    EXPECT_EQ(before + taken, GuardedPages::kCapacity);
    for (std::size_t i = 0; i < taken; ++i)
        GuardedPages::Release(pages[i % 3]);
    EXPECT_EQ(GuardedPages::GuardedRanges(), before);
}

TEST(GuardedPages, ALinkOpenedAndClosedManyTimesIsGuardedWholeEachTime)
{
    test::RawProducer producer;
    const std::size_t before = GuardedPages::GuardedRanges();
    // Eight objects a link: far more openings than the table holds links.
    LinkTimings quick;
    quick.stopCheck = std::chrono::milliseconds(5);
    for (std::size_t round = 0; round < GuardedPages::kCapacity; ++round) {
        platform::SystemClock clock;
        CENOBApp app(clock, LinkNames::WithPrefix(producer.prefix()), quick);
        ASSERT_TRUE(app.OpenLink()) << round;
        ASSERT_EQ(app.openObjectCount(), 8) << round;
        EXPECT_EQ(GuardedPages::GuardedRanges(), before + 8) << round;
        app.CloseLink();
        ASSERT_EQ(GuardedPages::GuardedRanges(), before) << round;
    }
}

TEST(GuardedPages, AnObjectThatCannotBeGuardedIsSaidAndNotUsedUnguarded)
{
    test::RawProducer producer;
    const LinkNames names = LinkNames::WithPrefix(producer.prefix());
    static const char filler[4096] = {};
    std::size_t filled = 0;
    while (GuardedPages::Guard(filler))
        ++filled;

    ::testing::internal::CaptureStderr();
    const auto semaphore = NamedSemaphore::Open(names.dcCopyEvent);
    const auto mapping = SharedMapping::Open(names.dcMapping);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(semaphore, nullptr);
    EXPECT_NE(said.find("semaphore /" + names.dcCopyEvent + " cannot be guarded"), std::string::npos) << said;
    // A mapping is read through its descriptor instead, which a cut object
    // cannot harm.
    ASSERT_NE(mapping, nullptr);
    EXPECT_FALSE(mapping->mapped());
    EXPECT_NE(said.find("shared memory /" + names.dcMapping + " cannot be guarded"), std::string::npos) << said;
    const auto record = test::MakeRecord(kLinkRunEnd);
    ASSERT_TRUE(producer.Send(record));
    const auto read = mapping->ReadRecord();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->type(), kLinkRunEnd);

    for (std::size_t i = 0; i < filled; ++i)
        GuardedPages::Release(filler);
    EXPECT_NE(NamedSemaphore::Open(names.dcCopyEvent), nullptr);
}

} // namespace
} // namespace qm::viewer
