// The main window's File menu on the whole program: the calibrator,
// power-supply and register step tables written to and read from real files
// in a temporary program folder.
#include "bench/app/bench_application.h"
#include "bench/main_window/main_panel.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "bench/temperature/temperature_test_form.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/qt/dialog_service.h"
#include "platform/qt/string_grid.h"
#include "tests/support/temp_dir.h"

#include <ostream>
#include <QAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qm::bench {
namespace {

// Lets a test look at the program between the pumps of a long command.
class WatchingPump final : public platform::EventPump {
public:
    // Calls the hook, if one is set, in place of processing real events, so a test can record
    // program state at each pump of a long command.
    void processEvents() override
    {
        if (onPump)
            onPump();
    }
    std::function<void()> onPump;
};

// Each test gets a started application in its own temporary program folder, with a scripted dialog
// service that counts messages.
class FileMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<BenchApplication>(BenchServices{clock, pump, dialogs, folder.folder()});
        app->Start();
        // Messages shown while starting are taken as a baseline, so that newMessages() counts only
        // those caused by the test.
        messagesAtStart = dialogs.count(platform::ScriptedDialogService::Kind::Message);
    }

    void menu(const char* name)
    {
        QAction* item = app->mainPanel().MenuItem(QString::fromLatin1(name));
        // A failed assertion returns from this helper only, so the calling test keeps running
        // without triggering the menu.
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
    }
    int newMessages() const
    {
        return dialogs.count(platform::ScriptedDialogService::Kind::Message) - messagesAtStart;
    }
    std::string readFile(const std::string& name) const
    {
        // A missing file opens no stream, the two iterators compare equal, and an empty string is
        // returned.
        std::ifstream in(folder.file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder.file(name), std::ios::binary) << bytes;
    }
    // A folder in the file's place: it can be neither read nor replaced.
    void blockFile(const std::string& name) const
    {
        // create_directories throws if a regular file already sits at this path, so that file has
        // to be removed first, as one test does before blocking Register.txt.
        std::filesystem::create_directories(folder.file(name) / "inside");
    }

    TFLUKE& fluke() { return *app->forms().FLUKE; }
    TFPower& power() { return *app->forms().FPower; }
    // The temperature test's register-step grid as a table.
    RegisterStepTable regSteps() { return app->forms().TMP->RegisterSteps(); }
    template <class Edit>
    void editRegSteps(Edit edit)
    {
        RegisterStepTable table = regSteps();
        edit(table);
        app->forms().TMP->ShowRegisterSteps(table);
    }

    qm::test::TempDir folder;
    platform::VirtualClock clock;
    WatchingPump pump;
    platform::ScriptedDialogService dialogs;
    std::unique_ptr<BenchApplication> app;
    int messagesAtStart = 0;
};

// The two instrument tables differ in their form, file and load rule only.
struct InstrumentMenu {
    const char* save;
    const char* load;
    const char* file;
    bool calibrator;
};
// Lets gtest print a parameter as its file name.
void PrintTo(const InstrumentMenu& c, std::ostream* os) { *os << c.file; }
const InstrumentMenu kInstrumentMenus[] = {
    {"SaveFluke1", "DownLoadFluke1", "Fluke.txt", true},
    {"SavePower1", "DownloadPower1", "Power.txt", false},
};

class InstrumentFileMenuTest : public FileMenuTest, public ::testing::WithParamInterface<InstrumentMenu> {
protected:
    // otherGrid is filled too, so that a save which picks up rows from the wrong table would fail
    // the test.
    platform::StringGrid& grid() { return GetParam().calibrator ? *fluke().FlukeGd : *power().PowerGd; }
    platform::StringGrid& otherGrid() { return GetParam().calibrator ? *power().PowerGd : *fluke().FlukeGd; }
};

TEST_P(InstrumentFileMenuTest, SaveWritesTheMarkedStepsIntoTheProgramFolder)
{
    // Column 1 holds the step marker and column 2 the command. Rows with an empty or "0" marker
    // are skipped, "1F" is kept, and row 48 is the last step row.
    grid().SetCells(1, 1, "1");
    grid().SetCells(2, 1, "OUT 1V");
    grid().SetCells(2, 2, "no marker, not saved");
    grid().SetCells(1, 3, "0");
    grid().SetCells(2, 3, "zero marker, not saved");
    grid().SetCells(1, 4, "1F");
    grid().SetCells(2, 4, "VOLT 3.3");
    grid().SetCells(1, 48, "30");
    grid().SetCells(2, 48, "last");
    otherGrid().SetCells(1, 2, "7");
    otherGrid().SetCells(2, 2, "belongs to the other table");

    menu(GetParam().save);

    // Each saved line is the marker right-aligned in four characters, then the command, then CRLF:
    // "1" becomes "   1" and "30" becomes "  30".
    EXPECT_EQ(readFile(GetParam().file), "   1OUT 1V\r\n  1FVOLT 3.3\r\n  30last\r\n");
    EXPECT_EQ(newMessages(), 0);
}

TEST_P(InstrumentFileMenuTest, SavedTableLoadsBackAfterEdits)
{
    grid().SetCells(1, 1, "1");
    // A comma inside the command and a leading blank must both survive the round trip.
    grid().SetCells(2, 1, "OUT 1V,0HZ");
    grid().SetCells(1, 2, "2");
    grid().SetCells(2, 2, " leading blank kept");
    menu(GetParam().save);

    grid().SetCells(1, 1, "9");
    grid().SetCells(2, 5, "stale");
    menu(GetParam().load);

    EXPECT_EQ(grid().Cells(1, 1), "1");
    EXPECT_EQ(grid().Cells(2, 1), "OUT 1V,0HZ");
    EXPECT_EQ(grid().Cells(2, 2), " leading blank kept");
    EXPECT_EQ(grid().Cells(2, 5), "") << "loading empties the table first";
    EXPECT_EQ(grid().Cells(0, 5), "5") << "row numbers are not step data";
}

TEST_P(InstrumentFileMenuTest, MissingFileEmptiesTheTableQuietly)
{
    grid().SetCells(1, 1, "1");
    grid().SetCells(2, 1, "old");
    menu(GetParam().load);
    // Loading a file that does not exist empties the table and shows no message.
    EXPECT_EQ(grid().Cells(1, 1), "");
    EXPECT_EQ(grid().Cells(2, 1), "");
    EXPECT_EQ(newMessages(), 0);
}

TEST_P(InstrumentFileMenuTest, FileThatCannotBeReadOrWrittenIsReportedAndChangesNothing)
{
    // With a folder in the file's place, loading shows one message and keeps the grid, and saving
    // shows a second message and leaves the folder where it is.
    blockFile(GetParam().file);
    grid().SetCells(1, 1, "1");
    grid().SetCells(2, 1, "keep me");

    menu(GetParam().load);
    EXPECT_EQ(newMessages(), 1);
    EXPECT_EQ(grid().Cells(2, 1), "keep me");

    menu(GetParam().save);
    EXPECT_EQ(newMessages(), 2);
    EXPECT_TRUE(std::filesystem::is_directory(folder.file(GetParam().file)));
}

TEST_P(InstrumentFileMenuTest, LoadFillsAsManyStepsAsTheGridHas)
{
    std::string bytes;
    // Sixty marked steps, but the grid first has 49 rows (row 0 plus 48 step rows), so loading
    // stops at step 48.
    for (int step = 1; step <= 60; ++step)
        bytes += "   1step " + std::to_string(step) + "\r\n";
    writeFile(GetParam().file, bytes);

    menu(GetParam().load);
    EXPECT_EQ(grid().RowCount(), 49);
    EXPECT_EQ(grid().Cells(2, 48), "step 48");

    // Each form grows its grid by its own call; after growing to 100 steps all 60 lines load and
    // row 61 stays empty.
    if (GetParam().calibrator)
        fluke().INI(100);
    else
        power().SetStepCount(100);
    menu(GetParam().load);
    EXPECT_EQ(grid().Cells(2, 60), "step 60");
    EXPECT_EQ(grid().Cells(2, 61), "");
}

// Names the two instances Fluke and Power.
INSTANTIATE_TEST_SUITE_P(Instruments, InstrumentFileMenuTest, ::testing::ValuesIn(kInstrumentMenus),
    [](const auto& info) { return std::string(info.param.calibrator ? "Fluke" : "Power"); });

TEST_F(FileMenuTest, CalibratorLoadSkipsUnmarkedLinesPowerLoadKeepsThem)
{
    // Lines with a blank and a "0" marker tell the two loads apart. The calibrator packs only
    // marked lines into consecutive rows, so "fourth" lands in row 2. The power table keeps each
    // line in its own row, with the marker trimmed, so the blank marker becomes "".
    const std::string lines = "   1first\r\n    second\r\n   0third\r\n   2fourth\r\n";
    writeFile("Fluke.txt", lines);
    writeFile("Power.txt", lines);

    menu("DownLoadFluke1");
    menu("DownloadPower1");

    struct Expected {
        int row;
        const char* flukeStep;
        const char* flukeCommand;
        const char* powerStep;
        const char* powerCommand;
    };
    const Expected expected[] = {
        {1, "1", "first", "1", "first"},
        {2, "2", "fourth", "", "second"},
        {3, "", "", "0", "third"},
        {4, "", "", "2", "fourth"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(fluke().FlukeGd->Cells(1, e.row), e.flukeStep) << e.row;
        EXPECT_EQ(fluke().FlukeGd->Cells(2, e.row), e.flukeCommand) << e.row;
        EXPECT_EQ(power().PowerGd->Cells(1, e.row), e.powerStep) << e.row;
        EXPECT_EQ(power().PowerGd->Cells(2, e.row), e.powerCommand) << e.row;
    }
}

// ---- Register steps ------------------------------------------------------

void FillRegisterSteps(RegisterStepTable& table)
{
    table.Header[1] = "20";
    table.Header[2] = "21";
    table.Steps[0][1] = "1";
    table.Steps[0][2] = "FF";
    table.Steps[0][RegisterStepTable::kDelayColumn] = "5";
    table.Steps[0][RegisterStepTable::kAcmColumn] = "2.5";
    table.Steps[1][1] = "2";
    table.Steps[1][2] = "0";
    table.Steps[1][RegisterStepTable::kDelayColumn] = "120";
    table.Steps[1][RegisterStepTable::kAcmColumn] = "1.2";
}

TEST_F(FileMenuTest, SaveRegWritesTheThreeFiles)
{
    editRegSteps(FillRegisterSteps);
    menu("SaveReg1");

    const std::string blanks(32, ' ');
    // Each register cell is right-aligned in four characters, and the unfilled register columns
    // add 32 blanks to each line. Delay and ACM values are right-aligned in six characters, one
    // line per step.
    EXPECT_EQ(readFile("Register.txt"), "  20  21" + blanks + "\r\n   1  FF" + blanks + "\r\n   2   0" + blanks + "\r\n");
    EXPECT_EQ(readFile("Delay.txt"), "     5\r\n   120\r\n");
    EXPECT_EQ(readFile("ACM.txt"), "   2.5\r\n   1.2\r\n");
    EXPECT_EQ(newMessages(), 0);
}

TEST_F(FileMenuTest, DownloadRegShowsProgressWithEventsPumpedThenDone)
{
    editRegSteps(FillRegisterSteps);
    menu("SaveReg1");
    editRegSteps([](RegisterStepTable& t) { t.Steps[0][2] = "changed"; });
    editRegSteps([](RegisterStepTable& t) { t.Steps[5][1] = "stale"; });

    std::vector<std::string> seen;
    // Records the status text at each pump, and the hook is cleared before anything else can pump.
    pump.onPump = [&] { seen.push_back(app->mainPanel().statusText(0)); };
    menu("DownloadReg1");
    pump.onPump = nullptr;

    const std::vector<std::string> progress = {
        "Download Register Value - 1", "Download Register Value - 2", "Download Register Value - 3"};
    // Register.txt has three lines here, a header and two steps.
    EXPECT_EQ(seen, progress) << "one pump per line of Register.txt, after its count is shown";
    EXPECT_EQ(app->mainPanel().statusText(0), "Download Register Value OK !!!");

    // The grid's own labels (column 0, "Delay", "ACM") stay as they are.
    RegisterStepTable expected = regSteps();
    for (int c = 1; c <= RegisterStepTable::kRegisterColumns; ++c)
        expected.Header[static_cast<std::size_t>(c)].clear();
    for (auto& row : expected.Steps)
        std::fill(row.begin() + 1, row.end(), std::string());
    FillRegisterSteps(expected);
    EXPECT_EQ(regSteps().Header, expected.Header);
    EXPECT_EQ(regSteps().Steps, expected.Steps);
}

TEST_F(FileMenuTest, DownloadRegWithoutAcmFileKeepsTheProgressText)
{
    // One header line and five steps, but only three delays and no ACM.txt.
    writeFile("Register.txt", "  20\r\n   1\r\n   2\r\n   3\r\n   4\r\n   5\r\n");
    writeFile("Delay.txt", "     7\r\n     8\r\n     9\r\n");

    menu("DownloadReg1");

    // Without ACM.txt the download never reaches its OK text and stops at the last progress count,
    // yet it shows no message.
    EXPECT_EQ(app->mainPanel().statusText(0), "Download Register Value - 6");
    // Step rows 3 and 4, which have no line in Delay.txt, get "15", and row 5, which holds no
    // step, stays empty.
    const char* delays[] = {"7", "8", "9", "15", "15", ""};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(regSteps().Steps[r][RegisterStepTable::kDelayColumn], delays[r]) << r;
    EXPECT_EQ(regSteps().Steps[0][RegisterStepTable::kAcmColumn], "");
    EXPECT_EQ(newMessages(), 0);
}

TEST_F(FileMenuTest, RegisterFilesThatCannotBeUsedAreReported)
{
    editRegSteps(FillRegisterSteps);
    blockFile("ACM.txt");
    // Saving stops at the blocked ACM.txt after writing the files before it, and shows one
    // message.
    menu("SaveReg1");
    EXPECT_EQ(newMessages(), 1);
    EXPECT_FALSE(readFile("Register.txt").empty()) << "the files before the failing one are written";

    editRegSteps([](RegisterStepTable& t) { t.Steps[0][1] = "kept"; });
    // The file written by the save above has to go, or blockFile could not create a folder in its
    // place.
    std::filesystem::remove(folder.file("Register.txt"));
    blockFile("Register.txt");
    menu("DownloadReg1");
    EXPECT_EQ(newMessages(), 2);
    EXPECT_EQ(regSteps().Steps[0][1], "kept");
    // A blocked Register.txt is reported, leaves the grid as it was, and never shows the OK text.
    EXPECT_NE(app->mainPanel().statusText(0), "Download Register Value OK !!!");
}

TEST_F(FileMenuTest, DownloadRegWithoutRegisterFileLeavesTheTable)
{
    editRegSteps(FillRegisterSteps);
    // Without Register.txt nothing is loaded, not even the delay that Delay.txt offers, and no
    // message is shown.
    writeFile("Delay.txt", "    99\r\n");
    menu("DownloadReg1");
    EXPECT_EQ(regSteps().Steps[0][RegisterStepTable::kDelayColumn], "5");
    EXPECT_EQ(newMessages(), 0);
}

} // namespace
} // namespace qm::bench
