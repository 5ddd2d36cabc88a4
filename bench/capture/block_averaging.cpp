/*
 * Averages a capture's kept codes in blocks and recomputes the noise figures over the block means.
 * AverageBlocks sums each complete block, turns its mean into a grid text and accumulates sum and
 * squares. From these it derives mean, Vrms, RMS and peak-to-peak counts and hands them to
 * CompleteFigures. StoreBlockMeans then writes the means into the chart's sample array.
 */
#include "bench/capture/block_averaging.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qm::bench {

int AveragingFactorForItem(int itemIndex)
{
    // Item 3 gives 1 << 3 = 8; a negative index or one above 5 gives 1.
    return itemIndex >= 0 && itemIndex <= 5 ? 1 << itemIndex : 1;
}

int LargestPowerOfTwoAtMost(int n)
{
    if (n < 1)
        return 0;
    int p = 1;
    // Comparing with n / 2 keeps p from doubling past n or overflowing; n = 100 stops at 64.
    while (p <= n / 2)
        p *= 2;
    return p;
}

std::optional<BlockAveraging> AverageBlocks(std::span<const double> keptCodes, int factor, const NoiseScale& scale)
{
    if (keptCodes.empty())
        return std::nullopt;
    BlockAveraging out;
    out.Factor = factor >= 1 && factor <= 32 ? factor : 1;
    const std::size_t k = static_cast<std::size_t>(out.Factor);
    // 1003 codes with factor 8 give 125 blocks, 3 trailing codes unused, ShownCount 64 and
    // ClearedCells 1000.
    const std::size_t nb = keptCodes.size() / k;
    out.BlockCount = static_cast<int>(nb);
    out.ShownCount = LargestPowerOfTwoAtMost(out.BlockCount);
    out.ClearedCells = static_cast<int>(nb * k);

    const double d = scale.divisor();
    double sum = 0.0;
    long double squares = 0.0L;
    out.BlockMeans.reserve(nb);
    out.CellTexts.reserve(nb);
    for (std::size_t b = 0; b < nb; ++b) {
        double blockSum = 0.0;
        for (std::size_t j = b * k; j < b * k + k; ++j)
            blockSum += keptCodes[j];
        const double g = blockSum / static_cast<double>(k);
        out.BlockMeans.push_back(g);
        sum += g;
        // Each mean is divided by the divisor before squaring, while Mean divides the plain sum
        // once after the loop.
        const double shifted = g / d;
        squares += static_cast<long double>(shifted) * shifted;
        // With k = 1, whole codes are floored, so -2.5 shows -3; longer blocks keep two decimals.
        if (k == 1)
            out.CellTexts.push_back(std::to_string(static_cast<long long>(std::floor(shifted))));
        else
            out.CellTexts.push_back(FigureText(shifted));
    }

    NoiseFigures& f = out.Figures;
    // A factor above the kept count leaves no block, so the figures are NaN, which FigureText
    // shows as empty.
    if (nb == 0) {
        f = NoFigures();
        return out;
    }
    const double count = static_cast<double>(nb);
    f.Mean = sum / d / count;
    f.Vrms = static_cast<double>(std::sqrt(squares / static_cast<long double>(nb)));
    long double deviations = 0.0L;
    for (const double g : out.BlockMeans) {
        // The spread about the mean gives RMS counts, whereas Vrms above is the root of the plain
        // mean square.
        const long double dev = static_cast<long double>(g / d) - f.Mean;
        deviations += dev * dev;
    }
    f.RmsCounts = static_cast<double>(std::sqrt(deviations / static_cast<long double>(nb)));
    f.VppCounts = PeakToPeakCounts(out.BlockMeans, d);
    CompleteFigures(f, scale.bits(), scale.ReferenceVolts, scale.fullScale());
    return out;
}

void StoreBlockMeans(const BlockAveraging& averaging, std::span<double> rawCodes, int sampleCount)
{
    // A negative sampleCount clears nothing; both counts are clipped to the span so it is never
    // overrun.
    const std::size_t cleared = std::min(rawCodes.size(), static_cast<std::size_t>(std::max(sampleCount, 0)));
    std::fill_n(rawCodes.begin(), cleared, 0.0);
    const std::size_t stored = std::min(rawCodes.size(), averaging.BlockMeans.size());
    std::copy_n(averaging.BlockMeans.begin(), stored, rawCodes.begin());
}

} // namespace qm::bench
