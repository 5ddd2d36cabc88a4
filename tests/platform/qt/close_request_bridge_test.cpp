#include "platform/qt/close_request_bridge.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using qm::platform::CloseRequestBridge;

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
    while (!condition() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class CloseRequestBridgeTest : public testing::TestWithParam<int> {};

TEST_P(CloseRequestBridgeTest, ASignalClosesTheWindowFromTheEventLoop)
{
    CountingWindow window;
    window.show();
    CloseRequestBridge bridge(&window);
    ASSERT_TRUE(bridge.isActive());
    ASSERT_EQ(::raise(GetParam()), 0);
    // Nothing happens inside the signal handler itself.
    EXPECT_EQ(window.closes, 0);
    ASSERT_TRUE(pumpUntil([&] { return window.closes > 0; }));
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(window.isVisible());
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
    ASSERT_TRUE(pumpUntil([&] { return bridge.requests() == 3; }));
    EXPECT_GE(window.closes, 1);
}

volatile std::sig_atomic_t gOwnHandlerRuns = 0;
extern "C" void ownHandler(int) { gOwnHandlerRuns = gOwnHandlerRuns + 1; }

TEST(CloseRequestBridge, GivesThePreviousHandlersBack)
{
    struct sigaction own {}, oldTerm {}, oldInt {};
    own.sa_handler = ownHandler;
    sigemptyset(&own.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &own, &oldTerm), 0);
    ASSERT_EQ(::sigaction(SIGINT, &own, &oldInt), 0);
    {
        CountingWindow window;
        CloseRequestBridge bridge(&window);
        ASSERT_TRUE(bridge.isActive());
    }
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
    delete window;
    ::raise(SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return bridge.requests() == 1; }));
}

} // namespace
