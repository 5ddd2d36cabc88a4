#include "bench/temperature/meter_readings.h"

#include <stdexcept>

namespace qm::bench {

MeterAll::MeterAll(int planRows, int steps)
    : planRows_(planRows < 0 ? 0 : planRows), steps_(steps < 0 ? 0 : steps),
      value_(static_cast<std::size_t>(planRows_) * static_cast<std::size_t>(steps_), 0.0),
      unitText_(static_cast<std::size_t>(planRows_) * static_cast<std::size_t>(steps_)) {}

std::size_t MeterAll::index(int row, int step) const {
    if (!fits(row, step))
        throw std::out_of_range("meter reading outside the table: row " + std::to_string(row) + ", step " + std::to_string(step));
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(steps_) + static_cast<std::size_t>(step);
}

MeterReadings::MeterReadings(int planRows, int steps) {
    Meters.reserve(kMeterCount);
    for (int m = 0; m < kMeterCount; ++m)
        Meters.emplace_back(planRows, steps);
}

} // namespace qm::bench
