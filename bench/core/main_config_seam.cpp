/*
 * Checks and writes the main settings file's version line through the platform's text-line
 * helpers; the writer leaves any existing file as it is.
 */
#include "bench/core/main_config_seam.h"

#include "platform/text_file.h"

#include <filesystem>

namespace qm::bench {

bool ReadMainConfigVersion(const std::string& fileName)
{
    const auto lines = platform::readTextLines(fileName);
    return lines && !lines->empty() && lines->front() == kVersionLine;
}

bool WriteMainConfigIfMissing(const std::string& fileName)
{
    std::error_code ec;
    // When exists fails it sets ec and returns false, so an unreadable path is treated as missing
    // and a write is tried.
    if (std::filesystem::exists(fileName, ec))
        return true;
    return platform::writeTextLines(fileName, {kVersionLine}, platform::kCrLf);
}

} // namespace qm::bench
