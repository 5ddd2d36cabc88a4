#pragma once
// TFPower, the power-supply step table "Power Supply" of the temperature test:
// one editable grid, row k holding the instrument command of step k. Closing
// the window only hides it; the contents stay for the next run.
#include "bench/core/forms/bench_form.h"
#include "bench/core/files/step_table_records.h"

namespace qm::platform {
class StringGrid;
} // namespace qm::platform

namespace qm::bench {

class TFPower : public BenchForm {
    Q_OBJECT
public:
    TFPower(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // The grid for the default 48 steps, numbered 1 to 48.
    void FormCreate() override;
    // n steps (n + 1 grid rows) without renumbering, as the temperature test
    // sizes both step grids whenever it reads its mode count.
    void SetStepCount(int count);
    int StepCount() const;

    // The step rows as the File menu saves and loads them.
    InstrumentStepTable Steps() const;
    void SetSteps(const InstrumentStepTable& table);

    platform::StringGrid* PowerGd = nullptr;
};

} // namespace qm::bench
