#pragma once
// The noise figures of a capture: the single-channel statistics the analysis
// form runs after "Catch ADC" (and the temperature test after each capture),
// and the two sets of figures of the ADC-plus-temperature capture.
//
// Mean and Vrms are computed here from the kept codes, the same way the
// capture sums them, so a capture that was stopped or failed part-way still
// gives the figures of what it kept instead of its undivided running sums.
#include "bench/capture/noise_figures.h"

#include <span>

namespace qm::bench {

// Figures of the single-channel capture over its kept codes (the signed codes
// before the resolution shift). The values are the shifted values
// trunc(code / D); with `temperatureScaled` (the "Temperature" box) they are
// taken 256 times, and the full scale is 2^25 without gain.
NoiseFigures SingleChannelStatistics(std::span<const double> codes, const NoiseScale& scale, bool temperatureScaled);

// The two channels of the ADC-plus-temperature capture.
struct PairFigures {
    NoiseFigures Adc;         // against the resolution and the gain
    NoiseFigures Temperature; // 24 bits, full scale 2^25, values 256 x the reading
};

// Figures of the pair capture; the pair count is the shorter of the two series.
PairFigures PairStatistics(std::span<const double> adcCodes, std::span<const double> tempCodes,
                           const NoiseScale& scale);

} // namespace qm::bench
