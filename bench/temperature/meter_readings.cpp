/*
 * Creates the multimeter reading tables, clamping negative sizes to zero, and gives every meter a
 * table of the same size.
 */
#include "bench/temperature/meter_readings.h"

namespace qm::bench {

MeterAll::MeterAll(int planRows, int steps)
    : planRows_(planRows < 0 ? 0 : planRows), steps_(steps < 0 ? 0 : steps),
      value_(planRows_, steps_, "meter reading"), unitText_(planRows_, steps_, "meter reading") {}

MeterReadings::MeterReadings(int planRows, int steps) {
    Meters.reserve(kMeterCount);
    for (int m = 0; m < kMeterCount; ++m)
        Meters.emplace_back(planRows, steps);
}

} // namespace qm::bench
