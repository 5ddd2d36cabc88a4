#pragma once
// The viewer's side of the named objects a producer creates: POSIX
// shared-memory objects for the mappings and POSIX named semaphores for the
// mutexes and events. The viewer only opens them, never creates or removes
// them, and only when they belong to the viewer's own user: an object of
// another user is refused (and said so on the standard error), so that the
// viewer never talks to, or sends its window to, someone else's producer.
#include "viewer/objects/link_message.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <semaphore.h>
#include <sys/types.h>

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

// A shared-memory object of the producer. Records are copied out of a
// mapping of the object, whose pages are guarded: the producer may shrink
// the object at any moment, and a page past its new end then reads as zeros
// instead of killing the viewer. A record read while that happened counts as
// cut short; from then on, and for records longer than the mapping, the
// object is read with positioned reads through its descriptor, so that a
// shrunk object only ever gives a short count, which counts as a malformed
// record. Writes always go through the descriptor. One thread uses a
// mapping at a time.
class SharedMapping {
public:
    // How a viewer takes the object. A producer serves one viewer: each
    // record it sends is copied out by one of the viewers on its link, so
    // two viewers would each get part of the stream. The viewer-side mapping
    // is therefore locked by the viewer that uses the link, and a second
    // viewer is turned away.
    enum class Claim { None, ViewerAlone };

    // Null when the object does not exist or belongs to another user, or,
    // with ViewerAlone, when another viewer holds the object; `otherViewer`
    // then holds that viewer's process (0 when it cannot be seen).
    static std::unique_ptr<SharedMapping> Open(const std::string& name, Claim claim = Claim::None,
        std::optional<pid_t>* otherViewer = nullptr);
    ~SharedMapping();
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    // Copies the record at offset 0, into `reuse` when one is given. Null
    // when the object ends before the record its length field announces, or
    // cannot be read.
    LinkMessagePtr ReadRecord(LinkMessagePtr reuse = nullptr);
    // Writes the whole record at offset 0. False when the object is smaller
    // than the record (the viewer does not grow the producer's object) or the
    // write fell short.
    bool WriteRecord(const LinkMessage& message);
    // The object's size now (0 when it cannot be read).
    std::size_t size() const;
    std::size_t openedSize() const { return openedSize_; }
    // Whether records are still copied out of the mapping.
    bool mapped() const { return view_ != nullptr; }

private:
    SharedMapping(int fd, std::size_t size);
    // Maps the object when it holds a record header: false when its pages
    // cannot be guarded (it is then read through the descriptor).
    bool MapView();
    // Copies a record out of the mapping: false when it does not fit the
    // mapping or a page of it was cut short meanwhile.
    bool CopyFromView(LinkMessage& message);
    LinkMessagePtr ReadThroughDescriptor(LinkMessagePtr message);
    void DropView();

    int fd_;
    std::size_t openedSize_;
    std::size_t firstRead_ = 0; // bytes the next descriptor read asks for at once
    const std::uint8_t* view_ = nullptr;
    std::size_t viewSize_ = 0;
};

// Where the system keeps the named semaphore "NAME" (for its owner check).
std::string SemaphoreFilePath(const std::string& name);

} // namespace qm::viewer
