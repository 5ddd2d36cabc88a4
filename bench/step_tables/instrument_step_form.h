#pragma once
// What the calibrator and power-supply step tables have in common: a child
// window holding one editable step grid (see instrument_step_grid.h), sized
// by the temperature test's mode count and saved and loaded by the File menu.
// Closing the window only hides it; the contents stay for the next run.
#include "bench/files/step_table_records.h"
#include "bench/forms/bench_form.h"

namespace qm::platform {
class StringGrid;
} // namespace qm::platform

namespace qm::bench {

class InstrumentStepForm : public BenchForm {
    Q_OBJECT
public:
    // `gridName` is the grid's object name ("FlukeGd", "PowerGd").
    InstrumentStepForm(BenchContext& context, BenchForms& forms, const QString& gridName, QWidget* parent = nullptr);

    // The grid for the default 48 steps, numbered 1 to 48.
    void FormCreate() override;
    // n steps (n + 1 grid rows) without renumbering, as the temperature test
    // sizes both step grids whenever it reads its mode count.
    void SetStepCount(int count);
    int StepCount() const;

    // The step rows as the File menu saves and loads them.
    InstrumentStepTable Steps() const;
    void SetSteps(const InstrumentStepTable& table);
    // Off while a temperature run uses the steps.
    void SetStepsEditable(bool editable);

protected:
    platform::StringGrid* grid_ = nullptr;
};

} // namespace qm::bench
