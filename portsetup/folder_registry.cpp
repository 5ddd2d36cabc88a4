#include "portsetup/folder_registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace corvanta {

namespace fs = std::filesystem;

namespace {

constexpr const char* kValueFile = "@";

std::optional<fs::path> absoluteFolderFromEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    fs::path folder(value);
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

} // namespace

FolderRegistry::FolderRegistry(fs::path root)
    : root_(std::move(root))
{
}

std::optional<fs::path> FolderRegistry::defaultRoot()
{
    if (auto data = absoluteFolderFromEnv("XDG_DATA_HOME"))
        return *data / "corvanta-registry";
    if (auto home = absoluteFolderFromEnv("HOME"))
        return *home / ".local" / "share" / "corvanta-registry";
    return std::nullopt;
}

fs::path FolderRegistry::keyFolder(const std::string& key) const
{
    return key.empty() ? root_ : root_ / key;
}

bool FolderRegistry::setDefaultValue(const std::string& key, const std::string& value)
{
    const fs::path folder = keyFolder(key);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        return false;

    const fs::path target = folder / kValueFile;
    // The new value goes to a file of a random name, created exclusively
    // (mkstemp opens with O_CREAT | O_EXCL), so that a link planted in a
    // folder others can write is never followed; the rename then replaces
    // the value file itself, never what a link there points to.
    std::string temporary = (folder / "@.new-XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = ::fchmod(fd, 0644) == 0;
    std::size_t done = 0;
    while (written && done < value.size()) {
        const ssize_t n = ::write(fd, value.data() + done, value.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> FolderRegistry::defaultValue(const std::string& key) const
{
    std::ifstream in(keyFolder(key) / kValueFile, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string value((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return value;
}

bool FolderRegistry::removeDefaultValue(const std::string& key)
{
    std::error_code ec;
    fs::remove(keyFolder(key) / kValueFile, ec);
    return !ec;
}

std::vector<std::string> FolderRegistry::subkeys(const std::string& key) const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(keyFolder(key), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void FolderRegistry::removeEmptyKeys(const std::string& key)
{
    fs::path relative(key);
    for (;;) {
        const fs::path folder = relative.empty() ? root_ : root_ / relative;
        std::error_code ec;
        // remove() refuses a folder that is not empty, which ends the climb;
        // a symbolic link is the user's own arrangement and stays.
        if (!fs::is_directory(fs::symlink_status(folder, ec)) || !fs::remove(folder, ec) || ec)
            return;
        if (relative.empty())
            return;
        relative = relative.parent_path();
    }
}

} // namespace corvanta
