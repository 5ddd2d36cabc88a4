/*
 * Tests CloseRequestBridge, which turns SIGTERM and SIGINT into a close of a given window on the
 * Qt event loop, and how it works with CloseRequest and QtDialogService. CountingWindow counts its
 * close events. pumpUntil runs the event loop until a condition holds or ten seconds pass, so a
 * lost request fails the test instead of hanging it. The tests raise real signals with ::raise and
 * check several things: nothing happens inside the handler, repeated signals never end the
 * process, earlier handlers come back when the bridge is destroyed, and only the first of two
 * bridges is active. The last two tests open real message boxes, ended by a watchdog timer, to
 * check that a request closes an open box and marks the CloseRequest.
 */
#include "platform/qt/close_request_bridge.h"

#include "platform/close_request.h"
#include "platform/qt/dialog_service.h"

#include <QApplication>
#include <QTimer>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using qm::platform::CloseRequest;
using qm::platform::CloseRequestBridge;
using qm::platform::QtDialogService;

class CountingWindow : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        event->accept();
    }
};

// Handles events until the condition holds or a generous bound passes.
template <class Condition>
bool pumpUntil(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    // Each round waits at most 20 ms, so the time bound is checked often.
    while (!condition() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is read once more, so a condition met in the last round still counts.
    return condition();
}

class CloseRequestBridgeTest : public testing::TestWithParam<int> {};

TEST_P(CloseRequestBridgeTest, ASignalClosesTheWindowFromTheEventLoop)
{
    CountingWindow window;
    window.show();
    CloseRequestBridge bridge(&window);
    ASSERT_TRUE(bridge.isActive());
    // raise runs the handler before it returns, so the check below sees the state right after the
    // handler.
    ASSERT_EQ(::raise(GetParam()), 0);
    // Nothing happens inside the signal handler itself.
    EXPECT_EQ(window.closes, 0);
    ASSERT_TRUE(pumpUntil([&] { return window.closes > 0; }));
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(window.isVisible());
    // One signal makes one request.
    EXPECT_EQ(bridge.requests(), 1);
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, CloseRequestBridgeTest, testing::Values(SIGTERM, SIGINT));

TEST(CloseRequestBridge, SignalsInARowCloseOnceOrMoreButNeverKillTheProcess)
{
    CountingWindow window;
    CloseRequestBridge bridge(&window);
    ASSERT_TRUE(bridge.isActive());
    ::raise(SIGTERM);
    ::raise(SIGINT);
    ::raise(SIGTERM);
    // All three signals are counted as requests, but the window may close fewer times than that.
    ASSERT_TRUE(pumpUntil([&] { return bridge.requests() == 3; }));
    EXPECT_GE(window.closes, 1);
}

volatile std::sig_atomic_t gOwnHandlerRuns = 0;
// The handler only writes a sig_atomic_t, which is allowed inside a signal handler.
extern "C" void ownHandler(int) { gOwnHandlerRuns = gOwnHandlerRuns + 1; }

TEST(CloseRequestBridge, GivesThePreviousHandlersBack)
{
    struct sigaction own {}, oldTerm {}, oldInt {};
    own.sa_handler = ownHandler;
    sigemptyset(&own.sa_mask);
    // Installs its own handler first, so the bridge has a previous handler to give back.
    ASSERT_EQ(::sigaction(SIGTERM, &own, &oldTerm), 0);
    ASSERT_EQ(::sigaction(SIGINT, &own, &oldInt), 0);
    {
        CountingWindow window;
        CloseRequestBridge bridge(&window);
        ASSERT_TRUE(bridge.isActive());
    }
    // The bridge's destructor has already run here, so ownHandler counts only if the bridge gave
    // the handlers back.
    gOwnHandlerRuns = 0;
    ::raise(SIGTERM);
    ::raise(SIGINT);
    EXPECT_EQ(gOwnHandlerRuns, 2);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
}

TEST(CloseRequestBridge, OnlyOneBridgeOwnsTheSignals)
{
    CountingWindow first, second;
    CloseRequestBridge active(&first);
    // A second bridge made while the first one lives takes no signals.
    CloseRequestBridge extra(&second);
    EXPECT_TRUE(active.isActive());
    EXPECT_FALSE(extra.isActive());
    ::raise(SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return first.closes > 0; }));
    EXPECT_EQ(second.closes, 0);
}

TEST(CloseRequestBridge, AWindowGoneBeforeTheSignalIsNotTouched)
{
    auto* window = new CountingWindow;
    CloseRequestBridge bridge(window);
    // The bridge outlives its window; the signal must still be counted as a request without the
    // deleted window being used.
    delete window;
    ::raise(SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return bridge.requests() == 1; }));
}

// A real box on the offscreen platform; a watchdog ends it should the code
// under test fail to, so that a fault fails the test instead of hanging it.
qm::platform::MessageButton askWithRealBox(QtDialogService& dialogs, QWidget* parent)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Closing the box ends its modal loop, so a box the code fails to end returns after 20
    // seconds.
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    watchdog.start(20000);
    qm::platform::MessageRequest request;
    request.text = QStringLiteral("The settings were not saved");
    request.buttons = qm::platform::kButtonOk | qm::platform::kButtonCancel;
    return dialogs.message(parent, request);
}

TEST(CloseRequestBridge, ARequestEndsAnOpenBoxMarksTheRequestAndClosesTheWindow)
{
    CountingWindow window;
    window.show();
    CloseRequest request;
    CloseRequestBridge bridge(&window, &request);
    ASSERT_TRUE(bridge.isActive());
    QtDialogService dialogs; // shows every box, as at start-up
    QElapsedTimer elapsed;
    elapsed.start();
    // The signal is raised 50 ms later from the event loop, while the box below is running its own
    // modal loop.
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    // The box ends with Cancel, the answer for Ok and Cancel when it is closed without a choice.
    EXPECT_EQ(askWithRealBox(dialogs, &window), qm::platform::kButtonCancel);
    // Well under the watchdog's 20 seconds, so the signal and not the watchdog ended the box.
    EXPECT_LT(elapsed.elapsed(), 15000) << "the box stayed open";
    EXPECT_TRUE(request.pending());
    ASSERT_TRUE(pumpUntil([&] { return window.closes > 0; }));
    EXPECT_FALSE(window.isVisible());

    // Once a close is requested, no box opens any more.
    dialogs.setCloseRequest(&request);
    // Fires inside any box's modal loop. If no box opens, it runs at the processEvents below and
    // finds none.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a box opened after the close request";
            modal->close();
        }
    });
    elapsed.restart();
    EXPECT_EQ(askWithRealBox(dialogs, &window), qm::platform::kButtonCancel);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Runs the timer above before the test ends, so any failure it finds is reported in this test.
    QCoreApplication::processEvents();
}

// A window whose close asks something, like a main window that could not
// save its settings.
class AskingWindow : public QWidget {
public:
    explicit AskingWindow(QtDialogService& dialogs) : dialogs_(dialogs) {}
    int closes = 0;
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        // The box opens inside closeEvent, in a nested loop during which the signals arrive.
        askWithRealBox(dialogs_, this);
        ++asked;
        event->accept();
    }

private:
    QtDialogService& dialogs_;
};

TEST(CloseRequestBridge, ARequestWhileTheClosesOwnBoxIsOpenEndsTheClose)
{
    QtDialogService dialogs;
    AskingWindow window(dialogs);
    window.show();
    CloseRequest request;
    CloseRequestBridge bridge(&window, &request);
    QElapsedTimer elapsed;
    elapsed.start();
    // The user closes the window; while its box is open, requests come.
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    // A second signal 10 ms after the first, while the close is still in progress.
    QTimer::singleShot(60, [] { ::raise(SIGINT); });
    // Returns only after closeEvent, which waits on the box.
    window.close();
    EXPECT_LT(elapsed.elapsed(), 15000) << "the request was swallowed";
    // One close and one box: the request ended the box and did not start a second close.
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(window.asked, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(request.pending());
}

} // namespace
