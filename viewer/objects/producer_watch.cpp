/*
 * Records the file-system identity of a link's named objects and the processes mapping them, then
 * reports whether the producer has gone. Capture needs the viewer-side mapping; Gone first checks
 * the name's current identity, then asks StillHeld, which drops holders that no longer map
 * anything and searches afresh once none remain.
 */
#include "viewer/objects/producer_watch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::viewer {

namespace {

std::optional<ObjectId> MappingId(const std::string& name)
{
    // The descriptor is opened only long enough to fstat it; only the device and inode are kept.
    const int fd = ::shm_open(PosixObjectName(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return ObjectId {st.st_dev, st.st_ino};
}

std::optional<ObjectId> SemaphoreId(const std::string& name)
{
    struct stat st {};
    if (::lstat(SemaphoreFilePath(name).c_str(), &st) != 0)
        return std::nullopt;
    return ObjectId {st.st_dev, st.st_ino};
}

} // namespace

std::optional<ProducerWatch> ProducerWatch::Capture(const LinkNames& names)
{
    const auto mapping = MappingId(names.pcmMapping);
    if (!mapping)
        return std::nullopt;
    std::vector<ObjectId> objects {*mapping};
    // The second mapping and each semaphore are optional: a missing one is left out of the watched
    // objects and does not fail the capture.
    if (const auto dc = MappingId(names.dcMapping))
        objects.push_back(*dc);
    for (const std::string* s : {&names.pcmMutex, &names.pcmCopyEvent, &names.pcmEmptyEvent, &names.dcMutex,
             &names.dcCopyEvent, &names.dcEmptyEvent})
        if (const auto id = SemaphoreId(*s))
            objects.push_back(*id);
    ProducerWatch watch(names.pcmMapping, *mapping, std::move(objects));
    watch.holders_ = FindHolders(watch.objects_);
    return watch;
}

bool ProducerWatch::Gone()
{
    if (!gone_) {
        const auto now = MappingId(mappingName_);
        // A vanished name, or a different inode under it, counts as gone without looking at
        // processes; gone_ then stays set, so later calls skip every check.
        gone_ = !now || !(*now == mapping_) || !StillHeld();
    }
    return gone_;
}

bool ProducerWatch::StillHeld()
{
    if (holders_.empty())
        return true; // no process to watch: only the names tell
    std::erase_if(holders_, [this](pid_t pid) { return HoldsAnyOf(pid, objects_) == Holding::No; });
    // The ones seen have let go: another process may have taken over.
    if (holders_.empty())
        holders_ = FindHolders(objects_);
    return !holders_.empty();
}

} // namespace qm::viewer
