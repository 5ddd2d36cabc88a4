// Test main for programs that need a QApplication: always the offscreen
// platform unless the caller chose another one. Its screen is 1600 x 1000,
// wider and taller than the bench program's main window, so that windows
// placed from the screen's size can land outside the main window as they
// would on a real desktop.
#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <clocale>

namespace {

// A fatal failure inside a callback that runs in a modal window's loop (a
// timer, a hook before the loop) returns from that callback and leaves the
// window open: its loop, and the test with it, would wait until ctest's
// time-out. On such a failure the modal windows are closed, as the user
// would close them, so that the test ends at once with its failure.
class CloseModalWindowsOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.fatally_failed())
            return;
        // Queued: the failing code may be on any thread, and in the middle of
        // what it was doing.
        QMetaObject::invokeMethod(qApp, [] {
            QPointer<QWidget> last;
            while (QWidget* modal = QApplication::activeModalWidget()) {
                if (modal == last)
                    break; // it would not close
                last = modal;
                modal->close();
            }
        }, Qt::QueuedConnection);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QM_OFFSCREEN_SCREEN_CONFIG);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // QApplication adopts the user's locale
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CloseModalWindowsOnFailure);
    return RUN_ALL_TESTS();
}
