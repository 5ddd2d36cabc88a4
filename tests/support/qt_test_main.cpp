// Test main for programs that need a QApplication: always the offscreen
// platform unless the caller chose another one. Its screen is 1600 x 1000,
// wider and taller than the bench program's main window, so that windows
// placed from the screen's size can land outside the main window as they
// would on a real desktop.
#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QM_OFFSCREEN_SCREEN_CONFIG);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // QApplication adopts the user's locale
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
