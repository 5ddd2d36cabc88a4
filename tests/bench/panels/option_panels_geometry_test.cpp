// Every window the menus open, as a user on a screen wider than the main
// window sees it: wholly inside the document area (or the screen), at its own
// size inside its frame, every control, column, row and title shown whole.
#include "tests/bench/app/emulated_bench_app_fixture.h"
#include "tests/bench/panels/visible_geometry.h"

#include "bench/forms/mdi_child_host.h"
#include "bench/panels/ram_panel.h"
#include "bench/panels/register_panel.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "platform/qt/string_grid.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

#include <gmock/gmock.h>

namespace {

using namespace qm::bench;
using namespace qm::bench::testing_support;
using ::testing::IsEmpty;

class WindowGeometryTest : public EmulatedBenchApp {
protected:
    void SetUp() override
    {
        copyShippedDefinitions();
        start();
        main().show();
        QCoreApplication::processEvents();
        // The premise of every case: panels that place themselves from the
        // screen's size can land beyond the main window.
        ASSERT_GT(QGuiApplication::primaryScreen()->geometry().width(), main().frameGeometry().right() + 1);
    }
    QRect documentArea() const { return app->mainPanel().MdiArea()->viewport()->rect(); }
};

struct ChildCase {
    const char* item;
    QWidget* (*form)(BenchForms&);
    GridRows rows;
    bool placesItselfOutside; // at creation, from the screen's size
};

const ChildCase kChildCases[] = {
    {"SMenu_RAM", [](BenchForms& f) -> QWidget* { return f.QmRam; }, GridRows::AllVisible, true},
    {"SMenu_REG", [](BenchForms& f) -> QWidget* { return f.QmReg2; }, GridRows::AllVisible, true},
    {"SMenu_ADC", [](BenchForms& f) -> QWidget* { return f.ADCForm; }, GridRows::AllVisible, false},
    // The step tables hold more steps than they show: their rows scroll.
    {"Fluke1", [](BenchForms& f) -> QWidget* { return f.FLUKE; }, GridRows::MayScroll, false},
    {"Power1", [](BenchForms& f) -> QWidget* { return f.FPower; }, GridRows::MayScroll, false},
};

TEST_F(WindowGeometryTest, EveryPanelOpensWhollyVisibleAtItsOwnSize)
{
    for (const ChildCase& c : kChildCases) {
        SCOPED_TRACE(c.item);
        QWidget* form = c.form(forms());
        const QSize ownSize = form->size();
        if (c.placesItselfOutside) {
            EXPECT_FALSE(documentArea().contains(form->geometry()));
        }
        menu(c.item)->trigger();
        QCoreApplication::processEvents();
        QMdiSubWindow* frame = HostingFrame(form);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(documentArea().contains(frame->geometry())) << frame->geometry().x() << "," << frame->geometry().y();
        // The frame is the form plus its title bar and borders.
        EXPECT_EQ(form->size(), ownSize);
        EXPECT_GT(frame->height(), form->height());
        EXPECT_THAT(hiddenParts(form, c.rows), IsEmpty());
        frame->close();
    }
}

TEST_F(WindowGeometryTest, AllPanelsOpenTogetherStayInsideTheArea)
{
    for (const ChildCase& c : kChildCases)
        menu(c.item)->trigger();
    QCoreApplication::processEvents();
    const QList<QMdiSubWindow*> frames = main().MdiArea()->subWindowList();
    EXPECT_EQ(frames.size(), static_cast<qsizetype>(std::size(kChildCases)));
    for (const QMdiSubWindow* frame : frames)
        EXPECT_TRUE(documentArea().contains(frame->geometry())) << frame->windowTitle().toStdString();
}

TEST_F(WindowGeometryTest, SetupOpensOnTheScreenWithEveryControlShown)
{
    TOption& option = *forms().Option;
    bool shown = false;
    QRect place;
    std::vector<std::string> problems;
    // The form is modal: look at it while it waits, then close it.
    QTimer::singleShot(0, &option, [&] {
        shown = option.isVisible();
        place = option.frameGeometry();
        problems = hiddenParts(&option);
        option.hide();
    });
    menu("SMenu_Option")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(place));
    EXPECT_THAT(problems, IsEmpty());
}

TEST_F(WindowGeometryTest, AChildPlacedOutsideTheAreaOrLargerThanItShowsItsTopLeft)
{
    const QSize area = documentArea().size();
    struct Case {
        const char* name;
        QRect free; // the form's own place before it is shown
        QPoint expected;
    };
    const Case cases[] = {
        {"beyond the right and bottom edges", {5000, 4000, 300, 200}, {-1, -1}},
        {"above and left of the area", {-300, -200, 300, 200}, {0, 0}},
        {"larger than the area", {40, 30, area.width() + 100, area.height() + 100}, {0, 0}},
    };
    TQm_RAM& ram = *forms().QmRam;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ram.setMinimumSize(0, 0);
        ram.setGeometry(c.free);
        menu("SMenu_RAM")->trigger();
        const QRect frame = HostingFrame(&ram)->geometry();
        if (c.expected.x() < 0) {
            EXPECT_EQ(frame.right(), area.width() - 1);
            EXPECT_EQ(frame.bottom(), area.height() - 1);
        } else {
            EXPECT_EQ(frame.topLeft(), c.expected);
        }
        EXPECT_EQ(ram.size(), c.free.size());
        EXPECT_EQ(main().ChildPlace(kSlotRam), frame);
        HostingFrame(&ram)->close();
    }
}

// A chip whose register names are longer than the shipped ones.
class LongRegisterNamesTest : public EmulatedBenchApp {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(folder.file("INCLUDE"));
        putFileBytes(folder.file("INCLUDE") / "QmSel.INC", "LONG.DEF  LONG  (2K)\r\n");
        std::string def = "#PRODUCT\r\nLONG\r\n#RAMBANK0\r\n40H 0FFH\r\n#REGBIT\r\n";
        def += "0 CONTROLREG0 ENABLEBIT07 ENABLEBIT06 ENABLEBIT05 ENABLEBIT04 ENABLEBIT03 ENABLEBIT02 ENABLEBIT01 "
               "ENABLEBIT00\r\n#REGBYTE\r\n";
        for (int i = 0; i < 12; ++i)
            def += std::to_string(16 + i) + " BYTEREGIS" + std::to_string(10 + i) + " 0FFH\r\n";
        def += "#REGWORD\r\n32 WORDREGIS01 33 0 0FFH 0FFH\r\n";
        putFileBytes(folder.file("INCLUDE") / "LONG.DEF", def);
        start();
        main().show();
        QCoreApplication::processEvents();
    }
};

TEST_F(LongRegisterNamesTest, TheRegisterPanelWidensItsColumnsToShowEveryName)
{
    ASSERT_EQ(definition().ProductName, "LONG");
    TQm_Reg2& reg = *forms().QmReg2;
    ASSERT_EQ(reg.SByteReg->Cells(2, 2), QStringLiteral("BYTEREGIS21"));
    menu("SMenu_REG")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main().MdiArea()->viewport()->rect().contains(HostingFrame(&reg)->geometry()));
    EXPECT_THAT(hiddenParts(&reg), IsEmpty());
}

} // namespace
