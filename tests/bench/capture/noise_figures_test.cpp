/*
 * Checks the helpers that turn captured codes into shown noise figures. They cover parsing the
 * reference voltage with its 1.2 V fallback, raising the resolution bits, the scale's divisor and
 * full-scale fallbacks, half-even rounding and truncating division. They also cover peak-to-peak
 * counts, ENOB and noise-free bits, nanovolt conversion, two-decimal text, and the mapping of
 * figures onto panel texts. MakeNoiseScale combines the reference parsing with the raising of the
 * bits, so some inputs are checked both through the helper alone and through the scale.
 */
#include "bench/capture/noise_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qm::bench {
namespace {

// Every text that is no usable voltage is taken as 0 is: 1.2 V, and the
// scale says it stood in.
TEST(NoiseFigures, ReferenceTextInVoltsWithEveryTextThatIsNoVoltageGivingTheDefault)
{
    const struct {
        const char* text;
        double volts;
        bool replaced;
    } cases[] = {
        {"1.2", 1.2, false},   {"2.5", 2.5, false},    {" 3.3 ", 3.3, false},       {"5e-1", 0.5, false},
        {"100", 100, false},   {"0", 1.2, true},        {"0.000", 1.2, true},        {"", 1.2, true},
        {"abc", 1.2, true},    {"1,2", 1.2, true},      {"-1", 1.2, true},           {"-1.5", 1.2, true},
        {"-0", 1.2, true},     {"100.5", 1.2, true},    {"99999999999", 1.2, true},  {"inf", 1.2, true},
        {"nan", 1.2, true},    {"1e400", 1.2, true},
    };
    // Each text is checked alone and through MakeNoiseScale. Only positive finite values up to 100
    // are kept, so "100.5", "-0" and "1e400" all fall back to 1.2 V and set the replaced flag.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ReferenceVoltsFromText(c.text), c.volts) << '"' << c.text << '"';
        std::int32_t bits = 24;
        const NoiseScale scale = MakeNoiseScale(1, bits, 1.0, c.text);
        EXPECT_DOUBLE_EQ(scale.ReferenceVolts, c.volts) << '"' << c.text << '"';
        EXPECT_EQ(scale.ReferenceReplaced, c.replaced) << '"' << c.text << '"';
    }
}

TEST(NoiseFigures, NoFigureIsAnEmptyText)
{
    // NoFigures gives empty text on every panel, and infinity is blank as well, while zero still
    // prints as 0.00.
    const NoisePanelTexts texts = PanelTextsOf(NoFigures());
    for (const std::string* t : {&texts.Enob, &texts.Vrms, &texts.NoiseFree, &texts.Offset, &texts.Vpp, &texts.Nrms})
        EXPECT_EQ(*t, "");
    EXPECT_EQ(FigureText(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(FigureText(0.0), "0.00");
}

// TakeResolutionBits returns the raised value and also writes it back, so inputs of 0 and -4 leave
// the caller's field at 1.
TEST(NoiseFigures, ResolutionBitsAreRaisedToOneInTheFieldItself)
{
    const struct {
        std::int32_t field;
        std::int32_t taken;
    } cases[] = {{0, 1}, {-4, 1}, {1, 1}, {16, 16}, {24, 24}};
    for (const auto& c : cases) {
        std::int32_t field = c.field;
        EXPECT_EQ(TakeResolutionBits(field), c.taken) << c.field;
        EXPECT_EQ(field, c.taken) << c.field;
    }
}

TEST(NoiseFigures, ScaleOfARunRaisesTheResolutionFieldAndParsesTheReference)
{
    std::int32_t bits = 0;
    // Bits of 0 are raised to 1 in the caller's variable, and the text "0" falls back to 1.2 V.
    // Full scale is then 2^(1-1) x gain 4 = 4.
    const NoiseScale s = MakeNoiseScale(256, bits, 4.0, "0");
    EXPECT_EQ(bits, 1);
    EXPECT_EQ(s.ResolutionBits, 1);
    EXPECT_EQ(s.ShiftDivisor, 256);
    EXPECT_EQ(s.Gain, 4.0);
    EXPECT_EQ(s.ReferenceVolts, 1.2);
    EXPECT_EQ(s.fullScale(), 4.0);

    bits = 24;
    EXPECT_EQ(MakeNoiseScale(1, bits, 1.0, "2.048").ReferenceVolts, 2.048);
    EXPECT_EQ(bits, 24);
}

// Exact halves go to the even neighbour, so 2.5 gives 2 and -1.5 gives -2; other values go to the
// nearest whole number, so -1.25 gives -1.
TEST(NoiseFigures, RoundingTakesHalvesToTheEvenNeighbour)
{
    const struct {
        double x;
        double rounded;
    } cases[] = {{0.5, 0.0},   {1.5, 2.0},   {2.5, 2.0},   {3.5, 4.0},   {-0.5, 0.0}, {-1.5, -2.0},
                 {-2.5, -2.0}, {2.4, 2.0},   {2.6, 3.0},   {-2.6, -3.0}, {-1.25, -1.0}, {7.0, 7.0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.x), c.rounded) << c.x;
}

// -5 / 4 = -1.25 truncates to -1 rather than flooring to -2, and -1 / 256 truncates to 0.
TEST(NoiseFigures, ShiftedValueTruncatesTowardZero)
{
    EXPECT_EQ(ShiftedValue(-5, 4), -1);
    EXPECT_EQ(ShiftedValue(5, 4), 1);
    EXPECT_EQ(ShiftedValue(-8, 4), -2);
    EXPECT_EQ(ShiftedValue(-1, 256), 0);
}

// Besides equal values, the sign bit must match std::trunc, so -0.5 / 1 must give negative zero.
// The cases include values near 2^52 and 2^53, an overflow to infinity from 1e300 / 1e-10, and
// infinite inputs; NaN must stay NaN.
TEST(NoiseFigures, ShiftedValueIsTheLibraryTruncationBitForBit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[][2] = {{-0.5, 1}, {0.5, 1}, {-0.0, 1}, {-3, 4}, {-1, 256}, {0x1p52 + 1, 1},
        {-0x1p52 + 0.5, 1}, {0x1p52 - 0.5, 1}, {-0x1p53 - 2, 4}, {1e300, 1e-10}, {inf, 1}, {-inf, 4},
        {8388607, 0.3}, {-8388608, 3}};
    for (const auto& c : cases) {
        const double got = ShiftedValue(c[0], c[1]);
        const double want = std::trunc(c[0] / c[1]);
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << c[0] << " / " << c[1];
        EXPECT_EQ(got, want) << c[0] << " / " << c[1];
    }
    EXPECT_TRUE(std::isnan(ShiftedValue(std::numeric_limits<double>::quiet_NaN(), 1)));
}

// Each value is multiplied by the factor, divided by the divisor and rounded half-even before
// taking max minus min, and a spread of 0 counts as 1. For {1, 3} with factor 256 and divisor 4,
// the values 64 and 192 give 128.
TEST(NoiseFigures, PeakToPeakOfTheRoundedQuotientsIsAtLeastOneCount)
{
    const struct {
        std::vector<double> values;
        double divisor;
        double factor;
        double vpp;
    } cases[] = {
        {{5, 5, 5}, 1, 1, 1},          // constant: 0 becomes 1
        {{-3, 4, 0}, 1, 1, 7},         // order does not matter
        {{-5, 5}, 4, 1, 2},            // -1.25 -> -1, 1.25 -> 1
        {{2, 6}, 4, 1, 2},             // 0.5 -> 0, 1.5 -> 2
        {{10, 11}, 4, 1, 1},           // 2.5 -> 2, 2.75 -> 3
        {{1, 3}, 1, 256, 512},         // temperature scaling before the division
        {{1, 3}, 4, 256, 128},         // 64 .. 192
        {{}, 4, 1, 1},                 // nothing kept
        {{42}, 1, 1, 1},               // one sample
        {{-8388608, 8388607}, 1, 1, 16777215},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeakToPeakCounts(c.values, c.divisor, c.factor), c.vpp)
            << c.values.size() << " values, D " << c.divisor << ", factor " << c.factor;
}

// With a positive rms, ENOB is bits - log2(rms) and the noise-free bits are bits - log2(vpp), so
// 24 - log2(4) = 22 and 24 - log2(8) = 21. An rms of 0 leaves both at the resolution. A vpp of 0
// with a positive rms must still give a finite value.
TEST(NoiseFigures, EnobAndNoiseFreeBitsAreTakenOnlyWhenTheRmsIsPositive)
{
    const struct {
        double bits, rms, vpp, enob, noiseFree;
    } cases[] = {
        {24, 1, 1, 24, 24},   {24, 4, 8, 22, 21},     {24, 0.5, 8, 25, 21},
        {24, 0, 8, 24, 24},   {16, 0, 1, 16, 16},     {20, 2, 1, 19, 20},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(EffectiveBits(c.bits, c.rms), c.enob) << c.rms;
        EXPECT_DOUBLE_EQ(NoiseFreeBits(c.bits, c.rms, c.vpp), c.noiseFree) << c.rms << " " << c.vpp;
    }
    EXPECT_TRUE(std::isfinite(NoiseFreeBits(24, 1, 0)));
}

// One count of a 2^23 full scale at 1.2 V is 1.2e9 / 8388608 = 143.0511474609375 nV.
TEST(NoiseFigures, OneCountAtTwentyFourBitsAndUnitGainIsAbout143Nanovolts)
{
    NoiseScale scale;
    scale.ResolutionBits = 24;
    scale.Gain = 1;
    scale.ReferenceVolts = ReferenceVoltsFromText("1.2");
    const double nv = CountsToNanovolts(1, scale.ReferenceVolts, scale.fullScale());
    EXPECT_DOUBLE_EQ(nv, 143.0511474609375);
    EXPECT_EQ(FigureText(nv), "143.05");
}

TEST(NoiseFigures, ScaleFallsBackForUnusableDivisorBitsAndGain)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::int32_t divisor, bits;
        double gain;
        double usedDivisor, fullScale;
    } cases[] = {
        {4, 24, 1, 4, 8388608},   {0, 24, 1, 1, 8388608},   {-2, 16, 2, 1, 65536},
        {1, 24, 0, 1, 8388608},   {1, 24, -3, 1, 8388608},  {1, 24, nan, 1, 8388608},
        {1, 24, inf, 1, 8388608}, {1, 0, 1, 1, 1},          {1, 8, 0.25, 1, 32},
    };
    for (const auto& c : cases) {
        NoiseScale s;
        s.ShiftDivisor = c.divisor;
        s.ResolutionBits = c.bits;
        s.Gain = c.gain;
        EXPECT_EQ(s.divisor(), c.usedDivisor) << c.divisor;
        EXPECT_EQ(s.fullScale(), c.fullScale) << c.bits << " bits, gain " << c.gain;
    }
}

TEST(NoiseFigures, FiguresAreWrittenWithTwoDecimalsAndAPoint)
{
    // Every value keeps exactly two decimals, so -2.375 shows as -2.38 and 0.004 shows as 0.00.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0.00"}, {24, "24.00"}, {1234.5, "1234.50"}, {-2.375, "-2.38"}, {0.004, "0.00"},
                 {16777215, "16777215.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(FigureText(c.value), c.text) << c.value;
}

TEST(NoiseFigures, EachPanelShowsItsOwnFigure)
{
    NoiseFigures f;
    f.Mean = 1;
    f.Vrms = 2;
    f.RmsCounts = 3;
    f.RmsNv = 4;
    f.Enob = 5;
    f.VppCounts = 6;
    f.VppNv = 7;
    f.NoiseFree = 8;
    // Offset shows Mean, Nrms shows the nanovolt rms rather than RmsCounts, and Vpp shows the
    // nanovolt peak-to-peak rather than the counts.
    const NoisePanelTexts t = PanelTextsOf(f);
    EXPECT_EQ(t.Offset, "1.00");
    EXPECT_EQ(t.Vrms, "2.00");
    EXPECT_EQ(t.Nrms, "4.00");
    EXPECT_EQ(t.Enob, "5.00");
    EXPECT_EQ(t.Vpp, "7.00");
    EXPECT_EQ(t.NoiseFree, "8.00");
}

TEST(NoiseFigures, StatusTextsAfterACapture)
{
    // The status strings are compared character for character, exactly as they are returned.
    EXPECT_STREQ(CaptureStatusText(true), "Read Compelete");
    EXPECT_STREQ(CaptureStatusText(false), "Read Error !!!!!");
}

} // namespace
} // namespace qm::bench
