/*
 * Checks which numbered result slots each noise-result writer fills from a set of figures, and
 * with what scaling. Every slot in range starts at a sentinel, and Distinct gives each figure its
 * own value. expectSlots compares the listed slots with their expected values and every other slot
 * with the sentinel, so a wrong slot and a missed slot both fail. The single-channel writer with
 * and without the temperature flag, the averaging writer and the pair writer are covered.
 */
#include "bench/measure/noise_result_slots.h"

#include <gtest/gtest.h>

#include <map>

namespace qm::bench {
namespace {

// No figure that Distinct makes equals this value, so a slot still holding it was not written.
constexpr double kUntouched = -7.5;

// Mean, RmsCounts and VppCounts get multiples of 256, so dividing them by 256 stays exact. With
// base 0 they become 2, 4 and 8, as in the temperature case.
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
    // The second channel's base is 25088. Slot 14 gets VppNv, 25088 + 6 = 25094. Slots 15, 16 and
    // 19 get RmsNv 25091, Enob 25092 and NoiseFree 25095. Slots 5 and 13 keep the sentinel.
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

} // namespace
} // namespace qm::bench
