#include "bench/temperature/meter_readings.h"
#include "bench/temperature/temperature_result_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm::bench {
namespace {

TEST(MeterReadings, SixMetersWithSeparateCellsAndCheckedBounds) {
    MeterReadings meters(3, 4);
    ASSERT_EQ(meters.Meters.size(), 6u);
    meters[5].Value(2, 3) = 1.25;
    meters[5].UnitText(2, 3) = "mV";
    meters[0].Value(2, 3) = -7.0;
    EXPECT_EQ(meters[5].Value(2, 3), 1.25);
    EXPECT_EQ(meters[5].UnitText(2, 3), "mV");
    EXPECT_EQ(meters[5].Value(1, 3), 0.0);
    EXPECT_EQ(meters[0].UnitText(2, 3), "");
    for (auto [row, step] : {std::pair{3, 0}, std::pair{0, 4}, std::pair{-1, 1}, std::pair{1, -1}}) {
        EXPECT_THROW(meters[1].Value(row, step), std::out_of_range) << row << "," << step;
        EXPECT_THROW(meters[1].UnitText(row, step), std::out_of_range);
    }
    EXPECT_THROW(meters[6], std::out_of_range);
}

TEST(MeterReadings, DefaultTablesHoldThirtyRowsAndTenThousandOneSteps) {
    MeterAll meter;
    EXPECT_TRUE(meter.fits(30, 10001));
    EXPECT_FALSE(meter.fits(31, 1));
    EXPECT_FALSE(meter.fits(1, 10002));
    TemperatureResultStore store;
    EXPECT_TRUE(store.fits(30, 10001));
    EXPECT_FALSE(store.fits(31, 10001));
    store.TNoiseFree.at(30, 10001) = 3.0;
    EXPECT_THROW(store.Mean.at(30, 10002), std::out_of_range);
}

} // namespace
} // namespace qm::bench
