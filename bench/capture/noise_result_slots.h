#pragma once
// Where the noise figures go in the chip state record's result slots, which
// the temperature test copies after every capture. Slots 5 and 13 are never
// written.
#include "bench/core/chip_state.h"
#include "bench/capture/noise_statistics.h"

namespace qm::bench {

// Slot numbers of one channel's figures.
struct NoiseSlotLayout {
    int Mean;
    int VppNv;
    int RmsNv;
    int Enob;
    int VppCounts;
    int RmsCounts;
    int NoiseFree;
};
inline constexpr NoiseSlotLayout kAdcSlots{4, 6, 7, 8, 9, 10, 11};
inline constexpr NoiseSlotLayout kTemperatureSlots{12, 14, 15, 16, 17, 18, 19};

// Single-channel capture: slots 4 and 6 to 11. With the "Temperature" box the
// mean, Vpp and RMS in counts (slots 4, 9, 10) are divided by 256 back to
// shifted values.
void WriteSingleChannelSlots(ResultSlotArray& slots, const NoiseFigures& figures, bool temperatureScaled);

// Block averaging: slots 4 and 6 to 11, never divided.
void WriteAveragingSlots(ResultSlotArray& slots, const NoiseFigures& figures);

// Pair capture: the ADC figures in slots 4 and 6 to 11, the temperature
// figures in 12 and 14 to 19 (mean, Vpp and RMS in counts divided by 256).
void WritePairSlots(ResultSlotArray& slots, const PairFigures& figures);

} // namespace qm::bench
