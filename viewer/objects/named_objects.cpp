#include "viewer/objects/named_objects.h"

#include "viewer/objects/guarded_pages.h"
#include "viewer/objects/object_holders.h"
#include "viewer/objects/semaphore_wait.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h> // flock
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

// Says why an object is not used the way it was meant to be.
void ReportUnguarded(const std::string& what, const char* instead)
{
    std::fprintf(stderr, "ENOB: %s cannot be guarded against a producer that cuts it short; %s\n", what.c_str(),
        instead);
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
    // then stalls this semaphore instead of ending the viewer. Unguarded, the
    // same cut would end the viewer, so such a semaphore is not used.
    if (!GuardedPages::Guard(sem)) {
        ReportUnguarded("semaphore " + PosixObjectName(name), "not used");
        ::sem_close(sem);
        return nullptr;
    }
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

std::unique_ptr<SharedMapping> SharedMapping::Open(const std::string& name, Claim claim,
    std::optional<pid_t>* otherViewer)
{
    const std::string what = "shared memory " + PosixObjectName(name);
    const int fd = ::shm_open(PosixObjectName(name).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (!OwnedByUs(fd, what) || ::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Taken before the object is mapped, so that a viewer turned away does not
    // show among the processes that hold it. The lock goes with the
    // descriptor: it is given back when the viewer ends, however it ends.
    if (claim == Claim::ViewerAlone && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (otherViewer)
            *otherViewer = ViewerHolding(ObjectId {st.st_dev, st.st_ino});
        ::close(fd);
        return nullptr;
    }
    // An empty object is taken too: the producer may be cutting it short at
    // this very moment, and every record is checked against its size anyway.
    std::unique_ptr<SharedMapping> mapping(new SharedMapping(fd, static_cast<std::size_t>(st.st_size)));
    if (!mapping->MapView())
        ReportUnguarded(what, "read through its descriptor instead");
    return mapping;
}

SharedMapping::~SharedMapping()
{
    DropView();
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

SharedMapping::SharedMapping(int fd, std::size_t size) : fd_(fd), openedSize_(size)
{
}

bool SharedMapping::MapView()
{
    if (openedSize_ < kLinkHeaderSize)
        return true;
    void* view = ::mmap(nullptr, openedSize_, PROT_READ, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED)
        return true; // the descriptor serves as well
    if (!GuardedPages::Guard(view, openedSize_)) {
        ::munmap(view, openedSize_);
        return false;
    }
    view_ = static_cast<const std::uint8_t*>(view);
    viewSize_ = openedSize_;
    return true;
}

void SharedMapping::DropView()
{
    if (!view_)
        return;
    GuardedPages::Release(view_);
    ::munmap(const_cast<std::uint8_t*>(view_), viewSize_);
    view_ = nullptr;
    viewSize_ = 0;
}

bool SharedMapping::CopyFromView(LinkMessage& message)
{
    const std::uint64_t replaced = GuardedPages::Replaced();
    // The length is taken from the copied header, so that record and length
    // agree whatever the producer writes meanwhile.
    message.ResizeBlock(kLinkHeaderSize);
    std::memcpy(message.data(), view_, kLinkHeaderSize);
    const std::size_t total = kLinkHeaderSize + message.payloadLength();
    if (total <= viewSize_) {
        message.ResizeBlock(total);
        std::memcpy(message.payload(), view_ + kLinkHeaderSize, total - kLinkHeaderSize);
    }
    if (GuardedPages::Replaced() != replaced) {
        // A page read as zeros: the object was cut short under us. What we
        // copied is not the producer's record, and the mapping stays zeros.
        DropView();
        return false;
    }
    return total <= viewSize_;
}

LinkMessagePtr SharedMapping::ReadRecord(LinkMessagePtr reuse)
{
    LinkMessagePtr message = reuse ? std::move(reuse) : NewLinkMessage(0);
    if (view_ && CopyFromView(*message))
        return message;
    return ReadThroughDescriptor(std::move(message));
}

LinkMessagePtr SharedMapping::ReadThroughDescriptor(LinkMessagePtr message)
{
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
