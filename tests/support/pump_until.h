#pragma once
// Handles the window thread's events until a condition holds, for tests whose
// other side is a real thread (a producer, the link threads). False when the
// bound passed first.
#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

namespace qm::test {

inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace qm::test
