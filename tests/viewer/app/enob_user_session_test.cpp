// The viewer as a user meets it, against the substitute producer: live
// curves and a growing grid, "Save", "Excel", "Load&&Play", a click in a
// plot, and closing; the files are checked against the samples sent.
#include "tests/support/pump_until.h"
#include "viewer/plot/data_show.h"
#include "viewer/dialogs/button_ex.h"
#include "viewer/dialogs/dlg_curve_display.h"
#include "viewer/dialogs/dlg_enob_grid.h"
#include "viewer/dialogs/grid_export.h"
#include "viewer/app/dlg_enob_view.h"
#include "viewer/app/enob_program.h"
#include "viewer/link/enob_app.h"

#include "platform/qt/dialog_service.h"
#include "tests/support/temp_dir.h"
#include "tests/viewer/link/producer_process.h"
#include "tests/viewer/link/raw_producer.h"
#include "tools/producer/producer_run.h"
#include "tools/producer/stream_producer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::filesystem::path& path)
{
    // Binary mode keeps any '\r' bytes, and `ExportedValues` strips those itself.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Press(QWidget* w, QPoint at, QEvent::Type type = QEvent::MouseButtonPress)
{
    // A release reports no button held, and a press reports the left one, so a press followed by a
    // release reads as one click.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    // `sendEvent` delivers synchronously, so the widget has handled the event when `Press`
    // returns.
    QApplication::sendEvent(w, &event);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 30s)
{
    // Gives the shared pump a 30 s default bound for this file's waits.
    return qm::test::PumpUntil(done, bound);
}

// Values per channel, in order.
std::map<int, std::vector<std::int32_t>> ByChannel(const std::vector<tools::SentSample>& samples)
{
    // Grouping by channel keeps each channel's order but ignores how the channels interleave, so
    // files and sent samples compare as equal even when arrival mixes channels differently.
    std::map<int, std::vector<std::int32_t>> out;
    for (const auto& s : samples)
        out[s.channel].push_back(s.value);
    return out;
}

std::map<int, std::vector<std::int32_t>> ByChannel(const std::vector<CurveRecord>& records)
{
    std::map<int, std::vector<std::int32_t>> out;
    for (const auto& r : records)
        out[r.channel].push_back(r.value);
    return out;
}

// The value lines of an export: every value in file order.
std::vector<std::int32_t> ExportedValues(const std::string& text, std::string& figuresLine)
{
    // Expects a header line, then value rows whose first tab field is a row number. An empty line
    // ends the rows, and it is followed by a second empty line, a line of names and the figures
    // line. `stoi` throws on a field that is not a number.
    std::vector<std::int32_t> values;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        // Strips the '\r' of CRLF line ends, so an empty row still reads as empty and stops the
        // loop.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, '\t'); // row number
        while (std::getline(fields, field, '\t'))
            values.push_back(std::stoi(field));
    }
    std::getline(in, line); // second empty line
    std::getline(in, line); // names
    std::getline(in, figuresLine);
    return values;
}

TEST(EnobUserSession, LiveCurvesGridSaveExportReplayClickAndClose)
{
    test::TempDir dir;
    tools::ProducerOptions options;
    options.channels = 3;
    options.speedClass = 7;
    options.seconds = 1.5;
    options.prefix = test::UniqueLinkPrefix();
    tools::StreamProducer producer(LinkNames::WithPrefix(options.prefix));
    ASSERT_TRUE(producer.Create());

    std::atomic<bool> stop {false};
    std::atomic<bool> runDone {false};
    std::atomic<int> clicks {0};
    std::vector<tools::SentSample> sent;
    tools::ProducerReport report;
    // `report` and `sent` are written before `runDone` is set, and the UI checks read them only
    // after seeing `runDone` true.
    std::thread producerThread([&] {
        std::ostringstream log;
        report = tools::RunProducer(producer, options, stop, log, &sent);
        runDone.store(true);
        // Afterwards it only listens, as a producer between runs does.
        while (!stop.load())
            if (auto m = producer.Receive(50ms); m && m->type() == kLinkClick)
                clicks.fetch_add(1);
    });

    // Queued file names answer the save and open dialogs in place of a user, and the service
    // counts the message boxes shown.
    platform::ScriptedDialogService dialogs;
    const auto curveFile = dir.file("run.ccf");
    const auto exportFile = dir.file("run.xls");
    bool checked = false;
    const int code = RunEnobProgram(LinkNames::WithPrefix(options.prefix), {},
        [&](CDlgENOBView& view, CENOBApp&) {
            // A zero-delay single shot runs the checks inside the event loop that `RunEnobProgram`
            // starts, so pumping and widget events work.
            QTimer::singleShot(0, &view, [&] {
                CDlgCurveDisplay& curve = *view.curveDialog();
                CDlgENOBGrid& grid = *view.gridDialog();
                view.show();
                // QM_SCREENSHOT_DIR=folder keeps pictures of the two pages at
                // the window's opening size; the curve one during the run,
                // after the window was resized and the plot fitted to the data.
                const QString shots = qEnvironmentVariable("QM_SCREENSHOT_DIR");
                // Kept so that the window goes back to its opening size after the larger size used
                // for the live picture.
                const QSize opening = view.size();
                if (!shots.isEmpty()) {
                    ASSERT_TRUE(PumpUntil([&] { return view.liveSampleCount() >= 600; }));
                    view.resize(1300, 640);
                    ASSERT_TRUE(PumpUntil([&] { return view.liveSampleCount() >= 900; }));
                    view.resize(opening);
                    curve.button(CDlgCurveDisplay::kAutosize)->click();
                    ASSERT_TRUE(PumpUntil([&] { return view.liveSampleCount() >= 1800; }));
                    view.grab().save(shots + QStringLiteral("/viewer-live-curves.png"));
                }
                // Live: every sample sent reaches the plots, the store and the grid.
                ASSERT_TRUE(PumpUntil([&] {
                    // The Save button is disabled while a run is active, so its being enabled here
                    // also shows that the run end was handled.
                    return runDone.load() && view.liveSampleCount() == static_cast<std::int64_t>(sent.size())
                        && curve.button(CDlgCurveDisplay::kSave)->isEnabled();
                })) << view.liveSampleCount() << " of " << sent.size();
                ASSERT_GT(sent.size(), 1000u);
                EXPECT_EQ(report.packetsUnsent, 0u);
                EXPECT_GT(curve.plot(0)->WithView([](const PlotView& v) { return v.points().count; }), 500u);
                EXPECT_TRUE(curve.plot(0)->isVisible());
                // The other channels' plots get their samples too, unseen.
                for (int c = 1; c < options.channels; ++c)
                    EXPECT_GT(curve.plot(c)->WithView([](const PlotView& v) { return v.points().count; }), 500u) << c;
                EXPECT_EQ(grid.values().Count(), sent.size());
                // Twenty values per row plus one: for example, 1500 samples give 1500 / 20 + 1 =
                // 76 rows.
                EXPECT_EQ(grid.grid().Grid().GetRowCount(), static_cast<int>(sent.size() / 20 + 1));

                // The "Grid" tab shows the rows, scrolled to the last one.
                Press(&view, QPoint(5 + 97 + 20, 15));
                EXPECT_TRUE(grid.isVisible());
                EXPECT_FALSE(curve.isVisible());
                // Calling the refresh tick `kRefreshEvery` times forces a refresh without waiting
                // for the timer. `processEvents` then lets the scroll take effect before the bar
                // is read.
                for (int i = 0; i < CDlgENOBGrid::kRefreshEvery; ++i)
                    grid.OnRefreshTick();
                QCoreApplication::processEvents();
                const GridScrollBar& bar = grid.grid().Grid().VertScrollBar();
                EXPECT_EQ(bar.pos, bar.MaxPos()); // the last row at the bottom
                if (!shots.isEmpty()) {
                    QCoreApplication::processEvents();
                    view.grab().save(shots + QStringLiteral("/viewer-grid-page.png"));
                }
                Press(&view, QPoint(5 + 20, 15));
                EXPECT_TRUE(curve.isVisible());

                // "Save": the curve file holds every sample once, in order per channel.
                dialogs.queueSaveFile(QString::fromStdString(curveFile.string()));
                curve.button(CDlgCurveDisplay::kSave)->click();
                std::vector<CurveRecord> records;
                ASSERT_EQ(ReadCurveFile(curveFile, records), CurveFileStatus::Ok);
                EXPECT_EQ(ByChannel(records), ByChannel(sent));
                EXPECT_EQ(dialogs.count(platform::ScriptedDialogService::Kind::Message), 1);
                // Saving empties the live store, which is why the later test reads the store's
                // count before it saves.
                EXPECT_EQ(curve.liveStore().Count(), 0u);
                for (int c = 0; c < options.channels; ++c) {
                    // Starting at -1 lets a first time of 0 pass the non-decreasing check.
                    std::int32_t last = -1;
                    for (const CurveRecord& r : records)
                        if (r.channel == c) {
                            EXPECT_GE(r.time, last);
                            last = r.time;
                        }
                }

                // "Excel": every value in arrival order, and the figures.
                dialogs.queueSaveFile(QString::fromStdString(exportFile.string()));
                curve.button(CDlgCurveDisplay::kExcel)->click();
                std::string figuresLine;
                const std::vector<std::int32_t> exported = ExportedValues(ReadAll(exportFile), figuresLine);
                std::vector<std::int32_t> recorded;
                for (const CurveRecord& r : records)
                    recorded.push_back(r.value);
                // The export must list the values in the same order as the curve file records, not
                // grouped by channel.
                EXPECT_EQ(exported, recorded);
                std::vector<std::int32_t> channel0;
                for (const auto& s : sent)
                    if (s.channel == 0)
                        channel0.push_back(s.value);
                double expected[7];
                tools::ComputeFigures(channel0, expected);
                EnobFigures figures;
                std::copy(std::begin(expected), std::end(expected), figures.begin());
                // Formatting an empty grid with the same figures gives a text whose last line is
                // exactly the expected figures line.
                std::string whole = FormatGridExport({}, figures);
                // Drops the final two characters, a CRLF line end, so `rfind('\n')` finds the line
                // before the figures.
                whole.resize(whole.size() - 2); // the last line end
                if (!figuresLine.empty() && figuresLine.back() == '\r')
                    figuresLine.pop_back();
                EXPECT_EQ(figuresLine, whole.substr(whole.rfind('\n') + 1));

                // A click in the plot reaches the producer.
                Press(curve.plot(0), QPoint(200, 50));
                Press(curve.plot(0), QPoint(200, 50), QEvent::MouseButtonRelease);

                // "Load&&Play" replays the file into the plots and the grid.
                dialogs.queueOpenFile(QString::fromStdString(curveFile.string()));
                // The grid was cleared first: afterwards it holds the file's values alone.
                curve.button(CDlgCurveDisplay::kLoadPlay)->click();
                ASSERT_TRUE(PumpUntil([&] { return !curve.playback().IsPlaying(); }));
                // Equality with the file's values alone shows the grid was cleared before the
                // replay filled it.
                EXPECT_EQ(grid.values().Snapshot(), recorded);
                std::size_t channel0Records = 0;
                for (const CurveRecord& r : records)
                    channel0Records += r.channel == 0;
                EXPECT_EQ(curve.plot(0)->WithView([](const PlotView& v) { return v.points().count; }), channel0Records);
                ASSERT_TRUE(PumpUntil([&] { return clicks.load() >= 1; }, 10s));
                checked = true;
                view.close();
            });
        },
        &dialogs);
    // Set only after the program has returned, so the producer thread keeps listening for the
    // click until the window is closed.
    stop.store(true);
    producerThread.join();
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(clicks.load(), 1);
    producer.Remove();
}

TEST(EnobUserSession, AProducerKilledMidRunIsNoticedAndTheRecordedCurvesCanBeSaved)
{
    test::TempDir dir;
    // A separate producer process that would run 1000 s, so it is still mid-run when it is killed.
    test::ProducerProcess producer(QM_ENOB_PRODUCER, {"--channels", "2", "--speed", "7", "--seconds", "1000"});
    ASSERT_TRUE(producer.WaitReady());
    platform::ScriptedDialogService dialogs;
    const auto curveFile = dir.file("killed.ccf");
    bool checked = false;
    const int code = RunEnobProgram(LinkNames::WithPrefix(producer.prefix()), {},
        [&](CDlgENOBView& view, CENOBApp&) {
            // A failed check ends the checks, never the closing.
            const auto checks = [&] {
                CDlgCurveDisplay& curve = *view.curveDialog();
                view.show();
                ASSERT_TRUE(PumpUntil([&] { return view.runActive() && view.liveSampleCount() >= 200; }));
                // Called directly rather than waiting for the timer, so the live producer is
                // checked once at a known moment.
                view.CheckProducer();
                EXPECT_TRUE(view.statusText().isEmpty()); // alive: nothing to say
                EXPECT_FALSE(curve.button(CDlgCurveDisplay::kSave)->isEnabled());

                producer.Signal(SIGKILL); // no run end, no removed objects
                ASSERT_TRUE(producer.WaitEnded());
                // The window's own look, once a second, notices it.
                ASSERT_TRUE(PumpUntil([&] { return !view.statusText().isEmpty(); },
                    std::chrono::milliseconds(2 * CDlgENOBView::kProducerCheckMs + 1000)));
                EXPECT_TRUE(view.statusText().contains(QStringLiteral("producer has gone")));
                EXPECT_TRUE(view.statusText().contains(QStringLiteral("run was ended")));
                EXPECT_FALSE(view.runActive());
                // Once the run has ended, every button is enabled again, Save included.
                for (int b = 0; b < CDlgCurveDisplay::kButtonCount; ++b)
                    EXPECT_TRUE(curve.button(static_cast<CDlgCurveDisplay::Button>(b))->isEnabled()) << b;

                // What was recorded is saved whole.
                const std::size_t recorded = curve.liveStore().Count();
                ASSERT_GE(recorded, 200u);
                dialogs.queueSaveFile(QString::fromStdString(curveFile.string()));
                curve.button(CDlgCurveDisplay::kSave)->click();
                std::vector<CurveRecord> records;
                ASSERT_EQ(ReadCurveFile(curveFile, records), CurveFileStatus::Ok);
                EXPECT_EQ(records.size(), recorded);
                EXPECT_EQ(dialogs.count(platform::ScriptedDialogService::Kind::Message), 1);
                checked = true;
            };
            // `checks` is captured by value, so the lambda still holds it when the timer fires.
            QTimer::singleShot(0, &view, [checks, &view] {
                checks();
                view.close();
            });
        },
        &dialogs);
    producer.Reap();
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
}

TEST(EnobUserSession, TheWindowSaysWhenTheProducerHasGone)
{
    const std::string prefix = test::UniqueLinkPrefix();
    // Held through a pointer so that the producer can be replaced by a freshly created one under
    // the same prefix.
    auto producer = std::make_unique<tools::StreamProducer>(LinkNames::WithPrefix(prefix));
    ASSERT_TRUE(producer->Create());
    std::vector<QString> statuses;
    const int code = RunEnobProgram(LinkNames::WithPrefix(prefix), {}, [&](CDlgENOBView& view, CENOBApp&) {
        QTimer::singleShot(0, &view, [&] {
            view.CheckProducer();
            statuses.push_back(view.statusText());
            producer->Remove();
            view.CheckProducer();
            statuses.push_back(view.statusText());
            // A producer started again is a new one: the link cannot join it.
            producer = std::make_unique<tools::StreamProducer>(LinkNames::WithPrefix(prefix));
            EXPECT_TRUE(producer->Create());
            view.CheckProducer();
            statuses.push_back(view.statusText());
            view.close();
        });
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_TRUE(statuses[0].isEmpty());
    EXPECT_TRUE(statuses[1].contains(QStringLiteral("producer has gone")));
    // The view still reports the producer as gone after a new `Create`, because it does not join
    // the new objects.
    EXPECT_EQ(statuses[2], statuses[1]);
    producer->Remove();
}

} // namespace
} // namespace qm::viewer
