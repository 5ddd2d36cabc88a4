// Escape never closes the main view: it would end the program, and a live
// run's recorded samples with it, without a question. Pressed wherever the
// focus is (after a click in the plot, on the slider, on the grid page),
// during a run of the substitute producer in a process of its own; the
// window's close still ends the program.
#include "tests/support/pump_until.h"
#include "viewer/app/dlg_enob_view.h"
#include "viewer/app/enob_program.h"
#include "viewer/dialogs/dlg_curve_display.h"
#include "viewer/dialogs/dlg_enob_grid.h"
#include "viewer/link/enob_app.h"
#include "viewer/plot/data_show.h"

#include "tests/viewer/link/producer_process.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qm::viewer {
namespace {

void Click(QWidget* w, QPoint at)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
}

// Escape as the keyboard gives it: to the widget with the focus, passed up
// to the window when that widget does not take it.
void PressEscape(QWidget& window)
{
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }
    QCoreApplication::processEvents();
}

TEST(EscapeKey, NeverClosesTheViewDuringARunWhereverTheFocusIs)
{
    test::ProducerProcess producer(QM_ENOB_PRODUCER, {"--channels", "2", "--speed", "7", "--seconds", "1000"});
    ASSERT_TRUE(producer.WaitReady());
    std::vector<std::string> closedBy;
    bool checked = false;
    const int code = RunEnobProgram(LinkNames::WithPrefix(producer.prefix()), {},
        [&](CDlgENOBView& view, CENOBApp& app) {
            QTimer::singleShot(0, &view, [&] {
                view.show();
                view.activateWindow();
                CDlgCurveDisplay& curve = *view.curveDialog();
                const struct {
                    const char* place;
                    std::function<void()> focus;
                } places[] = {
                    {"the opening page", [] {}},
                    {"a click in the plot", [&] { Click(curve.plot(0), QPoint(200, 60)); }},
                    {"a click on the slider", [&] {
                         curve.slider()->setFocus(Qt::MouseFocusReason);
                         Click(curve.slider(), QPoint(50, 10));
                     }},
                    {"the grid page", [&] {
                         Click(&view, QPoint(5 + 97 + 40, 20));
                         Click(&view.gridDialog()->grid(), QPoint(60, 40));
                     }},
                };
                for (const auto& p : places) {
                    const std::int64_t before = view.liveSampleCount();
                    if (!test::PumpUntil([&] { return view.runActive() && view.liveSampleCount() > before + 100; })) {
                        closedBy.push_back(std::string("no samples before Escape on ") + p.place);
                        break;
                    }
                    p.focus();
                    PressEscape(view);
                    if (!view.isVisible() || app.runningThreadCount() != 3) {
                        closedBy.push_back(p.place);
                        break;
                    }
                }
                // The run goes on, into the same window.
                const std::int64_t after = view.liveSampleCount();
                checked = closedBy.empty()
                    && test::PumpUntil([&] { return view.runActive() && view.liveSampleCount() > after + 100; });
                view.close();
            });
        });
    EXPECT_TRUE(closedBy.empty()) << "Escape closed the view after " << closedBy.front();
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0); // and the window's close ended it
}

} // namespace
} // namespace qm::viewer
