#include "platform/text_file.h"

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

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

void setError(std::string* errorText, const std::string& text)
{
    if (errorText)
        *errorText = text;
}

std::string errnoText(const std::string& what, int err)
{
    return what + ": " + std::strerror(err);
}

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

bool writeAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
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
    // Non-blocking, so that opening a FIFO cannot wait for a writer; regular
    // files ignore the flag.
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

constexpr std::string_view kTempMarker = ".tmp-";
constexpr std::size_t kTempRandomLength = 6; // mkstemp's XXXXXX
constexpr std::string_view kReadOnlyText = "is read-only; it was kept as it is";

// The file exists and the user took away its write permission (or the
// system refuses writing to it).
bool isReadOnly(const fs::path& path, const struct stat& st)
{
    if ((st.st_mode & 0222) == 0)
        return true;
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

void syncFolder(const fs::path& folder)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// Several names share the file: renaming would leave the others with the old
// contents, so the file itself is rewritten.
bool rewriteInPlace(const fs::path& path, const fs::path& requested, std::string_view contents, std::string* errorText)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        setError(errorText, errnoText("Cannot write " + requested.string(), errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        errno = EINVAL;
    ok = ok && writeAll(fd, contents) && ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0 && ::fsync(fd) == 0;
    const int err = errno;
    if (::close(fd) != 0 && ok) {
        setError(errorText, errnoText("Cannot write " + requested.string(), errno));
        return false;
    }
    if (!ok)
        setError(errorText, errnoText("Cannot write " + requested.string(), err));
    return ok;
}

bool isOurTemporaryName(std::string_view name)
{
    if (name.size() < 1 + 1 + kTempMarker.size() + kTempRandomLength || name.front() != '.')
        return false;
    const std::size_t marker = name.size() - kTempRandomLength - kTempMarker.size();
    if (name.substr(marker, kTempMarker.size()) != kTempMarker)
        return false;
    for (const char c : name.substr(name.size() - kTempRandomLength)) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace

bool isReadOnlyRefusal(std::string_view errorText)
{
    return errorText.find(kReadOnlyText) != std::string_view::npos;
}

bool writeFileAtomically(const fs::path& requested, std::string_view contents, std::string* errorText)
{
    // Writing through a link the user made must keep the link.
    fs::path path = requested;
    std::error_code ec;
    if (fs::is_symlink(requested, ec)) {
        const auto target = fs::weakly_canonical(requested, ec);
        if (!ec)
            path = target;
    }

    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    // A FIFO or a device under the file's name is the user's arrangement,
    // not something to replace; a folder makes the rename below fail.
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
        setError(errorText, requested.string() + " is not a regular file; it was kept as it is");
        return false;
    }
    if (exists && S_ISREG(old.st_mode) && isReadOnly(path, old)) {
        setError(errorText, requested.string() + " " + std::string(kReadOnlyText));
        return false;
    }
    if (exists && S_ISREG(old.st_mode) && old.st_nlink > 1)
        return rewriteInPlace(path, requested, contents, errorText);

    fs::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    // mkstemp opens with O_EXCL under a random name: nothing planted in the
    // folder is followed or reused.
    std::string tempName =
        (folder / ("." + path.filename().string() + std::string(kTempMarker) + "XXXXXX")).string();
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        setError(errorText, errnoText("Cannot write " + requested.string(), errno));
        return false;
    }
    auto fail = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(tempName.c_str());
        setError(errorText, errnoText(what + " " + requested.string(), err));
        return false;
    };

    // mkstemp makes the file private; give it the owner and mode the old file
    // had, or the mode a newly created file would get. Only a privileged
    // process may give a file away, so a refused owner change is no failure.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0)
        return fail("Cannot set the mode of", errno);
    if (!writeAll(fd, contents))
        return fail("Cannot write", errno);
    if (::fsync(fd) != 0)
        return fail("Cannot write", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName.c_str());
        setError(errorText, errnoText("Cannot write " + requested.string(), err));
        return false;
    }
    if (::rename(tempName.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempName.c_str());
        setError(errorText, errnoText("Cannot replace " + requested.string(), err));
        return false;
    }
    // Make the rename itself durable; a failure here no longer loses data.
    syncFolder(folder);
    return true;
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
        if (!isOurTemporaryName(name))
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
