#pragma once
// What the temperature test keeps from the multimeters: per meter, a value and
// its unit text for every plan row and step. Rows and steps are 1-based, as
// the runs count them; index 0 holds nothing.
#include "bench/core/bench_limits.h"
#include "bench/temperature/row_allocated_table.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qm::bench {

class MeterAll {
public:
    // Room for plan rows 1..30 and steps 1..10001.
    static constexpr int kPlanRows = 31;
    static constexpr int kSteps = 10002;

    explicit MeterAll(int planRows = kPlanRows, int steps = kSteps);

    int planRows() const { return planRows_; }
    int steps() const { return steps_; }
    bool fits(int row, int step) const { return row >= 0 && row < planRows_ && step >= 0 && step < steps_; }

    // Throw std::out_of_range outside the table. Writing allocates the row;
    // a row never written reads as 0 and an empty text.
    double& Value(int row, int step) { return value_.at(row, step); }
    double Value(int row, int step) const { return value_.at(row, step); }
    std::string& UnitText(int row, int step) { return unitText_.at(row, step); }
    const std::string& UnitText(int row, int step) const { return unitText_.at(row, step); }
    int allocatedRows() const { return value_.allocatedRows() + unitText_.allocatedRows(); }

private:
    int planRows_;
    int steps_;
    RowAllocatedTable<double> value_;
    RowAllocatedTable<std::string> unitText_;
};

// One record per meter, meters 0 to 5.
struct MeterReadings {
    explicit MeterReadings(int planRows = MeterAll::kPlanRows, int steps = MeterAll::kSteps);
    std::vector<MeterAll> Meters;
    MeterAll& operator[](int meter) { return Meters.at(static_cast<std::size_t>(meter)); }
    const MeterAll& operator[](int meter) const { return Meters.at(static_cast<std::size_t>(meter)); }
};

} // namespace qm::bench
