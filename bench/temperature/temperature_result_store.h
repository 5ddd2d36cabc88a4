#pragma once
// The temperature test's in-memory results: the plan values each row was
// measured at and fourteen figure tables, copies of the result slots after
// each step's capture. Rows and steps are 1-based; index 0 holds nothing.
// The tables' rows are allocated as a run first writes to them. A cell that
// holds no measurement (a step not reached, a capture that did not run or
// kept nothing) holds NaN, which the files and the grid show empty.
#include "bench/temperature/row_allocated_table.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace qm::bench {

class TemperatureResultTable {
public:
    TemperatureResultTable(int planRows, int steps)
        : cells_(planRows, steps, "result", std::numeric_limits<double>::quiet_NaN()) {}

    // Throw std::out_of_range outside the table. Writing allocates the row;
    // a cell never written reads as NaN (no measurement).
    double& at(int row, int step) { return cells_.at(row, step); }
    double at(int row, int step) const { return cells_.at(row, step); }
    int allocatedRows() const { return cells_.allocatedRows(); }
    void clear() { cells_.clear(); }

private:
    RowAllocatedTable<double> cells_;
};

struct TemperatureResultStore {
    // Room for plan rows 1..30 and steps 1..10001.
    static constexpr int kPlanRows = 31;
    static constexpr int kSteps = 10002;

    explicit TemperatureResultStore(int planRows = kPlanRows, int steps = kSteps)
        : PlanRows(planRows), Steps(steps),
          PlanTemperature(static_cast<std::size_t>(planRows < 0 ? 0 : planRows), std::numeric_limits<double>::quiet_NaN()),
          PlanHumidity(PlanTemperature.size(), std::numeric_limits<double>::quiet_NaN()), Mean(planRows, steps), VppNv(planRows, steps), RmsNv(planRows, steps),
          Enob(planRows, steps), VppCount(planRows, steps), RmsCount(planRows, steps), NoiseFree(planRows, steps),
          TMean(planRows, steps), TVppNv(planRows, steps), TRmsNv(planRows, steps), TEnob(planRows, steps),
          TVppCount(planRows, steps), TRmsCount(planRows, steps), TNoiseFree(planRows, steps) {}

    // A new run starts from no measurement at all: the files it writes
    // never show an earlier run's figures as its own.
    void Forget() {
        std::fill(PlanTemperature.begin(), PlanTemperature.end(), std::numeric_limits<double>::quiet_NaN());
        std::fill(PlanHumidity.begin(), PlanHumidity.end(), std::numeric_limits<double>::quiet_NaN());
        for (TemperatureResultTable* table : {&Mean, &VppNv, &RmsNv, &Enob, &VppCount, &RmsCount, &NoiseFree, &TMean,
                 &TVppNv, &TRmsNv, &TEnob, &TVppCount, &TRmsCount, &TNoiseFree})
            table->clear();
    }

    bool fits(int rowCount, int stepCount) const {
        return rowCount >= 0 && stepCount >= 0 && rowCount < PlanRows && stepCount < Steps;
    }

    int PlanRows;
    int Steps;
    std::vector<double> PlanTemperature;
    std::vector<double> PlanHumidity;
    TemperatureResultTable Mean, VppNv, RmsNv, Enob, VppCount, RmsCount, NoiseFree;
    TemperatureResultTable TMean, TVppNv, TRmsNv, TEnob, TVppCount, TRmsCount, TNoiseFree;
};

} // namespace qm::bench
