// Any bytes as a window placement file: the entries read, written and read
// again are the same entries, and writing them again gives the same file.
#include "bench/files/restore_win_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_file.h"

#include <cstdint>
#include <string_view>

using namespace qm::bench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = ParsePlacementLines(qm::platform::splitTextLines(text));
    FUZZ_CHECK(entries.size() <= static_cast<std::size_t>(kMaxPlacements));

    const auto written = FormatPlacementLines(entries);
    const std::string file = qm::fuzz::JoinLines(written, qm::platform::kCrLf);
    const auto again = ParsePlacementLines(qm::platform::splitTextLines(file));
    FUZZ_CHECK(again == entries);
    FUZZ_CHECK(FormatPlacementLines(again) == written);

    PlacementList list;
    for (const auto& e : entries) {
        list.append(e);
        FUZZ_CHECK(list.find(e.Name) != nullptr);
    }
    return 0;
}
