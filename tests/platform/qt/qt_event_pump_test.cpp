#include "platform/qt/qt_event_pump.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(QtEventPump, HandlesEventsPostedBeforeTheCall)
{
    qm::platform::QtEventPump pump;
    int ran = 0;
    QTimer::singleShot(0, [&ran] { ++ran; });
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ++ran; }, Qt::QueuedConnection);
    EXPECT_EQ(ran, 0);
    // A zero timer may need a second pass on some platforms; bounded.
    for (int i = 0; i < 100 && ran < 2; ++i)
        pump.processEvents();
    EXPECT_EQ(ran, 2);
}

} // namespace
