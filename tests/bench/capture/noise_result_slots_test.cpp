/*
 * Checks how the slot writers copy NoiseFigures into a ResultSlotArray. The fixture fills every
 * slot from kFirst to kLast with a marker, then a writer runs. expectSlots then demands the listed
 * value in each named slot and the marker everywhere else, so a stray write fails as surely as a
 * missing one. The single-channel and averaging writers fill slots 4 and 6 to 11, and the pair
 * writer also fills 12 and 14 to 19. With temperature set, the single-channel writer divides the
 * mean, Vpp counts and RMS counts by 256.
 */
#include "bench/capture/noise_result_slots.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace qm::bench {
namespace {

// Negative and fractional, so no figure built by Distinct can equal it.
constexpr double kUntouched = -7.5;

// Each field gets its own offset, so a slot's value names the field it came from. Mean, RMS counts
// and Vpp counts get 512, 1024 and 2048, which divide by 256 exactly. Vrms (base + 1) appears in
// no expected map.
NoiseFigures Distinct(double base)
{
    NoiseFigures f;
    f.Mean = base + 512;
    f.Vrms = base + 1;
    f.RmsCounts = base + 1024;
    f.RmsNv = base + 3;
    f.Enob = base + 4;
    f.VppCounts = base + 2048;
    f.VppNv = base + 6;
    f.NoiseFree = base + 7;
    return f;
}

class NoiseResultSlots : public ::testing::Test {
protected:
    NoiseResultSlots()
    {
        for (int s = ResultSlotArray::kFirst; s <= ResultSlotArray::kLast; ++s)
            slots[s] = kUntouched;
    }

    void expectSlots(const std::map<int, double>& written)
    {
        for (int s = ResultSlotArray::kFirst; s <= ResultSlotArray::kLast; ++s) {
            const auto it = written.find(s);
            EXPECT_DOUBLE_EQ(slots[s], it == written.end() ? kUntouched : it->second) << "slot " << s;
        }
    }

    ResultSlotArray slots;
};

TEST_F(NoiseResultSlots, SingleChannelFillsFourAndSixToEleven)
{
    WriteSingleChannelSlots(slots, Distinct(0), false);
    expectSlots({{4, 512}, {6, 6}, {7, 3}, {8, 4}, {9, 2048}, {10, 1024}, {11, 7}});
}

TEST_F(NoiseResultSlots, TemperatureBoxDividesMeanVppAndRmsCountsBy256)
{
    WriteSingleChannelSlots(slots, Distinct(0), true);
    expectSlots({{4, 2}, {6, 6}, {7, 3}, {8, 4}, {9, 8}, {10, 4}, {11, 7}});
}

TEST_F(NoiseResultSlots, AveragingNeverDivides)
{
    WriteAveragingSlots(slots, Distinct(0));
    expectSlots({{4, 512}, {6, 6}, {7, 3}, {8, 4}, {9, 2048}, {10, 1024}, {11, 7}});
}

TEST_F(NoiseResultSlots, PairFillsBothChannelsAndLeavesFiveAndThirteen)
{
    PairFigures f{Distinct(0), Distinct(25600 - 512)};
    WritePairSlots(slots, f);
    // Temperature: mean 25600, Vpp 25600 - 512 + 2048, RMS 25600 - 512 + 1024, each / 256.
    expectSlots({{4, 512},
                 {6, 6},
                 {7, 3},
                 {8, 4},
                 {9, 2048},
                 {10, 1024},
                 {11, 7},
                 {12, 100},
                 {14, 25094},
                 {15, 25091},
                 {16, 25092},
                 {17, 27136.0 / 256},
                 {18, 26112.0 / 256},
                 {19, 25095}});
}

TEST_F(NoiseResultSlots, TemperatureBoxShows256TimesTheMeanAndStoresTheShiftedMean)
{
    NoiseScale scale;
    scale.ShiftDivisor = 4;
    scale.ResolutionBits = 22;
    // Shifted values 1 and 3 (5 / 4 and 13 / 4 truncated).
    const NoiseFigures f = SingleChannelStatistics(std::vector<double>{5, 13}, scale, true);
    // The shifted mean is 2, and the panel text shows it 256 times over: 512.
    EXPECT_EQ(PanelTextsOf(f).Offset, "512.00");
    WriteSingleChannelSlots(slots, f, true);
    EXPECT_DOUBLE_EQ(slots[4], 2);
    EXPECT_DOUBLE_EQ(slots[10], 1);
    EXPECT_DOUBLE_EQ(slots[9], 2); // (round(13 x 256 / 4) - round(5 x 256 / 4)) / 256
}

TEST_F(NoiseResultSlots, ConstantTemperatureChannelStoresTwentyFourBits)
{
    NoiseScale scale;
    scale.ResolutionBits = 24;
    const PairFigures f =
        PairStatistics(std::vector<double>{10, 12, 10, 12}, std::vector<double>{300, 300, 300, 300}, scale);
    WritePairSlots(slots, f);
    EXPECT_DOUBLE_EQ(slots[12], 300);
    EXPECT_DOUBLE_EQ(slots[16], 24);
    EXPECT_DOUBLE_EQ(slots[19], 24);
    // A constant channel still has a Vpp of one count, which is stored as 1 / 256.
    EXPECT_DOUBLE_EQ(slots[17], 1.0 / 256);
    EXPECT_DOUBLE_EQ(slots[18], 0);
    // ADC codes 10 and 12 give mean 11, RMS 1 and Vpp 2, so ENOB is 24 and noise-free is 24 -
    // log2(2) = 23.
    EXPECT_DOUBLE_EQ(slots[4], 11);
    EXPECT_DOUBLE_EQ(slots[10], 1);
    EXPECT_DOUBLE_EQ(slots[8], 24);
    EXPECT_DOUBLE_EQ(slots[11], 23);
}

} // namespace
} // namespace qm::bench
