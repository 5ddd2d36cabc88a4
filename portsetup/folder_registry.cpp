#include "portsetup/folder_registry.h"

#include <algorithm>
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
    const fs::path temporary = folder / ("@.new-" + std::to_string(::getpid()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(value.data(), static_cast<std::streamsize>(value.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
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
