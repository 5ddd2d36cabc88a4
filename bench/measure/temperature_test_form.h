#pragma once
// TTMP, the "Temperature Test" form. Its one-second timer repaints the result
// grid from the moment the main menu shows the form until the form closes.
#include "bench/core/bench_form.h"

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
};

} // namespace qm::bench
