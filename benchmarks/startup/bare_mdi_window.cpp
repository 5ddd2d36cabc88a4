// The start-up benchmark's anchor: the least a Qt multiple-document program
// shows, a main window with an MDI area, a menu bar of one menu and a status
// bar of three panels, opened the same way as the bench program's.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("MDI"));
    window.setCentralWidget(new QMdiArea);
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"), &window, &QWidget::close);
    for (int i = 0; i < 3; ++i)
        window.statusBar()->addWidget(new QLabel(QStringLiteral("-")), 1);
    window.show();
    return app.exec();
}
