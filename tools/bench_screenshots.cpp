// bench_screenshots: the README's pictures of the bench program, taken while
// it walks through what the README tells a user to do. It starts the program
// in a scratch copy of its folder with the chip simulator (chip_sim) and the
// simulated instruments (instrument_sim) beside it, as separate programs,
// and then, from the menus:
//   - "Setup" with the RS232 link on COM1, and each panel of "Option";
//   - an ADC noise measurement from "ENOB Test" ("Catch ADC", "Save to CSV");
//   - a temperature run ("T-Begin") over the simulated chamber.
// It prints the figures the program showed. Run it on a virtual X server:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/bench_screenshots docs
#include "bench/analysis/analysis_form.h"
#include "bench/app/bench_application.h"
#include "bench/panels/adc_panel.h"
#include "bench/panels/ram_panel.h"
#include "bench/panels/register_panel.h"
#include "bench/main_window/main_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "bench/temperature/temperature_test_form.h"
#include "platform/clock.h"
#include "platform/qt/dialog_service.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/string_grid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool report(bool saved, const QString& path)
{
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

bool shoot(const QString& path)
{
    return report(QGuiApplication::primaryScreen()->grabWindow(0).save(path), path);
}

void choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// A simulator from the build's bin/, running until the end; its output goes
// to ours. Ready once its ports/COMn links are there.
std::unique_ptr<QProcess> startSimulator(const QString& name, const QStringList& args, const QString& folder,
    std::initializer_list<int> coms)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name, QStringList{folder} + args);
    if (!process->waitForStarted(5000)) {
        std::fprintf(stderr, "bench_screenshots: cannot start %s\n", qPrintable(name));
        return nullptr;
    }
    QElapsedTimer waited;
    waited.start();
    for (const int com : coms)
        while (!QFile::exists(folder + QStringLiteral("/ports/COM%1").arg(com)) && waited.elapsed() < 5000)
            settle(50);
    return process;
}

void stopSimulator(QProcess* process)
{
    if (!process)
        return;
    process->terminate(); // it removes its links on SIGTERM
    process->waitForFinished(5000);
}

QString figures(const qm::bench::TAnxADC& form)
{
    return QStringLiteral("ENOB %1, Noise Free %2, Average %3, Vp-p Noise %4, RMS Noise %5")
        .arg(form.TXENOB->text(), form.TXNFREE->text(), form.TXOffset->text(), form.TXVPP->text(),
            form.TXNrms->text());
}

void printFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("no %s\n", qPrintable(path));
        return;
    }
    // The result files' Chinese titles are Big5.
    QStringDecoder big5("Big5");
    const QByteArray bytes = file.readAll().replace('\r', "");
    const QString text = big5.isValid() ? big5.decode(bytes) : QString::fromLatin1(bytes);
    std::printf("%s:\n%s", qPrintable(path), text.toUtf8().constData());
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
    const QString folder = scratch.path();
    namespace fs = std::filesystem;
    const fs::path include = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "INCLUDE";
    fs::copy(include, fs::path(folder.toStdString()) / "INCLUDE", fs::copy_options::recursive);

    // The README's simulators: the chip on COM1, the instruments on COM3 to COM5.
    const auto chipSim = startSimulator(QStringLiteral("chip_sim"),
        {QStringLiteral("--level"), QStringLiteral("812345"), QStringLiteral("--sigma"), QStringLiteral("4")}, folder,
        {1});
    const auto instrumentSim =
        startSimulator(QStringLiteral("instrument_sim"), {QStringLiteral("--rate"), QStringLiteral("120")}, folder,
            {3, 4, 5});
    if (!chipSim || !instrumentSim)
        return 1;

    qm::platform::SystemClock clock;
    qm::platform::QtEventPump pump;
    // Answers without a window: the save dialog takes the name queued below.
    qm::platform::ScriptedDialogService dialogs;
    qm::bench::BenchApplication bench({clock, pump, dialogs, folder.toStdString() + "/"});
    bench.CreateForms();
    qm::bench::TMainPanel& main = bench.mainPanel();
    main.FormActivate();
    main.show();
    settle(800);
    qm::bench::BenchForms& forms = bench.forms();
    qm::bench::TOption& option = *forms.Option;
    bool ok = true;

    // "Setup" is modal: the link kind and port are chosen and the picture is
    // taken while it waits, then it closes. The instruments are chosen too.
    QTimer::singleShot(800, [&] {
        choose(option.SelLPT, qm::bench::kLinkRs232);
        choose(option.TXCOM, 0); // COM1
        settle(300);
        ok = shoot(out + QStringLiteral("/option-setup.png")) && ok;
        option.FlukeCOM->setCurrentIndex(2);
        option.FlukeSelect->click();
        option.PowerCOM->setCurrentIndex(3);
        option.PowerSelect->click();
        option.ChamberCOM->setCurrentIndex(4);
        option.ChamberSelect->click();
        option.hide();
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
    for (const Panel& p : panels)
        main.ShowChild(p.form, p.slot, false);

    // ADC noise: 4096 samples at 24 bits, 1.2 V, then the chart, then the file.
    qm::bench::TAnxADC& analysis = *forms.AnxADC;
    main.MenuItem(QStringLiteral("Menu_ReadAdc"))->trigger();
    choose(analysis.NPointIndex, 7);
    QElapsedTimer capture;
    capture.start();
    analysis.CatchADC->click();
    std::printf("Catch ADC: %s after %.1f s; %s\n", main.statusText(2).c_str(),
        static_cast<double>(capture.elapsed()) / 1000.0, qPrintable(figures(analysis)));
    settle(300);
    const QImage grid = analysis.grab().toImage();
    analysis.ShowChart->click();
    settle(300);
    const QImage chart = analysis.grab().toImage();
    QImage both(grid.width(), grid.height() + chart.height(), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, grid);
    painter.drawImage(0, grid.height(), chart);
    painter.end();
    ok = report(both.save(out + QStringLiteral("/analysis_form.png")), out + QStringLiteral("/analysis_form.png")) && ok;
    analysis.ShowChart->click();
    const QString csv = folder + QStringLiteral("/QmADC.CSV");
    dialogs.queueSaveFile(csv);
    analysis.SaveData->click();
    QFile saved(csv);
    if (saved.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = saved.readAll().split('\n');
        std::printf("Save to CSV: %lld lines, last: %s\n", static_cast<long long>(lines.size() - 1),
            lines.size() >= 2 ? lines[lines.size() - 2].trimmed().constData() : "");
    }
    main.ShowChild(&analysis, qm::bench::kSlotAnalysis, false);

    // The temperature test: two temperatures, three steps, a register step
    // at address 40, a calibrator and a power-supply command in step 1.
    qm::bench::TTMP& tmp = *forms.TMP;
    main.MenuItem(QStringLiteral("Regist"))->trigger();
    tmp.ETempCount->setText(QStringLiteral("2"));
    tmp.ETMPBG->setText(QStringLiteral("25"));
    tmp.ETMPScale->setText(QStringLiteral("5"));
    tmp.TMPCNTSET->click();
    tmp.Edit2->setText(QStringLiteral("0"));
    tmp.EModenum->setText(QStringLiteral("3"));
    tmp.EModenumEnter();
    tmp.RegChg->SetCells(1, 0, QStringLiteral("40"));
    for (int k = 1; k <= 3; ++k)
        tmp.RegChg->SetCells(1, k, QString::number(k));
    forms.FLUKE->FlukeGd->SetCells(1, 1, QStringLiteral("1"));
    forms.FLUKE->FlukeGd->SetCells(2, 1, QStringLiteral("OUT 100 mV ,0 Hz"));
    forms.FPower->PowerGd->SetCells(1, 1, QStringLiteral("1"));
    forms.FPower->PowerGd->SetCells(2, 1, QStringLiteral("VOLT 1.0"));
    QElapsedTimer run;
    run.start();
    tmp.TBg->click();
    std::printf("T-Begin: %.0f s\n", static_cast<double>(run.elapsed()) / 1000.0);
    settle(1500);
    ok = report(tmp.grab().save(out + QStringLiteral("/temperature_test.png")), out + QStringLiteral("/temperature_test.png"))
        && ok;
    printFile(folder + QStringLiteral("/QmTEMPB.CSV"));

    main.close();
    bench.Shutdown();
    stopSimulator(chipSim.get());
    stopSimulator(instrumentSim.get());
    return ok ? 0 : 1;
}
