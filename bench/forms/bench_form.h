#pragma once
// Base of the bench program's forms other than the main window. A form lives
// from start to exit: closing it (by the user or by code) runs its close
// handler and leaves it a hidden free window, never freed. The main window
// shows it as a child window inside its document area (see mdi_child_host.h).
#include "bench/core/bench_context.h"
#include "bench/forms/bench_forms.h"

#include <QWidget>

namespace qm::bench {

class BenchForm : public QWidget {
    Q_OBJECT
public:
    BenchForm(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // Creation handler, run by the application right after construction.
    virtual void FormCreate() {}
    // Close handler, run whenever the form closes.
    virtual void FormClose() {}

    // Showing builds, the first time, what the form leaves until it is
    // shown, so that it opens laid out as if it had been there all along.
    void setVisible(bool visible) override;

protected:
    // What a form leaves until it is first shown; runs once. By default the
    // tables of its string grids, which keep their cells until then.
    virtual void BuildShownParts();

    void closeEvent(QCloseEvent* event) override;

    BenchContext& context_;
    BenchForms& forms_;

private:
    bool shownPartsBuilt_ = false;
};

} // namespace qm::bench
