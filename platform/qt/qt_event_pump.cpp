/*
 * Lets Qt handle the pending events of the calling thread, then returns.
 */
#include "platform/qt/qt_event_pump.h"

#include <QCoreApplication>

namespace qm::platform {

void QtEventPump::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace qm::platform
