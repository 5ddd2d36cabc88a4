// Any bytes as a switched-channel step file: reading never fails hard, and
// what is then written reads back to the same settings.
#include "bench/files/step_adc_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qm::bench;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    StepAdcSettings settings;
    ReadStepAdcText(text, settings);
    const std::string written = WriteStepAdcText(settings);
    StepAdcSettings again;
    const auto second = ReadStepAdcText(written, again);
    if (second.linesRead != 12 || !second.problems.empty())
        std::abort();
    if (WriteStepAdcText(again) != written)
        std::abort();
    return 0;
}
