#pragma once
// The viewer's side of the named objects a producer creates: POSIX
// shared-memory objects for the mappings and POSIX named semaphores for the
// mutexes and events. The viewer only opens them, never creates or removes
// them, and only when they belong to the viewer's own user: an object of
// another user is refused (and said so on the standard error), so that the
// viewer never talks to, or sends its window to, someone else's producer.
#include "viewer/link/link_message.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <semaphore.h>

namespace qm::viewer {

// The eight names of one link. The program uses the fixed defaults; tests give
// every link a prefix of its own.
struct LinkNames {
    std::string pcmMapping = "PCMMapMemory";
    std::string pcmMutex = "PCMMapMemoryMutex";
    std::string pcmCopyEvent = "PCMMapMemoryCopyEvent";
    std::string pcmEmptyEvent = "PCMMapMemoryEmptyEvent";
    std::string dcMapping = "DCMapMemory";
    std::string dcMutex = "DCMapMemoryMutex";
    std::string dcCopyEvent = "DCMapMemoryCopyEvent";
    std::string dcEmptyEvent = "DCMapMemoryEmptyEvent";

    static LinkNames WithPrefix(const std::string& prefix);
};

// "NAME" is the POSIX object "/NAME".
std::string PosixObjectName(const std::string& name);

// Low 32 bits of the monotonic clock in milliseconds: the time field both
// sides write and compare.
std::uint32_t MonotonicTickMs();

class NamedSemaphore {
public:
    // Null when the semaphore does not exist or belongs to another user.
    static std::unique_ptr<NamedSemaphore> Open(const std::string& name);
    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore&) = delete;
    NamedSemaphore& operator=(const NamedSemaphore&) = delete;

    // Takes one count within the timeout (0 only tries).
    bool TimedWait(std::chrono::milliseconds timeout);
    void Post();
    int Value() const;

private:
    explicit NamedSemaphore(sem_t* sem) : sem_(sem) {}
    sem_t* sem_;
};

// A mutex object: lock is a timed wait, unlock a post.
class NamedMutex {
public:
    static std::unique_ptr<NamedMutex> Open(const std::string& name);
    bool Lock(std::chrono::milliseconds timeout) { return sem_->TimedWait(timeout); }
    void Unlock() { sem_->Post(); }

private:
    explicit NamedMutex(std::unique_ptr<NamedSemaphore> sem) : sem_(std::move(sem)) {}
    std::unique_ptr<NamedSemaphore> sem_;
};

// An event object used as a flag: set posts only when it is clear, reset
// takes it down to clear without blocking, a wait consumes the signal.
class NamedEvent {
public:
    static std::unique_ptr<NamedEvent> Open(const std::string& name);
    void Set();
    void Reset();
    bool Wait(std::chrono::milliseconds timeout) { return sem_->TimedWait(timeout); }
    bool IsSet() const { return sem_->Value() > 0; }

private:
    explicit NamedEvent(std::unique_ptr<NamedSemaphore> sem) : sem_(std::move(sem)) {}
    std::unique_ptr<NamedSemaphore> sem_;
};

// A shared-memory object reached only through its descriptor, never mapped:
// the producer may shrink the object at any moment, and touching a mapped
// page past its new end would kill the viewer. Each record is copied in or
// out with one positioned read or write, so a shrunk object only ever gives
// a short count, which counts as a malformed record. One thread uses a
// mapping at a time.
class SharedMapping {
public:
    // Null when the object does not exist or belongs to another user.
    static std::unique_ptr<SharedMapping> Open(const std::string& name);
    ~SharedMapping();
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    // Copies the record at offset 0, into `reuse` when one is given. Header
    // and payload come in one read while records are no longer than the last
    // one. Null when the object ends before the record its length field
    // announces, or cannot be read.
    LinkMessagePtr ReadRecord(LinkMessagePtr reuse = nullptr);
    // Writes the whole record at offset 0. False when the object is smaller
    // than the record (the viewer does not grow the producer's object) or the
    // write fell short.
    bool WriteRecord(const LinkMessage& message);
    // The object's size now (0 when it cannot be read).
    std::size_t size() const;
    std::size_t openedSize() const { return openedSize_; }

private:
    SharedMapping(int fd, std::size_t size) : fd_(fd), openedSize_(size) {}
    int fd_;
    std::size_t openedSize_;
    std::size_t firstRead_ = 0; // bytes the next read asks for at once
};

// Where the system keeps the named semaphore "NAME" (for its owner check).
std::string SemaphoreFilePath(const std::string& name);

} // namespace qm::viewer
