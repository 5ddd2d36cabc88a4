/*
 * Checks the meter readings of six meters and the temperature result store, each a table indexed
 * by plan row and step. Every index is bounds-checked and throws std::out_of_range. A row is
 * allocated only by its first write through a non-const accessor. A const read of a row that does
 * not exist gives 0.0 and empty text for meters, or NaN for results, and allocates nothing. Forget
 * clears the store's figures, rows and plan temperatures and leaves the meters alone.
 */
#include "bench/temperature/meter_readings.h"
#include "bench/temperature/temperature_result_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace qm::bench {
namespace {

// MeterReadings(3, 4) holds rows 0..2 and steps 0..3. Each pair in the loop is one past an end or
// -1, and both accessors throw for it; meter index 6 throws too.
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

// Default tables accept row 30 and step 10001 but not 31 or 10002. fits(rows, steps) is true only
// when both are within those limits.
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

// The full tables would take over a hundred megabytes: a row is allocated only
// when a run writes to it, and reading never allocates.
TEST(MeterReadings, RowsAreAllocatedByTheFirstWriteOnly) {
    MeterReadings meters;
    TemperatureResultStore store;
    // Sums the allocated rows over the six meters and the fourteen result tables listed here.
    const auto allocated = [&] {
        int n = 0;
        for (const MeterAll& m : meters.Meters)
            n += m.allocatedRows();
        for (const TemperatureResultTable* t : {&store.Mean, &store.VppNv, &store.RmsNv, &store.Enob, &store.VppCount,
                 &store.RmsCount, &store.NoiseFree, &store.TMean, &store.TVppNv, &store.TRmsNv, &store.TEnob,
                 &store.TVppCount, &store.TRmsCount, &store.TNoiseFree})
            n += t->allocatedRows();
        return n;
    };
    EXPECT_EQ(allocated(), 0);

    // Reading through const references makes sure the const accessors are the ones used, and those
    // must not allocate.
    const MeterReadings& readOnly = meters;
    const TemperatureResultStore& readStore = store;
    EXPECT_EQ(readOnly[2].Value(30, 10001), 0.0);
    EXPECT_EQ(readOnly[2].UnitText(30, 10001), "");
    EXPECT_TRUE(std::isnan(readStore.TEnob.at(30, 10001))) << "no measurement";
    EXPECT_EQ(allocated(), 0);

    meters[2].Value(4, 7) = 2.5;
    // The reference is kept so the test can check below that later writes to row 4 do not move
    // this cell.
    double& mean = store.Mean.at(4, 7);
    mean = 1.5;
    EXPECT_EQ(allocated(), 2); // one meter value row and one result row
    // Step 10001 is in row 4, which already exists, so no row is added. Meter 2's unit text is a
    // table of its own, so its first write adds the third row.
    store.Mean.at(4, 10001) = 9.0;
    meters[2].UnitText(4, 9) = "V";
    EXPECT_EQ(allocated(), 3);
    // A row, once there, keeps its cells where they are.
    EXPECT_EQ(&store.Mean.at(4, 7), &mean);
    EXPECT_EQ(readStore.Mean.at(4, 7), 1.5);
    EXPECT_TRUE(std::isnan(readStore.Mean.at(4, 8)));
    EXPECT_EQ(readOnly[2].Value(4, 7), 2.5);
    EXPECT_EQ(readOnly[2].UnitText(4, 9), "V");
    EXPECT_EQ(readOnly[2].UnitText(4, 8), "");
    EXPECT_EQ(readOnly[3].Value(4, 7), 0.0);
    EXPECT_THROW(readStore.Mean.at(31, 1), std::out_of_range);

    // A new run forgets the figures and frees the rows; the meters keep theirs.
    store.PlanTemperature[4] = 25.0;
    // Forget also sets the plan temperature to NaN and frees the store's one row, leaving the
    // meters' two.
    store.Forget();
    EXPECT_TRUE(std::isnan(readStore.Mean.at(4, 7)));
    EXPECT_TRUE(std::isnan(store.PlanTemperature[4]));
    EXPECT_EQ(allocated(), 2);
}

} // namespace
} // namespace qm::bench
