// The RAM panel over the emulated adapter: the grid draws the image, edits
// go to the chip through the link, marks and hints, bank selection, and the
// ".ram" file through the scripted dialogs.
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include "bench/forms/hex_keypad.h"
#include "bench/panels/ram_panel.h"
#include "platform/qt/string_grid.h"
#include "platform/text_file.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>

#include <vector>

namespace {

using namespace qm::bench;
using namespace qm::bench::testing_support;
using qm::platform::ScriptedDialogService;

// SetUp stops early if the connected start failed. It makes every address exist and places both
// register ranges at 0x300..0x31F, away from banks 0 and 1. It clears the wire so writes() sees
// only frames from the test itself.
class RamPanelTest : public EmulatedBenchApp {
protected:
    void SetUp() override
    {
        startConnectedOnSpecialLink();
        if (HasFatalFailure())
            return;
        definition().AddrMaskMap.fill(0xFF);
        definition().Reg0Range = {0x300, 0x30F};
        definition().Reg1Range = {0x310, 0x31F};
        ram().show();
        ram().resize(600, 500);
        backend.clearWire();
    }

    TQm_RAM& ram() { return *forms().QmRam; }
    TQmPopSelHex& keypad() { return *forms().QmPopSelHex; }
    // Grid access is (col, row): row 0 and column 0 are headers, and cells 1..16 map to the bank's
    // bytes.
    QString cell(int col, int row) { return ram().SGD->Cells(col, row); }
    // A mouse-down at the cell's centre selects the cell that later menu actions and double clicks
    // act on.
    void pointAt(int col, int row) { ram().SGDMouseDown(ram().CellRect(col, row).center()); }
    // Sets both the host image and the emulated chip's memory, so a refresh from either side shows
    // the same byte.
    void setByte(int address, std::uint8_t value)
    {
        chip().RegImage[static_cast<std::size_t>(address)] = value;
        backend.chip().memory[static_cast<std::size_t>(address)] = value;
    }
    // Chip-byte write frames since the last clearWire: (address, value).
    std::vector<std::pair<int, int>> writes() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& f : backend.commandFrames())
            if (f.size() >= 6 && f[0] == 0xBE && (f[1] & 0x80) == 0)
                out.emplace_back(f[2], f[5]);
        return out;
    }
    // QTableWidget indexes items by (row, col), the reverse of the cell() helper.
    QColor background(int col, int row) { return ram().SGD->table()->item(row, col)->background().color(); }
};

// Cell (11, 2) is address 0x1A. Cell (1, 2) is 0x10 with 0x5A & 0x0F = "0A", and cell (2, 2) is
// 0x11, which is missing. The bank action sets RamBank and the selected button, and the bank-4
// button shows dashes.
TEST_F(RamPanelTest, TheGridShowsTheBankWithHeadersAndMaskedBytes)
{
    setByte(0x1A, 0x3F);
    setByte(0x10, 0x5A);
    definition().AddrMaskMap[0x10] = 0x0F;
    definition().AddrMaskMap[0x11] = 0x00;
    ram().DataUpdate(true);
    EXPECT_EQ(cell(11, 2), QStringLiteral("3F"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("0A"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("-"));
    EXPECT_EQ(cell(16, 0), QStringLiteral("F"));
    EXPECT_EQ(cell(0, 16), QStringLiteral("0F0"));

    setByte(0x105, 0x77);
    ram().RAMBANK[1]->trigger();
    EXPECT_EQ(definition().RamBank, 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("100"));
    EXPECT_EQ(cell(6, 1), QStringLiteral("77"));
    EXPECT_TRUE(ram().PBank[1]->property("selected").toBool());
    EXPECT_FALSE(ram().PBank[0]->property("selected").toBool());
    ram().PBank[4]->click();
    EXPECT_EQ(cell(0, 1), QStringLiteral("400"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("-"));
}

TEST_F(RamPanelTest, AChipWriteHighlightsOnlyTheBytesThatChanged)
{
    ram().DataUpdate(true);
    EXPECT_EQ(background(3, 1), QColor(Qt::white));
    bool opened = false;
    // The modal runner stands in for the keypad's dialog loop. Typing '4' then '2' into it yields
    // 0x42.
    keypad().setModalRunner([&](TQmPopSelHex& k) {
        opened = true;
        k.ENumKeyPress('4');
        k.ENumKeyPress('2');
    });
    // Cell (3, 1) is address 2. One write frame goes out, the image takes the value, and only that
    // cell turns blue as changed.
    pointAt(3, 1);
    ram().SGDDblClick();
    ASSERT_TRUE(opened);
    EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{2, 0x42}}));
    EXPECT_EQ(chip().RegImage[2], 0x42);
    EXPECT_EQ(cell(3, 1), QStringLiteral("42"));
    EXPECT_EQ(background(3, 1), QColor(Qt::blue));
    EXPECT_EQ(background(4, 1), QColor(Qt::white));
}

// The caption is "Ram", the four-digit address, '=' and the shown value. The keypad sits at the
// cell's bottom-left corner, its x clamped so it fits on the primary screen: min(corner, right + 1
// - width). Escape cancels without writing.
TEST_F(RamPanelTest, TheKeypadOpensAtTheCellWithTheAddressInItsCaption)
{
    setByte(0x1A, 0x3F);
    ram().DataUpdate(true);
    QString caption;
    QPoint place;
    keypad().setModalRunner([&](TQmPopSelHex& k) {
        caption = k.windowTitle();
        place = k.pos();
        k.ENumKeyPress('\x1b');
    });
    pointAt(11, 2);
    ram().SGDDblClick();
    EXPECT_EQ(caption, QStringLiteral("Ram001A=3F"));
    const QPoint corner = ram().SGD->table()->viewport()->mapToGlobal(ram().CellRect(11, 2).bottomLeft());
    EXPECT_EQ(place.x(), std::min(corner.x(), QGuiApplication::primaryScreen()->geometry().right() + 1 - keypad().width()));
    EXPECT_TRUE(writes().empty()); // cancelled: nothing written
}

TEST_F(RamPanelTest, ADoubleClickOnTheGridEditsTheCellUnderTheMouse)
{
    ram().DataUpdate(true);
    keypad().setModalRunner([](TQmPopSelHex& k) {
        k.ENumKeyPress('0');
        k.ENumKeyPress('9');
    });
    QWidget* viewport = ram().SGD->table()->viewport();
    const QPointF at = ram().CellRect(16, 2).center();
    // Press, release and double click go to the viewport as real events. The release carries no
    // held buttons. Cell (16, 2) is address 0x1F.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
    EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{0x1F, 0x09}}));
    EXPECT_EQ(cell(16, 2), QStringLiteral("09"));
}

TEST_F(RamPanelTest, MissingAddressesAndHeadersOpenNoKeypad)
{
    definition().AddrMaskMap[0x05] = 0;
    ram().DataUpdate(true);
    int opened = 0;
    keypad().setModalRunner([&](TQmPopSelHex&) { ++opened; });
    // Cell (6, 1) is the missing address 5; (0, 3) is a row header and (4, 0) a column header.
    for (QPoint c : {QPoint(6, 1), QPoint(0, 3), QPoint(4, 0)}) {
        pointAt(c.x(), c.y());
        ram().SGDDblClick();
    }
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(writes().empty());
}

// SGDKeyPress is called directly, so 'a' is only upper-cased in place and marked pending. Cell (2,
// 3) is address (3 - 1) * 16 + (2 - 1) = 0x21, and its shown 9C is what each finishing step must
// write.
TEST_F(RamPanelTest, KeyboardEditsWriteTheShownValueOnReturnTabSelectionOrDeactivation)
{
    setByte(0x21, 0x9C);
    ram().DataUpdate(true);
    struct Case {
        const char* what;
        std::function<void()> finish; // after a digit was typed in cell (2, 3)
        bool writes;
    };
    const Case cases[] = {
        {"return", [&] { char k = '\r'; ram().SGDKeyPress(k); }, true},
        {"tab", [&] { char k = '\t'; ram().SGDKeyPress(k); }, true},
        {"another cell selected", [&] { ram().SGDSelectCell(5, 5); }, true},
         {"arrow key moves the selection",
         [&] {
             QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
             QCoreApplication::sendEvent(ram().SGD->table(), &right);
         },
         true},
        {"panel deactivated", [&] { ram().FormDeactivate(); }, true},
        {"nothing", [] {}, false},
    };
    for (const Case& c : cases) {
        ram().SGD->SetCurrentCellQuietly(2, 3);
        char key = 'a';
        EXPECT_TRUE(ram().SGDKeyPress(key)) << c.what;
        EXPECT_EQ(key, 'A') << c.what;
        EXPECT_TRUE(ram().PendingEdit()) << c.what;
        // Cleared after typing, so only the finishing step's frames are compared.
        backend.clearWire();
        c.finish();
        const std::vector<std::pair<int, int>> want =
            c.writes ? std::vector<std::pair<int, int>>{{0x21, 0x9C}} : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(writes(), want) << c.what;
        if (c.writes) {
            EXPECT_FALSE(ram().PendingEdit()) << c.what;
        }
        // Deactivating ends any edit still pending, as in the "nothing" case, before the next
        // case. Its frames are dropped by the next clearWire.
        ram().FormDeactivate();
    }
}

TEST_F(RamPanelTest, KeysOtherThanHexDigitsAreDroppedAndMissingCellsShowADash)
{
    definition().AddrMaskMap[0x33] = 0;
    ram().DataUpdate(true);
    ram().SGD->SetCurrentCellQuietly(1, 1);
    // None of these keys is a hex digit, so each is refused and opens no edit.
    for (char k : {'g', 'x', ' ', '-'}) {
        char key = k;
        EXPECT_FALSE(ram().SGDKeyPress(key)) << k;
        EXPECT_FALSE(ram().PendingEdit());
    }
    ram().SGD->SetCurrentCellQuietly(4, 4);
    ram().SGD->SetCells(4, 4, QStringLiteral("??"));
    char key = '\r';
    EXPECT_FALSE(ram().SGDKeyPress(key));
    EXPECT_EQ(cell(4, 4), QStringLiteral("-"));
    // Typed through the grid itself, as the user does.
    ram().SGD->SetCurrentCellQuietly(1, 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(ram().SGD->table(), &press);
    EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{0, 0}}));
}

// SetMark uses the current mark colour, grey 128 at first. SetMarkNewColor seeds the colour dialog
// with that grey and takes the colour chosen. ResetAllMark clears marks only after a Yes.
TEST_F(RamPanelTest, MarksTakeTheDialogColourAndResetAllAsksFirst)
{
    ram().DataUpdate(true);
    pointAt(1, 1);
    ram().SetMark->trigger();
    EXPECT_TRUE(ram().Notes()[0].Mark);
    EXPECT_EQ(ram().Notes()[0].MarkColor, RamColorValue(128, 128, 128));
    EXPECT_EQ(background(1, 1), QColor(128, 128, 128));

    dialogs.queueColor(QColor(0, 128, 0));
    pointAt(2, 1);
    ram().SetMarkNewColor->trigger();
    EXPECT_EQ(ram().Notes()[1].MarkColor, RamColorValue(0, 128, 0));
    EXPECT_EQ(background(2, 1), QColor(0, 128, 0));
    EXPECT_EQ(dialogs.calls().back().color, QColor(128, 128, 128));

    pointAt(1, 1);
    ram().ResetMark->trigger();
    EXPECT_FALSE(ram().Notes()[0].Mark);
    EXPECT_EQ(background(1, 1), QColor(Qt::white));

    dialogs.queueMessageAnswer(qm::platform::kButtonNo);
    ram().ResetAllMark->trigger();
    EXPECT_TRUE(ram().Notes()[1].Mark);
    EXPECT_EQ(dialogs.calls().back().message.text, QStringLiteral("Are you sure to reset all mark?"));
    dialogs.queueMessageAnswer(qm::platform::kButtonYes);
    ram().ResetAllMark->trigger();
    EXPECT_FALSE(ram().Notes()[1].Mark);
    EXPECT_EQ(background(2, 1), QColor(Qt::white));
}

class RamFileTest : public RamPanelTest {
protected:
    std::filesystem::path path() const { return folder.file("bench.ram"); }
};

// A saved file starts with one two-digit hex line per address, 512 lines, each ending CRLF. Three
// lines per address follow, 2048 lines in all. The line at 512 + a * 3 holds the address's note
// fields, and the line at 512 + a * 3 + 2 holds its hint text. Address 0x10 is saved unmasked as
// 5A.
TEST_F(RamFileTest, SaveAndLoadRestoreImageMarksAndHintsWithoutWritingTheChip)
{
    setByte(2, 0x7F);
    setByte(0x10, 0x5A);
    definition().AddrMaskMap[0x10] = 0x0F;
    ram().DataUpdate(true);
    pointAt(3, 1);
    ram().SetMark->trigger();
    dialogs.queueSaveFile(QString::fromStdString(path().string()));
    ram().SaveRAMData->trigger();
    const std::string saved = fileBytes(path());
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.substr(0, 12), "00\r\n00\r\n7F\r\n");
    EXPECT_NE(saved.find("\r\n5A\r\n"), std::string::npos);

    // Give address 5 a hint in the file, then change the image and load it back.
    auto lines = qm::platform::splitTextLines(saved);
    ASSERT_EQ(lines.size(), 2048u);
    lines[512 + 5 * 3] = " 0 1";
    lines[512 + 5 * 3 + 2] = "hint five";
    std::string edited;
    for (const auto& line : lines)
        edited += line + "\r\n";
    putFileBytes(path(), edited);

    setByte(2, 0x01);
    ram().DataUpdate(true);
    ram().ResetMark->trigger();
    backend.clearWire();
    dialogs.queueOpenFile(QString::fromStdString(path().string()));
    // Loading sets only the host image and the notes: no frame goes out and the chip keeps 0x01.
    // The mark on address 2 comes back with grey rather than blue, since a load marks no changes.
    // Address 5's hint underlines cell (6, 1).
    ram().LoadRAMData->trigger();
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(backend.chip().memory[2], 0x01);
    EXPECT_EQ(chip().RegImage[2], 0x7F);
    EXPECT_EQ(chip().RegImage[0x10], 0x5A);
    EXPECT_EQ(cell(3, 1), QStringLiteral("7F"));
    EXPECT_EQ(background(3, 1), QColor(128, 128, 128)); // marked, not changed after the load
    EXPECT_TRUE(ram().Notes()[2].Mark);
    EXPECT_TRUE(ram().Notes()[5].Hint);
    EXPECT_EQ(ram().Notes()[5].HintText, "hint five");
    EXPECT_TRUE(ram().SGD->table()->item(1, 6)->font().underline());

    pointAt(6, 1);
    ram().ResetHint->trigger();
    EXPECT_FALSE(ram().Notes()[5].Hint);
    EXPECT_FALSE(ram().SGD->table()->item(1, 6)->font().underline());
}

// Builds a full 2048-line file with AB for every byte and blank notes.
TEST_F(RamFileTest, MissingAddressesLoadAsZero)
{
    std::vector<std::string> lines(512, "AB");
    for (int a = 0; a < 512; ++a) {
        lines.push_back(" 0 0");
        lines.push_back("0");
        lines.push_back("");
    }
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    putFileBytes(path(), text);
    // A missing address loads as 0 even though the file says AB and the byte held 0x99. Address
    // 512 is past the file's 512 bytes and stays 0.
    definition().AddrMaskMap[7] = 0;
    setByte(7, 0x99);
    ASSERT_TRUE(ram().LoadRamFile(path().string()));
    EXPECT_EQ(chip().RegImage[7], 0);
    EXPECT_EQ(chip().RegImage[8], 0xAB);
    EXPECT_EQ(chip().RegImage[511], 0xAB);
    EXPECT_EQ(chip().RegImage[512], 0);
}

// An existing file prompts before overwrite, and No keeps its bytes. After Yes, the size is 512 *
// 4 for the byte lines plus 512 * (6 + 3 + 2) for the note lines: 2048 + 5632 = 7680.
TEST_F(RamFileTest, AnsweringNoToOverwriteLeavesTheFileAsItWas)
{
    putFileBytes(path(), "keep me");
    dialogs.queueSaveFile(QString::fromStdString(path().string()));
    dialogs.queueMessageAnswer(qm::platform::kButtonNo);
    ram().SaveRAMData->trigger();
    EXPECT_EQ(fileBytes(path()), "keep me");
    EXPECT_EQ(dialogs.calls().back().message.text,
              QStringLiteral("File ") + QString::fromStdString(path().string()) + QStringLiteral(" exist! Overwrite?"));
    dialogs.queueSaveFile(QString::fromStdString(path().string()));
    dialogs.queueMessageAnswer(qm::platform::kButtonYes);
    ram().SaveRAMData->trigger();
    EXPECT_EQ(fileBytes(path()).size(), 512u * 4u + 512u * (6u + 3u + 2u)); // no marks: colour 0
}

// Three lines are far short of 2048, so the load fails. The only dialogs are the open-file dialog
// and a critical message, and the image byte and mark are left as they were.
TEST_F(RamFileTest, AShortFileIsReportedAndChangesNothing)
{
    putFileBytes(path(), "7F\r\n7F\r\n7F\r\n");
    setByte(2, 0x11);
    ram().DataUpdate(true);
    pointAt(1, 1);
    ram().SetMark->trigger();
    const auto before = dialogs.calls().size();
    dialogs.queueOpenFile(QString::fromStdString(path().string()));
    ram().LoadRAMData->trigger();
    EXPECT_EQ(chip().RegImage[2], 0x11);
    EXPECT_TRUE(ram().Notes()[0].Mark);
    ASSERT_EQ(dialogs.calls().size(), before + 2);
    EXPECT_EQ(dialogs.calls().back().kind, ScriptedDialogService::Kind::Message);
    EXPECT_EQ(dialogs.calls().back().message.icon, qm::platform::MessageIcon::Critical);
}

} // namespace
