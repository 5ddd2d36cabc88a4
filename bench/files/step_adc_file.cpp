/*
 * Reads and writes the twelve-line step settings with the fixed-width integer helpers from the
 * settings file. Reading changes the settings in place line by line, then always restores the
 * fixed register addresses and derives each channel's counts. Writing emits the same line order,
 * so a saved file reads back to the same values. LoadStepAdcFile creates a missing file from the
 * current settings.
 */
#include "bench/files/step_adc_file.h"

#include "bench/files/settings_file.h"
#include "platform/text_file.h"

namespace qm::bench {

namespace {
// Each number occupies four characters.
constexpr int kWidth = 4;

std::int32_t clampedIndex(std::int64_t v, int items)
{
    // With 7 items, 6 is kept and 7 becomes -1.
    return v >= 0 && v < items ? static_cast<std::int32_t>(v) : -1;
}

std::int32_t to32(std::int64_t v)
{
    // Saturates rather than wraps: 3000000000 becomes INT32_MAX.
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}
} // namespace

void StepAdcSettings::deriveChannelCounts()
{
    // Index 2 gives 4 samples and index 6 gives 64. A loop index of 8 gives 256. Index -1 gives 4
    // for both.
    const std::uint8_t samples = EvStepLenIndex >= 0 && EvStepLenIndex < kEvStepLenItems
        ? static_cast<std::uint8_t>(1u << EvStepLenIndex) : 4;
    const std::uint16_t loops = LoopStepIndex >= 0 && LoopStepIndex < kLoopStepItems
        ? static_cast<std::uint16_t>(1u << LoopStepIndex) : 4;
    for (auto& channel : Channels) {
        channel.SamplesPerStep = samples;
        channel.Loops = loops;
    }
}

StepAdcReadResult ReadStepAdcText(std::string_view text, StepAdcSettings& s)
{
    StepAdcReadResult result;
    const auto lines = platform::splitTextLines(text);
    auto numbers = [&](std::size_t index, std::size_t expected) {
        // A short line is reported, but the numbers it did hold are still returned, so a line can
        // update only its leading values.
        bool complete = false;
        auto values = ReadFixedWidthIntegers(lines[index], kWidth, expected, &complete);
        if (!complete)
            result.problems.push_back(std::string(kStepAdcFileName) + " line " + std::to_string(index + 1)
                + ": expected " + std::to_string(expected) + " numbers");
        return values;
    };

    // Lines past the twelfth are ignored, and linesRead counts only the lines present up to
    // twelve.
    for (std::size_t i = 0; i < lines.size() && i < 12; ++i) {
        ++result.linesRead;
        if (i == 0) {
            const auto v = numbers(i, 2);
            if (v.size() > 0)
                s.EvStepLenIndex = clampedIndex(v[0], kEvStepLenItems);
            if (v.size() > 1)
                s.LoopStepIndex = clampedIndex(v[1], kLoopStepItems);
        } else if (i == 1) {
            const auto v = numbers(i, kStepChannelCount);
            for (std::size_t c = 0; c < v.size(); ++c)
                s.ChannelEnabled[c] = v[c] != 0;
        } else if (i == 2) {
            // The addresses are fixed; whatever the line holds is not used.
        } else if (i <= 10) {
            const auto v = numbers(i, kStepRegisterCount);
            auto& channel = s.Channels[i - 3];
            for (std::size_t r = 0; r < v.size(); ++r)
                channel.Values[r] = static_cast<std::uint8_t>(v[r]);
        } else {
            const auto v = numbers(i, 1);
            if (!v.empty())
                s.SelectedStep = to32(v[0]);
        }
    }
    // This runs whatever line three held, and also when the file ended before it.
    for (auto& channel : s.Channels)
        channel.Addresses = kStepRegisterAddresses;
    s.deriveChannelCounts();
    return result;
}

std::string WriteStepAdcText(const StepAdcSettings& s)
{
    std::string out;
    auto row = [&out](const auto& values) {
        std::string text;
        bool first = true;
        for (const auto v : values) {
            AppendFixedWidthInteger(text, static_cast<std::int64_t>(v), kWidth, first);
            first = false;
        }
        out += text;
        out += "\r\n";
    };
    row(std::array<std::int64_t, 2>{s.EvStepLenIndex, s.LoopStepIndex});
    // Enables are written as 1 or 0, and the reader treats any nonzero value as on.
    std::array<int, kStepChannelCount> enables{};
    for (std::size_t c = 0; c < enables.size(); ++c)
        enables[c] = s.ChannelEnabled[c] ? 1 : 0;
    row(enables);
    // The fixed list is written only to keep the layout; reading discards it.
    row(kStepRegisterAddresses);
    for (const auto& channel : s.Channels)
        row(channel.Values);
    row(std::array<std::int64_t, 1>{s.SelectedStep});
    return out;
}

StepAdcFileResult LoadStepAdcFile(const std::filesystem::path& path, StepAdcSettings& settings)
{
    StepAdcFileResult result;
    // Only the base part is assigned; the reader callback fills content itself when text was read.
    static_cast<LoadOrCreateResult&>(result) = LoadOrCreateFile(
        path, [&settings] { return WriteStepAdcText(settings); },
        [&](std::string_view text) { result.content = ReadStepAdcText(text, settings); });
    // When the file was not read, ReadStepAdcText never ran, so the counts are derived here
    // instead.
    if (!result.read)
        settings.deriveChannelCounts();
    return result;
}

bool SaveStepAdcFile(const std::filesystem::path& path, const StepAdcSettings& settings, std::string* problem)
{
    return platform::writeFileAtomically(path, WriteStepAdcText(settings), problem);
}

} // namespace qm::bench
