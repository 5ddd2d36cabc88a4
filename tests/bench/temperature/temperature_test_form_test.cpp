// The temperature test form as the user drives it, outside a run: the plan,
// the mode count and the step grids it sizes, the lock boxes and the
// calibrator commands, the result grid, and the repaint timer.
#include "tests/bench/temperature/result_file_titles.h"
#include "tests/bench/temperature/temperature_run_fixture.h"

#include "bench/step_tables/switch_channel_form.h"

#include <QKeyEvent>
#include <QStyle>

namespace qm::bench::testing_support {
namespace {

using TemperatureFormTest = TemperatureRunTest;

// Start -40 in steps of 10 with 25 asked: the count is cut to 20, because the 20th temperature,
// -40 + 19 * 10, is already 150. Row 0 of the grid is the header, so 20 temperatures make 21 rows,
// and column 0 numbers them.
TEST_F(TemperatureFormTest, SetBuildsThePlanUpTo150Degrees)
{
    tmp().ETempCount->setText("25");
    tmp().ETMPBG->setText("-40.0");
    tmp().ETMPScale->setText("10.0");
    tmp().TMPCNTSET->click();

    EXPECT_EQ(tmp().ETempCount->text(), "20");
    ASSERT_EQ(tmp().TMPGrid->RowCount(), 21);
    EXPECT_EQ(tmp().TMPData->RowCount(), 21);
    EXPECT_EQ(tmp().TMPGrid->Cells(1, 20), "150.00");
    EXPECT_EQ(tmp().TMPGrid->Cells(4, 20), "5.00");
    EXPECT_EQ(tmp().TMPGrid->Cells(0, 20), "20");
    EXPECT_EQ(tmp().TMPGrid->Cells(1, 0), "溫度");

    // A count of zero is raised to one temperature, which gives a header row plus one row.
    tmp().ETempCount->setText("0");
    tmp().TMPCNTSET->click();
    EXPECT_EQ(tmp().ETempCount->text(), "1");
    EXPECT_EQ(tmp().TMPGrid->RowCount(), 2);
}

TEST_F(TemperatureFormTest, EnterInTheModeCountSizesTheThreeStepGrids)
{
    tmp().EModenum->setText("100");
    // The count is applied only by Return in the box, so the test sends the key as the user would.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(tmp().EModenum, &enter);

    platform::StringGrid& fluke = *app->forms().FLUKE->FlukeGd;
    platform::StringGrid& supply = *app->forms().FPower->PowerGd;
    // There are 100 steps plus the header row. The rows are labelled "Value-" and a step number,
    // and column 12 of the header is titled "ACM".
    EXPECT_EQ(tmp().RegChg->RowCount(), 101);
    EXPECT_EQ(tmp().RegChg->Cells(0, 100), "Value-100");
    EXPECT_EQ(tmp().RegChg->Cells(12, 0), "ACM");
    EXPECT_EQ(fluke.Cells(0, 100), "100") << "the calibrator grid is renumbered";
    EXPECT_EQ(supply.RowCount(), 101);
    // The fixture had set five steps: the power-supply grid keeps the
    // numbers it had and is not renumbered.
    EXPECT_EQ(supply.Cells(0, 5), "5");
    EXPECT_EQ(supply.Cells(0, 6), "") << "the power-supply grid is not renumbered";

    // Zero, non-numeric, too large and negative texts are each expected to fall back to 48 modes.
    // Setting the text alone, with no Return, is expected to bring the box, Modenum() and the
    // supply grid's 49 rows back to it.
    for (const char* text : {"0", "abc", "20000", "-7"}) {
        tmp().EModenum->setText(text);
        EXPECT_EQ(tmp().Modenum(), 48) << text;
        EXPECT_EQ(tmp().EModenum->text(), "48") << text;
        EXPECT_EQ(supply.RowCount(), 49) << text;
    }
}

TEST_F(TemperatureFormTest, LockBoxesExcludeEachOtherAndEnterSendsTheirSequence)
{
    // Checking the 330 mV box is expected to clear the 3 V box, so at most one lock is on.
    tmp().LK3V->click();
    tmp().LK330mV->click();
    EXPECT_TRUE(tmp().LK330mV->isChecked());
    EXPECT_FALSE(tmp().LK3V->isChecked());

    // With a lock checked, Enter sends standby, unlocks, outputs 100 mV, locks the range there,
    // and then returns the output to 0 V.
    tmp().LKENTER->click();
    EXPECT_EQ(calibrator.lines,
        (std::vector<std::string>{"STBY", "RANGELCK OFF", "OUT 100 mV ,0 Hz ", "RANGELCK ON", "OUT 0 V ,0 Hz"}));

    calibrator.lines.clear();
    // A second click clears the box, so Enter only goes to standby and unlocks.
    tmp().LK330mV->click();
    tmp().LKENTER->click();
    EXPECT_EQ(calibrator.lines, (std::vector<std::string>{"STBY", "RANGELCK OFF"}));

    calibrator.lines.clear();
    tmp().Button4->click();
    EXPECT_EQ(calibrator.lines, std::vector<std::string>{"STBY"});
    // Status panel 2 shows what the calibrator answers, not the command that was sent.
    EXPECT_EQ(app->mainPanel().statusText(2), "STBY") << "the calibrator's answer";
}

TEST_F(TemperatureFormTest, ChamberButtonsAndSaveData)
{
    tmp().Button1->click();
    tmp().Button2->click();
    // The frames are compared as the chamber received them, in the order of the two clicks.
    EXPECT_EQ(chamber.commandFrames(),
        (std::vector<std::string>{"01WSD,01,0200,0000", "01WSD,01,0101,0001", "01WSD,01,0101,0004"}));

    tmp().ENSave->click();
    // Before a run the file holds only its test line and the title row, in Big5 with CRLF endings.
    EXPECT_EQ(file("QmTEMPB.CSV"),
        "Test #0, , , \r\n ," + kBig5FigureTitles + "\r\n")
        << "before any run there are no rows";
    // Save data writes this second file only when there is data for it.
    EXPECT_FALSE(exists("QmTEMPBryMen.CSV"));
}

TEST_F(TemperatureFormTest, ResultGridIsRefilledFromTheStoreOnAClick)
{
    // The bench run fills the store that the click reads from.
    tmp().TTest->click();
    // The cell is changed by hand so the test can show that the click overwrites it.
    tmp().TMPData->SetCells(1, 1, "edited");
    tmp().TMPDataClick();
    EXPECT_EQ(tmp().TMPData->Cells(1, 1), "1.50");
    EXPECT_EQ(tmp().TMPData->Cells(3, 2), "9.00");
}

TEST_F(TemperatureFormTest, RepaintTimerRunsFromTheMenuUntilTheFormCloses)
{
    // The fixture opened the form from the menu, which started the timer, and closing the form
    // stops it.
    EXPECT_TRUE(tmp().TimerEnabled()) << "the menu showed the form";
    tmp().close();
    EXPECT_FALSE(tmp().TimerEnabled());
}

TEST_F(TemperatureFormTest, SwitchedChannelListsShowTheStepFileAndAnIndexOutsideReadsMinusOne)
{
    TWeightCAL& holder = *app->forms().WeightCAL;
    const std::string path = ports.programFolder() + "StepADC.txt";
    // The file holds a step-length value and a loop value, then eight switch flags in fixed-width
    // fields with CRLF endings.
    std::string text = "   9   3\r\n   1   0   0   0   0   0   0   1\r\n";
    std::ofstream(path, std::ios::binary) << text;
    holder.LoadConfig(path);

    // 9 is not an entry in the step-length list, so the box has no selection.
    EXPECT_EQ(holder.EvStepLen->currentIndex(), -1);
    EXPECT_EQ(holder.LoopStep->currentText(), "8");
    EXPECT_TRUE(holder.SwitCh[0]->isChecked());
    EXPECT_FALSE(holder.SwitCh[1]->isChecked());
    EXPECT_TRUE(holder.SwitCh[7]->isChecked());

    holder.SaveConfig(path);
    // Saving writes the missing selection as -1 in the same four-character field that was read.
    EXPECT_EQ(fileBytes(path).substr(0, 10), "  -1   3\r\n");
}

// The number columns get their design widths (20 pixels for the row
// numbers, 22 for the register values), not the header's minimum section
// size; a font in which their texts need more widens them to that.
TEST_F(TemperatureFormTest, NumberColumnsHaveTheirDesignWidthsOrWhatTheirTextsNeed)
{
    // Column widths depend on the font and style of a shown widget, so the form must be visible.
    ASSERT_FALSE(tmp().isHidden());
    auto needs = [](platform::StringGrid& grid, const QString& text) {
        // needs() gives the width a cell needs for a text: its advance, plus the focus-frame
        // margin plus one on each side, plus 2.
        const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
        return grid.fontMetrics().horizontalAdvance(text) + 2 * margin + 2;
    };
    auto expectWhole = [&](platform::StringGrid& grid, int col, const QString& text, int designWidth) {
        EXPECT_GE(grid.ColWidth(col), designWidth) << grid.objectName().toStdString() << " " << col;
        EXPECT_LE(needs(grid, text), grid.ColWidth(col)) << grid.objectName().toStdString() << " " << text.toStdString();
    };

    // Five temperatures: one digit fits 20 pixels.
    EXPECT_EQ(tmp().TMPGrid->ColWidth(0), 20);
    EXPECT_EQ(tmp().TMPData->ColWidth(0), 20);
    // Twelve temperatures need two-digit row numbers in both grids, and the two grids must stay
    // the same width.
    tmp().ETempCount->setText("12");
    tmp().TMPCNTSET->click();
    expectWhole(*tmp().TMPGrid, 0, "12", 20);
    expectWhole(*tmp().TMPData, 0, "12", 20);
    EXPECT_EQ(tmp().TMPData->ColWidth(0), tmp().TMPGrid->ColWidth(0));

    EXPECT_EQ(tmp().RegChg->ColWidth(0), 60);
    for (int c = 1; c <= 10; ++c)
        for (const char* value : {"DD", "88", "0A"})
            expectWhole(*tmp().RegChg, c, value, 22);
    // Column 11 is expected to be at least 40 pixels.
    EXPECT_GE(tmp().RegChg->ColWidth(11), 40);

    // In a font small enough for two digits, the design widths themselves.
    QFont small = tmp().font();
    small.setPixelSize(7);
    tmp().setFont(small);
    // The row labels set here decide the column sizes, and Return plus the count button relabel
    // both grids in the new font.
    tmp().EModenum->setText("48"); // columns are sized as their rows are labelled
    tmp().EModenumEnter();
    tmp().TMPCNTSET->click();
    // If "DD" did not fit in 22 pixels in this font, the exact-width checks below would mean
    // nothing.
    ASSERT_LE(needs(*tmp().RegChg, "DD"), 22);
    for (int c = 1; c <= 10; ++c)
        EXPECT_EQ(tmp().RegChg->ColWidth(c), 22) << "column " << c;
    EXPECT_EQ(tmp().TMPGrid->ColWidth(0), 20);
    EXPECT_EQ(tmp().TMPData->ColWidth(0), 20);
}

TEST_F(TemperatureFormTest, ABenchRunShowsTheFirstStepsMeanInTheResultGrid)
{
    tmp().TTest->click();
    // Row 1, column 1 of the result grid holds the first step's mean after a run.
    EXPECT_EQ(tmp().TMPData->Cells(1, 1), "1.50");
}

} // namespace
} // namespace qm::bench::testing_support
