/*
 * Checks the curve display page and its skinned buttons. A RecordingOwner stands in for the window
 * that owns the page, and a scripted dialog service answers the file pickers. Live samples go both
 * to the store and to the per-channel plots. Save writes the store to a file, and the status line
 * reports the outcome. Load clears the store, classes the file's rate, sets the span and slider,
 * and plays the records back to the owner. Playback runs while the test thread polls, so
 * WaitPlayed waits for it to finish.
 */
#include "viewer/curve/curve_rate_class.h"
#include "viewer/plot/data_show.h"
#include "viewer/dialogs/button_ex.h"
#include "viewer/dialogs/dlg_curve_display.h"

#include "platform/qt/dialog_service.h"
#include "tests/support/fifo_peer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QSlider>

#include <gtest/gtest.h>

#include <fstream>

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

// Counts each owner callback and keeps the played values and status-line texts, so tests can check
// what the page asked of its owner.
class RecordingOwner final : public CurveDisplayOwner {
public:
    void ClearGridValues() override { ++clears; }
    // Guarded by the mutex because WaitPlayed reads the played count while playback may still be
    // adding to it.
    void OnPlaybackSample(std::int32_t value, int) override
    {
        std::lock_guard lock(mutex);
        played.push_back(value);
    }
    void ExportGrid() override { ++exports; }
    void SendClickMessage() override { ++clicks; }
    void ShowFileStatus(const QString& text) override { fileStatus.push_back(text.toStdString()); }
    std::size_t PlayedCount()
    {
        std::lock_guard lock(mutex);
        return played.size();
    }

    std::mutex mutex;
    std::vector<std::int32_t> played;
    int clears = 0;
    int exports = 0;
    int clicks = 0;
    std::vector<std::string> fileStatus;
};

class CurvePageTest : public ::testing::Test {
protected:
    // A fixed 1017 by 502 size makes the geometry expected in the layout test exact.
    CurvePageTest() : page(owner, dialogs) { page.resize(1017, 502); }

    std::uint32_t PlotPoints(int channel)
    {
        // WithView passes the plot's view to the lambda and returns the lambda's result.
        return page.plot(channel)->WithView([](const PlotView& v) { return v.points().count; });
    }

    // Playback is finished only once at least n values have arrived and playback reports it has
    // stopped. Polling every millisecond, this gives up after 10 seconds and returns false so the
    // caller can fail.
    bool WaitPlayed(std::size_t n)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (owner.PlayedCount() < n || page.playback().IsPlaying()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    test::TempDir dir;
    RecordingOwner owner;
    platform::ScriptedDialogService dialogs;
    CDlgCurveDisplay page;
};

TEST_F(CurvePageTest, StartsWithChannelZeroShownAndTheRightColumnPlaced)
{
    page.show();
    EXPECT_TRUE(page.plot(0)->isVisible());
    for (int c = 1; c < 5; ++c)
        EXPECT_FALSE(page.plot(c)->isVisible()) << c;
    EXPECT_TRUE(page.channelBox(0)->isChecked());
    EXPECT_FALSE(page.channelBox(0)->isVisible());
    // The plot leaves 150 pixels on the right for the button column and is 502 - 26 + 20 = 496
    // high.
    EXPECT_EQ(page.plot(0)->geometry(), QRect(0, 3, 1017 - 150, 502 - 26 + 20));
    EXPECT_EQ(page.button(CDlgCurveDisplay::kUndoAll)->geometry(), QRect(1017 - 67, 213, 47, 30));
    EXPECT_EQ(page.button(CDlgCurveDisplay::kExcel)->geometry(), QRect(1017 - 120, 403, 100, 30));
    EXPECT_EQ(page.slider()->minimum(), 1);
    // The slider sits at 25, the middle of the class-0 maximum of 50.
    EXPECT_EQ(page.slider()->value(), 25);
    EXPECT_TRUE(page.button(CDlgCurveDisplay::kSave)->hasFaceImage());
    EXPECT_FALSE(page.button(CDlgCurveDisplay::kZoom)->hasFaceImage());
    page.resize(1300, 600);
    // Right-column buttons are placed from the right edge, so after widening to 1300 the Clear
    // button moves to x = 1180.
    EXPECT_EQ(page.button(CDlgCurveDisplay::kClear)->geometry(), QRect(1300 - 120, 263, 100, 30));
}

TEST_F(CurvePageTest, ARunDisablesTenButtonsAndSetsTheSpanAndSlider)
{
    page.StartRun(9);
    for (int b = 0; b < CDlgCurveDisplay::kButtonCount; ++b)
        EXPECT_EQ(page.button(static_cast<CDlgCurveDisplay::Button>(b))->isEnabled(), b == CDlgCurveDisplay::kAutosize) << b;
    EXPECT_EQ(page.slider()->maximum(), 600);
    EXPECT_EQ(page.slider()->value(), 300);
    // The class-9 span, 160000, reaches every plot, not just plot 0.
    EXPECT_EQ(page.plot(3)->WithView([](const PlotView& v) { return v.xmax(); }), 160000);
    page.EndRun();
    for (int b = 0; b < CDlgCurveDisplay::kButtonCount; ++b)
        EXPECT_TRUE(page.button(static_cast<CDlgCurveDisplay::Button>(b))->isEnabled()) << b;
    // The user moves the slider: 450 stretches the span by 60.4.
    page.slider()->setSliderPosition(450);
    page.OnSliderMoved();
    // 160000 / 60.4f is about 2649, and the view stores it truncated to an int.
    EXPECT_EQ(page.plot(0)->WithView([](const PlotView& v) { return v.xmax(); }), static_cast<int>(160000 / 60.4f));
}

TEST_F(CurvePageTest, SavingAnEmptyStoreWritesAnEmptyFileAndSaysOk)
{
    const auto file = dir.file("empty.ccf");
    dialogs.queueSaveFile(QString::fromStdString(file.string()));
    page.button(CDlgCurveDisplay::kSave)->click();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    ASSERT_EQ(dialogs.count(platform::ScriptedDialogService::Kind::Message), 1);
    // Only success shows the "OK!" message. The failure tests expect none.
    EXPECT_EQ(dialogs.calls().back().message.text, QStringLiteral("OK!"));
    EXPECT_EQ(page.button(CDlgCurveDisplay::kSave)->text(), QStringLiteral("Save Curve"));
    // A successful save puts one empty text on the status line, clearing any earlier error.
    EXPECT_EQ(owner.fileStatus, std::vector<std::string>{""});
}

TEST_F(CurvePageTest, ARefusedSaveTargetIsNamedInTheStatusLineAndKeepsTheRecords)
{
    // The FIFO has a peer ready to read, so an open for writing would not block. opened() then
    // shows whether the page opened it at all.
    test::FifoPeer fifo(dir.file("fifo.ccf"), test::FifoPeer::Side::Reader);
    ASSERT_TRUE(fifo.created());
    page.AppendLive(5, 10, 0);
    for (const auto& target : {dir.file("fifo.ccf"), dir.file("missing/x.ccf")}) {
        SCOPED_TRACE(target);
        dialogs.queueSaveFile(QString::fromStdString(target.string()));
        page.button(CDlgCurveDisplay::kSave)->click();
        ASSERT_FALSE(owner.fileStatus.empty());
        EXPECT_NE(owner.fileStatus.back().find(target.string()), std::string::npos) << owner.fileStatus.back();
    }
    // The FIFO is refused before it is opened, with "not a regular file". The missing directory
    // fails at write time.
    EXPECT_NE(owner.fileStatus.front().find("not a regular file"), std::string::npos);
    EXPECT_FALSE(fifo.opened());
    EXPECT_EQ(dialogs.count(platform::ScriptedDialogService::Kind::Message), 0); // no "OK!"
    EXPECT_EQ(page.liveStore().Count(), 1u);
    // After a failure the button caption stays "Save", not the "Save Curve" shown after a success.
    EXPECT_EQ(page.button(CDlgCurveDisplay::kSave)->text(), QStringLiteral("Save"));
}

// The seen fault: a curve file with a second name, saved on a full disk,
// held 61440 bytes of the new records in place of the old curve.
TEST_F(CurvePageTest, ASaveOntoAFullDiskKeepsTheEarlierCurveUnderEveryName)
{
    const auto file = dir.file("run.ccf");
    // 12000 bytes of the earlier curve, reached through two names by way of the hard link.
    std::ofstream(file, std::ios::binary) << std::string(12 * 1000, '\x01');
    std::filesystem::create_hard_link(file, dir.file("kept.ccf"));
    for (int i = 0; i < 10000; ++i)
        page.AppendLive(i, i * 10, i % 5);
    dialogs.queueSaveFile(QString::fromStdString(file.string()));
    {
        // The limit lasts only for this scope, so the reads that follow are not limited.
        test::FileSizeLimit disk(61440);
        page.button(CDlgCurveDisplay::kSave)->click();
    }
    ASSERT_FALSE(owner.fileStatus.empty());
    EXPECT_NE(owner.fileStatus.back().find(file.string()), std::string::npos) << owner.fileStatus.back();
    EXPECT_EQ(dialogs.count(platform::ScriptedDialogService::Kind::Message), 0); // no "OK!"
    EXPECT_EQ(page.liveStore().Count(), 10000u);
    for (const char* name : {"run.ccf", "kept.ccf"}) {
        std::ifstream in(dir.file(name), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(12 * 1000, '\x01')) << name;
    }
    // Only the two names remain, so a failed save leaves no other file behind in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST_F(CurvePageTest, ARefusedLoadIsNamedInTheStatusLineAndTheNextGoodOneClearsIt)
{
    // The writer-side peer lets the page's open for reading go through if it were tried. opened()
    // then proves it was refused first.
    test::FifoPeer fifo(dir.file("fifo.ccf"), test::FifoPeer::Side::Writer);
    ASSERT_TRUE(fifo.created());
    std::ofstream(dir.file("cut.ccf"), std::ios::binary) << std::string(13, 'x');
    for (const auto& [file, why] : {std::pair{dir.file("fifo.ccf"), "not a regular file"},
                                    std::pair{dir.file("cut.ccf"), "13 bytes are not whole records"}}) {
        SCOPED_TRACE(file);
        dialogs.queueOpenFile(QString::fromStdString(file.string()));
        page.button(CDlgCurveDisplay::kLoadPlay)->click();
        ASSERT_FALSE(owner.fileStatus.empty());
        EXPECT_NE(owner.fileStatus.back().find(file.string()), std::string::npos) << owner.fileStatus.back();
        EXPECT_NE(owner.fileStatus.back().find(why), std::string::npos) << owner.fileStatus.back();
    }
    EXPECT_FALSE(fifo.opened());
    EXPECT_FALSE(page.playback().IsPlaying());
    EXPECT_EQ(dialogs.count(platform::ScriptedDialogService::Kind::Message), 0);

    ASSERT_EQ(WriteCurveFile(dir.file("good.ccf"), std::vector<CurveRecord>{{0, 1, 2}}), CurveFileStatus::Ok);
    dialogs.queueOpenFile(QString::fromStdString(dir.file("good.ccf").string()));
    page.button(CDlgCurveDisplay::kLoad)->click();
    // A good load resets the status line to empty, clearing the earlier refusal.
    EXPECT_EQ(owner.fileStatus.back(), "");
    EXPECT_TRUE(WaitPlayed(1));
}

TEST_F(CurvePageTest, ABadSizedFileIsRefusedAndAGoodOneReplaysAtOnce)
{
    const auto bad = dir.file("bad.ccf");
    std::ofstream(bad, std::ios::binary) << std::string(25, 'x');
    page.AppendLive(5, 10, 0);
    dialogs.queueOpenFile(QString::fromStdString(bad.string()));
    page.button(CDlgCurveDisplay::kLoad)->click();
    EXPECT_EQ(owner.PlayedCount(), 0u);
    // The live store is emptied even though the load then fails.
    EXPECT_EQ(page.liveStore().Count(), 0u); // cleared before the file was read

    std::vector<CurveRecord> records;
    for (int i = 0; i < 101; ++i)
        records.push_back({i % 2, 1000 + i, 10 * i});
    const auto good = dir.file("good.ccf");
    ASSERT_EQ(WriteCurveFile(good, records), CurveFileStatus::Ok);
    dialogs.queueOpenFile(QString::fromStdString(good.string()));
    page.button(CDlgCurveDisplay::kLoad)->click();
    // Record 100 is at time 1000, so 100000 / 1000 = 100 gives class 3, whose slider maximum is
    // 50.
    EXPECT_EQ(page.rateClass(), 3);
    EXPECT_EQ(page.slider()->maximum(), 50);
    ASSERT_TRUE(WaitPlayed(101));
    EXPECT_EQ(owner.played.front(), 1000);
    EXPECT_EQ(owner.played.back(), 1100);
    EXPECT_EQ(PlotPoints(0), 51u);
    EXPECT_EQ(PlotPoints(1), 50u);
    // "Clear" empties everything the playback filled.
    const int clearsBefore = owner.clears;
    page.button(CDlgCurveDisplay::kClear)->click();
    EXPECT_EQ(PlotPoints(0), 0u);
    // Clear also asks the owner, once, to clear its grid values.
    EXPECT_EQ(owner.clears, clearsBefore + 1);
}

TEST_F(CurvePageTest, LoadingSetsThePlotSpanOfTheFilesOwnSpeed)
{
    // 101 records 15 units apart in all: about 6667 samples a second, speed class 9.
    std::vector<CurveRecord> records;
    for (int i = 0; i <= 100; ++i)
        records.push_back({0, i, 15 * i / 100});
    const auto file = dir.file("fast.ccf");
    ASSERT_EQ(WriteCurveFile(file, records), CurveFileStatus::Ok);
    for (const auto button : {CDlgCurveDisplay::kLoad, CDlgCurveDisplay::kLoadPlay}) {
        SCOPED_TRACE(button);
        page.StartRun(10); // the span of the last run: 80000
        page.EndRun();
        // The class-10 span of 80000 is set first, so the checks below prove the load replaced it.
        ASSERT_EQ(page.plot(0)->WithView([](const PlotView& v) { return v.xmax(); }), XSpanForClass(10));
        dialogs.queueOpenFile(QString::fromStdString(file.string()));
        page.button(button)->click();
        EXPECT_EQ(page.rateClass(), 9);
        EXPECT_EQ(page.plot(0)->WithView([](const PlotView& v) { return v.xmin(); }), 0);
        EXPECT_EQ(page.plot(0)->WithView([](const PlotView& v) { return v.xmax(); }), XSpanForClass(9));
        EXPECT_EQ(page.slider()->maximum(), SliderMaxForClass(9));
        // Played values accumulate across both rounds, so the Load+Play round waits for 202 in
        // total.
        ASSERT_TRUE(WaitPlayed(101 * (button == CDlgCurveDisplay::kLoad ? 1u : 2u)));
    }
}

TEST_F(CurvePageTest, AFullStoreStopsThePlotsUntilCleared)
{
    for (std::size_t i = 0; i < CurveRecorder::kCapacity; ++i)
        page.AppendLive(1, static_cast<std::int32_t>(i), 0);
    EXPECT_EQ(PlotPoints(0), CurveRecorder::kCapacity);
    page.AppendLive(2, 5, 0);
    // A sample refused by the full store is not plotted either.
    EXPECT_EQ(page.liveStore().Count(), CurveRecorder::kCapacity);
    EXPECT_EQ(PlotPoints(0), CurveRecorder::kCapacity);
    page.ClearCurves();
    page.AppendLive(2, 5, 0);
    // After ClearCurves the plot starts again from a single point.
    EXPECT_EQ(PlotPoints(0), 1u);
}

// Flushes of channels 1, 0, 1 and 0 in turn, as the link hands them over.
struct HandOver {
    std::vector<LiveSample> samples;
    std::vector<LiveRun> runs;
    // Pairs the two vectors as the page's hand-over type.
    LiveFlushes flushes() const { return {samples, runs}; }
};

// Builds eight samples valued firstValue to firstValue + 7, each with time ten times its value,
// split into runs of 2, 3, 1 and 2 on channels 1, 0, 1, 0. For 100, channel 1 gets 100, 101, 105
// and channel 0 gets 102, 103, 104, 106, 107.
HandOver Interleaved(std::int32_t firstValue)
{
    HandOver h;
    std::int32_t v = firstValue;
    for (const LiveRun run : {LiveRun {1, 2}, LiveRun {0, 3}, LiveRun {1, 1}, LiveRun {0, 2}}) {
        h.runs.push_back(run);
        for (std::size_t i = 0; i < run.count; ++i, ++v)
            h.samples.push_back({v, 10 * v});
    }
    return h;
}

std::vector<std::int32_t> PlotValues(CDataShow& plot)
{
    // The values are copied inside WithView so they are read under the plot's own access.
    return plot.WithView([](const PlotView& v) {
        std::vector<std::int32_t> values;
        for (std::uint32_t i = 0; i < v.points().count; ++i)
            values.push_back(v.points().value(i));
        return values;
    });
}

TEST_F(CurvePageTest, AHandOverFeedsEachPlotItsChannelInOrderAndTheStoreEverySample)
{
    const HandOver h = Interleaved(100);
    page.AppendLive(h.flushes());
    EXPECT_EQ(PlotValues(*page.plot(0)), (std::vector<std::int32_t> {102, 103, 104, 106, 107}));
    EXPECT_EQ(PlotValues(*page.plot(1)), (std::vector<std::int32_t> {100, 101, 105}));
    const auto stored = page.liveStore().Snapshot();
    ASSERT_EQ(stored.size(), 8u);
    // The store keeps arrival order across channels, and each record reads {channel, value, time}.
    EXPECT_EQ(stored[0], (CurveRecord {1, 100, 1000}));
    EXPECT_EQ(stored[2], (CurveRecord {0, 102, 1020}));
    EXPECT_EQ(stored[7], (CurveRecord {0, 107, 1070}));
}

TEST_F(CurvePageTest, AHandOverThatFillsTheStorePlotsOnlyWhatTheStoreTook)
{
    // The store is three records short of full.
    HandOver fill;
    // The filler goes to channel 2, so plots 0 and 1 start empty.
    fill.runs.push_back({2, CurveRecorder::kCapacity - 3});
    fill.samples.assign(CurveRecorder::kCapacity - 3, LiveSample {0, 0});
    page.AppendLive(fill.flushes());
    ASSERT_EQ(page.liveStore().Count(), CurveRecorder::kCapacity - 3);

    page.AppendLive(Interleaved(100).flushes());
    EXPECT_EQ(page.liveStore().Count(), CurveRecorder::kCapacity);
    // Only the first three samples fit: 100 and 101 on channel 1, then 102 on channel 0.
    EXPECT_EQ(page.liveStore().Snapshot().back(), (CurveRecord {0, 102, 1020}));
    EXPECT_EQ(PlotValues(*page.plot(1)), (std::vector<std::int32_t> {100, 101}));
    EXPECT_EQ(PlotValues(*page.plot(0)), (std::vector<std::int32_t> {102}));
}

TEST_F(CurvePageTest, PlotButtonsActOnPlotZero)
{
    for (int i = 0; i < 50; ++i)
        page.AppendLive(i, 100 * i, 0);
    page.button(CDlgCurveDisplay::kZoom)->click();
    EXPECT_EQ(page.plot(0)->WithView([](const PlotView& v) { return v.mode(); }), PlotMode::Zoom);
    page.button(CDlgCurveDisplay::kArea)->click();
    EXPECT_EQ(page.plot(0)->WithView([](const PlotView& v) { return v.mode(); }), PlotMode::Area);
    page.button(CDlgCurveDisplay::kHand)->click();
    EXPECT_EQ(page.plot(0)->WithView([](const PlotView& v) { return v.mode(); }), PlotMode::Hand);
    page.button(CDlgCurveDisplay::kAutosize)->click();
    // Times run 0 to 4900 in steps of 100, so autosizing ends the X axis at the last time.
    EXPECT_EQ(page.plot(0)->WithView([](const PlotView& v) { return v.xmax(); }), 4900);
    page.button(CDlgCurveDisplay::kExcel)->click();
    EXPECT_EQ(owner.exports, 1);
}

// The strongest contrast between a caption's ink and what it is drawn on:
// the button grabbed with its caption and without it.
double CaptionContrast(CButtonEx& button)
{
    const QImage with = button.grab().toImage();
    const QString caption = button.text();
    button.setText(QString());
    const QImage without = button.grab().toImage();
    button.setText(caption);
    double best = 1.0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            best = std::max(best, ContrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)));
    return best;
}

TEST_F(CurvePageTest, CaptionsDisabledDuringARunStayReadable)
{
    page.show();
    page.StartRun(7);
    // Every button before kAutosize is disabled by the run and must still reach the minimum
    // caption contrast.
    for (int b = 0; b < CDlgCurveDisplay::kAutosize; ++b) {
        CButtonEx& button = *page.button(static_cast<CDlgCurveDisplay::Button>(b));
        ASSERT_FALSE(button.isEnabled());
        EXPECT_GE(CaptionContrast(button), kMinCaptionContrast) << button.text().toStdString();
    }
    // Still told apart from an enabled caption.
    const double disabled = CaptionContrast(*page.button(CDlgCurveDisplay::kZoom));
    page.EndRun();
    // Once enabled, Zoom's caption must beat its disabled contrast by more than 2.0.
    EXPECT_GT(CaptionContrast(*page.button(CDlgCurveDisplay::kZoom)), disabled + 2.0);
}

// ---- skinned button ----

TEST(ButtonFace, AThirtyPixelButtonShadesItsBands)
{
    const QColor c(192, 206, 221);
    const QImage face = MakeButtonFace(c, 100, 30);
    // Rows 2 to 6 at x = 50 step darker by these amounts. From row 7 the face holds the darkest
    // shade, lightened by 47 at row 27. The left edge is 48 darker and the right edge 32 lighter.
    const int shades[] = {0, -5, -10, -14, -19};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(face.pixelColor(50, i + 2), Lighten(c, shades[i])) << i;
    const QColor b = Lighten(c, -19);
    EXPECT_EQ(face.pixelColor(50, 7), b);
    EXPECT_EQ(face.pixelColor(50, 27), Lighten(b, 47));
    EXPECT_EQ(face.pixelColor(0, 10), Lighten(c, -48));
    EXPECT_EQ(face.pixelColor(99, 10), Lighten(c, 32));
    EXPECT_EQ(Darken(QColor(250, 100, 0), 39), QColor(191, 61, 0));
}

TEST(ButtonFace, HoverLightsInFiveStepsAndLeavingRestoresExactly)
{
    CButtonEx button(QStringLiteral("Save"));
    button.resize(100, 30);
    button.SetFaceColour(QColor(192, 206, 221));
    button.show();
    const QImage before = button.grab().toImage();
    // The enter event starts the highlight timer. Each OnHighlightTimer call then moves one step,
    // and six calls are enough to reach level 0 and stop the timer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.highlightRunning());
    for (int i = 0; i < 6; ++i)
        button.OnHighlightTimer();
    EXPECT_EQ(button.level(), 0);
    EXPECT_FALSE(button.highlightRunning());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    for (int i = 0; i < 6; ++i)
        button.OnHighlightTimer();
    EXPECT_EQ(button.level(), CButtonEx::kUnlit);
    // After leaving, the face must come back pixel for pixel, not merely close.
    EXPECT_EQ(button.grab().toImage(), before);
}

} // namespace
} // namespace qm::viewer
