/*
 * Tests the named objects through which the viewer and a producer share a link: semaphores used as
 * events and mutexes, and shared memory read and written as whole records. A RawProducer creates
 * the objects under a unique prefix. Each test opens them by name through LinkNames, then reads or
 * alters the raw semaphores and memory directly to check what the wrappers did. The cases cover
 * opening without creating, records that claim more than the object holds, an object shrunk or
 * emptied under an open mapping, faults on unguarded pages, objects owned by another user, and the
 * millisecond tick.
 */
#include "viewer/objects/named_objects.h"

#include "tests/viewer/link/raw_producer.h"
#include "viewer/objects/link_message.h"
#include "viewer/link/link_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::viewer {
namespace {

using test::RawProducer;

// Nothing under this fresh prefix exists. The raw sem_open and shm_open below pass no create flag,
// so their failure shows that Open left nothing behind.
TEST(NamedObjects, OpenNeverCreates)
{
    const auto names = LinkNames::WithPrefix(test::UniqueLinkPrefix());
    EXPECT_EQ(NamedMutex::Open(names.pcmMutex), nullptr);
    EXPECT_EQ(NamedEvent::Open(names.dcCopyEvent), nullptr);
    EXPECT_EQ(SharedMapping::Open(names.pcmMapping), nullptr);
    // Still absent afterwards.
    sem_t* sem = ::sem_open(PosixObjectName(names.pcmMutex).c_str(), 0);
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
    // Set posts only while the flag is clear, so two Sets leave the semaphore at 1, not 2.
    EXPECT_EQ(test::SemaphoreValue(producer.dcCopy), 1);
    EXPECT_TRUE(copy->Wait(std::chrono::milliseconds(0)));
    // The pending post lets a zero wait succeed, and taking it clears the flag, so the next wait
    // times out.
    EXPECT_FALSE(copy->Wait(std::chrono::milliseconds(1))); // the wait consumed it

    // After the extra post the value is 2. Reset must drain every post to reach 0, not only one.
    EXPECT_TRUE(empty->IsSet()); // created free
    ::sem_post(producer.dcEmpty); // a careless producer posting twice
    empty->Reset();
    EXPECT_EQ(test::SemaphoreValue(producer.dcEmpty), 0);

    // Lock waits on the semaphore and Unlock posts it, so one lock and unlock cycle returns the
    // value to 1.
    EXPECT_TRUE(mutex->Lock(std::chrono::milliseconds(0)));
    EXPECT_FALSE(mutex->Lock(std::chrono::milliseconds(1)));
    mutex->Unlock();
    EXPECT_EQ(test::SemaphoreValue(producer.dcMutex), 1);
}

// Records of these payload lengths, one after the other in one object of
// 12 + 333 bytes: small and large ones in turn, so that both the one-read
// path and the path that reads the rest of a longer record are taken.
TEST(NamedObjects, MappingCopiesWholeRecords)
{
    RawProducer::Options o;
    o.dcSize = 12 + 333;
    RawProducer producer(o);
    auto mapping = SharedMapping::Open(LinkNames::WithPrefix(producer.prefix()).dcMapping);
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->size(), 12u + 333u);

    struct Case {
        std::uint16_t length;
        bool fits;
    };
    LinkMessagePtr spare;
    // With a 345-byte object, 333 is the largest payload that fits. Lengths 334 and 0xFFFF point
    // past the end and must give null, while small and large rows alternate between the two read
    // paths.
    for (const Case c : {Case {4, true}, Case {333, true}, Case {4, true}, Case {244, true}, Case {245, true},
             Case {0, true}, Case {334, false}, Case {0xFFFF, false}, Case {8, true}}) {
        SCOPED_TRACE(c.length);
        std::vector<std::uint8_t> payload(std::min<std::size_t>(c.length, 333));
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<std::uint8_t>(i * 7 + c.length);
        auto record = test::MakeRecord(1, 2, 3, 0x01020304u, payload);
        // The length field is overwritten after the record is built, so refused rows claim more
        // bytes than were written.
        record[6] = static_cast<std::uint8_t>(c.length);
        record[7] = static_cast<std::uint8_t>(c.length >> 8);
        std::memcpy(producer.dcMapping(), record.data(), record.size());

        // Each successful result is handed back as the spare for the next read.
        LinkMessagePtr m = mapping->ReadRecord(std::move(spare));
        ASSERT_EQ(m != nullptr, c.fits) << "a length field past the object's end is a malformed record";
        if (!m)
            continue;
        EXPECT_EQ(std::vector<std::uint8_t>(m->data(), m->data() + m->size()), record);
        spare = std::move(m);
    }

    const LinkMessagePtr reply = MakeWindowHandleReply(0xA1B2C3D4u);
    ASSERT_TRUE(mapping->WriteRecord(*reply));
    EXPECT_EQ(std::vector<std::uint8_t>(producer.dcMapping(), producer.dcMapping() + reply->size()),
        std::vector<std::uint8_t>(reply->data(), reply->data() + reply->size()));
}

TEST(NamedObjects, AShrunkObjectGivesAShortRecordNotACrash)
{
    RawProducer::Options o;
    o.dcSize = 12 + 333;
    RawProducer producer(o);
    const auto names = LinkNames::WithPrefix(producer.prefix());
    auto mapping = SharedMapping::Open(names.dcMapping);
    ASSERT_TRUE(mapping);
    EXPECT_TRUE(mapping->mapped());
    const auto record = test::MakeRecord(1, 0, 0, 0x01020304u, std::vector<std::uint8_t>(300, 0x11));
    std::memcpy(producer.dcMapping(), record.data(), record.size());
    ASSERT_NE(mapping->ReadRecord(), nullptr);

    // A producer shrinks the object under the viewer: a mapped page past its
    // new end would end the viewer with SIGBUS. Within the last page the
    // bytes past the end read as zeros; a page wholly past it is cut short.
    const int fd = ::shm_open(PosixObjectName(names.dcMapping).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    const LinkMessagePtr reply = MakeWindowHandleReply(7);
    // Each smaller size is applied under the open mapping. size() follows the object, and any
    // record read must match the object's bytes up to its end with zeros past it.
    for (const off_t shorter : {off_t(200), off_t(15), off_t(8), off_t(0)}) {
        SCOPED_TRACE(shorter);
        ASSERT_EQ(::ftruncate(fd, shorter), 0);
        EXPECT_EQ(mapping->size(), static_cast<std::size_t>(shorter));
        const LinkMessagePtr m = mapping->ReadRecord();
        if (m) {
            // What the object holds up to its end, zeros past it.
            std::vector<std::uint8_t> expected(m->size(), 0);
            ASSERT_EQ(::pread(fd, expected.data(), expected.size(), 0),
                std::min<ssize_t>(shorter, static_cast<ssize_t>(expected.size())));
            EXPECT_EQ(std::vector<std::uint8_t>(m->data(), m->data() + m->size()), expected);
        }
        // At size 0 nothing is left to read, and the mapping switches to reads through the
        // descriptor for good.
        if (shorter == 0) {
            EXPECT_EQ(m, nullptr) << "nothing left of the object is a malformed record";
            EXPECT_FALSE(mapping->mapped()) << "a cut page is read through the descriptor from then on";
        }
        // Of the sizes tried, only 200 reaches the 16-byte bound, so only there is the reply
        // written.
        EXPECT_EQ(mapping->WriteRecord(*reply), shorter >= 16) << "written only where it fits";
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        // fstat confirms that WriteRecord never grew the producer's object.
        EXPECT_EQ(st.st_size, shorter) << "a write never makes the producer's object larger";
    }
    // openedSize keeps the 345 bytes seen at open while size() shows the current 0, so this read
    // gives null.
    EXPECT_EQ(mapping->openedSize(), 12u + 333u);
    EXPECT_EQ(mapping->ReadRecord(), nullptr) << "a short object is a malformed record";

    // Given its size back, the object is read again, through the descriptor.
    ASSERT_EQ(::ftruncate(fd, 12 + 333), 0);
    ASSERT_EQ(::pwrite(fd, record.data(), record.size(), 0), static_cast<ssize_t>(record.size()));
    const LinkMessagePtr back = mapping->ReadRecord();
    ASSERT_TRUE(back);
    EXPECT_EQ(std::vector<std::uint8_t>(back->data(), back->data() + back->size()), record);

    // Empty when the viewer opens it: taken all the same, and read once the
    // producer gives it its size again.
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    // Opening an empty object still succeeds. Its first read is null, and it reads normally once
    // resized.
    auto late = SharedMapping::Open(names.dcMapping);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->ReadRecord(), nullptr);
    ASSERT_EQ(::ftruncate(fd, 12 + 333), 0);
    ASSERT_EQ(::pwrite(fd, record.data(), record.size(), 0), static_cast<ssize_t>(record.size()));
    const LinkMessagePtr again = late->ReadRecord();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), record.size());
    ::close(fd);
}

// Opening an event installs the fault guard for semaphore pages. The child then writes to a shared
// page it has truncated away, which must still kill it. Unlinking right after creation keeps the
// name from outliving the child, and the empty pattern accepts any output.
TEST(NamedObjectsDeathTest, AFaultOnAPageNobodyGuardsStillEndsTheProcess)
{
    // The guard for semaphore pages is installed; a fault anywhere else is
    // not the link's to mend.
    RawProducer producer;
    ASSERT_TRUE(NamedEvent::Open(LinkNames::WithPrefix(producer.prefix()).dcCopyEvent));
    EXPECT_DEATH(
        {
            const std::string name = "/" + test::UniqueLinkPrefix() + "unguarded";
            const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
            ::shm_unlink(name.c_str());
            (void)::ftruncate(fd, 4096);
            auto* p = static_cast<volatile std::uint8_t*>(
                ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
            (void)::ftruncate(fd, 0);
            p[0] = 1;
        },
        "");
}

TEST(NamedObjects, ObjectsOfAnotherUserAreRefused)
{
    // Handing objects to another uid needs root, so other runs skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged test can give objects to another user";
    RawProducer producer;
    const auto names = LinkNames::WithPrefix(producer.prefix());
    constexpr uid_t kOther = 65534;
    const int fd = ::shm_open(PosixObjectName(names.pcmMapping).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchown(fd, kOther, kOther), 0);
    ::close(fd);
    // Semaphores are chowned through their backing files, the mapping through its descriptor.
    ASSERT_EQ(::chown(SemaphoreFilePath(names.pcmMutex).c_str(), kOther, kOther), 0);
    ASSERT_EQ(::chown(SemaphoreFilePath(names.dcCopyEvent).c_str(), kOther, kOther), 0);

    ::testing::internal::CaptureStderr();
    // Each of the three objects is refused, and stderr names the object and its owner.
    EXPECT_EQ(SharedMapping::Open(names.pcmMapping), nullptr);
    EXPECT_EQ(NamedMutex::Open(names.pcmMutex), nullptr);
    EXPECT_EQ(NamedEvent::Open(names.dcCopyEvent), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(PosixObjectName(names.pcmMapping) + " belongs to user 65534"), std::string::npos) << said;
    EXPECT_NE(said.find(PosixObjectName(names.pcmMutex)), std::string::npos) << said;
    // The user's own objects still open.
    EXPECT_NE(SharedMapping::Open(names.dcMapping), nullptr);
    // The refusal depends on the owner, so objects still held by the test's user open as before.
    EXPECT_NE(NamedMutex::Open(names.dcMutex), nullptr);
}

TEST(NamedObjects, TickIsTheMonotonicClockInMilliseconds)
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The CLOCK_MONOTONIC reading is taken before the call, in milliseconds, cut to 32 bits. The
    // unsigned difference stays correct across a wrap and must be under one second.
    const auto before = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
    const std::uint32_t tick = MonotonicTickMs();
    EXPECT_LT(static_cast<std::uint32_t>(tick - before), 1000u);
}

} // namespace
} // namespace qm::viewer
