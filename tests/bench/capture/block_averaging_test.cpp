/*
 * Checks AverageBlocks, which splits the kept codes into consecutive blocks of a chosen length and
 * averages each block. It returns the means, the grid texts, the counts of blocks, shown cells and
 * cleared cells, and noise figures taken over the means. The figures are checked against
 * hand-worked numbers and, at block length 1 and divisor 1, against SingleChannelStatistics.
 * StoreBlockMeans then writes the means back into a sample array.
 */
#include "bench/capture/block_averaging.h"

#include "bench/capture/noise_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace qm::bench {
namespace {

// Only the divisor and the bits are set here; the nanovolt expectation of 1.2e9 / 2^22 at 23 bits
// shows that the other fields default to a 1.2 V reference and unit gain.
NoiseScale Scale(std::int32_t divisor, std::int32_t bits)
{
    NoiseScale s;
    s.ShiftDivisor = divisor;
    s.ResolutionBits = bits;
    return s;
}

// Items 0 to 5 give 2^item samples per block; items outside that range, such as -1 and 6, fall
// back to one sample.
TEST(BlockAveraging, ListItemsGiveBlockLengths)
{
    const struct {
        int item;
        int factor;
    } cases[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(AveragingFactorForItem(c.item), c.factor) << c.item;
}

// Counts of zero or below give 0; otherwise the result is the power of two at or just below n, so
// 250 gives 128.
TEST(BlockAveraging, ShownCountIsTheLargestPowerOfTwoNotAboveTheBlocks)
{
    const struct {
        int n;
        int shown;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {250, 128}, {256, 256}, {257, 256}, {65536, 65536}};
    for (const auto& c : cases)
        EXPECT_EQ(LargestPowerOfTwoAtMost(c.n), c.shown) << c.n;
}

// The first block averages 0..3 to 1.5 and the last averages 996..999 to 997.5; since 250 x 4 =
// 1000, every code falls in a full block and is cleared.
TEST(BlockAveraging, FourOverAThousandSamplesGives250MeansAnd128Shown)
{
    std::vector<double> codes(1000);
    std::iota(codes.begin(), codes.end(), 0.0);
    const auto a = AverageBlocks(codes, 4, Scale(1, 24));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->BlockCount, 250);
    EXPECT_EQ(a->ShownCount, 128);
    EXPECT_EQ(a->ClearedCells, 1000);
    ASSERT_EQ(a->BlockMeans.size(), 250u);
    EXPECT_DOUBLE_EQ(a->BlockMeans[0], 1.5);
    EXPECT_DOUBLE_EQ(a->BlockMeans[249], 997.5);
}

// After divisor 2 the cell values are 1 and 3, one count from their mean of 2. That gives ENOB 23
// - log2(1) = 23 and noise-free bits 23 - log2(2) = 22, and one count is 1.2e9 / 2^22 nV.
TEST(BlockAveraging, BlockMeansOfAHandCheckedSet)
{
    // Blocks {1, 3} and {5, 7}; the fifth code has no full block and takes no part.
    const auto a = AverageBlocks(std::vector<double>{1, 3, 5, 7, 1000}, 2, Scale(2, 23));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->BlockMeans, (std::vector<double>{2, 6}));
    EXPECT_EQ(a->CellTexts, (std::vector<std::string>{"1.00", "3.00"}));
    EXPECT_EQ(a->ClearedCells, 4);
    EXPECT_EQ(a->ShownCount, 2);
    const NoiseFigures& f = a->Figures;
    EXPECT_DOUBLE_EQ(f.Mean, 2);                 // (2 + 6) / 2 / 2
    EXPECT_DOUBLE_EQ(f.Vrms, std::sqrt(5.0));    // (1 + 9) / 2
    EXPECT_DOUBLE_EQ(f.RmsCounts, 1);
    EXPECT_DOUBLE_EQ(f.VppCounts, 2);            // round(3) - round(1)
    EXPECT_DOUBLE_EQ(f.Enob, 23);
    EXPECT_DOUBLE_EQ(f.NoiseFree, 22);
    EXPECT_DOUBLE_EQ(f.RmsNv, 1.2e9 / 4194304);
}

// In the k 2 case, (-5 - 6) / 2 / 4 = -1.375 shows as -1.38 and (3 + 4) / 2 / 4 = 0.875 shows as
// 0.88.
TEST(BlockAveraging, GridTextsByBlockLength)
{
    const struct {
        const char* name;
        std::vector<double> codes;
        int factor;
        std::int32_t divisor;
        std::vector<std::string> texts;
    } cases[] = {
        // k = 1: the floor of the real quotient, one below the truncated value for -5 / 4.
        {"floor at k 1", {-5, 4, 7, -8}, 1, 4, {"-2", "1", "1", "-2"}},
        {"integers at k 1, D 1", {-3, 0, 12}, 1, 1, {"-3", "0", "12"}},
        {"fractions at k 2", {-5, -6, 3, 4}, 2, 4, {"-1.38", "0.88"}},
        {"fractions at k 32", std::vector<double>(32, 10), 32, 4, {"2.50"}},
    };
    for (const auto& c : cases) {
        const auto a = AverageBlocks(c.codes, c.factor, Scale(c.divisor, 22));
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->CellTexts, c.texts) << c.name;
    }
}

// Unlike the grid, the figures keep the real quotients: -1.25 and 1.75 have a mean of 0.25, and
// each lies 1.5 from it.
TEST(BlockAveraging, OneSampleBlocksUseRealQuotients)
{
    // -5 / 4 = -1.25 and 7 / 4 = 1.75 here, where the capture took -1 and 1.
    const auto a = AverageBlocks(std::vector<double>{-5, 7}, 1, Scale(4, 22));
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->Figures.Mean, 0.25);
    EXPECT_DOUBLE_EQ(a->Figures.RmsCounts, 1.5);
    EXPECT_DOUBLE_EQ(a->Figures.Vrms, std::sqrt((1.5625 + 3.0625) / 2));
}

// With no division and one code per block, the block path and the capture path see the same
// values, so every figure must agree within rounding.
TEST(BlockAveraging, OneSampleBlocksAtDivisorOneEqualTheCaptureFigures)
{
    const std::vector<double> codes{120, -35, 8, 8, 91, -2048, 17, 5, 0, 3};
    const auto a = AverageBlocks(codes, 1, Scale(1, 24));
    ASSERT_TRUE(a);
    const NoiseFigures capture = SingleChannelStatistics(codes, Scale(1, 24), false);
    EXPECT_NEAR(a->Figures.Mean, capture.Mean, 1e-9);
    EXPECT_NEAR(a->Figures.Vrms, capture.Vrms, 1e-9);
    EXPECT_NEAR(a->Figures.RmsCounts, capture.RmsCounts, 1e-9);
    EXPECT_NEAR(a->Figures.RmsNv, capture.RmsNv, 1e-6);
    EXPECT_NEAR(a->Figures.Enob, capture.Enob, 1e-12);
    EXPECT_EQ(a->Figures.VppCounts, capture.VppCounts);
    EXPECT_NEAR(a->Figures.NoiseFree, capture.NoiseFree, 1e-12);
}

// Codes of 100 and 102 each lie 1 from 101, so single samples give one count rms and the full
// 24-bit ENOB. Pairs all average 101, so the rms is 0, Vpp takes its one-count floor and the
// noise-free bits stay at 24.
TEST(BlockAveraging, AveragingLowersTheNoiseOfAlternatingCodes)
{
    std::vector<double> codes(64);
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = i % 2 == 0 ? 100 : 102;
    const auto single = AverageBlocks(codes, 1, Scale(1, 24));
    const auto pairs = AverageBlocks(codes, 2, Scale(1, 24));
    ASSERT_TRUE(single && pairs);
    EXPECT_DOUBLE_EQ(single->Figures.RmsCounts, 1);
    EXPECT_DOUBLE_EQ(single->Figures.Enob, 24);
    EXPECT_DOUBLE_EQ(pairs->Figures.RmsCounts, 0);
    EXPECT_DOUBLE_EQ(pairs->Figures.Mean, 101);
    EXPECT_DOUBLE_EQ(pairs->Figures.VppCounts, 1);
    EXPECT_DOUBLE_EQ(pairs->Figures.NoiseFree, 24);
}

// No block to average: no figure computed from nothing (ENOB = bits, Vpp 1).
TEST(BlockAveraging, BlockLongerThanTheKeptCountGivesNoFigures)
{
    // Twenty codes fill no block of 32.
    const auto a = AverageBlocks(std::vector<double>(20, 5.0), 32, Scale(1, 18));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->BlockCount, 0);
    EXPECT_EQ(a->ShownCount, 0);
    EXPECT_EQ(a->ClearedCells, 0);
    EXPECT_TRUE(a->CellTexts.empty());
    const NoiseFigures& f = a->Figures;
    for (double v : {f.Mean, f.Vrms, f.RmsCounts, f.RmsNv, f.Enob, f.VppCounts, f.VppNv, f.NoiseFree})
        EXPECT_TRUE(std::isnan(v));
}

TEST(BlockAveraging, NothingKeptChangesNothing)
{
    EXPECT_FALSE(AverageBlocks({}, 4, Scale(1, 24)));
}

TEST(BlockAveraging, OutOfRangeFactorAveragesNothing)
{
    // Each of these factors falls back to 1, so every code becomes its own block.
    for (int factor : {0, -4, 33}) {
        const auto a = AverageBlocks(std::vector<double>{1, 2, 3}, factor, Scale(1, 24));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Factor, 1) << factor;
        EXPECT_EQ(a->BlockCount, 3) << factor;
    }
}

TEST(BlockAveraging, MeansReplaceTheSampleArrayUpToTheSampleCount)
{
    // Blocks {1,1} and {2,2} give means 1 and 2, and the fifth code is dropped. With a sample
    // count of 6, the cells after the means are zeroed up to index 5, and the last two keep their
    // 9.
    const auto a = AverageBlocks(std::vector<double>{1, 1, 2, 2, 3}, 2, Scale(1, 24));
    ASSERT_TRUE(a);
    std::vector<double> raw(8, 9.0);
    StoreBlockMeans(*a, raw, 6);
    EXPECT_EQ(raw, (std::vector<double>{1, 2, 0, 0, 0, 0, 9, 9}));

    std::vector<double> small(1, 9.0);
    StoreBlockMeans(*a, small, 65536); // stops at the end of the array
    EXPECT_EQ(small, (std::vector<double>{1}));
}

} // namespace
} // namespace qm::bench
