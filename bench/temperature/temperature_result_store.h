#pragma once
// The temperature test's in-memory results: the plan values each row was
// measured at and fourteen figure tables, copies of the result slots after
// each step's capture. Rows and steps are 1-based; index 0 holds nothing.
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::bench {

class TemperatureResultTable {
public:
    TemperatureResultTable(int planRows, int steps)
        : planRows_(planRows < 0 ? 0 : planRows), steps_(steps < 0 ? 0 : steps),
          cells_(static_cast<std::size_t>(planRows_) * static_cast<std::size_t>(steps_), 0.0) {}

    double& at(int row, int step) { return cells_.at(index(row, step)); }
    double at(int row, int step) const { return cells_.at(index(row, step)); }

private:
    std::size_t index(int row, int step) const {
        if (row < 0 || row >= planRows_ || step < 0 || step >= steps_)
            throw std::out_of_range("result outside the table: row " + std::to_string(row) + ", step " + std::to_string(step));
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(steps_) + static_cast<std::size_t>(step);
    }

    int planRows_;
    int steps_;
    std::vector<double> cells_;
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
