/*
 * Tests the viewer's wrappers for named semaphores and shared memory against objects made by
 * RawProducer with raw POSIX calls. Opening never creates anything, an event is a flag that a wait
 * consumes and a reset empties, a mutex is a semaphore waited on and posted, a mapping spans the
 * whole object and shares its bytes, and the tick is the monotonic clock in milliseconds.
 */
#include "viewer/link/named_objects.h"

#include "tests/viewer/link/raw_producer.h"

#include <gtest/gtest.h>

namespace qm::viewer {
namespace {

using test::RawProducer;

TEST(NamedObjects, OpenNeverCreates)
{
    const auto names = LinkNames::WithPrefix(test::UniqueLinkPrefix());
    EXPECT_EQ(NamedMutex::Open(names.pcmMutex), nullptr);
    EXPECT_EQ(NamedEvent::Open(names.dcCopyEvent), nullptr);
    EXPECT_EQ(SharedMapping::Open(names.pcmMapping), nullptr);
    // Still absent afterwards.
    sem_t* sem = ::sem_open(PosixObjectName(names.pcmMutex).c_str(), 0);
    // Opening without O_CREAT only finds existing semaphores, so SEM_FAILED shows the failed Open
    // left none behind.
    EXPECT_EQ(sem, SEM_FAILED);
    const int fd = ::shm_open(PosixObjectName(names.pcmMapping).c_str(), O_RDONLY, 0);
    EXPECT_LT(fd, 0);
}

TEST(NamedObjects, EventIsAFlagAndMutexAWaitAndPost)
{
    RawProducer producer;
    const auto names = LinkNames::WithPrefix(producer.prefix());
    auto copy = NamedEvent::Open(names.dcCopyEvent);
    auto empty = NamedEvent::Open(names.dcEmptyEvent);
    auto mutex = NamedMutex::Open(names.dcMutex);
    ASSERT_TRUE(copy && empty && mutex);

    EXPECT_FALSE(copy->IsSet());
    copy->Set();
    copy->Set(); // setting a set flag adds nothing
    EXPECT_EQ(test::SemaphoreValue(producer.dcCopy), 1);
    EXPECT_TRUE(copy->Wait(std::chrono::milliseconds(0)));
    EXPECT_FALSE(copy->Wait(std::chrono::milliseconds(1))); // the wait consumed it

    EXPECT_TRUE(empty->IsSet()); // created free
    ::sem_post(producer.dcEmpty); // a careless producer posting twice
    empty->Reset();
    EXPECT_EQ(test::SemaphoreValue(producer.dcEmpty), 0);

    // A zero timeout takes the free mutex; the second lock finds the count at zero and times out.
    EXPECT_TRUE(mutex->Lock(std::chrono::milliseconds(0)));
    EXPECT_FALSE(mutex->Lock(std::chrono::milliseconds(1)));
    mutex->Unlock();
    EXPECT_EQ(test::SemaphoreValue(producer.dcMutex), 1);
}

TEST(NamedObjects, MappingCoversTheWholeObjectAndSharesItsBytes)
{
    RawProducer::Options o;
    // 12 header bytes plus 333 give 345, so index 344 below is the object's last byte.
    o.dcSize = 12 + 333;
    RawProducer producer(o);
    auto mapping = SharedMapping::Open(LinkNames::WithPrefix(producer.prefix()).dcMapping);
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->size(), 12u + 333u);
    producer.dcMapping()[344] = 0x7E;
    EXPECT_EQ(mapping->data()[344], 0x7E);
}

TEST(NamedObjects, TickIsTheMonotonicClockInMilliseconds)
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Read before the tick, so the difference is small and never negative.
    const auto before = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
    const std::uint32_t tick = MonotonicTickMs();
    // Unsigned subtraction stays right even if the 32-bit millisecond count wraps between the two
    // reads.
    EXPECT_LT(static_cast<std::uint32_t>(tick - before), 1000u);
}

} // namespace
} // namespace qm::viewer
