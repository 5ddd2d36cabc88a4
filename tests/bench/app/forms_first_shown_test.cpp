// The forms build the tables of their grids, the analysis form its sample
// view and the hex keypad its font only when they are first shown; until then
// start-up and the menus fill them all the same, and each opens holding
// everything it was given.
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include "bench/analysis/analysis_form.h"
#include "bench/analysis/sample_grid.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "bench/temperature/temperature_test_form.h"
#include "platform/qt/string_grid.h"

#include <QTableWidget>

#include <gtest/gtest.h>

#include <vector>

namespace qm::bench {
namespace {

class FormsFirstShown : public testing_support::EmulatedBenchApp {
protected:
    void SetUp() override
    {
        copyShippedDefinitions();
        // Loaded from the File menu into the hidden calibrator table.
        testing_support::putFileBytes(folder.file("Fluke.txt"), "   1OUT 1 V\r\n   2STBY\r\n");
        start();
        main().show();
    }
};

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

CellTexts cellsOf(platform::StringGrid& grid)
{
    CellTexts cells(static_cast<std::size_t>(grid.RowCount()));
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            cells[static_cast<std::size_t>(r)].push_back(grid.Cells(c, r));
    return cells;
}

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

TEST_F(FormsFirstShown, EveryGridOpensWithItsTableShowingWhatItWasGiven)
{
    menu("DownLoadFluke1")->trigger();
    ASSERT_EQ(forms().FLUKE->FlukeGd->Cells(2, 1), "OUT 1 V");
    for (const Opening& o : kOpenings) {
        SCOPED_TRACE(o.menuItem);
        BenchForm* form = o.form(forms());
        const QList<platform::StringGrid*> grids = form->findChildren<platform::StringGrid*>();
        ASSERT_FALSE(grids.isEmpty());
        std::vector<CellTexts> given;
        for (platform::StringGrid* grid : grids)
            given.push_back(cellsOf(*grid));

        menu(o.menuItem)->trigger();
        ASSERT_TRUE(form->isVisible());
        for (std::size_t g = 0; g < given.size(); ++g) {
            platform::StringGrid* grid = grids[static_cast<qsizetype>(g)];
            SCOPED_TRACE(grid->objectName().toStdString());
            QTableWidget* table = grid->findChild<QTableWidget*>();
            ASSERT_NE(table, nullptr);
            EXPECT_TRUE(table->isVisible());
            EXPECT_EQ(table->geometry(), grid->rect());
            EXPECT_EQ(cellsOf(*table), given[g]);
        }
    }
    EXPECT_EQ(forms().FLUKE->FlukeGd->table()->item(1, 2)->text(), "OUT 1 V");
}

TEST_F(FormsFirstShown, HiddenFormsLeaveTheirTablesUnbuilt)
{
    for (BenchForm* form : {static_cast<BenchForm*>(forms().FLUKE), static_cast<BenchForm*>(forms().FPower),
                            static_cast<BenchForm*>(forms().TMP)})
        for (platform::StringGrid* grid : form->findChildren<platform::StringGrid*>())
            EXPECT_FALSE(grid->IsBuilt()) << grid->objectName().toStdString();
    EXPECT_EQ(forms().AnxADC->MemoryF->model(), nullptr);
}

TEST_F(FormsFirstShown, TheAnalysisGridOpensWithTheSampleGridStartUpLaidOut)
{
    SampleGrid& grid = *forms().AnxADC->MemoryF;
    const int rows = grid.RowCount();
    ASSERT_GT(rows, 1);
    menu("Menu_ReadAdc")->trigger();
    ASSERT_NE(grid.model(), nullptr);
    EXPECT_TRUE(grid.isVisible());
    EXPECT_EQ(grid.model()->rowCount(), rows);
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "00");
    EXPECT_EQ(grid.model()->index(rows - 1, 0).data().toString(), grid.Cells(0, rows - 1));
    EXPECT_EQ(grid.columnWidth(1), grid.ColWidth());
}

} // namespace
} // namespace qm::bench
