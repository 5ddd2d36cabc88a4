#pragma once
// The temperature test's in-memory results: the plan values each row was
// measured at and fourteen figure tables, copies of the result slots after
// each step's capture. Rows and steps are 1-based; index 0 holds nothing.
// The tables' rows are allocated as a run first writes to them.
#include "bench/temperature/row_allocated_table.h"

#include <cstddef>
#include <vector>

namespace qm::bench {

class TemperatureResultTable {
public:
    TemperatureResultTable(int planRows, int steps) : cells_(planRows, steps, "result") {}

    // Throw std::out_of_range outside the table. Writing allocates the row;
    // a row never written reads as 0.
    double& at(int row, int step) { return cells_.at(row, step); }
    double at(int row, int step) const { return cells_.at(row, step); }
    int allocatedRows() const { return cells_.allocatedRows(); }

private:
    RowAllocatedTable<double> cells_;
};

struct TemperatureResultStore {
    // Room for plan rows 1..30 and steps 1..10001.
    static constexpr int kPlanRows = 31;
    static constexpr int kSteps = 10002;

    explicit TemperatureResultStore(int planRows = kPlanRows, int steps = kSteps)
        : PlanRows(planRows), Steps(steps), PlanTemperature(static_cast<std::size_t>(planRows < 0 ? 0 : planRows), 0.0),
          PlanHumidity(PlanTemperature.size(), 0.0), Mean(planRows, steps), VppNv(planRows, steps), RmsNv(planRows, steps),
          Enob(planRows, steps), VppCount(planRows, steps), RmsCount(planRows, steps), NoiseFree(planRows, steps),
          TMean(planRows, steps), TVppNv(planRows, steps), TRmsNv(planRows, steps), TEnob(planRows, steps),
          TVppCount(planRows, steps), TRmsCount(planRows, steps), TNoiseFree(planRows, steps) {}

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
