#include "viewer/link/named_objects.h"

#include "viewer/link/semaphore_wait.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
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
    return std::unique_ptr<NamedSemaphore>(new NamedSemaphore(sem));
}

NamedSemaphore::~NamedSemaphore()
{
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
    if (!OwnedByUs(fd, "shared memory " + PosixObjectName(name)) || ::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    // The descriptor stays open for the size checks.
    return std::unique_ptr<SharedMapping>(new SharedMapping(fd, static_cast<std::uint8_t*>(p), size));
}

SharedMapping::~SharedMapping()
{
    ::munmap(data_, size_);
    ::close(fd_);
}

std::size_t SharedMapping::size() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size <= 0)
        return 0;
    return std::min(size_, static_cast<std::size_t>(st.st_size));
}

} // namespace qm::viewer
