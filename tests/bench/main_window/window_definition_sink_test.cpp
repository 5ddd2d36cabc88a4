// The chip definition load's effects reach the windows' controls by name.
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include "bench/forms/qm_base.h"
#include "bench/panels/ram_panel.h"
#include "bench/panels/register_panel.h"
#include "platform/qt/string_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

namespace {

using namespace qm::bench;
using namespace qm::bench::testing_support;

// Gives the widget a parent and an object name so that name lookups on the parent, such as
// findChild, can reach it. It hands back the same pointer with its own type so the caller can keep
// it.
template <class W>
W* addNamed(QWidget* parent, const char* name, W* widget)
{
    widget->setParent(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

class WindowSinkTest : public EmulatedBenchApp {
protected:
    void SetUp() override
    {
        copyShippedDefinitions();
        start();
    }
    void chooseChip(int index)
    {
        // Qt emits activated only on a user's choice, not on setCurrentIndex. The signal is
        // therefore emitted by hand so that whatever listens to the chip list runs the definition
        // load.
        QComboBox* list = forms().Option->CbSeluP;
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
};

TEST_F(WindowSinkTest, OptionalControlsFollowEachLoadedChip)
{
    QWidget* option = forms().Option;
    QWidget* fluke = addNamed(option, "FlukeCOM", new QComboBox);
    QWidget* chamber = addNamed(option, "ChamberSelect", new QPushButton);
    // The options form has these controls of its own, and they come first.
    fluke = option->findChild<QWidget*>(QStringLiteral("FlukeCOM"));
    chamber = option->findChild<QWidget*>(QStringLiteral("ChamberSelect"));
    const struct {
        int chip;
        bool shown;
    } cases[] = {{0, true}, {1, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        chooseChip(c.chip);
        // isVisibleTo asks whether the control would show if the options form were shown. The
        // check therefore holds while the form itself is hidden.
        EXPECT_EQ(fluke->isVisibleTo(option), c.shown);
        EXPECT_EQ(chamber->isVisibleTo(option), c.shown);
        EXPECT_EQ(menu("Power1")->isVisible(), c.shown);
    }
}

// A control the load never shows would stay hidden for every chip and no
// other test would notice: with every instrument named, the whole form shows.
TEST_F(WindowSinkTest, AChipWithEveryInstrumentShowsEveryControlOfTheOptionsForm)
{
    QWidget* option = forms().Option;
    // Loading chip 1 first hides its optional controls, so chip 0's load has to show them again
    // for every child to pass.
    chooseChip(1);
    chooseChip(0); // its definition names the calibrator, the power supply and the chamber
    int controls = 0;
    // Only direct children are counted, so a control nested inside another child widget is neither
    // checked nor counted here.
    for (QWidget* control : option->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(control->isVisibleTo(option)) << control->objectName().toStdString();
        ++controls;
    }
    // This keeps the loop above from passing with nothing checked if the form had no children.
    EXPECT_GE(controls, 9);
    for (int g = 0; g < kOptionalGroupCount; ++g) {
        // Each name an optional group lists for the options form must match a child of the form. A
        // name with no match gives a null pointer here and fails with that name.
        for (std::string_view name : OptionalGroupContents(static_cast<OptionalGroup>(g)).optionControls())
            EXPECT_NE(option->findChild<QWidget*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))),
                nullptr) << name;
    }
}

TEST_F(WindowSinkTest, EveryLoadChecksAndLocksTheOptoCouplerBox)
{
    QCheckBox* photo = forms().Option->Photo;
    // The box is put into the opposite state first, so the load has to check and disable it, not
    // merely leave it as it was.
    photo->setEnabled(true);
    photo->setChecked(false);
    chooseChip(1);
    EXPECT_TRUE(photo->isChecked());
    EXPECT_FALSE(photo->isEnabled());
}

TEST_F(WindowSinkTest, BanksPageButtonsAndTheByteGridOfTheRegisterPanels)
{
    QWidget* ram = forms().QmRam;
    TQm_Reg2* reg = forms().QmReg2;
    // Bank panels are added under the names the load looks up. Of these two, only the first lies
    // within chip 0's banks.
    QWidget* bank1 = addNamed(ram, "PBank1", new QWidget);
    QWidget* bank4 = addNamed(ram, "PBank4", new QWidget);
    QWidget* page2 = reg->PPage[1];
    QWidget* page4 = reg->PPage[3];
    qm::platform::StringGrid* bytes = reg->SByteReg;
    chooseChip(0);
    // QM7206: banks 0..3 exist, bank 4 is empty; pages 0..2 have bit registers.
    EXPECT_TRUE(bank1->isVisibleTo(ram));
    EXPECT_FALSE(bank4->isVisibleTo(ram));
    EXPECT_TRUE(page2->isVisibleTo(reg));
    EXPECT_FALSE(page4->isVisibleTo(reg));
    // The grid's size and its cell (5, 0) are checked again after chip 1 loads. A load must
    // therefore refill the names, not only size the grid.
    ASSERT_EQ(bytes->ColCount(), 9);
    ASSERT_EQ(bytes->RowCount(), 2);
    EXPECT_EQ(bytes->Cells(0, 0), "ADCOH");
    EXPECT_EQ(bytes->Cells(5, 0), "WDTCN");

    chooseChip(1); // 52R40: two banks, one bit page
    EXPECT_TRUE(bank1->isVisibleTo(ram));
    EXPECT_FALSE(page2->isVisibleTo(reg));
    EXPECT_EQ(bytes->Cells(5, 0), "PWRCN");
}

TEST_F(WindowSinkTest, ALoadCaptionsTheRegisterPanelAndFillsTheBitGridOfTheStoredPage)
{
    TQm_Reg2* reg = forms().QmReg2;
    // The stored page is set before the load. The load then fills the bit grid for page 1 and
    // marks that page's button selected, which is checked at the end.
    definition().RegPage = 1;
    chooseChip(0); // QM7206: pages 0..2 have bit registers
    EXPECT_EQ(reg->windowTitle().toStdString(), definition().ProductName + "Register");
    int first = 0, end = 0;
    // rkrr returns, by reference, the range of bit-register indices for the stored page. The grid
    // has one row per index from first up to end. Page 1's range starts at BitPageCounts[0].
    reg->rkrr(first, end);
    ASSERT_GT(end, first);
    EXPECT_EQ(first, definition().BitPageCounts[0]);
    ASSERT_EQ(reg->SREG->RowCount(), end - first);
    const BitRegisterEntry* entry = forms().QmBase->Lists()->BitRegList.Items(first);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(reg->SREG->Cells(0, 0).toStdString(), entry->Name);
    // Column 0 holds the register's name, and columns 1 to 8 hold Bits[0] to Bits[7].
    EXPECT_EQ(reg->SREG->Cells(1, 0).toStdString(), entry->Bits[0].Name);
    EXPECT_EQ(reg->SREG->Cells(8, 0).toStdString(), entry->Bits[7].Name);
    EXPECT_TRUE(reg->PPage[1]->property("selected").toBool());
}

} // namespace
