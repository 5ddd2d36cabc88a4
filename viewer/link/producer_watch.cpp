/*
 * Records the device and inode of the shared-memory object under a mapping's name, then opens the
 * name again later to compare. Gone is true when the name no longer opens, when fstat fails, or
 * when the name now leads to a different object.
 */
#include "viewer/link/producer_watch.h"

#include "viewer/link/named_objects.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::viewer {

namespace {

bool Identify(const std::string& name, dev_t& device, ino_t& inode)
{
    const int fd = ::shm_open(PosixObjectName(name).c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    // These are written even when fstat failed, so callers must go by the returned flag alone.
    device = st.st_dev;
    inode = st.st_ino;
    return ok;
}

} // namespace

std::optional<ProducerWatch> ProducerWatch::Capture(const std::string& mappingName)
{
    dev_t device {};
    ino_t inode {};
    if (!Identify(mappingName, device, inode))
        return std::nullopt;
    return ProducerWatch(mappingName, device, inode);
}

bool ProducerWatch::Gone() const
{
    dev_t device {};
    ino_t inode {};
    return !Identify(name_, device, inode) || device != device_ || inode != inode_;
}

} // namespace qm::viewer
