// Any bytes as a ".ram" file: a refused file says why; an accepted one, put
// into the image and notes as the RAM panel puts it and written again, reads
// back to the same image bytes and notes, and writing that gives the same file.
#include "bench/files/ram_image_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_file.h"

#include <cstdint>
#include <string_view>

namespace {

using namespace qm::bench;

// Which addresses the chip has: a pattern that depends on the input, so that
// present and missing addresses meet every kind of line.
RamImageBytes ChipMask(std::size_t size)
{
    RamImageBytes mask{};
    const std::size_t period = 1 + size % 7;
    for (std::size_t a = 0; a < mask.size(); ++a)
        mask[a] = (a % period == 0 && size % 3 == 0) ? 0 : 0xFF;
    return mask;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto contents = ParseRamFile(qm::platform::splitTextLines(text), &error);
    if (!contents) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }

    const RamImageBytes mask = ChipMask(size);
    RamImageBytes image{};
    RamCellNotes notes{};
    for (std::size_t a = 0; a < kRamFileAddressCount; ++a) {
        image[a] = RamFileByte(contents->ByteTexts[a], mask[a]);
        notes[a] = contents->Notes[a];
    }

    const auto written = FormatRamFile(image, mask, notes);
    FUZZ_CHECK(written.size() == kRamFileLineCount);
    const std::string file = qm::fuzz::JoinLines(written, qm::platform::kCrLf);
    const auto again = ParseRamFile(qm::platform::splitTextLines(file), &error);
    FUZZ_CHECK(again.has_value());
    for (std::size_t a = 0; a < kRamFileAddressCount; ++a) {
        FUZZ_CHECK(RamFileByte(again->ByteTexts[a], mask[a]) == image[a]);
        FUZZ_CHECK(mask[a] != 0 || again->ByteTexts[a] == "-");
        const RamCellNote& before = notes[a];
        const RamCellNote& after = again->Notes[a];
        FUZZ_CHECK(after.Mark == before.Mark && after.Hint == before.Hint);
        FUZZ_CHECK(after.MarkColor == before.MarkColor);
        FUZZ_CHECK_TEXT_EQ(before.HintText, after.HintText);
    }
    RamCellNotes notesAgain{};
    for (std::size_t a = 0; a < kRamFileAddressCount; ++a)
        notesAgain[a] = again->Notes[a];
    FUZZ_CHECK(FormatRamFile(image, mask, notesAgain) == written);
    return 0;
}
