#include "tools/sim/linked_pty.h"

#include <stdexcept>
#include <string>
#include <system_error>

namespace qm::tools {

LinkedPty::LinkedPty(const std::filesystem::path& programFolder, int com)
    : link_(programFolder / "ports" / ("COM" + std::to_string(com)))
{
    std::error_code ec;
    std::filesystem::create_directories(link_.parent_path(), ec);
    std::filesystem::remove(link_, ec);
    std::filesystem::create_symlink(pty_.slavePath(), link_, ec);
    if (ec)
        throw std::runtime_error("cannot link " + link_.string() + ": " + ec.message());
}

LinkedPty::~LinkedPty()
{
    std::error_code ec;
    // Only our own link goes: another simulator may have taken the name since.
    if (std::filesystem::read_symlink(link_, ec) == pty_.slavePath())
        std::filesystem::remove(link_, ec);
}

} // namespace qm::tools
