// "Save To excel" of the RAM panel: a real workbook, read back cell by cell.
#include "bench/files/ram_workbook.h"
#include "bench/panels/ram_panel.h"
#include "tests/bench/app/emulated_bench_app_fixture.h"
#include "tests/support/fifo_peer.h"
#include "tests/support/zip_reader.h"

#include <QAction>

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

using testing_support::EmulatedBenchApp;
using testing_support::fileBytes;
using platform::ScriptedDialogService;

// Turns a 1-based column into spreadsheet letters (A..Z, then AA...) and appends the row. Column
// 30 gives 29 % 26 = 3, which is 'D'. Then (30 - 1) / 26 = 1 gives 'A', so row 4 yields "AD4".
std::string CellName(int row, int col)
{
    std::string letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

// The fixture starts the emulated app and makes only the first 512 addresses exist. Every seventh
// one is left out of those, and 0x1A keeps just its low nibble. The image holds (a * 37 + 5) mod
// 256 per byte, except 0x1A, which is set to 0x5A.
class RamExcelTest : public EmulatedBenchApp {
protected:
    void SetUp() override
    {
        start();
        definition().AddrMaskMap.fill(0);
        for (int a = 0; a < 512; ++a)
            if (a % 7 != 3) // every seventh address does not exist
                definition().AddrMaskMap[static_cast<std::size_t>(a)] = a == 0x1A ? 0x0F : 0xFF;
        for (int a = 0; a < 1024; ++a)
            chip().RegImage[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 37 + 5);
        chip().RegImage[0x1A] = 0x5A;
    }
    // Queues the path as the save dialog's answer, then fires the menu action. It unpacks the
    // written file as a zip and checks that workbook.xml defines the name "USER Data". It returns
    // every sheet cell by name. An unreadable zip records a failure and yields an empty map.
    std::map<std::string, std::string> exportAndRead(const std::filesystem::path& path)
    {
        dialogs.queueSaveFile(QString::fromStdString(path.string()));
        forms().QmRam->SaveToExcel->trigger();
        const auto parts = qm::test::ReadZip(fileBytes(path));
        EXPECT_TRUE(parts.has_value());
        if (!parts)
            return {};
        EXPECT_NE(parts->at("xl/workbook.xml").find("name=\"USER Data\""), std::string::npos);
        return qm::test::WorksheetCells(*parts);
    }
};

// Address a puts its decimal byte at row a / 16 + 3, column a % 16 + 3, and its "XXh" text 17
// columns further right. For 0x1A = 26 that is row 4, column 13 ("M4" = 90, the unmasked 0x5A) and
// column 30 ("AD4"). Missing addresses show "-" in both places.
TEST_F(RamExcelTest, TheSheetHoldsValuesAndHexTextsWhereThePanelPlacesThem)
{
    dialogs.setDocumentsOpen(true);
    const auto path = folder.file("ram.xlsx");
    const auto cells = exportAndRead(path);
    ASSERT_EQ(cells.size(), 2u * 512u); // nothing else on the sheet
    for (int a = 0; a < 512; ++a) {
        SCOPED_TRACE(a);
        const int row = a / 16 + 3;
        const int col = a % 16 + 3;
        const auto value = cells.at(CellName(row, col));
        const auto hex = cells.at(CellName(row, col + 17));
        if (a % 7 == 3) {
            EXPECT_EQ(value, "-");
            EXPECT_EQ(hex, "-");
            continue;
        }
        const auto byte = chip().RegImage[static_cast<std::size_t>(a)];
        EXPECT_EQ(value, std::to_string(byte)); // the byte itself, not masked
        char text[4];
        std::snprintf(text, sizeof text, "%02Xh", byte);
        EXPECT_EQ(hex, text);
    }
    EXPECT_EQ(cells.at("AD4"), "5Ah"); // address 0x1A: row 4, column 13 + 17 = 30
    EXPECT_EQ(cells.at("M4"), "90");
    // B3 is one column left of the block, and row 35 (512 / 16 + 3) is the first row below it;
    // both stay empty.
    EXPECT_EQ(cells.count("B3"), 0u);
    EXPECT_EQ(cells.count("C35"), 0u);
    // The save dialog proposed the program folder, and the sheet was opened.
    const auto& calls = dialogs.calls();
    // The second-to-last dialog call is the save dialog; it was offered kRamWorkbookName inside
    // the program folder. The last call opens the chosen file.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].file.fileName.toStdString(), folder.file(kRamWorkbookName).string());
    EXPECT_EQ(calls.back().kind, ScriptedDialogService::Kind::OpenDocument);
    EXPECT_EQ(calls.back().document.toStdString(), path.string());
}

TEST_F(RamExcelTest, WhenNothingOpensTheSheetTheUserIsToldWhereItIs)
{
    // When documents cannot be opened, the last dialog becomes a message naming the saved path.
    dialogs.setDocumentsOpen(false);
    const auto path = folder.file("kept.xlsx");
    exportAndRead(path);
    ASSERT_EQ(dialogs.calls().back().kind, ScriptedDialogService::Kind::Message);
    EXPECT_NE(dialogs.calls().back().message.text.toStdString().find(path.string()), std::string::npos);
}

TEST_F(RamExcelTest, CancelWritesNothingAndAnUnwritableFileIsReported)
{
    // With no save answer queued, the dialog returns as cancelled and no document is opened.
    forms().QmRam->SaveToExcel->trigger(); // no answer queued: cancelled
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Kind::OpenDocument), 0);
    // The folder in this path does not exist, so the write fails before any file appears.
    const auto path = folder.file("missing-folder/ram.xlsx");
    dialogs.queueSaveFile(QString::fromStdString(path.string()));
    forms().QmRam->SaveToExcel->trigger();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Kind::OpenDocument), 0);
    ASSERT_EQ(dialogs.calls().back().kind, ScriptedDialogService::Kind::Message);
    EXPECT_NE(dialogs.calls().back().message.text.toStdString().find("Cannot write"), std::string::npos);
}

// A FIFO would hold the library's open() for ever; a full disk would leave
// a cut workbook. Either way the user is told, and what was there is kept.
TEST_F(RamExcelTest, AWorkbookThatCannotBeWrittenKeepsWhatWasThereAndSaysWhy)
{
    // The first export writes QmRAM.xlsx and opens it once. Every refused export below must leave
    // that single OpenDocument call as the only one.
    dialogs.setDocumentsOpen(true);
    test::FifoPeer fifo(folder.file("fifo.xlsx"), test::FifoPeer::Side::Reader);
    ASSERT_TRUE(fifo.created());
    const auto earlier = folder.file("QmRAM.xlsx");
    exportAndRead(earlier);
    const std::string before = fileBytes(earlier);
    ASSERT_GT(before.size(), 2000u);
    // Counts the folder entries, the FIFO included, so a leftover temporary file would raise the
    // count at the end.
    const auto entriesBefore = std::distance(std::filesystem::directory_iterator(folder.path()), {});

    const UnwritableExport targets[] = {
        {folder.file("fifo.xlsx"), 0, "is not a regular file"},
        {earlier, 2000, "Cannot write"}, // the disk fills part way
        {folder.file("new.xlsx"), 2000, "Cannot write"},
    };
    // Each target is refused with its own message, from a FIFO with no writer or from a write that
    // stops part way. The earlier workbook's bytes must stay the same throughout.
    for (const UnwritableExport& target : targets) {
        SCOPED_TRACE(target.path);
        refusedExportMessage(target, [&] { forms().QmRam->SaveToExcel->trigger(); });
        EXPECT_EQ(dialogs.count(ScriptedDialogService::Kind::OpenDocument), 1); // the first export's only
    }
    EXPECT_FALSE(fifo.opened());
    EXPECT_EQ(fileBytes(earlier), before);
    // No cut file and no temporary left behind.
    EXPECT_FALSE(std::filesystem::exists(folder.file("new.xlsx")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), entriesBefore);
}

} // namespace
} // namespace qm::bench
