#pragma once
// TFLUKE, the calibrator step table "FLUKE-5500" of the temperature test:
// one editable grid, row k holding the instrument command of step k. Closing
// the window only hides it; the contents stay for the next run.
#include "bench/core/forms/bench_form.h"
#include "bench/core/files/step_table_records.h"

namespace qm::platform {
class StringGrid;
} // namespace qm::platform

namespace qm::bench {

class TFLUKE : public BenchForm {
    Q_OBJECT
public:
    TFLUKE(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // The grid for the default 48 steps, numbered 1 to 48.
    void FormCreate() override;
    // After the temperature test's mode count changed to n: n steps, the
    // grid laid out again and column 0 renumbered 1..n.
    void INI(int modeCount);
    // n steps (n + 1 grid rows) without renumbering, as the temperature test
    // sizes both step grids whenever it reads its mode count.
    void SetStepCount(int count);
    int StepCount() const;

    // The step rows as the File menu saves and loads them.
    InstrumentStepTable Steps() const;
    void SetSteps(const InstrumentStepTable& table);

    platform::StringGrid* FlukeGd = nullptr;
};

} // namespace qm::bench
