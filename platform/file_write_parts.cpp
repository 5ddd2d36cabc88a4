/*
 * Low-level helpers for writing a file beside its target and replacing it. There are loops that
 * push every byte through write or pwrite despite short writes and EINTR, a copy of a byte range
 * between two descriptors at matching offsets, and a folder fsync. The file also holds the naming
 * scheme of the hidden ".NAME<marker>XXXXXX" files, and a creator that makes them through mkstemp.
 * Failures are reported through errno or an `err` out-parameter, and setError writes text only
 * when the caller passed somewhere to put it.
 */
#include "platform/file_write_parts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::platform::detail {

void setError(std::string* errorText, const std::string& text)
{
    // A null errorText lets a caller ignore the message.
    if (errorText)
        *errorText = text;
}

std::string errnoText(const std::string& what, int err)
{
    return what + ": " + std::strerror(err);
}

namespace {

// Calls `write` (data, size, bytes done so far) until every byte went.
template <class Write>
bool writeEvery(std::string_view bytes, Write write)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The third argument tells a writer that works by offset where the unwritten rest begins.
        const ssize_t n = write(bytes.data() + done, bytes.size() - done, done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns zero would loop forever, so it fails with errno set to EIO.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool writeAll(int fd, std::string_view bytes)
{
    return writeEvery(bytes, [fd](const char* data, std::size_t size, std::size_t) { return ::write(fd, data, size); });
}

bool pwriteAll(int fd, std::string_view bytes, off_t at)
{
    return writeEvery(bytes, [fd, at](const char* data, std::size_t size, std::size_t done) {
        // The offset moves with done: a 50-byte pwrite at 100 that writes only 20 bytes continues
        // with 30 bytes at 120.
        return ::pwrite(fd, data, size, at + static_cast<off_t>(done));
    });
}

bool copyRange(int fromFd, int toFd, off_t from, off_t to)
{
    char buf[65536];
    for (off_t at = from; at < to;) {
        // Reads at most 64 KiB at a time; copying from 0 to 100000 reads 65536 bytes, then 34464.
        const auto want = static_cast<std::size_t>(std::min<off_t>(to - at, static_cast<off_t>(sizeof buf)));
        const ssize_t n = ::pread(fromFd, buf, want, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // the file shrank under us
            return false;
        }
        // Each chunk is written at the offset it was read from, so the bytes keep their positions.
        if (!pwriteAll(toFd, std::string_view(buf, static_cast<std::size_t>(n)), at))
            return false;
        at += n;
    }
    return true;
}

void syncFolder(const std::filesystem::path& folder)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped silently, and a failing fsync is ignored.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

bool isHiddenName(std::string_view name, std::string_view marker)
{
    // The shortest accepted name is a dot, one character of NAME, the marker and six random
    // characters; with ".tmp-" that is 13 characters.
    if (name.size() < 1 + 1 + marker.size() + kRandomLength || name.front() != '.')
        return false;
    // The marker must sit directly before the last six characters.
    const std::size_t at = name.size() - kRandomLength - marker.size();
    if (name.substr(at, marker.size()) != marker)
        return false;
    for (const char c : name.substr(name.size() - kRandomLength)) {
        // A last six that holds anything but letters and digits is rejected.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string targetNameOf(std::string_view hiddenName, std::string_view marker)
{
    // For example, ".data.csv.tmp-a1B2c3" gives "data.csv": the leading dot, the marker and the
    // six-character tail are cut off.
    return std::string(hiddenName.substr(1, hiddenName.size() - 1 - marker.size() - kRandomLength));
}

std::optional<HiddenFile> createTemporaryBeside(const std::filesystem::path& folder, const std::string& fileName,
    mode_t mode, const struct stat* owner, int& err)
{
    HiddenFile file;
    // mkstemp replaces the six X's in place, so afterwards file.name holds the path that was
    // actually created.
    file.name = (folder / ("." + fileName + std::string(kTempMarker) + "XXXXXX")).string();
    file.fd = ::mkstemp(file.name.data());
    if (file.fd < 0) {
        err = errno;
        return std::nullopt;
    }
    // Only a privileged process may give a file away, so a refused owner
    // change is no failure.
    if (owner && (owner->st_uid != ::geteuid() || owner->st_gid != ::getegid()))
        [[maybe_unused]] const int ignored = ::fchown(file.fd, owner->st_uid, owner->st_gid);
    // The mode is set explicitly, because mkstemp creates the file as 0600 and fchmod is not
    // masked by the umask.
    if (::fchmod(file.fd, mode) != 0) {
        err = errno;
        ::close(file.fd);
        ::unlink(file.name.c_str());
        // On failure the new file is removed, so nothing is left beside the target.
        return std::nullopt;
    }
    return file;
}

} // namespace qm::platform::detail
