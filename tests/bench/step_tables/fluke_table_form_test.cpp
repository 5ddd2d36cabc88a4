// The calibrator and power-supply step forms: their grids after creation,
// after the mode count changes, and across closing the window.
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"

#include "bench/core/bench_context.h"
#include "bench/forms/bench_forms.h"
#include "bench/forms/mdi_child_host.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/qt/string_grid.h"
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include <QMdiSubWindow>
#include <QStyle>

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

// Overloads that let the typed fixture reach each form's grid under one name.
platform::StringGrid* GridOf(TFLUKE& form) { return form.FlukeGd; }
platform::StringGrid* GridOf(TFPower& form) { return form.PowerGd; }

// Runs each test on a bare form with a virtual clock, a counting event pump and a null status
// sink. Members are built in declaration order, so context and forms exist before the form that
// takes them.
template <class Form>
class StepFormTest : public ::testing::Test {
protected:
    platform::VirtualClock clock;
    platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context{clock, pump, status};
    BenchForms forms;
    Form form{context, forms};
    platform::StringGrid& grid() { return *GridOf(form); }
};

using StepForms = ::testing::Types<TFLUKE, TFPower>;
// Every TYPED_TEST below runs once for the calibrator form and once for the power-supply form.
TYPED_TEST_SUITE(StepFormTest, StepForms);

class StepFormsOnTheBench : public testing_support::EmulatedBenchApp {
protected:
    void SetUp() override
    {
        copyShippedDefinitions();
        start();
    }
};

TYPED_TEST(StepFormTest, CreationGivesFortyEightNumberedSteps)
{
    this->form.FormCreate();
    auto& grid = this->grid();
    // Row 0 is the title row, so 48 steps make 49 rows. Column 0 numbers the steps 1 to 48, and
    // column 1 is headed Step.
    EXPECT_EQ(grid.RowCount(), 49);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(this->form.StepCount(), 48);
    EXPECT_EQ(grid.Cells(1, 0), "Step");
    EXPECT_EQ(grid.ColWidth(2), 240);
    EXPECT_TRUE(grid.Editable());
    for (int row = 1; row <= 48; ++row)
        ASSERT_EQ(grid.Cells(0, row), QString::number(row)) << row;
    EXPECT_EQ(this->form.Steps().Rows.size(), 48u);
}

TYPED_TEST(StepFormTest, StepCountResizesWithoutRenumbering)
{
    this->form.FormCreate();
    // Growing to 100 steps adds rows 49 to 100 without numbers; in this file only INI renumbers.
    this->form.SetStepCount(100);
    EXPECT_EQ(this->grid().RowCount(), 101);
    EXPECT_EQ(this->grid().Cells(0, 48), "48");
    EXPECT_EQ(this->grid().Cells(0, 49), "") << "new rows are not numbered";
    EXPECT_EQ(this->form.Steps().Rows.size(), 100u);

    this->form.SetStepCount(-3); // a negative mode count leaves only the title row
    EXPECT_EQ(this->grid().RowCount(), 1);
    EXPECT_EQ(this->form.StepCount(), 0);
    EXPECT_TRUE(this->form.Steps().Rows.empty());
}

TYPED_TEST(StepFormTest, StepsSetAndReadBack)
{
    this->form.FormCreate();
    InstrumentStepTable table;
    table.Rows.assign(48, {});
    // Step table row i is grid row i + 1, with its Step in column 1 and its Command in column 2.
    // Rows left at their defaults read back empty.
    table.Rows[0] = {"1", "OUT 1V,0HZ"};
    table.Rows[47] = {"30", "OUT 2V"};
    this->form.SetSteps(table);
    EXPECT_EQ(this->grid().Cells(1, 48), "30");
    EXPECT_EQ(this->grid().Cells(2, 1), "OUT 1V,0HZ");
    const auto back = this->form.Steps();
    EXPECT_EQ(back.Rows[47].Command, "OUT 2V");
    EXPECT_EQ(back.Rows[1].Step, "");
}

TYPED_TEST(StepFormTest, ClosingHidesTheWindowAndKeepsTheContents)
{
    this->form.FormCreate();
    this->grid().SetCells(2, 3, "kept");
    this->form.show();
    ASSERT_TRUE(this->form.isVisible());
    // Closing only hides the form, so the cell text and the row count survive it.
    this->form.close();
    EXPECT_FALSE(this->form.isVisible());
    EXPECT_EQ(this->grid().Cells(2, 3), "kept");
    EXPECT_EQ(this->grid().RowCount(), 49);
}

TYPED_TEST(StepFormTest, EditingIsByTheUserOnly)
{
    // Setting cells from code must not look like a user's edit.
    this->form.FormCreate();
    int edits = 0;
    // Counts cellEdited emissions; setting the steps from code must leave the count at zero.
    QObject::connect(&this->grid(), &platform::StringGrid::cellEdited, [&edits](int, int) { ++edits; });
    this->form.SetSteps(InstrumentStepTable{{{"1", "x"}}});
    EXPECT_EQ(edits, 0);
}

using FlukeFormTest = StepFormTest<TFLUKE>;

TEST_F(FlukeFormTest, ModeCountRenumbersEveryStep)
{
    form.FormCreate();
    grid().SetCells(2, 5, "kept across the change");
    // INI(100) resizes to 101 rows and numbers every row from 1 to 100. It keeps the title row
    // fixed and leaves entered cells as they were. INI(10) then shrinks the grid to 11 rows.
    form.INI(100);
    EXPECT_EQ(grid().RowCount(), 101);
    for (int row = 1; row <= 100; ++row)
        ASSERT_EQ(grid().Cells(0, row), QString::number(row)) << row;
    EXPECT_EQ(grid().Cells(2, 0), QString::fromUtf8("輸入值"));
    EXPECT_EQ(grid().FixedRows(), 1);
    EXPECT_EQ(grid().Cells(2, 5), "kept across the change");

    form.INI(10);
    EXPECT_EQ(grid().RowCount(), 11);
    EXPECT_EQ(grid().Cells(0, 10), "10");
}

TEST(StepForms, ModeCountOfHundredNumbersOnlyTheCalibratorGrid)
{
    // Enter in the mode-count edit sizes both grids, then renumbers the
    // calibrator grid alone.
    platform::VirtualClock clock;
    platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context{clock, pump, status};
    BenchForms forms;
    TFLUKE fluke(context, forms);
    TFPower power(context, forms);
    fluke.FormCreate();
    power.FormCreate();

    // Both grids grow to 101 rows, but only the calibrator is given INI. The power grid therefore
    // keeps its numbers 1 to 48, and rows 49 to 100 stay blank.
    fluke.SetStepCount(100);
    power.SetStepCount(100);
    fluke.INI(100);

    EXPECT_EQ(fluke.FlukeGd->Cells(0, 100), "100");
    ASSERT_EQ(power.PowerGd->RowCount(), 101);
    EXPECT_EQ(power.PowerGd->Cells(0, 48), "48");
    EXPECT_EQ(power.PowerGd->Cells(0, 49), "");
    EXPECT_EQ(power.PowerGd->Cells(0, 100), "");
}

// Opened one after the other from the main window's menu, the two tables
// cascade: the power supply's stands lower and further right, and the
// calibrator's title bar stays in view.
TEST_F(StepFormsOnTheBench, OpenFromTheMenuCascaded)
{
    main().show();
    menu("Fluke1")->trigger();
    menu("Power1")->trigger();
    const QMdiSubWindow* fluke = HostingFrame(forms().FLUKE);
    const QMdiSubWindow* power = HostingFrame(forms().FPower);
    ASSERT_NE(fluke, nullptr);
    ASSERT_NE(power, nullptr);
    EXPECT_TRUE(fluke->isVisible());
    EXPECT_TRUE(power->isVisible());
    // The power frame's top must sit at least one title-bar height below the calibrator's, so the
    // calibrator's title bar stays uncovered. The equal x and y offsets make the cascade step
    // diagonal.
    const int titleBar = fluke->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, fluke);
    EXPECT_GE(power->geometry().top(), fluke->geometry().top() + titleBar);
    EXPECT_GT(power->geometry().left(), fluke->geometry().left());
    EXPECT_EQ(power->geometry().left() - fluke->geometry().left(), power->geometry().top() - fluke->geometry().top());
}

} // namespace
} // namespace qm::bench
