// Any bytes as a settings file: reading never fails hard, and once the
// loader's rules have been applied, what is written reads back unchanged.
#include "bench/files/settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qm::bench;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    QmSettings settings;
    const auto result = ReadSettingsText(text, settings);
    if (result.groupsRead > kSettingsGroupCount)
        std::abort();
    const std::string written = WriteSettingsText(settings);
    QmSettings again;
    const auto second = ReadSettingsText(written, again);
    if (!second.versionMatched || second.groupsRead != kSettingsGroupCount || !second.problems.empty())
        std::abort();
    const std::string settled = WriteSettingsText(again);
    QmSettings third;
    ReadSettingsText(settled, third);
    if (WriteSettingsText(third) != settled)
        std::abort();
    return 0;
}
