#include "viewer/link/named_objects.h"

#include "viewer/link/guarded_pages.h"
#include "viewer/link/semaphore_wait.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h> // shm_open
#include <sys/stat.h>
#include <unistd.h>

namespace qm::viewer {

LinkNames LinkNames::WithPrefix(const std::string& prefix)
{
    LinkNames n;
    for (std::string* s : {&n.pcmMapping, &n.pcmMutex, &n.pcmCopyEvent, &n.pcmEmptyEvent, &n.dcMapping,
             &n.dcMutex, &n.dcCopyEvent, &n.dcEmptyEvent})
        *s = prefix + *s;
    return n;
}

std::string PosixObjectName(const std::string& name)
{
    return "/" + name;
}

std::uint32_t MonotonicTickMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

namespace {

// Says why an object of another user is left alone.
void ReportForeignOwner(const std::string& what, uid_t owner)
{
    std::fprintf(stderr, "ENOB: %s belongs to user %u, not to this user (%u); not opened\n", what.c_str(),
        static_cast<unsigned>(owner), static_cast<unsigned>(::geteuid()));
}

// The object behind fd belongs to the viewer's own user.
bool OwnedByUs(int fd, const std::string& what)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    if (st.st_uid != ::geteuid()) {
        ReportForeignOwner(what, st.st_uid);
        return false;
    }
    return true;
}

} // namespace

std::string SemaphoreFilePath(const std::string& name)
{
    return "/dev/shm/sem." + name;
}

std::unique_ptr<NamedSemaphore> NamedSemaphore::Open(const std::string& name)
{
    // Checked before sem_open, which gives no descriptor to check. Only the
    // owner may remove or replace the file in the shared sticky folder, so
    // one that is ours now stays ours.
    const std::string file = SemaphoreFilePath(name);
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    const bool ours = OwnedByUs(fd, "semaphore " + PosixObjectName(name));
    ::close(fd);
    if (!ours)
        return nullptr;
    sem_t* sem = ::sem_open(PosixObjectName(name).c_str(), 0);
    if (sem == SEM_FAILED)
        return nullptr;
    // The producer may cut the file short at any moment: a fault on its page
    // then stalls this semaphore instead of ending the viewer.
    GuardedPages::Guard(sem);
    return std::unique_ptr<NamedSemaphore>(new NamedSemaphore(sem));
}

NamedSemaphore::~NamedSemaphore()
{
    GuardedPages::Release(sem_);
    ::sem_close(sem_);
}

bool NamedSemaphore::TimedWait(std::chrono::milliseconds timeout)
{
    return WaitSemaphore(sem_, timeout);
}

void NamedSemaphore::Post()
{
    ::sem_post(sem_);
}

int NamedSemaphore::Value() const
{
    int value = 0;
    ::sem_getvalue(sem_, &value);
    return value;
}

std::unique_ptr<NamedMutex> NamedMutex::Open(const std::string& name)
{
    auto sem = NamedSemaphore::Open(name);
    if (!sem)
        return nullptr;
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(sem)));
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name)
{
    auto sem = NamedSemaphore::Open(name);
    if (!sem)
        return nullptr;
    return std::unique_ptr<NamedEvent>(new NamedEvent(std::move(sem)));
}

void NamedEvent::Set()
{
    if (sem_->Value() == 0)
        sem_->Post();
}

void NamedEvent::Reset()
{
    while (sem_->TimedWait(std::chrono::milliseconds(0))) {
    }
}

std::unique_ptr<SharedMapping> SharedMapping::Open(const std::string& name)
{
    const int fd = ::shm_open(PosixObjectName(name).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (!OwnedByUs(fd, "shared memory " + PosixObjectName(name)) || ::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    // An empty object is taken too: the producer may be cutting it short at
    // this very moment, and every record is checked against its size anyway.
    return std::unique_ptr<SharedMapping>(new SharedMapping(fd, static_cast<std::size_t>(st.st_size)));
}

SharedMapping::~SharedMapping()
{
    ::close(fd_);
}

namespace {

// Bytes read from `offset` on, fewer only where the object ends or a read fails.
std::size_t ReadAt(int fd, std::uint8_t* into, std::size_t count, std::size_t offset)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, into + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool WriteAt(int fd, const std::uint8_t* from, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd, from + done, count - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The first read of a record asks for at least this much, so that a stream
// of small records needs one system call each.
constexpr std::size_t kMinFirstRead = 256;

} // namespace

LinkMessagePtr SharedMapping::ReadRecord(LinkMessagePtr reuse)
{
    LinkMessagePtr message = reuse ? std::move(reuse) : NewLinkMessage(0);
    const std::size_t first = std::max(firstRead_, kMinFirstRead);
    message->ResizeBlock(first);
    const std::size_t got = ReadAt(fd_, message->data(), first, 0);
    if (got < kLinkHeaderSize)
        return nullptr;
    const std::size_t total = kLinkHeaderSize + ReadLe16(message->data() + link_offset::kLength);
    if (total > got) {
        // The object ended before the record did.
        if (got < first)
            return nullptr;
        message->ResizeBlock(total);
        if (ReadAt(fd_, message->data() + got, total - got, got) != total - got)
            return nullptr;
    }
    message->ResizeBlock(total);
    firstRead_ = total;
    return message;
}

bool SharedMapping::WriteRecord(const LinkMessage& message)
{
    // A write past the end would make the producer's object larger.
    if (size() < message.size())
        return false;
    return WriteAt(fd_, message.data(), message.size());
}

std::size_t SharedMapping::size() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size <= 0)
        return 0;
    return static_cast<std::size_t>(st.st_size);
}

} // namespace qm::viewer
