/*
 * Checks WholeValueMoments, which computes the mean, Vrms and rms of codes under a ValueRule from
 * exact whole-number sums. The result is compared with ExtendedMoments run over the same values.
 * WholeValueMoments must either decline or match the reference bit for bit, and it must answer for
 * every bench-like capture. The sweep draws codes from FixedCodes across rules, levels, spreads
 * and sizes. A second test covers full 65536-code blocks, and a third lists inputs it has to
 * decline.
 */
#include "bench/capture/noise_moments.h"

#include "bench/capture/noise_figures.h"
#include "tests/bench/capture/fixed_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace qm::bench {
namespace {

// Applies the rule as the capture does: a truncating division followed by the factor when Shift is
// set, or the factor alone otherwise. Each resulting value goes to the extended loops.
Moments Reference(const std::vector<double>& codes, const ValueRule& rule)
{
    return ExtendedMoments(codes.size(), [&](std::size_t i) {
        return rule.Shift ? ShiftedValue(codes[i], rule.Divisor) * rule.Factor : codes[i] * rule.Factor;
    });
}

// Comparing bit patterns makes a zero of the wrong sign fail, though == would accept it.
void ExpectSameBits(const Moments& actual, const Moments& expected, const std::string& what)
{
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.Mean), std::bit_cast<std::uint64_t>(expected.Mean)) << what;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.Vrms), std::bit_cast<std::uint64_t>(expected.Vrms)) << what;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.Rms), std::bit_cast<std::uint64_t>(expected.Rms)) << what;
}

// Whenever the exact sums answer, the figures are those of the extended
// loops bit for bit; and they do answer for captures as the bench makes
// them (power-of-two sample counts, noise of a few hundred counts).
TEST(WholeValueMoments, AnswersOnlyWithTheReferenceFiguresBitForBit)
{
    const ValueRule rules[] = {
        {1, 1, true}, {4, 1, true}, {16, 1, true}, {4, 256, true}, {3, 1, true}, {1, 256, false}, {1, 1, false},
    };
    const double levels[] = {0, -3, 120000, -5000, 8388000, 21000, 0.5e6};
    const int spreads[] = {0, 1, 40, 600, 4000};
    const std::size_t sizes[] = {1, 2, 3, 7, 256, 1001, 4096};
    int answered = 0;
    int answeredTypical = 0;
    int typical = 0;
    // Each combination gets its own seed, so no two of them draw the same codes.
    std::uint32_t seed = 1;
    for (const ValueRule& rule : rules)
        for (double level : levels)
            for (int spread : spreads)
                for (std::size_t n : sizes) {
                    const auto codes = FixedCodes(seed++, level, spread, n);
                    const std::string what = "D " + std::to_string(rule.Divisor) + " x" + std::to_string(rule.Factor) +
                        (rule.Shift ? " shifted" : " as is") + ", level " + std::to_string(level) + " +-" +
                        std::to_string(spread) + ", " + std::to_string(n) + " codes";
                    const auto exact = WholeValueMoments(codes, rule);
                    // A typical case has 256 or 4096 codes, noise within +-600 and a factor of 1,
                    // the shape of a bench capture.
                    const bool isTypical = (n == 256 || n == 4096) && spread <= 600 && rule.Factor == 1;
                    typical += isTypical;
                    if (!exact)
                        continue;
                    ++answered;
                    answeredTypical += isTypical;
                    ExpectSameBits(exact->Values, Reference(codes, rule), what);
                    EXPECT_EQ(exact->LowestCode, *std::min_element(codes.begin(), codes.end())) << what;
                    EXPECT_EQ(exact->HighestCode, *std::max_element(codes.begin(), codes.end())) << what;
                }
    // Every typical case must answer, and some others must too.
    EXPECT_EQ(answeredTypical, typical);
    EXPECT_GT(answered, typical);
}

TEST(WholeValueMoments, AFullBlockOfNoiseIsAnsweredExactly)
{
    // Full 65536-code blocks at moderate noise, either shifted by 4 or scaled by 256 without a
    // shift.
    for (const auto& [level, spread, rule] : {std::tuple{120000.0, 40, ValueRule{4, 1, true}},
             std::tuple{-3.0, 400, ValueRule{4, 1, true}}, std::tuple{21000.0, 3, ValueRule{1, 256, false}},
             std::tuple{-5000.0, 300, ValueRule{4, 1, true}}}) {
        const auto codes = FixedCodes(7, level, spread, 65536);
        const auto exact = WholeValueMoments(codes, rule);
        ASSERT_TRUE(exact.has_value()) << level;
        ExpectSameBits(exact->Values, Reference(codes, rule), std::to_string(level));
    }
}

// Where the extended loops round, or the values are not whole, the exact
// sums must not answer: the caller then runs the loops themselves.
TEST(WholeValueMoments, DeclinesWhatItCannotReproduce)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> fullScale(65536);
    for (std::size_t i = 0; i < fullScale.size(); ++i)
        fullScale[i] = i % 2 == 0 ? 8388607 : -8388608;
    const struct {
        const char* name;
        std::vector<double> codes;
        ValueRule rule;
    } cases[] = {
        {"no codes", {}, {1, 1, true}},
        {"NaN", {1, nan, 3, 4, 5}, {1, 1, true}},
        {"infinity", {1, 2, 3, 4, inf}, {1, 1, true}},
        {"not whole, taken as is", {1, 2.5, 3, 4}, {1, 256, false}},
        {"quotient beyond 32 bits", {1, 2, 3, 1e10}, {1, 1, true}},
        {"full-scale codes: the sums leave double", fullScale, {1, 1, true}},
        {"temperature-scaled codes near full scale: the squares pass 64 bits", FixedCodes(3, 8388000, 3, 65536),
         {1, 256, true}},
        {"wide noise: the squared deviations pass 64 bits", FixedCodes(7, -3, 4000, 65536), {4, 1, true}},
        {"a mean of many fraction bits", FixedCodes(5, 1000, 40, 1001), {1, 1, true}},
        {"divisor 0", {1, 2, 3}, {0, 1, true}},
        {"factor not whole", {1, 2, 3}, {1, 1.5, true}},
    };
    // Each case must give an empty optional, not figures that are merely close.
    for (const auto& c : cases)
        EXPECT_FALSE(WholeValueMoments(c.codes, c.rule).has_value()) << c.name;
}

} // namespace
} // namespace qm::bench
