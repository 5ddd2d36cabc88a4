/*
 * Checks the values grid page and the text it exports. Values go into a SampleValueList, and the
 * grid reads them 20 to a row, with a row-number column first. The grid is refreshed on ticks
 * timed by a VirtualClock that the tests advance by hand. Export turns the values and seven
 * figures into tab-separated text, written through a scripted save dialog. A failed export leaves
 * the earlier file whole.
 */
#include "viewer/dialogs/dlg_enob_grid.h"
#include "viewer/dialogs/grid_export.h"
#include "viewer/dialogs/sample_value_list.h"

#include "platform/clock.h"
#include "platform/qt/dialog_service.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace qm::viewer {
namespace {

TEST(GridExport, ThreeValuesAndNoFigures)
{
    const std::vector<std::int32_t> values {7, -1, 12};
    const std::string text = FormatGridExport(values, EnobFigures {});
    const std::string header = "  \t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\t18\t19\t20\r\n";
    // The row starts with its number, and every value, the last included, is followed by a tab. A
    // blank line comes next, then the labels line and the seven figures with six decimals each.
    EXPECT_EQ(text, header + "1\t7\t-1\t12\t\r\n\r\nVPP\tVRMS\tNrms\tENOB\tCRMS\tCNrs\tCNFREE\r\n"
                             "0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\r\n");
}

TEST(GridExport, ExactlyTwentyValuesEndTheirLineThenTwoEmptyLines)
{
    std::vector<std::int32_t> values(20);
    for (int i = 0; i < 20; ++i)
        values[static_cast<std::size_t>(i)] = i * 3;
    const EnobFigures figures {1.5, -2.25, 3, 4.125, 1e6, 0.0000004, 7};
    const std::string text = FormatGridExport(values, figures);
    // The 20th value is 19 * 3 = 57. A full row is followed by one more line break than the
    // three-value row above.
    EXPECT_NE(text.find("\t57\r\n\r\n\r\nVPP"), std::string::npos);
    // Figures print in fixed notation: 1e6 becomes 1000000.000000 and 0.0000004 rounds to
    // 0.000000.
    EXPECT_NE(text.find("\r\n1.500000\t-2.250000\t3.000000\t4.125000\t1000000.000000\t0.000000\t7.000000\r\n"),
              std::string::npos);
}

class GridPageTest : public ::testing::Test {
protected:
    // The clock starts at 1000 and moves only when a test advances it.
    GridPageTest() : page(dialogs, clock) { page.resize(1017, 502); }

    QString CellText(int column, int row)
    {
        // Column 0 holds the row number. Column c of row r holds value r * 20 + c - 1.
        return page.grid().Grid().QueryCellText({column, row});
    }

    platform::ScriptedDialogService dialogs;
    platform::VirtualClock clock {1000};
    CDlgENOBGrid page;
};

TEST_F(GridPageTest, CellsAnswerRowNumbersAndValues)
{
    EXPECT_EQ(CellText(0, 0), QString()); // an empty list leaves every cell alone
    for (std::int32_t v : {7, -1, 12})
        page.AppendValue(v, 0);
    EXPECT_EQ(CellText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(CellText(1, 0), QStringLiteral("7"));
    EXPECT_EQ(CellText(2, 0), QStringLiteral("-1"));
    // Column 5 of row 0 is value 4, past the three values held.
    EXPECT_EQ(CellText(5, 0), QString()); // past the end of the list
    for (int i = 3; i < 20; ++i)
        page.AppendValue(i, 1);
    // Twenty values fill row 1 exactly, and the grid then shows an empty second row.
    EXPECT_EQ(page.grid().Grid().GetRowCount(), 2); // 20 values: the second row is empty
    EXPECT_EQ(CellText(0, 1), QStringLiteral("2"));
    EXPECT_EQ(CellText(1, 1), QString());
    page.ClearValues();
    EXPECT_EQ(page.grid().Grid().GetRowCount(), 1);
    EXPECT_EQ(CellText(0, 0), QString());
}

TEST_F(GridPageTest, ColumnsKeepTheirProportionsAcrossResizes)
{
    page.show();
    for (int width : {600, 1500, 900}) {
        page.resize(width, 400);
        const CGridColumns& c = page.grid().GetColumns();
        ASSERT_EQ(c.GetCount(), 21);
        int total = 0;
        for (int i = 0; i < 21; ++i)
            total += c.GetItem(i)->GetWidth();
        const int client = page.grid().viewport()->width();
        EXPECT_LE(total, client) << width;
        // Twenty-one columns, each truncated by under a pixel, leave the total at most 21 pixels
        // short of the viewport.
        EXPECT_GE(total, client - 21) << width;
        EXPECT_NEAR(static_cast<double>(c.GetItem(0)->GetWidth()) / c.GetItem(1)->GetWidth(), 0.8, 0.05) << width; // truncation drifts a little per fit
    }
}

TEST_F(GridPageTest, RefreshEveryTenthTickWhileValuesArriveAndNotAfterTwoIdleSeconds)
{
    page.show();
    const GridScrollBar& bar = page.grid().Grid().VertScrollBar();
    const auto refreshes = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            page.OnRefreshTick();
            // Each tick is 50 virtual milliseconds apart.
            clock.advance(50);
        }
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 2000; ++i)
        page.AppendValue(i, 0);
    // Until the tenth tick the scroll bar has not seen the new rows.
    refreshes(9);
    EXPECT_EQ(bar.max, 0);
    refreshes(1);
    // At the tenth tick the bar takes in the rows and is moved to the end, so the newest values
    // are shown.
    EXPECT_EQ(bar.max, 100);
    EXPECT_EQ(bar.pos, bar.MaxPos());
    // 2.5 s without a value: no refresh, however many ticks.
    clock.advance(2500);
    for (int i = 0; i < 200; ++i)
        page.AppendValue(i, 0);
    clock.advance(2500);
    const int before = bar.max;
    refreshes(30);
    // The last value is 2.5 s old by the time of these ticks, so none of the 30 refreshes.
    EXPECT_EQ(bar.max, before);
    // A new value is shown at the next tick.
    page.AppendValue(1, 0);
    refreshes(1);
    EXPECT_GT(bar.max, before);
}

TEST_F(GridPageTest, ExportWritesAllValuesOrNothingOnCancel)
{
    test::TempDir dir;
    for (std::int32_t v : {7, -1, 12})
        page.AppendValue(v, 0);
    // No file was queued, so the dialog counts as cancelled: no file is written and nullopt is
    // returned.
    EXPECT_EQ(page.ExportValues({}), std::nullopt); // cancelled: no file, nothing to say
    dialogs.queueSaveFile(QString::fromStdString(dir.file("values.xls").string()));
    // An empty message means the export succeeded.
    EXPECT_EQ(page.ExportValues({1, 2, 3, 4, 5, 6, 7}), QString());
    std::ifstream in(dir.file("values.xls"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), FormatGridExport(std::vector<std::int32_t> {7, -1, 12}, {1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(dialogs.calls().size(), 2u);
    // The first dialog call was the cancelled one. The second asked for the "xls" extension.
    EXPECT_EQ(dialogs.calls()[1].file.extension, QStringLiteral("xls"));
}

TEST_F(GridPageTest, AnExportThatFailsKeepsTheEarlierFileWholeAndSaysWhy)
{
    test::TempDir dir;
    const auto path = dir.file("values.xls");
    page.AppendValue(1, 0);
    dialogs.queueSaveFile(QString::fromStdString(path.string()));
    ASSERT_EQ(page.ExportValues({}), QString());
    const auto earlier = std::filesystem::file_size(path);
    for (std::int32_t v = 0; v < 2000; ++v)
        page.AppendValue(v, 0);
    dialogs.queueSaveFile(QString::fromStdString(path.string()));
    std::optional<QString> said;
    {
        // The limit lets the new, longer export start but not finish.
        test::FileSizeLimit disk(earlier + 100); // the disk fills part way
        said = page.ExportValues({});
    }
    ASSERT_TRUE(said.has_value());
    EXPECT_TRUE(said->contains(QString::fromStdString(path.string()))) << said->toStdString();
    EXPECT_EQ(std::filesystem::file_size(path), earlier);
    // Only the earlier file remains, so the failed export leaves no other file behind in the
    // directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(GridPageTest, ValuesFromTwoThreadsAreAllKept)
{
    std::thread playback([&] {
        for (int i = 0; i < 20000; ++i)
            page.AppendValue(i, 1);
    });
    for (int i = 0; i < 20000; ++i) {
        page.AppendValue(-i, 0);
        // The main thread repaints the grid every 1000 values while the other thread is still
        // appending.
        if (i % 1000 == 0)
            page.grid().viewport()->repaint();
    }
    playback.join();
    EXPECT_EQ(page.values().Count(), 40000u);
    // 40000 values fill 2000 rows of 20 exactly, plus the empty row that follows a full one.
    EXPECT_EQ(page.grid().Grid().GetRowCount(), 2001);
}

// Hand-overs of any length, one after the other, keep every value in order.
TEST(SampleValues, HandOversOfAnyLengthKeepEveryValueInOrder)
{
    SampleValueList list;
    std::vector<std::int32_t> expected;
    for (std::size_t length = 0; length <= 13; ++length) {
        std::vector<LiveSample> samples;
        for (std::size_t i = 0; i < length; ++i) {
            const auto n = static_cast<std::int32_t>(expected.size());
            // Odd samples use values near INT32_MIN to test the negative extreme, and times play
            // no part.
            samples.push_back(LiveSample {n % 2 ? INT32_MIN + n : n * 977, -n});
            expected.push_back(samples.back().value);
        }
        // AppendValues returns the list's total count, not the size of this hand-over.
        EXPECT_EQ(list.AppendValues(samples), expected.size());
    }
    EXPECT_EQ(list.Snapshot(), expected);
}

TEST(SampleValues, ClearingKeepsRoomForTheNextRunUpToABound)
{
    const struct {
        std::size_t values;
        bool kept;
    } cases[] = {{1000, true}, {SampleValueList::kKeptCapacity, true}, {SampleValueList::kKeptCapacity + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        SampleValueList list;
        const std::vector<LiveSample> samples(c.values, LiveSample {7, 0});
        list.AppendValues(samples);
        const std::size_t room = list.capacity();
        list.Clear();
        EXPECT_EQ(list.Count(), 0u);
        // At returns an empty result once the list is cleared.
        EXPECT_FALSE(list.At(0));
        EXPECT_EQ(list.capacity(), c.kept ? room : 0u);
        list.Append(3);
        EXPECT_EQ(list.Snapshot(), std::vector<std::int32_t> {3});
    }
}

} // namespace
} // namespace qm::viewer
