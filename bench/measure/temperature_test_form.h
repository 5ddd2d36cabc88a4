#pragma once
// TTMP, the "Temperature Test" form. Its one-second timer repaints the result
// grid from the moment the main menu shows the form until the form closes.
#include "bench/core/forms/bench_form.h"
#include "bench/core/files/step_table_records.h"

class QTimer;

namespace qm::bench {

class TTMP : public BenchForm {
    Q_OBJECT
public:
    TTMP(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    void FormCreate() override;
    // Stops the repaint timer.
    void FormClose() override;

    void SetTimerEnabled(bool enabled);
    bool TimerEnabled() const;
    // Seam: repaints the result grid.
    virtual void Timer1Timer();

    QTimer* Timer1 = nullptr;

    // The register-step table (addresses, per-step register values, delay
    // and reference text) that "Save Reg" and "Download Reg" keep in files;
    // 48 steps until the mode count changes.
    static constexpr int kDefaultRegisterSteps = 48;
    RegisterStepTable RegSteps;
};

} // namespace qm::bench
