#include "platform/text_file.h"

#include <cerrno>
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

std::optional<std::string> readFileBytes(const fs::path& path, std::string* errorText)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(errorText, errnoText("Cannot open " + path.string(), errno));
        return std::nullopt;
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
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

    fs::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    std::string tempName = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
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

    // mkstemp makes the file private; give it the mode the old file had, or
    // the one a newly created file would get.
    struct stat old {};
    const mode_t mode = (::stat(path.c_str(), &old) == 0) ? (old.st_mode & 07777) : (0666 & ~currentUmask());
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
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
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
