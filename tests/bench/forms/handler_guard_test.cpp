/*
 * Checks GuardHandler on a form. When the handler throws, it returns false, runs the restore
 * callback once, shows one message dialog and puts the exception text into status slot 2. When the
 * handler completes, it returns true and neither restores nor adds a dialog.
 */
#include "bench/forms/handler_guard.h"

#include "platform/clock.h"
#include "platform/event_pump.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm::bench {
namespace {

TEST(HandlerGuard, AnEscapingErrorIsReportedAndTheFormPutBackToIdle)
{
    platform::VirtualClock clock;
    platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context(clock, pump, status);
    platform::ScriptedDialogService dialogs;
    // Attaching the scripted service records message calls instead of showing them, so count() and
    // calls() can be checked.
    context.dialogs = &dialogs;
    QWidget form;
    form.setWindowTitle(QStringLiteral("Temperature Test"));

    int restored = 0;
    EXPECT_FALSE(GuardHandler(
        context, &form, [] { throw std::out_of_range("step 10002 outside the table"); }, [&] { ++restored; }));
    EXPECT_EQ(restored, 1);
    ASSERT_EQ(dialogs.count(platform::ScriptedDialogService::Kind::Message), 1);
    // Both the dialog and the status line must carry the exception's text, checked by its "step
    // 10002" part.
    EXPECT_NE(dialogs.calls().back().message.text.toStdString().find("step 10002"), std::string::npos);
    EXPECT_NE(status.statusText(2).find("step 10002"), std::string::npos);

    bool ran = false;
    EXPECT_TRUE(GuardHandler(context, &form, [&] { ran = true; }, [&] { ++restored; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(restored, 1); // nothing to restore after a handler that ended well
    EXPECT_EQ(dialogs.count(platform::ScriptedDialogService::Kind::Message), 1);
}

} // namespace
} // namespace qm::bench
