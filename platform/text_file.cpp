#include "platform/text_file.h"

#include "platform/file_write_parts.h"
#include "platform/linked_file_rewrite.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::platform {

namespace fs = std::filesystem;
using namespace detail;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The process's file-creation mask, read without changing it (umask() would
// race with other threads creating files).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

} // namespace

std::vector<std::string> splitTextLines(std::string_view text)
{
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::optional<std::string> readFileBytes(const fs::path& path, std::string* errorText, std::size_t maxSize)
{
    // Anything but a regular file is refused without being opened: even a
    // non-blocking open of a FIFO would release a writer waiting on it.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        setError(errorText, "Cannot read " + path.string() + ": not a regular file");
        return std::nullopt;
    }
    // Non-blocking all the same, should the name be replaced by a FIFO
    // meanwhile; regular files ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        setError(errorText, errnoText("Cannot open " + path.string(), errno));
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        setError(errorText, errnoText("Cannot read " + path.string(), err));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(errorText, "Cannot read " + path.string() + ": not a regular file");
        return std::nullopt;
    }
    auto tooLarge = [&] {
        ::close(fd);
        setError(errorText, "Cannot read " + path.string() + ": larger than " + std::to_string(maxSize) + " bytes");
        return std::nullopt;
    };
    if (static_cast<std::uintmax_t>(st.st_size) > maxSize)
        return tooLarge();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            // The file may grow while it is read.
            if (bytes.size() + static_cast<std::size_t>(n) > maxSize)
                return tooLarge();
            bytes.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            setError(errorText, errnoText("Cannot read " + path.string(), err));
            return std::nullopt;
        }
        break;
    }
    ::close(fd);
    return bytes;
}

std::optional<std::vector<std::string>> readTextLines(const fs::path& path, std::string* errorText)
{
    auto bytes = readFileBytes(path, errorText);
    if (!bytes)
        return std::nullopt;
    return splitTextLines(*bytes);
}

namespace {

constexpr std::string_view kReadOnlyText = "is read-only; it was kept as it is";

// The file exists and the user took away its write permission (or the
// system refuses writing to it).
bool isReadOnly(const fs::path& path, const struct stat& st)
{
    if ((st.st_mode & 0222) == 0)
        return true;
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

} // namespace

bool isReadOnlyRefusal(std::string_view errorText)
{
    return errorText.find(kReadOnlyText) != std::string_view::npos;
}

namespace {

// Where a write to a user-named path really goes, and what is there now.
struct WriteTarget {
    fs::path requested; // as named, for messages
    fs::path path;      // the file itself: a link the user made is kept
    fs::path folder;
    bool exists = false;
    struct stat old {};
};

// The file a chain of links ends at, whether it exists yet or not; a link
// stored relative is relative to its own folder.
std::optional<fs::path> followLinks(const fs::path& requested)
{
    constexpr int kMaxLinks = 40; // as the system itself allows
    fs::path path = requested;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec))
            return path;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

// Only a regular file or a new name is written. Nothing here opens the
// path, so a FIFO under it can never block the program.
std::optional<WriteTarget> resolveWriteTarget(const fs::path& requested, std::string* errorText)
{
    WriteTarget target;
    target.requested = requested;
    const auto path = followLinks(requested);
    if (!path) {
        setError(errorText, errnoText("Cannot write " + requested.string(), ELOOP));
        return std::nullopt;
    }
    target.path = *path;
    target.exists = ::stat(target.path.c_str(), &target.old) == 0;
    // A FIFO, a device or a folder under the file's name is the user's
    // arrangement, not something to replace.
    if (target.exists && !S_ISREG(target.old.st_mode)) {
        setError(errorText, requested.string() + " is not a regular file; it was kept as it is");
        return std::nullopt;
    }
    if (target.exists && isReadOnly(target.path, target.old)) {
        setError(errorText, requested.string() + " " + std::string(kReadOnlyText));
        return std::nullopt;
    }
    target.folder = target.path.parent_path();
    if (target.folder.empty())
        target.folder = ".";
    return target;
}

bool hasOtherNames(const WriteTarget& target) { return target.exists && target.old.st_nlink > 1; }

// A new file beside the target that will take its place: created
// exclusively under a random name (nothing planted in the folder is followed
// or reused), with the owner and mode the old file had, or the mode a newly
// created file would get.
using Temporary = HiddenFile;

std::optional<Temporary> createTemporary(const WriteTarget& target, std::string* errorText)
{
    const mode_t mode = target.exists ? (target.old.st_mode & 07777) : (0666 & ~currentUmask());
    int err = 0;
    auto temp = createTemporaryBeside(target.folder, target.path.filename().string(), mode,
        target.exists ? &target.old : nullptr, err);
    if (!temp)
        setError(errorText, errnoText("Cannot write " + target.requested.string(), err));
    return temp;
}

bool discardTemporary(Temporary& temp, const WriteTarget& target, int err, std::string* errorText)
{
    ::close(temp.fd);
    ::unlink(temp.name.c_str());
    setError(errorText, errnoText("Cannot write " + target.requested.string(), err));
    return false;
}

// Puts the finished temporary in the target's place once it is on disk.
bool commitTemporary(Temporary& temp, const WriteTarget& target, std::string* errorText)
{
    if (::fsync(temp.fd) != 0)
        return discardTemporary(temp, target, errno, errorText);
    if (::close(temp.fd) != 0) {
        const int err = errno;
        ::unlink(temp.name.c_str());
        setError(errorText, errnoText("Cannot write " + target.requested.string(), err));
        return false;
    }
    if (::rename(temp.name.c_str(), target.path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.name.c_str());
        setError(errorText, errnoText("Cannot replace " + target.requested.string(), err));
        return false;
    }
    // Make the rename itself durable; a failure here no longer loses data.
    syncFolder(target.folder);
    return true;
}

} // namespace

bool writeFileAtomically(const fs::path& requested, std::string_view contents, std::string* errorText)
{
    const auto target = resolveWriteTarget(requested, errorText);
    if (!target)
        return false;
    if (hasOtherNames(*target)) {
        const auto writeRange = [contents](int fd, off_t from, off_t to) {
            return pwriteAll(fd, contents.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)), from);
        };
        return rewriteLinkedFile(target->path, requested, static_cast<off_t>(contents.size()), writeRange, errorText);
    }
    auto temp = createTemporary(*target, errorText);
    if (!temp)
        return false;
    if (!writeAll(temp->fd, contents))
        return discardTemporary(*temp, *target, errno, errorText);
    return commitTemporary(*temp, *target, errorText);
}

bool writeFileAtomicallyBy(const fs::path& requested, const FileProducer& produce, std::string* errorText)
{
    const auto target = resolveWriteTarget(requested, errorText);
    if (!target)
        return false;
    auto temp = createTemporary(*target, errorText);
    if (!temp)
        return false;
    std::string why;
    if (!produce(temp->name, why)) {
        ::close(temp->fd);
        ::unlink(temp->name.c_str());
        setError(errorText, "Cannot write " + requested.string() + ": " + why);
        return false;
    }
    if (!hasOtherNames(*target))
        return commitTemporary(*temp, *target, errorText);
    // Every name of the file must see the new contents: copy them in.
    struct stat produced {};
    bool ok = ::fstat(temp->fd, &produced) == 0;
    if (!ok)
        setError(errorText, errnoText("Cannot write " + requested.string(), errno));
    const int producedFd = temp->fd;
    ok = ok && rewriteLinkedFile(target->path, requested, produced.st_size,
        [producedFd](int fd, off_t from, off_t to) { return copyRange(producedFd, fd, from, to); }, errorText);
    ::close(temp->fd);
    ::unlink(temp->name.c_str());
    return ok;
}

int removeStaleTemporaryFiles(const fs::path& folder, int minimumAgeSeconds)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    int removed = 0;
    const std::time_t now = std::time(nullptr);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isHiddenName(name, kTempMarker))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid() || now - st.st_mtime < minimumAgeSeconds)
            continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++removed;
    }
    ::close(dirFd);
    return removed;
}

bool writeTextLines(const fs::path& path, const std::vector<std::string>& lines, std::string_view lineEnd,
    std::string* errorText)
{
    std::string contents;
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + lineEnd.size();
    contents.reserve(size);
    for (const auto& line : lines) {
        contents += line;
        contents += lineEnd;
    }
    return writeFileAtomically(path, contents, errorText);
}

} // namespace qm::platform
