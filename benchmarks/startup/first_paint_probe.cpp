// Loaded into a program with LD_PRELOAD by the start-up benchmark: when the
// program's main window has been painted for the first time, it writes the
// monotonic clock (nanoseconds) to the file descriptor named by
// QM_FIRST_PAINT_FD and ends the process at once, so that the process's peak
// memory is its peak up to that moment. The program itself is unchanged.
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

void ReportAndEnd()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const char* fdText = std::getenv("QM_FIRST_PAINT_FD");
    const int fd = fdText ? std::atoi(fdText) : 1;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%lld\n",
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (n > 0 && ::write(fd, line, static_cast<std::size_t>(n)) < 0)
        ::_exit(3);
    ::_exit(0);
}

class FirstPaintFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* window = qobject_cast<QMainWindow*>(static_cast<QWidget*>(watched)->window());
            if (window && window->isVisible()) {
                seen_ = true;
                // After this paint and the rest of its frame are done.
                QTimer::singleShot(0, &ReportAndEnd);
            }
        }
        return false;
    }

private:
    bool seen_ = false;
};

void InstallFilter()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaintFilter(QCoreApplication::instance()));
}

// Runs when the library is loaded; the filter goes in when the program makes
// its application object.
const bool gRegistered = [] {
    qAddPreRoutine(&InstallFilter);
    return true;
}();

} // namespace
