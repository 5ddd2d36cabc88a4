#pragma once
// The switched-channel settings and their file "StepADC.txt": twelve lines,
// CR LF line ends, every number right-aligned in four characters.
#include "bench/files/load_or_create_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bench {

inline constexpr std::string_view kStepAdcFileName = "StepADC.txt";
constexpr int kStepChannelCount = 8;
constexpr int kStepRegisterCount = 11;
constexpr std::array<std::uint8_t, kStepRegisterCount> kStepRegisterAddresses = {49, 50, 55, 60, 61, 62, 63, 64, 48, 73, 52};
constexpr int kEvStepLenItems = 7; // "1" .. "64" samples per step
constexpr int kLoopStepItems = 9;  // "1" .. "256" loops

struct StepAdcChannel {
    std::array<std::uint8_t, kStepRegisterCount> Addresses = kStepRegisterAddresses;
    std::array<std::uint8_t, kStepRegisterCount> Values{};
    std::uint8_t SamplesPerStep = 4;
    std::uint16_t Loops = 1;
};

struct StepAdcSettings {
    std::int32_t EvStepLenIndex = 2;
    std::int32_t LoopStepIndex = 0;
    std::array<bool, kStepChannelCount> ChannelEnabled{};
    std::array<StepAdcChannel, kStepChannelCount> Channels{};
    std::int32_t SelectedStep = 0;

    // Samples per step and loops of every channel from the two list indexes
    // (4 for an index outside its list).
    void deriveChannelCounts();
};

struct StepAdcReadResult {
    int linesRead = 0;
    std::vector<std::string> problems;
};

// Reads up to twelve lines into the settings; a file that ends early leaves
// the rest as it was. Item indexes outside their lists become -1 (what an
// unselected list gives back), register values keep their low eight bits,
// and the address line is replaced by the fixed list.
StepAdcReadResult ReadStepAdcText(std::string_view text, StepAdcSettings& settings);
std::string WriteStepAdcText(const StepAdcSettings& settings);

struct StepAdcFileResult : LoadOrCreateResult {
    StepAdcReadResult content;
};

// Reads the file, writing it first from the settings when it is missing (see
// LoadOrCreateFile). Samples per step and loops are derived in every case.
StepAdcFileResult LoadStepAdcFile(const std::filesystem::path& path, StepAdcSettings& settings);
// Replaces the file atomically.
bool SaveStepAdcFile(const std::filesystem::path& path, const StepAdcSettings& settings, std::string* problem = nullptr);

} // namespace qm::bench
