#include "platform/linked_file_rewrite.h"

#include "platform/file_write_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::platform {

namespace fs = std::filesystem;
using namespace detail;

namespace {

fs::path folderOf(const fs::path& path)
{
    return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

// Puts `newSize` bytes from `write` in place of the file's `oldSize` bytes,
// room reserved first. `changed` says whether the old contents may have been
// touched (false: a failure left the file as it was).
bool overwrite(int fd, off_t oldSize, off_t newSize, const ContentsWriter& write, bool& changed)
{
    changed = false;
    off_t writeTo = newSize;
    if (newSize > oldSize && ::fallocate(fd, 0, 0, newSize) != 0) {
        // A file system that cannot reserve gets the part past the old end
        // first: the old contents stay as they are until the room is there.
        const bool cannotReserve = errno == EOPNOTSUPP || errno == ENOSYS;
        if (!cannotReserve || !write(fd, oldSize, newSize)) {
            const int err = errno;
            [[maybe_unused]] const int ignored = ::ftruncate(fd, oldSize); // whatever the attempt added
            errno = err;
            return false;
        }
        writeTo = oldSize;
    }
    changed = true;
    return write(fd, 0, writeTo) && ::ftruncate(fd, newSize) == 0 && ::fsync(fd) == 0;
}

ContentsWriter copyOf(int copyFd)
{
    return [copyFd](int fd, off_t from, off_t to) { return copyRange(copyFd, fd, from, to); };
}

// Writes a whole copy of the file's contents beside it and names it
// ".NAME.keep-XXXXXX" once it is complete and on disk; until then it bears a
// temporary's name, which a later start removes as useless.
std::optional<std::string> keepCopy(int fd, const struct stat& st, const fs::path& path, int& err)
{
    const fs::path folder = folderOf(path);
    const std::string name = path.filename().string();
    // Readable and writable by its owner whatever the file allows, so that it
    // can be put back; nobody else gets more than the file gives.
    auto temp = createTemporaryBeside(folder, name, (st.st_mode & 0777) | 0600, &st, err);
    if (!temp)
        return std::nullopt;
    const std::string keep = (folder / ("." + name + std::string(kKeepMarker)
                                           + temp->name.substr(temp->name.size() - kRandomLength)))
                                 .string();
    bool ok = copyRange(fd, temp->fd, 0, st.st_size) && ::fsync(temp->fd) == 0;
    if (!ok)
        err = errno;
    if (::close(temp->fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // link() never replaces a name that is there already.
    if (ok && ::link(temp->name.c_str(), keep.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    ::unlink(temp->name.c_str());
    if (!ok)
        return std::nullopt;
    syncFolder(folder);
    return keep;
}

// Puts the copy's contents back into the file `fd`, in place.
bool putBack(int fd, int copyFd)
{
    struct stat now {};
    struct stat kept {};
    bool changed = false;
    return ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && ::fstat(copyFd, &kept) == 0 && S_ISREG(kept.st_mode)
        && overwrite(fd, now.st_size, kept.st_size, copyOf(copyFd), changed);
}

bool putBack(int fd, const std::string& copy)
{
    const int copyFd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (copyFd < 0)
        return false;
    const bool ok = putBack(fd, copyFd);
    const int err = errno;
    ::close(copyFd);
    errno = err;
    return ok;
}

bool sameContents(int a, int b)
{
    struct stat sa {};
    struct stat sb {};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    char bufA[65536];
    char bufB[sizeof bufA];
    for (off_t at = 0; at < sa.st_size;) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(sa.st_size - at, static_cast<off_t>(sizeof bufA)));
        if (::pread(a, bufA, want, at) != static_cast<ssize_t>(want)
            || ::pread(b, bufB, want, at) != static_cast<ssize_t>(want) || std::memcmp(bufA, bufB, want) != 0)
            return false;
        at += static_cast<off_t>(want);
    }
    return true;
}

enum class PutBack { Same, Restored, Kept };

PutBack putBackCopy(int dirFd, const std::string& copyName, const std::string& targetName, std::string& why)
{
    // The copy must land in the very file it came from: nothing but a
    // regular file under that name is opened, never through a link.
    struct stat st {};
    if (::fstatat(dirFd, targetName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        why = std::strerror(errno);
        return PutBack::Kept;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return PutBack::Kept;
    }
    if ((st.st_mode & 0222) == 0) {
        why = "it is read-only";
        return PutBack::Kept;
    }
    const int fd = ::openat(dirFd, targetName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    const int copyFd = ::openat(dirFd, copyName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    PutBack result = PutBack::Kept;
    if (fd < 0 || copyFd < 0) {
        why = std::strerror(errno);
    } else if (sameContents(fd, copyFd)) {
        result = PutBack::Same;
    } else if (putBack(fd, copyFd)) {
        result = PutBack::Restored;
    } else {
        why = std::strerror(errno);
    }
    if (fd >= 0)
        ::close(fd);
    if (copyFd >= 0)
        ::close(copyFd);
    return result;
}

} // namespace

bool rewriteLinkedFile(const fs::path& path, const fs::path& requested, off_t newSize, const ContentsWriter& write,
    std::string* errorText)
{
    const std::string what = "Cannot write " + requested.string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        setError(errorText, errnoText(what, errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(errorText, errnoText(what, EINVAL));
        return false;
    }
    int err = 0;
    const auto copy = keepCopy(fd, st, path, err);
    if (!copy) {
        ::close(fd);
        setError(errorText, errnoText(what, err));
        return false;
    }
    bool changed = false;
    const bool written = overwrite(fd, st.st_size, newSize, write, changed);
    err = errno;
    const bool settled = written || !changed || putBack(fd, *copy); // new contents, or the old ones again
    ::close(fd);
    if (settled) {
        ::unlink(copy->c_str()); // the write is complete (or undone) only now
        syncFolder(folderOf(path));
    }
    if (written)
        return true;
    std::string text = errnoText(what, err);
    if (!settled)
        text += "; its earlier contents are kept in " + *copy;
    setError(errorText, text);
    return false;
}

std::vector<std::string> restoreInterruptedSaves(const fs::path& folder)
{
    std::vector<std::string> said;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return said;
    std::vector<std::string> copies;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        struct stat st {};
        if (isHiddenName(name, kKeepMarker) && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            copies.push_back(std::move(name));
    }
    std::sort(copies.begin(), copies.end());
    bool removed = false;
    for (const std::string& copy : copies) {
        const std::string target = targetNameOf(copy, kKeepMarker);
        const std::string file = (folder / target).string();
        std::string why;
        switch (putBackCopy(dirFd, copy, target, why)) {
        case PutBack::Same:
            removed = ::unlinkat(dirFd, copy.c_str(), 0) == 0 || removed;
            break;
        case PutBack::Restored:
            removed = ::unlinkat(dirFd, copy.c_str(), 0) == 0 || removed;
            said.push_back(file + ": a save that was cut short was undone; the file holds what it held before");
            break;
        case PutBack::Kept:
            said.push_back(file + ": a save was cut short; the contents it held before are kept in "
                + (folder / copy).string() + " (not put back: " + why + ")");
            break;
        }
    }
    if (removed)
        syncFolder(folder);
    ::close(dirFd);
    return said;
}

} // namespace qm::platform
