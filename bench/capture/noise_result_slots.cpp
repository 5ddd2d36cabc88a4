/*
 * Copies one channel's figures into fixed result slots through a slot layout. Every writer fills
 * kAdcSlots, and the pair capture also fills kTemperatureSlots.
 */
#include "bench/capture/noise_result_slots.h"

namespace qm::bench {
namespace {

void WriteChannel(ResultSlotArray& slots, const NoiseSlotLayout& at, const NoiseFigures& f, double countDivisor)
{
    // Only the mean and the two count figures are divided. The nanovolt, ENOB and noise-free
    // figures go in as given.
    slots[at.Mean] = f.Mean / countDivisor;
    slots[at.VppNv] = f.VppNv;
    slots[at.RmsNv] = f.RmsNv;
    slots[at.Enob] = f.Enob;
    slots[at.VppCounts] = f.VppCounts / countDivisor;
    slots[at.RmsCounts] = f.RmsCounts / countDivisor;
    slots[at.NoiseFree] = f.NoiseFree;
}

} // namespace

void WriteSingleChannelSlots(ResultSlotArray& slots, const NoiseFigures& figures, bool temperatureScaled)
{
    // Example: a temperature-scaled mean of 2560 is stored as 10.
    WriteChannel(slots, kAdcSlots, figures, temperatureScaled ? 256.0 : 1.0);
}

void WriteAveragingSlots(ResultSlotArray& slots, const NoiseFigures& figures)
{
    WriteChannel(slots, kAdcSlots, figures, 1.0);
}

void WritePairSlots(ResultSlotArray& slots, const PairFigures& figures)
{
    WriteChannel(slots, kAdcSlots, figures.Adc, 1.0);
    WriteChannel(slots, kTemperatureSlots, figures.Temperature, 256.0);
}

} // namespace qm::bench
