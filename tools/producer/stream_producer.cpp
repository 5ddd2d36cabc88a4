/*
 * Producer end of a shared-memory link: two mappings, one per direction, each holding a single
 * record guarded by named POSIX semaphores. Create builds a fresh set of objects after clearing
 * leftovers. Send waits for the to-viewer "empty" semaphore, copies the record under the mutex,
 * and then signals "copy". Receive waits for the viewer's "copy", takes the record, and signals
 * "empty". The Make functions fill header fields and little-endian payloads.
 */
#include "tools/producer/stream_producer.h"

#include "viewer/objects/semaphore_wait.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::tools {

using viewer::LinkMessage;
using viewer::LinkMessagePtr;
using viewer::PosixObjectName;

namespace {

// Resetting to SEM_FAILED makes a second close a no-op.
void CloseSem(sem_t*& sem)
{
    if (sem != SEM_FAILED)
        ::sem_close(sem);
    sem = SEM_FAILED;
}

} // namespace

StreamProducer::StreamProducer(viewer::LinkNames names, Sizes sizes)
    : names_(std::move(names)), sizes_(sizes)
{
}

StreamProducer::~StreamProducer()
{
    Remove();
}

// Results are ignored, since names that do not exist are the usual case.
void StreamProducer::RemoveObjects(const viewer::LinkNames& n)
{
    ::shm_unlink(PosixObjectName(n.dcMapping).c_str());
    ::shm_unlink(PosixObjectName(n.pcmMapping).c_str());
    for (const std::string* s : {&n.dcMutex, &n.dcCopyEvent, &n.dcEmptyEvent, &n.pcmMutex, &n.pcmCopyEvent,
             &n.pcmEmptyEvent})
        ::sem_unlink(PosixObjectName(*s).c_str());
}

bool StreamProducer::CreateMapping(const std::string& name, std::size_t size, Mapping& out, std::string* error)
{
    const std::string posix = PosixObjectName(name);
    // O_EXCL guarantees a new object rather than one another process still holds.
    const int fd = ::shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        if (error)
            *error = posix + ": " + std::strerror(errno);
        return false;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (error)
            *error = posix + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Closing the descriptor after mmap leaves the mapping valid.
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        if (error)
            *error = posix + ": " + std::strerror(errno);
        return false;
    }
    out.data = static_cast<std::uint8_t*>(p);
    out.size = size;
    return true;
}

bool StreamProducer::CreateSemaphore(const std::string& name, unsigned value, sem_t*& out, std::string* error)
{
    const std::string posix = PosixObjectName(name);
    // Initial values: each mutex 1, each copy 0 (nothing to read), each empty 1 (slot free).
    out = ::sem_open(posix.c_str(), O_CREAT | O_EXCL, 0600, value);
    if (out == SEM_FAILED) {
        if (error)
            *error = posix + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool StreamProducer::Create(std::string* error)
{
    // Remove drops this object's own set; RemoveObjects then also clears names left by another
    // process.
    Remove();
    RemoveObjects(names_);
    // Set before anything is created, so the failure path's Remove unlinks whatever was made.
    created_ = true;
    // The viewer tests for the viewer-side mutex and mapping first, so those
    // are created last: a viewer that finds them finds the rest too.
    const bool ok = CreateMapping(names_.dcMapping, sizes_.toViewer, toViewer_, error)
        && CreateSemaphore(names_.dcMutex, 1, dcMutex_, error)
        && CreateSemaphore(names_.dcCopyEvent, 0, dcCopy_, error)
        && CreateSemaphore(names_.dcEmptyEvent, 1, dcEmpty_, error)
        && CreateSemaphore(names_.pcmCopyEvent, 0, pcmCopy_, error)
        && CreateSemaphore(names_.pcmEmptyEvent, 1, pcmEmpty_, error)
        && CreateMapping(names_.pcmMapping, sizes_.fromViewer, fromViewer_, error)
        && CreateSemaphore(names_.pcmMutex, 1, pcmMutex_, error);
    if (!ok)
        Remove();
    return ok;
}

void StreamProducer::Remove()
{
    // Idempotent: the destructor and Create may both call it.
    if (!created_)
        return;
    created_ = false;
    RemoveObjects(names_);
    for (Mapping* m : {&toViewer_, &fromViewer_}) {
        if (m->data)
            ::munmap(m->data, m->size);
        *m = Mapping {};
    }
    for (sem_t** s : {&dcMutex_, &dcCopy_, &dcEmpty_, &pcmMutex_, &pcmCopy_, &pcmEmpty_})
        CloseSem(*s);
}

bool StreamProducer::Send(const LinkMessage& message, std::chrono::milliseconds timeout)
{
    // A record too big for the mapping is refused before any semaphore is taken.
    if (!created_ || message.size() > toViewer_.size)
        return false;
    // Empty is taken before the mutex; if the mutex then times out, the slot is handed back.
    if (!viewer::WaitSemaphore(dcEmpty_, timeout))
        return false;
    if (!viewer::WaitSemaphore(dcMutex_, timeout)) {
        viewer::SetSemaphoreFlag(dcEmpty_); // nothing written: the mapping is still free
        return false;
    }
    std::memcpy(toViewer_.data, message.data(), message.size());
    ::sem_post(dcMutex_);
    viewer::SetSemaphoreFlag(dcCopy_);
    return true;
}

LinkMessagePtr StreamProducer::Receive(std::chrono::milliseconds timeout)
{
    if (!created_ || !viewer::WaitSemaphore(pcmCopy_, timeout))
        return nullptr;
    // The record is copied out before "empty" is signalled, so the viewer cannot overwrite it
    // mid-copy.
    LinkMessagePtr message = viewer::CopyLinkRecord(fromViewer_.data, fromViewer_.size);
    viewer::SetSemaphoreFlag(pcmEmpty_);
    return message;
}

LinkMessagePtr MakeSamplesMessage(std::uint8_t channel, const std::int32_t* values, std::size_t count,
    std::uint32_t time)
{
    // The payload length is 16-bit, so count × 4 must fit, and it must fit the mapping for Send to
    // accept the record: the default 4096 bytes hold 1024 samples.
    auto m = viewer::NewLinkMessage(static_cast<std::uint16_t>(count * 4));
    m->setChannel(channel);
    m->setType(viewer::kLinkSamples);
    m->setTime(time);
    for (std::size_t i = 0; i < count; ++i)
        viewer::WriteLe32(m->payload() + 4 * i, static_cast<std::uint32_t>(values[i]));
    return m;
}

LinkMessagePtr MakeRunStartMessage(std::uint8_t speedClass, std::uint32_t time)
{
    auto m = viewer::NewLinkMessage(0);
    m->setType(viewer::kLinkRunStart);
    m->setParameter(speedClass);
    m->setTime(time);
    return m;
}

LinkMessagePtr MakeRunEndMessage(std::uint32_t time)
{
    auto m = viewer::NewLinkMessage(0);
    m->setType(viewer::kLinkRunEnd);
    m->setTime(time);
    return m;
}

LinkMessagePtr MakeFiguresMessage(const double (&figures)[7], std::uint32_t time)
{
    auto m = viewer::NewLinkMessage(sizeof figures);
    m->setType(viewer::kLinkFigures);
    m->setTime(time);
    // The doubles are copied in the host's own layout.
    std::memcpy(m->payload(), figures, sizeof figures);
    return m;
}

LinkMessagePtr MakeHandleRequestMessage(std::uint32_t time)
{
    auto m = viewer::NewLinkMessage(0);
    m->setType(viewer::kLinkWindowHandle);
    m->setTime(time);
    return m;
}

} // namespace qm::tools
