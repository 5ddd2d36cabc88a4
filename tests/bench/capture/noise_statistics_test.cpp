/*
 * Checks SingleChannelStatistics and PairStatistics against hand-worked figures and against stored
 * bit patterns. As the cases show, codes are divided by the shift divisor, truncated for the mean
 * and RMS and rounded for Vpp. Vrms is the root of the mean square, and RMS counts are the spread
 * about the mean. Vpp counts are max minus min, with a floor of 1. ENOB and noise-free bits are
 * the resolution minus log2 of RMS and Vpp counts, and zero RMS gives the full resolution. The nV
 * figures use the reference over 2^(bits - 1), divided by the gain.
 */
#include "bench/capture/noise_statistics.h"

#include "tests/bench/capture/fixed_codes.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::bench {
namespace {

void ExpectFigures(const NoiseFigures& actual, const NoiseFigures& expected, const std::string& what)
{
    // Every figure must be finite and within a relative 1e-9 of the expected value, with an
    // absolute floor of 1e-9 near zero. For example, an expected 36621.09375 allows about 3.7e-5.
    const auto near = [&](double a, double e, const char* name) {
        EXPECT_TRUE(std::isfinite(a)) << what << ": " << name;
        EXPECT_NEAR(a, e, 1e-9 * std::max(1.0, std::fabs(e))) << what << ": " << name;
    };
    near(actual.Mean, expected.Mean, "mean");
    near(actual.Vrms, expected.Vrms, "Vrms");
    near(actual.RmsCounts, expected.RmsCounts, "RMS counts");
    near(actual.RmsNv, expected.RmsNv, "RMS nV");
    near(actual.Enob, expected.Enob, "ENOB");
    near(actual.VppCounts, expected.VppCounts, "Vpp counts");
    near(actual.VppNv, expected.VppNv, "Vpp nV");
    near(actual.NoiseFree, expected.NoiseFree, "noise-free");
}

// Gain is 1 and the reference is 1.2 V unless given.
NoiseScale Scale(std::int32_t divisor, std::int32_t bits, double gain = 1.0, double volts = 1.2)
{
    NoiseScale s;
    s.ShiftDivisor = divisor;
    s.ResolutionBits = bits;
    s.Gain = gain;
    s.ReferenceVolts = volts;
    return s;
}

// One count at 1.2 V over 2^23.
constexpr double kCountNv24 = 143.0511474609375;

struct SingleCase {
    const char* name;
    std::vector<double> codes;
    NoiseScale scale;
    bool temperature;
    NoiseFigures expected; // Mean, Vrms, RmsCounts, RmsNv, Enob, VppCounts, VppNv, NoiseFree
};

TEST(SingleChannelStatistics, HandCheckedSampleSets)
{
    // Take the divisor 4 case. Codes -5, 5, 6, 10 truncate to -1, 1, 1, 2, giving mean 0.75, Vrms
    // sqrt(1.75) = 1.3229 and RMS sqrt(1.75 - 0.5625) = 1.0897. ENOB is then 22 - log2(1.0897) =
    // 21.876. One count is 1.2e9 / 2^21 / 2 = 286.1 nV. The Vpp of 3 needs 2.5 to round to 2.
    const SingleCase cases[] = {
        {"alternating one count", {1, -1, 1, -1}, Scale(1, 24), false,
         {0, 1, 1, kCountNv24, 24, 2, 2 * kCountNv24, 23}},
        {"constant input", {7, 7, 7}, Scale(1, 24), false, {7, 7, 0, 0, 24, 1, kCountNv24, 24}},
        {"one sample at 16 bits", {100}, Scale(1, 16), false, {100, 100, 0, 0, 16, 1, 36621.09375, 16}},
        {"nothing kept", {}, Scale(4, 22), false, {0, 0, 0, 0, 22, 1, 1.2e9 / 2097152, 22}},
        // Shifted values -1, 1, 1, 2; Vpp from the rounded quotients -1.25 and 2.5.
        {"divisor 4, gain 2, 22 bits", {-5, 5, 6, 10}, Scale(4, 22, 2.0), false,
         {0.75, 1.3228756555322954, 1.0897247358851685, 311.7727477698808, 21.876036243278207, 3,
          858.306884765625, 20.415037499278846}},
        {"reference 2.5 V and gain 2", {1, -1, 1, -1}, Scale(1, 24, 2.0, 2.5), false,
         {0, 1, 1, 149.01161193847656, 24, 2, 298.0232238769531, 23}},
        // Values taken 256 times; full scale 2^25 whatever the gain.
        {"temperature scaled", {1, 3}, Scale(1, 24, 8.0), true,
         {512, 572.4334022399462, 256, 9155.2734375, 16, 512, 18310.546875, 15}},
        {"gain 0 counts as 1", {1, -1, 1, -1}, Scale(1, 24, 0.0), false,
         {0, 1, 1, kCountNv24, 24, 2, 2 * kCountNv24, 23}},
        {"divisor 0 counts as 1", {7, 7, 7}, Scale(0, 24), false, {7, 7, 0, 0, 24, 1, kCountNv24, 24}},
    };
    // In the temperature case, codes 1 and 3 become 256 and 768, so RMS is 256 and ENOB is 24 - 8
    // = 16. One count is then 1.2e9 / 2^25 = 35.76 nV whatever the gain, so RMS nV is 9155.27.
    for (const auto& c : cases)
        ExpectFigures(SingleChannelStatistics(c.codes, c.scale, c.temperature), c.expected, c.name);
}

TEST(SingleChannelStatistics, TheMeanUsesTruncatedValuesButThePeakToPeakRoundedOnes)
{
    // -5/4 truncates to -1 for the mean; the spread comes from round(-1.25) and round(1.25).
    const NoiseFigures f = SingleChannelStatistics(std::vector<double>{-5, -5, 5, 5}, Scale(4, 22), false);
    EXPECT_DOUBLE_EQ(f.Mean, 0);
    EXPECT_DOUBLE_EQ(f.RmsCounts, 1);
    EXPECT_DOUBLE_EQ(f.VppCounts, 2);
}

TEST(SingleChannelStatistics, FullScaleCodesOverTheWholeBlockStayExact)
{
    // Alternating extremes push the sum of squares near 2^62, past the 53 bits a double holds
    // exactly. Even so, the figures must land within a few ULPs of the true -0.5, 8388607.5 and
    // 16777215.
    std::vector<double> codes(65536);
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = i % 2 == 0 ? 8388607 : -8388608;
    const NoiseFigures f = SingleChannelStatistics(codes, Scale(1, 24), false);
    EXPECT_DOUBLE_EQ(f.Mean, -0.5);
    EXPECT_DOUBLE_EQ(f.RmsCounts, 8388607.5);
    EXPECT_DOUBLE_EQ(f.VppCounts, 16777215);
    EXPECT_NEAR(f.Enob, 24 - std::log2(8388607.5), 1e-12);
}

TEST(PairStatistics, ConstantTemperatureGivesTwentyFourBitsAndLeavesTheAdcAlone)
{
    const std::vector<double> adc{1, -1, 1, -1};
    const std::vector<double> temp{100, 100, 100, 100};
    const PairFigures f = PairStatistics(adc, temp, Scale(1, 24));
    // The ADC side of a pair must match a plain single-channel call on the same codes.
    ExpectFigures(f.Adc, SingleChannelStatistics(adc, Scale(1, 24), false), "ADC as a single channel");
    // The temperature mean is 100 x 256 = 25600. A constant series has RMS 0 and Vpp 1, so ENOB
    // and noise-free are both 24.
    ExpectFigures(f.Temperature, {25600, 25600, 0, 0, 24, 1, 1.2e9 / 33554432, 24}, "temperature");
}

TEST(PairStatistics, TemperatureIsTakenTimes256AgainstTwentyFourBitsAndTheDivisor)
{
    // D 4: the temperature Vpp is round(768 / 4) - round(256 / 4) = 128, but its mean and RMS are undivided.
    const PairFigures f = PairStatistics(std::vector<double>{8, 8}, std::vector<double>{1, 3}, Scale(4, 22, 4.0));
    // Temperature codes 1 and 3 give noise-free 24 - log2(128) = 17. The ADC codes 8 shift to 2,
    // and their nV count uses 22 bits and gain 4.
    ExpectFigures(f.Temperature,
                  {512, 572.4334022399462, 256, 9155.2734375, 16, 128, 1.2e9 * 128 / 33554432, 17},
                  "temperature");
    ExpectFigures(f.Adc, {2, 2, 0, 0, 22, 1, 1.2e9 / (2097152.0 * 4), 22}, "constant ADC");
}

TEST(PairStatistics, PairCountIsTheShorterSeries)
{
    // Only two pairs are used: the ADC code 1000 has no temperature partner, so it affects neither
    // the mean nor the Vpp.
    const PairFigures f =
        PairStatistics(std::vector<double>{4, 4, 1000}, std::vector<double>{9, 9}, Scale(1, 24));
    EXPECT_DOUBLE_EQ(f.Adc.Mean, 4);
    EXPECT_DOUBLE_EQ(f.Adc.VppCounts, 1);
    EXPECT_DOUBLE_EQ(f.Temperature.Mean, 9 * 256);
}

TEST(PairStatistics, NoPairKeptGivesFiniteFigures)
{
    // Empty series must still give finite figures: means of 0, a Vpp of 1 and the full 24 bits.
    const PairFigures f = PairStatistics({}, {}, Scale(1, 24));
    ExpectFigures(f.Adc, {0, 0, 0, 0, 24, 1, kCountNv24, 24}, "ADC");
    ExpectFigures(f.Temperature, {0, 0, 0, 0, 24, 1, 1.2e9 / 33554432, 24}, "temperature");
}

// Fixed blocks and the exact figures (as bit patterns) that the statistics
// gave for them before their loops were made faster: any change in the order
// or the precision of the sums shows here, however small.

using FigureBits = std::array<std::uint64_t, 8>; // Mean, Vrms, RMS, RMS nV, ENOB, Vpp, Vpp nV, noise-free

// Raw bit patterns catch a difference in the last bit, which the four-ULP margin of
// EXPECT_DOUBLE_EQ would let pass.
FigureBits BitsOf(const NoiseFigures& f)
{
    return {std::bit_cast<std::uint64_t>(f.Mean), std::bit_cast<std::uint64_t>(f.Vrms),
        std::bit_cast<std::uint64_t>(f.RmsCounts), std::bit_cast<std::uint64_t>(f.RmsNv),
        std::bit_cast<std::uint64_t>(f.Enob), std::bit_cast<std::uint64_t>(f.VppCounts),
        std::bit_cast<std::uint64_t>(f.VppNv), std::bit_cast<std::uint64_t>(f.NoiseFree)};
}

TEST(NoiseStatisticsBits, FixedBlocksGiveTheKnownFiguresBitForBit)
{
    // The stored patterns hold only while FixedCodes returns the same codes for the same arguments
    // on every run.
    const auto aroundZero = FixedCodes(1, -3.0, 4000, 65536);
    const auto nearFullScale = FixedCodes(2, 8388000.0, 600, 65536);
    const auto oddCount = FixedCodes(3, 120000.0, 40, 1001);
    const auto adc = FixedCodes(4, -5000.0, 300, 65536);
    const auto temperature = FixedCodes(5, 21000.0, 3, 65536);
    const PairFigures pair = PairStatistics(adc, temperature, Scale(4, 22));
    const struct {
        const char* name;
        NoiseFigures figures;
        FigureBits expected;
    } cases[] = {
        {"around zero, D 4", SingleChannelStatistics(aroundZero, Scale(4, 22, 2.0), false),
            {0x3fe0490000000000ull, 0x408212430340021eull, 0x408212428dd88769ull, 0x4104323f98a6c9deull,
                0x4029a613be16363cull, 0x409f400000000000ull, 0x412176592e000000ull, 0x40261184b8e4c56bull}},
        {"around zero, D 4, temperature", SingleChannelStatistics(aroundZero, Scale(4, 22, 2.0), true),
            {0x4060490000000000ull, 0x410212430340021eull, 0x410212428dd88769ull, 0x4154323f98a6c9deull,
                0x40134c277c2c6c78ull, 0x411f400000000000ull, 0x417176592e000000ull, 0x40084612e39315a8ull}},
        {"near full scale, D 1", SingleChannelStatistics(nearFullScale, Scale(1, 24, 1.0, 2.5), false),
            {0x415fff6839a9c000ull, 0x415fff683a1fe10dull, 0x4075bc958b1d59b1ull, 0x40f94e074f213f7dull,
                0x402f1daa8d72b123ull, 0x4092c00000000000ull, 0x4115d3ef79800000ull, 0x402b8ad846cf369aull}},
        {"1001 codes, D 16", SingleChannelStatistics(oddCount, Scale(16, 20, 8.0), false),
            {0x40bd4b982af70c88ull, 0x40bd4b9835005fd0ull, 0x3ff83fe1bb30e411ull, 0x407b19d93807f4dbull,
                0x4033666de9aa9e25ull, 0x4010000000000000ull, 0x4091e1a300000000ull, 0x4032000000000000ull}},
        {"pair, ADC", pair.Adc,
            {0xc09386290c000000ull, 0x40938928f7320f18ull, 0x4045a614bb9c38aeull, 0x40d831c216d7785dull,
                0x4030905467be9189ull, 0x4062c00000000000ull, 0x40f4f46b04000000ull, 0x402d8ad846cf369aull}},
        {"pair, temperature", pair.Temperature,
            {0x415482006b000000ull, 0x415482006c8e1e48ull, 0x407ff241de4d7753ull, 0x40d1d9f5173bbc6eull,
                0x402e013d7da693e7ull, 0x4078000000000000ull, 0x40cad27480000000ull, 0x402ed47fcb8c0853ull}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BitsOf(c.figures), c.expected) << c.name;
}

} // namespace
} // namespace qm::bench
