/*
 * Finds the executable's folder through the /proc/self/exe link, else the current working folder,
 * else "./"; folderOfPath keeps everything through the last slash, so "/opt/qm/run" gives
 * "/opt/qm/".
 */
#include "platform/program_folder.h"

#include <filesystem>
#include <system_error>

namespace qm::platform {

std::string folderOfPath(const std::string& filePath)
{
    const auto slash = filePath.find_last_of('/');
    if (slash == std::string::npos)
        return "./";
    return filePath.substr(0, slash + 1);
}

std::string programFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.is_absolute())
        return folderOfPath(exe.string());
    const auto cwd = std::filesystem::current_path(ec);
    if (ec)
        return "./";
    std::string folder = cwd.string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace qm::platform
