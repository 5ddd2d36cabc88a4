// bench_screenshots: starts the bench program in a scratch copy of its folder,
// opens every panel of the "Option" menu in turn from the menu, and saves a
// picture of the whole screen for each (for the README). Run it on a virtual
// X server, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/bench_screenshots docs
#include "bench/app/bench_application.h"
#include "bench/main_window/main_panel.h"
#include "bench/forms/adc_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/forms/ram_panel.h"
#include "bench/forms/register_panel.h"
#include "platform/clock.h"
#include "platform/qt/dialog_service.h"
#include "platform/qt/qt_event_pump.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <filesystem>

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool shoot(const QString& path)
{
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool saved = shot.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    // A scratch program folder with the chip definitions the build ships.
    QTemporaryDir scratch;
    namespace fs = std::filesystem;
    const fs::path include = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "INCLUDE";
    fs::copy(include, fs::path(scratch.path().toStdString()) / "INCLUDE", fs::copy_options::recursive);

    qm::platform::SystemClock clock;
    qm::platform::QtEventPump pump;
    qm::platform::QtDialogService dialogs;
    qm::bench::BenchApplication bench({clock, pump, dialogs, scratch.path().toStdString() + "/"});
    bench.CreateForms();
    qm::bench::TMainPanel& main = bench.mainPanel();
    main.FormActivate();
    main.show();
    settle(800);
    qm::bench::BenchForms& forms = bench.forms();
    bool ok = true;

    // "Setup" is modal: the picture is taken while it waits, then it closes.
    QTimer::singleShot(800, [&] {
        ok = shoot(out + QStringLiteral("/option-setup.png")) && ok;
        forms.Option->hide();
    });
    main.MenuItem(QStringLiteral("SMenu_Option"))->trigger();

    struct Panel {
        const char* item;
        const char* file;
        QWidget* form;
        int slot;
    };
    const Panel panels[] = {
        {"SMenu_RAM", "option-ram-panel.png", forms.QmRam, qm::bench::kSlotRam},
        {"SMenu_REG", "option-reg-panel.png", forms.QmReg2, qm::bench::kSlotRegister},
        {"SMenu_ADC", "option-adc-panel.png", forms.ADCForm, qm::bench::kSlotAdc},
    };
    for (const Panel& p : panels) {
        main.MenuItem(QString::fromLatin1(p.item))->trigger();
        settle(600);
        ok = shoot(out + QLatin1Char('/') + QString::fromLatin1(p.file)) && ok;
        main.ShowChild(p.form, p.slot, false);
    }
    for (const Panel& p : panels)
        main.MenuItem(QString::fromLatin1(p.item))->trigger();
    settle(600);
    ok = shoot(out + QStringLiteral("/option-all-panels.png")) && ok;

    main.close();
    bench.Shutdown();
    return ok ? 0 : 1;
}
