#pragma once
// The settings record: what the main settings file holds, group by group
// (the file itself is read and written in bench/files/settings_file.h). The
// record keeps every group; values that belong to forms filled later
// (analysis, temperature test, switched-channel test) stay here until those
// forms take them.
#include <array>
#include <cstdint>
#include <string>

namespace qm::bench {

constexpr int kSettingsFlagCount = 6;

struct QmSettings {
    // Group 0: chip and link choices.
    std::int32_t ChipIndex = 0;
    std::int32_t InterfaceKind = 0;
    std::int32_t ComIndex = 0;
    std::int32_t BaudIndex = 0;
    std::int32_t ParityIndex = 0;
    // Group 1: six flags, written back as read (the third is cleared by a
    // chip definition without an ADC section).
    std::array<bool, kSettingsFlagCount> Flags{};
    // Group 2: register panel page and RAM panel bank.
    std::int32_t RegPage = 0;
    std::int32_t RamBank = 0;
    // Group 3: ADC panel result mode (0 hex, 1 decimal) and output-bits index.
    std::int32_t AdcOutMode = 0;
    std::int32_t AdcOutBitsIndex = 7;
    // Group 4: analysis sample-count index, resolution index, capture flag.
    std::int32_t NPointIndex = -1;
    std::int32_t ScaleIndex = -1;
    bool CaptureFlag = false;
    // Group 5: analysis function list item.
    std::int32_t CFunADCIndex = -1;
    // Group 6: options form parallel-port list item.
    std::int32_t LptIndex = 0;
    // Group 7: analysis calibration reference value and reading.
    std::int32_t CalReference = 0;
    std::int32_t CalReading = 0;
    // Group 8: register values remembered for the analysis form.
    std::array<std::uint8_t, 6> ScaleRegSet{};
    std::array<std::uint8_t, 6> DmmRegSet{};
    // Group 9: analysis register-set choice, switched-channel shift list item.
    std::int32_t ComFunIndex = 0;
    std::int32_t ADShiftIndex = 0;
    // Group 10: opto-coupler box (always checked after a load).
    bool OptoCoupler = true;
    // Group 11: analysis reference-voltage text.
    std::string RefVoltText = "1.2";
    // Group 12: analysis averaging list item.
    std::int32_t AvrIndex = -1;
    // Group 13: temperature test full-file box.
    bool FullFile = false;
    // Group 14: analysis spike threshold text and "Temperature" box.
    std::string SpikeThresholdText = "500";
    bool TemperatureChannel = false;
};

} // namespace qm::bench
