#pragma once
// The "Avr. Times" re-calculation: the kept codes of the last capture are
// averaged in blocks of 1 to 32 and every figure is computed again over the
// block means. The kept codes are never changed, so each new choice averages
// the same capture again.
#include "bench/capture/noise_figures.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm::bench {

// The block length of an item of the "Avr. Times" list: 1, 2, 4, 8, 16, 32;
// no selection (or an item the list does not have) averages nothing (1).
int AveragingFactorForItem(int itemIndex);

// The largest power of two not above n (0 for n below 1): how many block
// means the chart shows.
int LargestPowerOfTwoAtMost(int n);

struct BlockAveraging {
    int Factor = 1;     // k
    int BlockCount = 0; // n div k; the last n mod k samples take no part
    int ShownCount = 0; // LargestPowerOfTwoAtMost(BlockCount)
    std::vector<double> BlockMeans;
    // The grid: cells 0 .. ClearedCells - 1 are emptied, then cell b shows
    // CellTexts[b]: Floor(mean / D) for k = 1, mean / D with two decimals otherwise.
    int ClearedCells = 0;
    std::vector<std::string> CellTexts;
    NoiseFigures Figures;
};

// Averages the kept codes in blocks of `factor` (1 to 32; other values count
// as 1). Nothing when no code was kept: the form then changes nothing.
// Without a complete block (the block is longer than the kept count) there
// is nothing to average: no figures (NoFigures).
std::optional<BlockAveraging> AverageBlocks(std::span<const double> keptCodes, int factor, const NoiseScale& scale);

// Writes the block means into the sample array as the chart reads it: the
// first `sampleCount` entries are zeroed, then the means go from index 0.
// Both stop at the end of the array.
void StoreBlockMeans(const BlockAveraging& averaging, std::span<double> rawCodes, int sampleCount);

} // namespace qm::bench
