// Any bytes as the report descriptor a HID device gives: a cut-short one
// gives no lengths; the report lengths of a whole one size the output
// reports and frame the input reports as the hidraw backend does.
#include "fuzz/fuzz_support.h"
#include "platform/usb/usb_frames.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qm::platform;
    const HidReportLayout layout = parseHidReportDescriptor(data, size);
    if (!layout.valid) {
        FUZZ_CHECK(layout.inputBytes == 0 && layout.outputBytes == 0 && layout.featureBytes == 0);
        return 0;
    }
    for (const std::size_t bytes : {layout.inputBytes, layout.outputBytes, layout.featureBytes}) {
        const std::uint16_t withId = reportLengthWithId(bytes);
        FUZZ_CHECK(bytes == 0 ? withId == 0 : withId >= 2);
        FUZZ_CHECK(bytes == 0 || withId == std::min<std::size_t>(bytes + 1, 0xFFFF));
    }

    const std::uint16_t outputLength = reportLengthWithId(layout.outputBytes);
    const std::uint8_t frame[] = {0x5A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    const auto report = packHidOutputReport(frame, sizeof frame, outputLength);
    FUZZ_CHECK(report.size() == outputLength);
    FUZZ_CHECK(report.empty() || report[0] == 0);

    // An input report as hidraw hands it over, then as the program sees it.
    const std::vector<std::uint8_t> raw(data, data + std::min<std::size_t>(size, 64));
    const auto input = normaliseHidInput(raw.data(), raw.size(), layout.numberedReports);
    FUZZ_CHECK(input.size() == raw.size() + (layout.numberedReports ? 0 : 1));
    return 0;
}
