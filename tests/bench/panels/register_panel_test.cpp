// The register panel over the emulated adapter: the header and the three
// grids draw the image with change marks, and every edit (keypad, bit menu,
// typing) is a chip write through the link.
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include "bench/forms/hex_keypad.h"
#include "bench/forms/qm_base.h"
#include "bench/panels/register_panel.h"
#include "platform/qt/string_grid.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QMouseEvent>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

using namespace qm::bench;
using namespace qm::bench::testing_support;
using Writes = std::vector<std::pair<int, int>>;

// Register addresses used by the fixture and the tests. All of them are hex except kStatus, which
// is decimal 49; that is the address the test of registers 49 and 50 expects to open nothing.
constexpr int kCtrl = 0x30, kFlags = 0x3A, kStatus = 49, kByteA = 0x60, kByteB = 0x61, kWordH = 0x71, kWordL = 0x70;

// Before each test, sets up a known register layout over a connected emulated chip: three bit
// registers split over two pages, two byte registers and one word register. The value grids are
// already sized and named as a chip load would leave them.
class RegisterPanelTest : public EmulatedBenchApp {
protected:
    void SetUp() override
    {
        startConnectedOnSpecialLink();
        // An ASSERT inside startConnectedOnSpecialLink only returns from that call, so SetUp
        // checks for a fatal failure itself. It then stops before touching the forms of a link
        // that did not come up.
        if (HasFatalFailure())
            return;
        // With every mask at 0xFF the grids show whole bytes. A test narrows one address when it
        // wants to see masking, as the refresh test does with kByteB.
        definition().AddrMaskMap.fill(0xFF);
        RegisterLists& l = lists();
        // The lists are emptied so that only the entries added below exist, and the grids' rows
        // and columns match them.
        l.BitRegList.Clear();
        l.ByteRegList.Clear();
        l.WordRegList.Clear();
        // Page 0: CTRL (bit 5 unnamed) and STATUS; page 1: FLAGS.
        addBit("CTRL", kCtrl, "-", 5);
        addBit("STATUS", kStatus, "", -1);
        addBit("FLAGS", kFlags, "", -1);
        definition().BitPageCounts = {2, 1, 0, 0};
        // The panel starts on page 0, so the bit grid shows CTRL in row 0 and STATUS in row 1.
        definition().RegPage = 0;
        addByte("BA", kByteA);
        addByte("BB", kByteB);
        WordRegisterEntry w;
        w.Name = "TMR";
        w.HighAddress = kWordH;
        w.LowAddress = kWordL;
        ASSERT_EQ(l.WordRegList.Add(w), 0);
        // What a chip load does to the value grids: names in the even rows.
        reg().SByteReg->SetRowCount(ByteGridRowCount(2));
        reg().SByteReg->SetCells(0, 0, "BA");
        reg().SByteReg->SetCells(1, 0, "BB");
        reg().SWordReg->SetRowCount(ByteGridRowCount(1));
        reg().SWordReg->SetCells(0, 0, "TMR");
        // Showing and sizing the panel gives the grids real cell geometry, which pointAt and the
        // mouse-event test need to hit a cell's centre.
        reg().show();
        reg().resize(600, 500);
        reg().SWSREG();
        // Frames sent during setup are dropped, so writes() in each test sees only that test's own
        // writes.
        backend.clearWire();
    }

    RegisterLists& lists() { return *forms().QmBase->Lists(); }
    TQm_Reg2& reg() { return *forms().QmReg2; }
    TQmPopSelHex& keypad() { return *forms().QmPopSelHex; }
    // Bit names are the register's first letter plus the bit number, stored from bit 7 down.
    // Bits[0] is bit 7, so CTRL gives C7 in grid column 1, and specialBit 5 renames Bits[2], which
    // the grid shows in column 3. A negative specialBit keeps all eight generated names.
    void addBit(const char* name, int address, const char* special, int specialBit)
    {
        BitRegisterEntry e;
        e.Name = name;
        e.Address = static_cast<std::uint16_t>(address);
        for (int b = 0; b < 8; ++b)
            e.Bits[static_cast<std::size_t>(b)].Name = std::string(name).substr(0, 1) + std::to_string(7 - b);
        if (specialBit >= 0)
            e.Bits[static_cast<std::size_t>(7 - specialBit)].Name = special;
        ASSERT_EQ(lists().BitRegList.Add(e), 0);
    }
    void addByte(const char* name, int address)
    {
        ByteRegisterEntry e;
        e.Name = name;
        e.Address = static_cast<std::uint16_t>(address);
        ASSERT_EQ(lists().ByteRegList.Add(e), 0);
    }
    // Sets the panel's image and the emulated chip's memory alike, so the arranged value is the
    // same whichever of the two the panel reads on its next refresh.
    void setByte(int address, std::uint8_t value)
    {
        chip().RegImage[static_cast<std::size_t>(address)] = value;
        backend.chip().memory[static_cast<std::size_t>(address)] = value;
    }
    // Chip-byte write frames since the last clearWire: (address, value).
    Writes writes() const
    {
        // A frame counts as a byte write when it is at least six bytes long, starts with 0xBE and
        // has the top bit of its second byte clear. Its third byte is taken as the address and its
        // sixth as the value. The refused-write test uses the same frame test to pick the writes
        // it makes fail.
        Writes out;
        for (const auto& f : backend.commandFrames())
            if (f.size() >= 6 && f[0] == 0xBE && (f[1] & 0x80) == 0)
                out.emplace_back(f[2], f[5]);
        return out;
    }
    // The keypad types these keys and remembers its caption.
    void typeOnKeypad(const std::string& keys)
    {
        // Call this before the action that opens the keypad. It replaces the keypad's modal run
        // with one that counts the opening, records the title and feeds the keys one at a time, so
        // the keypad's own digit handling decides what is written. The count and caption are reset
        // on each call.
        keypadCaption.clear();
        keypadOpened = 0;
        keypad().setModalRunner([this, keys](TQmPopSelHex& k) {
            ++keypadOpened;
            keypadCaption = k.windowTitle();
            for (char c : keys)
                k.ENumKeyPress(c);
        });
    }
    void pointAt(qm::platform::StringGrid* grid, int col, int row)
    {
        // Sends a mouse-down at a cell's centre to the matching grid's handler. The double-click
        // handlers then act on that remembered cell, as the mouse-event test shows with real
        // events.
        const QPoint at = reg().CellRect(grid, col, row).center();
        if (grid == reg().SREG)
            reg().SREGMouseDown(at);
        else if (grid == reg().SByteReg)
            reg().SByteRegMouseDown(at);
        else
            reg().SWordRegMouseDown(at);
    }
    QColor background(qm::platform::StringGrid* grid, int col, int row)
    {
        // Cells and SetCells take (column, row), while QTableWidget::item takes (row, column), so
        // the arguments are swapped here.
        return grid->table()->item(row, col)->background().color();
    }
    static QColor panelBackground(QLabel* label) { return label->palette().color(QPalette::Window); }

    QString keypadCaption;
    int keypadOpened = 0;
};

TEST_F(RegisterPanelTest, TheRefreshDrawsHeaderAndGridsFromTheImage)
{
    // Work is at 41, FSR0 at 15 and 16 points at kByteA, and kByteA holds a value. The header
    // therefore shows 5C, the three-digit address 060 and the byte at that address, 3D.
    setByte(41, 0x5C);
    setByte(15, 0x00);
    setByte(16, kByteA);
    setByte(kByteA, 0x3D);
    setByte(kCtrl, 0x81);
    setByte(kWordH, 0x12);
    setByte(kWordL, 0x34);
    // With mask 0x0F, 0xF7 shows as 0xF7 & 0x0F = 07.
    definition().AddrMaskMap[kByteB] = 0x0F;
    setByte(kByteB, 0xF7);
    reg().DataUpdate(false);
    EXPECT_EQ(reg().PnlWork->text(), QStringLiteral("5C"));
    EXPECT_EQ(reg().PnlIND0_1->text(), QStringLiteral("060"));
    EXPECT_EQ(reg().PnlIND0_2->text(), QStringLiteral("3D"));
    EXPECT_EQ(panelBackground(reg().PnlWork), QColor(Qt::blue));
    EXPECT_EQ(reg().SByteReg->Cells(0, 1), QStringLiteral("3D"));
    EXPECT_EQ(reg().SByteReg->Cells(1, 1), QStringLiteral("07"));
    EXPECT_EQ(reg().SWordReg->Cells(0, 1), QStringLiteral("1234"));
    EXPECT_TRUE(reg().PnlPC->text().startsWith(QStringLiteral(" Program Counter: ")));
    EXPECT_TRUE(reg().PnlCycle->text().startsWith(QStringLiteral(" Cycle: ")));

    // The bit grid: names, bit 7 in column 1, set bits white, changed names blue.
    auto* g = reg().SREG;
    ASSERT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->Cells(0, 0), QStringLiteral("CTRL"));
    EXPECT_EQ(g->Cells(1, 0), QStringLiteral("C7"));
    EXPECT_EQ(g->Cells(3, 0), QStringLiteral("-"));
    EXPECT_EQ(background(g, 0, 0), QColor(Qt::blue));
    // CTRL is 0x81: bit 7 (column 1) and bit 0 (column 8) are set and show white, while bit 6
    // (column 2) is clear and shows grey.
    EXPECT_EQ(background(g, 1, 0), QColor(Qt::white));
    EXPECT_EQ(background(g, 2, 0), QColor(192, 192, 192));
    EXPECT_EQ(background(g, 8, 0), QColor(Qt::white));
    EXPECT_EQ(background(reg().SByteReg, 0, 0), QColor(Qt::blue));
    EXPECT_EQ(background(reg().SWordReg, 0, 0), QColor(Qt::blue));

    reg().DataUpdate(false); // nothing changed since
    // With no change since the last refresh, the Work panel goes back to white and no grid name is
    // marked.
    EXPECT_EQ(panelBackground(reg().PnlWork), QColor(Qt::white));
    EXPECT_NE(background(g, 0, 0), QColor(Qt::blue));
    EXPECT_NE(background(reg().SByteReg, 0, 0), QColor(Qt::blue));
}

TEST_F(RegisterPanelTest, APageChangeShowsThatPageAndDrawsTheHeaderUnmarked)
{
    setByte(41, 0x01);
    reg().DataUpdate(false);
    // Work changes from 01 to 02 between the refresh and the page click, so the header has a
    // change it could mark but is drawn white. FLAGS at 0x40 is read into the image and marked.
    setByte(41, 0x02);
    setByte(kFlags, 0x40);
    reg().PPage[1]->click();
    EXPECT_EQ(definition().RegPage, 1);
    ASSERT_EQ(reg().SREG->RowCount(), 1);
    EXPECT_EQ(reg().SREG->Cells(0, 0), QStringLiteral("FLAGS"));
    EXPECT_EQ(chip().RegImage[kFlags], 0x40);
    EXPECT_EQ(definition().AddrChangedMap[kFlags], 1);
    EXPECT_EQ(background(reg().SREG, 0, 0), QColor(Qt::blue)); // the grid still marks changes
    // 0x40 is bit 6, which the grid shows in column 2.
    EXPECT_EQ(background(reg().SREG, 2, 0), QColor(Qt::white));
    EXPECT_EQ(reg().PnlWork->text(), QStringLiteral("02"));
    EXPECT_EQ(panelBackground(reg().PnlWork), QColor(Qt::white));
    EXPECT_TRUE(reg().PPage[1]->property("selected").toBool());
    EXPECT_FALSE(reg().PPage[0]->property("selected").toBool());

    // With every page count at zero, page 0 holds no bit registers and the grid is left with no
    // rows.
    definition().BitPageCounts = {0, 0, 0, 0};
    reg().PageTabClick(0);
    EXPECT_EQ(reg().SREG->RowCount(), 0);
}

TEST_F(RegisterPanelTest, WorkIsEditedOnlyFromItsOwnPanel)
{
    setByte(41, 0x11);
    typeOnKeypad("A5");
    // The program counter panel is clicked first, and its modify action opens no keypad.
    reg().RegPanelClick(reg().PnlPC);
    reg().PMenuReg->hide();
    reg().PMRegModify->trigger();
    EXPECT_EQ(keypadOpened, 0);

    reg().RegPanelClick(reg().PnlWork); // counts as its frame
    reg().PMenuReg->hide();
    reg().PMRegModify->trigger();
    // The keypad title carries the current value, 11; the typed A5 is written to address 41 and
    // shown marked blue.
    EXPECT_EQ(keypadCaption, QStringLiteral("Work=11"));
    EXPECT_EQ(writes(), (Writes{{41, 0xA5}}));
    EXPECT_EQ(chip().RegImage[41], 0xA5);
    EXPECT_EQ(reg().PnlWork->text(), QStringLiteral("A5"));
    EXPECT_EQ(panelBackground(reg().PnlWork), QColor(Qt::blue));
}

TEST_F(RegisterPanelTest, TheIndirectPairsEditTheirTargetAndTheirAddress)
{
    // FSR1 is the pair at 17 and 18, here 0x0061, so IND1 edits the byte at kByteB.
    setByte(17, 0x00);
    setByte(18, kByteB);
    setByte(kByteB, 0x44);
    reg().IndPanelClick(1);
    reg().PMenuIND->hide();
    EXPECT_EQ(reg().IndSelect(), 1);
    EXPECT_EQ(reg().PMIND_FSR->text(), QStringLiteral("Modify FSR1"));

    typeOnKeypad("7E");
    reg().PMIND_IND->trigger();
    EXPECT_EQ(keypadCaption, QStringLiteral("IND1=44"));
    EXPECT_EQ(writes(), (Writes{{kByteB, 0x7E}}));

    backend.clearWire();
    // The three hex digits 0A2 are split into high byte 0x00 for address 17 and low byte 0xA2 for
    // address 18. The caption shows the old address, 061.
    typeOnKeypad("0A2");
    reg().PMIND_FSR->trigger();
    EXPECT_EQ(keypadCaption, QStringLiteral("FSR1=061"));
    EXPECT_EQ(writes(), (Writes{{17, 0x00}, {18, 0xA2}})); // high byte first
    EXPECT_EQ(reg().PnlIND1_1->text(), QStringLiteral("0A2"));

    reg().IndPanelClick(0);
    reg().PMenuIND->hide();
    EXPECT_EQ(reg().PMIND_FSR->text(), QStringLiteral("Modify FSR0"));
    backend.clearWire();
    // Escape closes the keypad without a value, so nothing is written.
    typeOnKeypad("\x1b");
    reg().PMIND_FSR->trigger();
    EXPECT_TRUE(writes().empty()); // cancelled
}

TEST_F(RegisterPanelTest, DoubleClicksOnTheBitGrid)
{
    setByte(kCtrl, 0x81);
    reg().DataUpdate(false);

    // The name column opens the keypad for the whole register.
    typeOnKeypad("3C");
    pointAt(reg().SREG, 0, 0);
    reg().SREGDblClick();
    // The caption joins Ram, the address in three hex digits and the register's name.
    EXPECT_EQ(keypadCaption, QStringLiteral("Ram030=CTRL"));
    EXPECT_EQ(writes(), (Writes{{kCtrl, 0x3C}}));

    // A named bit: the menu sets or clears that bit of the image byte.
    const struct {
        int col;
        bool set;
        int expected;
    } bits[] = {{2, true, 0x7C}, {4, false, 0x6C}, {8, true, 0x6D}};
    for (const auto& b : bits) {
        backend.clearWire();
        pointAt(reg().SREG, b.col, 0);
        reg().SREGDblClick();
        reg().PMenuBit->hide();
        EXPECT_EQ(reg().BitAddress(), kCtrl);
        EXPECT_EQ(reg().BitIndex(), 8 - b.col);
        (b.set ? reg().PMBitSet : reg().PMBitClr)->trigger();
        EXPECT_EQ(writes(), (Writes{{kCtrl, b.expected}})) << b.col;
    }
    EXPECT_EQ(reg().PMBitSet->text(), QStringLiteral("=1"));
}

TEST_F(RegisterPanelTest, UnnamedBitsAndRegisters49And50OpenNothing)
{
    const struct {
        int col, row;
    } cells[] = {{3, 0}, {1, 1}, {5, 1}};
    for (const auto& c : cells) {
        reg().PMenuBit->hide();
        pointAt(reg().SREG, c.col, c.row);
        // Index and address are packed into one number, which stays unique while addresses are
        // below 1000, so one check shows that neither changed.
        const int before = reg().BitIndex() * 1000 + reg().BitAddress();
        reg().SREGDblClick();
        EXPECT_FALSE(reg().PMenuBit->isVisible()) << c.col << "," << c.row;
        EXPECT_EQ(reg().BitIndex() * 1000 + reg().BitAddress(), before);
    }
}

TEST_F(RegisterPanelTest, TypingIntoValueCellsWritesOnEnterOrWhenMovingAway)
{
    auto* bytes = reg().SByteReg;
    bytes->SetCurrentCellQuietly(0, 1);
    // A byte cell keeps only the last two digits typed: 1, 2, 3 leaves 23.
    for (char c : {'1', '2', '3'})
        EXPECT_TRUE(reg().SByteRegKeyPress(c));
    EXPECT_EQ(bytes->Cells(0, 1), QStringLiteral("23"));
    EXPECT_TRUE(reg().EditPending());
    // A non-hex key is refused, and nothing is sent before Enter.
    EXPECT_FALSE(reg().SByteRegKeyPress('x'));
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(reg().SByteRegKeyPress('\r'));
    EXPECT_EQ(writes(), (Writes{{kByteA, 0x23}}));
    EXPECT_FALSE(reg().EditPending());

    // Name rows and cells beyond the last entry take no keys.
    bytes->SetCurrentCellQuietly(1, 0);
    EXPECT_FALSE(reg().SByteRegKeyPress('5'));
    bytes->SetCurrentCellQuietly(2, 1);
    EXPECT_FALSE(reg().SByteRegKeyPress('5'));

    // A typed value is written when the user moves to another cell.
    backend.clearWire();
    bytes->SetCurrentCellQuietly(1, 1);
    EXPECT_TRUE(reg().SByteRegKeyPress('b'));
    EXPECT_TRUE(reg().SByteRegKeyPress('e'));
    // Changing the current cell through the table itself, rather than quietly, is what commits the
    // pending BE to kByteB.
    bytes->table()->setCurrentCell(1, 0); // as the user's arrow key would
    EXPECT_EQ(writes(), (Writes{{kByteB, 0xBE}}));

    // Words take four digits and write the high byte first.
    backend.clearWire();
    reg().SWordReg->SetCurrentCellQuietly(0, 1);
    // Five digits leave the last four, shown upper-case. Tab then writes AB to the high address
    // before CD to the low.
    for (char c : {'9', 'a', 'b', 'c', 'd'})
        reg().SWordRegKeyPress(c);
    EXPECT_EQ(reg().SWordReg->Cells(0, 1), QStringLiteral("ABCD"));
    reg().SWordRegKeyPress('\t');
    EXPECT_EQ(writes(), (Writes{{kWordH, 0xAB}, {kWordL, 0xCD}}));
    EXPECT_EQ(reg().SWordReg->Cells(0, 1), QStringLiteral("ABCD"));
}

TEST_F(RegisterPanelTest, NameCellsOfTheValueGridsOpenTheKeypad)
{
    setByte(kByteB, 0x10);
    typeOnKeypad("5A");
    // Column 1 of the name row is BB, so the keypad title shows its address 061 and its name.
    pointAt(reg().SByteReg, 1, 0);
    reg().SByteRegDblClick();
    EXPECT_EQ(keypadCaption, QStringLiteral("Ram061=BB"));
    EXPECT_EQ(writes(), (Writes{{kByteB, 0x5A}}));

    backend.clearWire();
    typeOnKeypad("BEEF");
    pointAt(reg().SWordReg, 0, 0);
    reg().SWordRegDblClick();
    // A word's keypad title holds only the register name. The four typed digits are split high
    // byte first and shown in the value cell.
    EXPECT_EQ(keypadCaption, QStringLiteral("RamTMR"));
    EXPECT_EQ(writes(), (Writes{{kWordH, 0xBE}, {kWordL, 0xEF}}));
    EXPECT_EQ(reg().SWordReg->Cells(0, 1), QStringLiteral("BEEF"));

    // Value rows and cells without an entry open nothing.
    typeOnKeypad("11");
    pointAt(reg().SByteReg, 0, 1);
    reg().SByteRegDblClick();
    // Column 4 lies past the two byte entries.
    pointAt(reg().SByteReg, 4, 0);
    reg().SByteRegDblClick();
    EXPECT_EQ(keypadOpened, 0);
}

TEST_F(RegisterPanelTest, ARefusedWriteLeavesTheOldValueShown)
{
    setByte(kByteA, 0x21);
    reg().DataUpdate(false);
    // Every byte-write frame, picked out the same way writes() does, is made to fail, while other
    // frames go through.
    backend.faultFor = [](std::span<const std::uint8_t> f) {
        return f.size() >= 2 && f[0] == 0xBE && (f[1] & 0x80) == 0 ? qm::platform::TransferFault::FailWrite
                                                                   : qm::platform::TransferFault::None;
    };
    reg().SByteReg->SetCurrentCellQuietly(0, 1);
    reg().SByteRegKeyPress('9');
    reg().SByteRegKeyPress('9');
    reg().SByteRegKeyPress('\r');
    // The image keeps 0x21 after the failed write, so the next refresh redraws 21 over the typed
    // 99.
    EXPECT_EQ(chip().RegImage[kByteA], 0x21);
    reg().DataUpdate(false);
    EXPECT_EQ(reg().SByteReg->Cells(0, 1), QStringLiteral("21"));
}

TEST_F(RegisterPanelTest, MouseEventsReachTheHandlers)
{
    // Builds a left-button event at the widget's centre and delivers it synchronously through
    // sendEvent, so its handler has already run when the call returns.
    const auto press = [](QWidget* w, QEvent::Type type = QEvent::MouseButtonPress) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    // An inner panel of a pair selects that pair.
    press(reg().PnlIND1_2);
    reg().PMenuIND->hide();
    EXPECT_EQ(reg().IndSelect(), 1);
    EXPECT_EQ(reg().PMIND_FSR->text(), QStringLiteral("Modify FSR1"));
    // Panel10 is pressed to check that the selection moves back to pair 0.
    press(reg().Panel10);
    reg().PMenuIND->hide();
    EXPECT_EQ(reg().IndSelect(), 0);

    // A double-click on the bit grid acts on the cell under the mouse-down point.
    setByte(kCtrl, 0x00);
    reg().DataUpdate(false);
    const QRect cell = reg().CellRect(reg().SREG, 1, 0);
    QWidget* viewport = reg().SREG->table()->viewport();
    // A real press on the viewport comes before the double-click, because the double-click acts on
    // the cell of the last press. Cell 1 of row 0 is CTRL's bit 7, so setting it on 0x00 gives
    // 0x80.
    QMouseEvent down(QEvent::MouseButtonPress, cell.center(), viewport->mapToGlobal(cell.center()), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &down);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, cell.center(), viewport->mapToGlobal(cell.center()), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dbl);
    reg().PMenuBit->hide();
    EXPECT_EQ(reg().BitAddress(), kCtrl);
    EXPECT_EQ(reg().BitIndex(), 7);
    reg().PMBitSet->trigger();
    EXPECT_EQ(writes(), (Writes{{kCtrl, 0x80}}));
}

} // namespace
