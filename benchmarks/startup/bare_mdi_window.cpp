// The start-up benchmark's anchor: the least a Qt multiple-document program
// needs to show what the bench program's main window shows at its first
// paint: the same caption, the same menu bar captions (one of them Chinese,
// so both load the same fonts), an MDI area and a status bar of three
// panels, at the same size.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QM720x ENOB V1.3"));
    window.setCentralWidget(new QMdiArea);
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"), &window, &QWidget::close);
    window.menuBar()->addMenu(QStringLiteral("Option"))->addAction(QStringLiteral("Setup"));
    for (const char* caption : {"USB Scan", "Read RAM", "ENOB Test", "連續讀取", "Fluke", "Power"})
        window.menuBar()->addAction(QString::fromUtf8(caption));
    for (int i = 0; i < 3; ++i)
        window.statusBar()->addWidget(new QLabel(QStringLiteral(" ")), 1);
    QSize size(1024, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window.resize(size);
    window.show();
    return app.exec();
}
