/*
 * Checks the quiet setters from platform/qt/quiet_setters.h on five Qt control kinds. Each setter
 * must leave the control showing the new value while no connected change handler runs, and the
 * handlers must fire again on the next ordinary change. One table of ControlCase entries drives
 * the main loop test, so a new control kind needs only a new entry. A second test requires that a
 * control whose signals were already blocked before the call is still blocked after it.
 */
#include "platform/qt/quiet_setters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One control kind: how to build it with a counted change handler, how to
// change it quietly, how to change it the ordinary way, and what it shows.
struct ControlCase {
    // Handed to SCOPED_TRACE, so a failed expectation names the control kind it came from.
    const char* name;
    // Builds the control and connects handlers that add to the caller's counter. The counter is
    // captured by reference, so it must outlive the control.
    std::function<std::unique_ptr<QWidget>(int& handlerRuns)> make;
    std::function<void(QWidget*)> setQuietly;
    // Must make a real change from the quiet value, such as index 1 after the quiet index 2, or
    // flipping the check box, so that a still-connected handler is bound to run.
    std::function<void(QWidget*)> setNormally;
    // Compares against the exact value the matching setQuietly uses: index or row 2, checked,
    // "quiet" or 42.
    std::function<bool(QWidget*)> showsQuietValue;
};

std::vector<ControlCase> cases()
{
    return {
        {"combo box",
         [](int& runs) {
             auto box = std::make_unique<QComboBox>();
             box->addItems({"a", "b", "c"});
             // Connected after addItems, so the box selecting index 0 on filling does not count as
             // a run.
             QObject::connect(box.get(), &QComboBox::currentIndexChanged, [&runs] { ++runs; });
             return box;
         },
         [](QWidget* w) { qm::platform::setCurrentIndexQuietly(static_cast<QComboBox*>(w), 2); },
         [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(1); },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex() == 2; }},
        {"list",
         [](int& runs) {
             auto list = std::make_unique<QListWidget>();
             list->addItems({"a", "b", "c"});
             // Both the row signal and the selection signal are counted, because a quiet row
             // change must suppress every change notification, not just one.
             QObject::connect(list.get(), &QListWidget::currentRowChanged, [&runs] { ++runs; });
             QObject::connect(list.get(), &QListWidget::itemSelectionChanged, [&runs] { ++runs; });
             return list;
         },
         [](QWidget* w) { qm::platform::setCurrentRowQuietly(static_cast<QListWidget*>(w), 2); },
         [](QWidget* w) { static_cast<QListWidget*>(w)->setCurrentRow(1); },
         [](QWidget* w) { return static_cast<QListWidget*>(w)->currentRow() == 2; }},
        {"check box",
         [](int& runs) {
             auto box = std::make_unique<QCheckBox>();
             QObject::connect(box.get(), &QCheckBox::toggled, [&runs] { ++runs; });
             // Counts both toggled and stateChanged; the quiet check must silence both.
             QObject::connect(box.get(), &QCheckBox::stateChanged, [&runs] { ++runs; });
             return box;
         },
         [](QWidget* w) { qm::platform::setCheckedQuietly(static_cast<QCheckBox*>(w), true); },
         [](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(!static_cast<QCheckBox*>(w)->isChecked()); },
         [](QWidget* w) { return static_cast<QCheckBox*>(w)->isChecked(); }},
        {"line edit",
         [](int& runs) {
             auto edit = std::make_unique<QLineEdit>();
             QObject::connect(edit.get(), &QLineEdit::textChanged, [&runs] { ++runs; });
             return edit;
         },
         [](QWidget* w) { qm::platform::setTextQuietly(static_cast<QLineEdit*>(w), "quiet"); },
         [](QWidget* w) { static_cast<QLineEdit*>(w)->setText("loud"); },
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->text() == "quiet"; }},
        {"spin box",
         [](int& runs) {
             auto spin = std::make_unique<QSpinBox>();
             // The range holds both 42 and 7, so neither value is clamped and each is a real
             // change.
             spin->setRange(0, 100);
             QObject::connect(spin.get(), &QSpinBox::valueChanged, [&runs] { ++runs; });
             return spin;
         },
         [](QWidget* w) { qm::platform::setValueQuietly(static_cast<QSpinBox*>(w), 42); },
         [](QWidget* w) { static_cast<QSpinBox*>(w)->setValue(7); },
         [](QWidget* w) { return static_cast<QSpinBox*>(w)->value() == 42; }},
    };
}

TEST(QuietSetters, ChangeTheControlWithoutRunningItsHandler)
{
    // The loop runs every kind in turn within one test, using a fresh vector from cases().
    for (const ControlCase& c : cases()) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        // runs is declared before control, so it is destroyed after the widget whose handlers
        // still refer to it.
        const auto control = c.make(runs);
        c.setQuietly(control.get());
        EXPECT_TRUE(c.showsQuietValue(control.get()));
        EXPECT_EQ(runs, 0);
        // The handler is still connected afterwards: the control's signals
        // were only blocked for the quiet change.
        c.setNormally(control.get());
        // Greater than zero rather than exactly one, since some kinds count two signals for a
        // single change.
        EXPECT_GT(runs, 0);
    }
}

TEST(QuietSetters, KeepAControlThatWasAlreadyBlockedBlocked)
{
    QComboBox box;
    box.addItems({"a", "b"});
    int runs = 0;
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&runs] { ++runs; });
    // Blocked by the caller before the quiet call; the setter must not unblock it on its way out.
    box.blockSignals(true);
    qm::platform::setCurrentIndexQuietly(&box, 1);
    EXPECT_TRUE(box.signalsBlocked());
    box.blockSignals(false);
    // Zero runs shows no signal got through while the quiet call was made on the blocked box.
    EXPECT_EQ(runs, 0);
}

} // namespace
