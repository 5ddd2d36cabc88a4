#pragma once
// Closes the viewer as the user would (SIGTERM) once a condition holds,
// looking every few milliseconds on the window thread; `atClose` reads the
// state the test wants to see just before.
#include "viewer/app/dlg_enob_view.h"

#include <QTimer>

#include <chrono>
#include <csignal>
#include <functional>

namespace qm::test {

inline void CloseWhen(viewer::CDlgENOBView& view, std::function<bool()> done, std::function<void()> atClose,
    std::chrono::milliseconds every = std::chrono::milliseconds(5))
{
    auto* poll = new QTimer(&view);
    QObject::connect(poll, &QTimer::timeout, &view, [poll, done = std::move(done), atClose = std::move(atClose)] {
        if (!done())
            return;
        poll->stop();
        atClose();
        ::raise(SIGTERM);
    });
    poll->start(every);
}

} // namespace qm::test
