// The forms build the tables of their grids, the analysis form its sample
// view and the hex keypad its font only when they are first shown; until then
// start-up and the menus fill them all the same, and each opens holding
// everything it was given.
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include "bench/analysis/analysis_form.h"
#include "bench/analysis/sample_grid.h"
#include "bench/panels/ram_grid_model.h"
#include "bench/panels/ram_panel.h"
#include "bench/panels/register_panel.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "bench/temperature/temperature_test_form.h"
#include "platform/qt/string_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qm::bench {
namespace {

// Each test starts from the shipped chip definitions and a two-line calibrator file in the program
// folder. Only the main window is shown, so every other form is still hidden when the test body
// begins.
class FormsFirstShown : public testing_support::EmulatedBenchApp {
protected:
    void SetUp() override
    {
        copyShippedDefinitions();
        // Loaded from the File menu into the hidden calibrator table.
        testing_support::putFileBytes(folder.file("Fluke.txt"), "   1OUT 1 V\r\n   2STBY\r\n");
        start();
        // Showing the main window shows none of the other forms. The tests below rely on that:
        // nothing is shown until a menu item opens it.
        main().show();
    }
};

// Pairs a menu item with the form it opens. The form is reached through a plain function pointer,
// so the capture-less lambdas in kOpenings convert to it.
struct Opening {
    const char* menuItem;
    BenchForm* (*form)(BenchForms&);
};

const Opening kOpenings[] = {
    {"Fluke1", [](BenchForms& f) -> BenchForm* { return f.FLUKE; }},
    {"Power1", [](BenchForms& f) -> BenchForm* { return f.FPower; }},
    {"Regist", [](BenchForms& f) -> BenchForm* { return f.TMP; }},
};

using CellTexts = std::vector<std::vector<QString>>;

// Takes a row-major snapshot through the grid's own Cells(column, row), so cells[r][c] holds the
// text at column c of row r. It reads the grid whether or not its table has been built.
CellTexts cellsOf(platform::StringGrid& grid)
{
    CellTexts cells(static_cast<std::size_t>(grid.RowCount()));
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            cells[static_cast<std::size_t>(r)].push_back(grid.Cells(c, r));
    return cells;
}

// A missing item reads as "<no cell>". A table that lacks items then differs from a grid that
// holds empty strings.
CellTexts cellsOf(QTableWidget& table)
{
    CellTexts cells(static_cast<std::size_t>(table.rowCount()));
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c) {
            const QTableWidgetItem* item = table.item(r, c);
            cells[static_cast<std::size_t>(r)].push_back(item ? item->text() : QStringLiteral("<no cell>"));
        }
    return cells;
}

// The calibrator file is loaded while its form is hidden, so at least one grid holds real data
// before its first show. The snapshot taken before opening is what each table must show
// afterwards.
TEST_F(FormsFirstShown, EveryGridOpensWithItsTableShowingWhatItWasGiven)
{
    menu("DownLoadFluke1")->trigger();
    // Cells takes the column first: column 2 of row 1 holds the first file line's text after its
    // step number.
    ASSERT_EQ(forms().FLUKE->FlukeGd->Cells(2, 1), "OUT 1 V");
    for (const Opening& o : kOpenings) {
        SCOPED_TRACE(o.menuItem);
        BenchForm* form = o.form(forms());
        const QList<platform::StringGrid*> grids = form->findChildren<platform::StringGrid*>();
        ASSERT_FALSE(grids.isEmpty());
        std::vector<CellTexts> given;
        for (platform::StringGrid* grid : grids)
            given.push_back(cellsOf(*grid));

        // Opening through the menu is the first show, which builds each grid's table.
        menu(o.menuItem)->trigger();
        ASSERT_TRUE(form->isVisible());
        for (std::size_t g = 0; g < given.size(); ++g) {
            platform::StringGrid* grid = grids[static_cast<qsizetype>(g)];
            SCOPED_TRACE(grid->objectName().toStdString());
            QTableWidget* table = grid->findChild<QTableWidget*>();
            ASSERT_NE(table, nullptr);
            EXPECT_TRUE(table->isVisible());
            // The built table must fill its grid exactly.
            EXPECT_EQ(table->geometry(), grid->rect());
            EXPECT_EQ(cellsOf(*table), given[g]);
        }
    }
    // QTableWidget::item takes (row, column), the reverse of Cells, so this is the same cell that
    // was checked before the form was shown.
    EXPECT_EQ(forms().FLUKE->FlukeGd->table()->item(1, 2)->text(), "OUT 1 V");
}

// The table of every grid stays unbuilt while its form is hidden, and the analysis grid has no
// model yet.
TEST_F(FormsFirstShown, HiddenFormsLeaveTheirTablesUnbuilt)
{
    for (BenchForm* form : {static_cast<BenchForm*>(forms().FLUKE), static_cast<BenchForm*>(forms().FPower),
                            static_cast<BenchForm*>(forms().TMP), static_cast<BenchForm*>(forms().QmRam),
                            static_cast<BenchForm*>(forms().QmReg2)})
        for (platform::StringGrid* grid : form->findChildren<platform::StringGrid*>())
            EXPECT_FALSE(grid->IsBuilt()) << grid->objectName().toStdString();
    EXPECT_EQ(forms().AnxADC->MemoryF->model(), nullptr);
}

// The panels size themselves at creation for tables they do not have yet.
TEST_F(FormsFirstShown, TheRamGridOpensAtTheSizeThePanelWasGiven)
{
    platform::StringGrid& grid = *forms().QmRam->SGD;
    const QSize given = grid.minimumSize();
    menu("SMenu_RAM")->trigger();
    QTableWidget* table = grid.TableIfBuilt();
    ASSERT_NE(table, nullptr);
    const QFontMetrics metrics(table->font());
    // Column 0 is sized for a three-digit address and each data column for two hex digits, with
    // floors of 28 and 22 pixels. For example, if "FF" is 14 pixels wide, a data column is max(22,
    // 24) = 24.
    const int header = std::max(28, metrics.horizontalAdvance(QStringLiteral("3F0")) + 10);
    const int data = std::max(22, metrics.horizontalAdvance(QStringLiteral("FF")) + 10);
    EXPECT_EQ(table->columnWidth(0), header);
    for (int c = 1; c <= kRamGridSide; ++c)
        ASSERT_EQ(table->columnWidth(c), data) << c;
    // The row count is one more than kRamGridSide. The width is the address column plus
    // kRamGridSide data columns, and the frame is added on both sides of each dimension.
    const int rows = table->verticalHeader()->defaultSectionSize() * (kRamGridSide + 1);
    EXPECT_EQ(given, QSize(header + kRamGridSide * data, rows) + 2 * QSize(table->frameWidth(), table->frameWidth()));
    EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(FormsFirstShown, TheRegisterGridsOpenWithEveryColumnWholeInThePanelsWidth)
{
    TQm_Reg2& panel = *forms().QmReg2;
    const int width = panel.width();
    menu("SMenu_REG")->trigger();
    // The panel keeps the width it was given at creation; opening it does not resize it.
    EXPECT_EQ(panel.width(), width) << "sized at creation for the tables it did not have";
    for (platform::StringGrid* grid : {panel.SREG, panel.SByteReg, panel.SWordReg}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        QTableWidget* table = grid->TableIfBuilt();
        ASSERT_NE(table, nullptr);
        const QHeaderView* header = table->horizontalHeader();
        EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Stretch);
        const QFontMetrics metrics(table->font());
        // Every cell text must fit the minimum section width, which must also fit eight hex
        // digits. The grid must be wide enough for that many sections, both frame edges and a
        // vertical scroll bar.
        for (int r = 0; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->ColCount(); ++c)
                ASSERT_LE(metrics.horizontalAdvance(grid->Cells(c, r)), header->minimumSectionSize()) << c << "," << r;
        EXPECT_GE(header->minimumSectionSize(), metrics.horizontalAdvance(QStringLiteral("00000000")));
        const int needed = grid->ColCount() * header->minimumSectionSize() + 2 * table->frameWidth()
            + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
        EXPECT_GE(grid->width(), needed);
    }
}

TEST_F(FormsFirstShown, TheAnalysisGridOpensWithTheSampleGridStartUpLaidOut)
{
    // The row count start-up laid out is read before the form is shown, when the grid still has no
    // model.
    SampleGrid& grid = *forms().AnxADC->MemoryF;
    const int rows = grid.RowCount();
    ASSERT_GT(rows, 1);
    menu("Menu_ReadAdc")->trigger();
    ASSERT_NE(grid.model(), nullptr);
    EXPECT_TRUE(grid.isVisible());
    EXPECT_EQ(grid.model()->rowCount(), rows);
    // The model built at first show must keep those rows; its first data cell reads "00", and its
    // last row's first column matches the grid's own text.
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "00");
    EXPECT_EQ(grid.model()->index(rows - 1, 0).data().toString(), grid.Cells(0, rows - 1));
    EXPECT_EQ(grid.columnWidth(1), grid.ColWidth());
}

} // namespace
} // namespace qm::bench
