/*
 * Exercises the bench app's main window through its menu actions, with a started app and a
 * recording adapter standing in for the USB adapter. Each test fires menu items by their object
 * names. It then reads back the child-window frames in the document area, the call log, the window
 * captions, the status bar and the adapter counters. Before every test the fixture starts the app
 * and shows the main window, because child forms open as frames only in a shown document area.
 * Teardown destroys the app, then drains deferred deletes so frames of closed children are gone
 * before the next test.
 */
#include "tests/bench/app/bench_app_fixture.h"

#include "platform/qt/status_bar_panels.h"
#include "platform/serial_port.h"
#include "tools/sim/pty_pair.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTimer>

#include <fcntl.h>

namespace {

using namespace qm::bench;
using namespace qm::bench::testing_support;

class MainPanelTest : public BenchAppTest {
protected:
    void SetUp() override
    {
        startApp();
        // Routes the app's adapter calls to the recorder, so connects and shutdowns can be counted
        // without hardware.
        app->setAdapterControl(&adapter);
        main().show(); // as in the program: children open in a shown document area
        // Starting the app writes log entries; clearing them leaves each test only the entries its
        // own steps produce.
        log.entries.clear();
    }
    void TearDown() override
    {
        // The app goes first; its closing children post deferred deletes of their frames, which
        // the next line then runs.
        app.reset();
        // Frames of closed children are deleted later; let that happen here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void trigger(const char* item)
    {
        // Looks the action up by its object name. A missing name fails the assertion, and in a
        // helper that ends only the helper, so the test itself goes on.
        QAction* action = main().MenuItem(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    // A form shown as a child has a QMdiSubWindow frame as its parent; when the form is free or
    // hidden the cast yields null.
    QMdiSubWindow* frameOf(QWidget* form) const { return qobject_cast<QMdiSubWindow*>(form->parentWidget()); }

    RecordingAdapter adapter;
};

TEST_F(MainPanelTest, UsbScanLooksForTheAdapterOnlyOnTheUsbLinkKinds)
{
    struct Case {
        std::uint16_t kind;
        int connects;
    };
    // Only RS232 and the parallel link expect no adapter connect; each of the four other kinds
    // expects exactly one per scan.
    const Case cases[] = {{kLinkRs232, 0}, {kLinkSpi, 1}, {kLinkSpecial, 1},
                          {kLinkParallel, 0}, {kLinkUart, 1}, {kLinkQm7200, 1}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.kind);
        // Reset for each case, so each expectation counts only this scan.
        adapter.connects = 0;
        // A marker in panel 0: a scan on a kind without a connect must leave it as it was.
        main().setStatusText(0, "before");
        chip().InterfaceKind = c.kind;
        trigger("USBScan");
        EXPECT_EQ(adapter.connects, c.connects);
        if (c.connects == 0) {
            EXPECT_EQ(main().statusText(0), "before");
        }
    }
}

TEST_F(MainPanelTest, PanelMenusShowTheirFormsAsChildWindows)
{
    struct Case {
        const char* item;
        QWidget* form;
        int slot;
    };
    // Each menu item, paired with the form it shows and the slot whose stored place the frame must
    // take.
    const Case cases[] = {
        {"SMenu_RAM", forms().QmRam, kSlotRam},          {"SMenu_REG", forms().QmReg2, kSlotRegister},
        {"SMenu_ADC", forms().ADCForm, kSlotAdc},        {"Menu_ReadAdc", forms().AnxADC, kSlotAnalysis},
        {"Regist", forms().TMP, kSlotTemperature},       {"Fluke1", forms().FLUKE, kSlotFluke},
        {"Power1", forms().FPower, kSlotPower},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        trigger(c.item);
        QMdiSubWindow* frame = frameOf(c.form);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->mdiArea(), main().MdiArea());
        EXPECT_TRUE(c.form->isVisibleTo(&main()));
        EXPECT_EQ(main().MdiArea()->activeSubWindow(), frame);
        // The frame's geometry equals the place kept for the slot, so opening puts the frame at
        // that place.
        EXPECT_EQ(main().ChildPlace(c.slot), frame->geometry());
    }
}

TEST_F(MainPanelTest, ShowingAChildTwiceKeepsThePlaceTheUserGaveIt)
{
    forms().QmRam->move(15, 25);
    const QSize ownSize = forms().QmRam->size();
    trigger("SMenu_RAM");
    QMdiSubWindow* frame = frameOf(forms().QmRam);
    ASSERT_NE(frame, nullptr);
    // Becoming a child window neither moves nor resizes the form: the frame
    // stands where the form stood, around it.
    EXPECT_EQ(frame->pos(), QPoint(15, 25));
    EXPECT_EQ(forms().QmRam->size(), ownSize);

    // Larger than the frame by 20 and 40 and at a new corner, so a reset to any earlier geometry
    // would show.
    const QRect moved(37, 41, frame->width() + 20, frame->height() + 40);
    frame->setGeometry(moved); // the user moves and sizes it
    trigger("SMenu_RAM");
    // The second trigger reuses the same frame instead of wrapping the form anew, and the slot's
    // stored place follows the user's change.
    EXPECT_EQ(frameOf(forms().QmRam), frame);
    EXPECT_EQ(frame->geometry(), moved);
    EXPECT_EQ(main().ChildPlace(kSlotRam), moved);
}

TEST_F(MainPanelTest, AHiddenChildComesBackWhereItWas)
{
    trigger("SMenu_ADC");
    QMdiSubWindow* frame = frameOf(forms().ADCForm);
    const QRect place(60, 70, frame->width() + 10, frame->height() + 10);
    frame->setGeometry(place);
    // Lets the frame lay out the form at its new size before that size is read.
    QCoreApplication::processEvents();
    const QSize inside = forms().ADCForm->size();
    // The false argument takes the form out of its frame and hides it, and the form's close
    // handler is logged.
    main().ShowChild(forms().ADCForm, kSlotAdc, false);
    EXPECT_EQ(frameOf(forms().ADCForm), nullptr);
    EXPECT_FALSE(forms().ADCForm->isVisible());
    EXPECT_TRUE(log.contains("TADCForm.FormClose"));
    // A free window at the frame's corner, of the size it had inside it.
    EXPECT_EQ(forms().ADCForm->geometry(), QRect(place.topLeft(), inside));
    trigger("SMenu_ADC");
    ASSERT_NE(frameOf(forms().ADCForm), nullptr);
    EXPECT_EQ(frameOf(forms().ADCForm)->geometry(), place);
}

TEST_F(MainPanelTest, ClosingAChildByItsFrameOnlyHidesIt)
{
    trigger("SMenu_REG");
    QMdiSubWindow* frame = frameOf(forms().QmReg2);
    const QRect place(5, 6, frame->width() + 30, frame->height() + 20);
    frame->setGeometry(place);
    frame->close(); // the frame's close button
    EXPECT_TRUE(log.contains("TQm_Reg2.FormClose"));
    EXPECT_EQ(frameOf(forms().QmReg2), nullptr);
    EXPECT_FALSE(forms().QmReg2->isVisible());
    // Runs the deferred delete of the closed frame, so the next trigger must build a new frame
    // around the same form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Still the same form, shown again at the same place.
    trigger("SMenu_REG");
    ASSERT_NE(frameOf(forms().QmReg2), nullptr);
    // The new frame takes the place the old one had when it was closed.
    EXPECT_EQ(frameOf(forms().QmReg2)->geometry(), place);
}

TEST_F(MainPanelTest, TheTemperatureFormsTimerRunsFromItsMenuUntilTheFormCloses)
{
    // The timer is off until the menu shows the form, and it runs only while the form stays open.
    EXPECT_FALSE(forms().TMP->TimerEnabled());
    trigger("Regist");
    EXPECT_TRUE(forms().TMP->TimerEnabled());
    frameOf(forms().TMP)->close();
    EXPECT_FALSE(forms().TMP->TimerEnabled());
}

TEST_F(MainPanelTest, AfterAUsbConnectionTheCaptionsNameTheChip)
{
    // Replaces the chip list with two known texts, so the caption for index 1 is predictable.
    forms().Option->CbSeluP->clear();
    forms().Option->CbSeluP->addItems({"QM7206A", "52R40 board"});
    chip().ChipIndex = 1;
    // Starts on RS232; the last check shows the connection moves the chip to the QM7200 link.
    chip().InterfaceKind = kLinkRs232;
    main().USBClient();
    const QString chipText = QStringLiteral("52R40 board");
    // The main caption is a fixed text with two spaces before the chip text, and each panel
    // caption appends the same chip text after its own name.
    EXPECT_EQ(main().windowTitle(), QStringLiteral("QM720x ENOB V1.3 ---- Now Chip is  ") + chipText);
    EXPECT_EQ(forms().QmRam->windowTitle(), QStringLiteral("記憶體 - ") + chipText);
    EXPECT_EQ(forms().QmReg2->windowTitle(), QStringLiteral("暫存器 - ") + chipText);
    EXPECT_EQ(forms().ADCForm->windowTitle(), QStringLiteral("ADC - ") + chipText);
    EXPECT_EQ(forms().AnxADC->windowTitle(), QStringLiteral("Analyse ADC - ") + chipText);
    // The stored choices are re-applied first (link kind 5 and the chip
    // reloaded), then the panels refresh from the image in this order.
    const std::vector<std::string> expected = {
        "TOption.ChennalComChange", "TOption.GetSELUP kind=5", "TQm_RAM.DataUpdate refresh",
        "TQm_Reg2.DataUpdate refresh", "TADCForm.DataUpdate"};
    EXPECT_EQ(log.entries, expected);
    EXPECT_EQ(forms().Option->CbSeluP->currentIndex(), 1);
    EXPECT_EQ(chip().InterfaceKind, kLinkQm7200);
}

TEST_F(MainPanelTest, AChipListWithoutTheStoredIndexLeavesTheChipTextEmpty)
{
    chip().ChipIndex = 64; // one past the default chip texts
    main().USBClient();
    // With no text at that index, the caption ends at the two spaces.
    EXPECT_EQ(main().windowTitle(), QStringLiteral("QM720x ENOB V1.3 ---- Now Chip is  "));
}

TEST_F(MainPanelTest, ClosingFreesTheRegisterListsOnlyAfterEveryFormIsClosed)
{
    trigger("SMenu_RAM");
    trigger("SMenu_REG");
    log.entries.clear(); // the RAM panel fills itself as it shows
    bool ended = false;
    // Records whether the main window reports that it closed.
    QObject::connect(&main(), &TMainPanel::mainClosed, [&ended] { ended = true; });
    main().close();
    // The main close handler runs first and saves the step-ADC config, then each form closes in
    // this fixed order, and only after the last one are the register lists freed.
    const std::vector<std::string> expected = {
        "TMainPanel.FormClose",  "TWeightCAL.SaveConfig StepADC.txt",
        "TADCForm.FormClose",    "TQm_RAM.FormClose",
        "TQm_Reg2.FormClose",    "TOption.FormClose",
        "TAnxADC.FormClose",     "TFLUKE.FormClose",
        "TFPower.FormClose",     "TTMP.FormClose",
        "TQm_BASE.FreeRegisterLists",
    };
    EXPECT_EQ(log.entries, expected);
    EXPECT_FALSE(forms().QmBase->RegisterListsExist());
    EXPECT_TRUE(ended);
    EXPECT_EQ(frameOf(forms().QmRam), nullptr);
    // No frame remains in the document area after the close.
    EXPECT_TRUE(main().MdiArea()->subWindowList().isEmpty());
}

TEST_F(MainPanelTest, DestructionShutsTheAdapterDownOnlyWhenItIsOpen)
{
    struct Case {
        std::intptr_t handle;
        bool opened;
        int shutdowns;
    };
    // A handle of 0 or -1 counts as not open even when flagged as opened, and a valid handle
    // without the opened flag also skips the shutdown; only handle 7 with the flag set expects one
    // shutdown.
    const Case cases[] = {{0, true, 0}, {-1, true, 0}, {7, false, 0}, {7, true, 1}};
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.handle << " " << c.opened);
        // Each case starts its own app in place of the fixture's, so destruction runs on fresh
        // state.
        startApp();
        app->setAdapterControl(&adapter);
        main().show(); // as in the program: children open in a shown document area
        adapter.shutdowns = 0;
        chip().UsbDev.Handle = c.handle;
        chip().UsbDev.Opened = c.opened;
        app->Shutdown();
        app->Shutdown(); // runs once
        EXPECT_EQ(adapter.shutdowns, c.shutdowns);
        app.reset();
    }
}

// fcntl with F_GETFD returns -1 for a descriptor that is not open, so this shows whether the
// port's file was closed.
bool fdIsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST_F(MainPanelTest, DestructionClosesTheChipLinkPortOnlyWhenItIsOpen)
{
    // A pseudo-terminal pair gives a real serial device path without any hardware.
    qm::tools::PtyPair pty;
    std::string error;
    auto port = qm::platform::openSerialDevice(pty.slavePath(), &error);
    ASSERT_TRUE(port) << error;
    const int fd = port->handle();
    // Watches the port's lifetime without keeping it alive, so expiry shows that the app let go of
    // it.
    const std::weak_ptr<qm::platform::SerialPort> watch = port;

    // A closed handle mark keeps the port untouched.
    chip().ChipLink.Port = port;
    chip().ChipLink.Handle = kNoHandle;
    // The chip link now holds the only reference, so the port lives exactly as long as the app
    // keeps it.
    port.reset();
    main().FormDestroy();
    // The port is still held after FormDestroy, because the handle was marked closed.
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(fdIsOpen(fd));

    // A fresh run with the port open closes it.
    app.reset();
    startApp();
    chip().ChipLink.Port = watch.lock();
    chip().ChipLink.Handle = fd;
    chip().ChipLink.Opened = true;
    // This time Shutdown releases the port and closes its descriptor, and it resets both the
    // link's handle and its opened flag.
    app->Shutdown();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(fdIsOpen(fd));
    EXPECT_FALSE(isOpenHandle(chip().ChipLink.Handle));
    EXPECT_FALSE(chip().ChipLink.Opened);
}

TEST_F(MainPanelTest, MenusFollowTheSectionsOfTheLoadedChip)
{
    struct Case {
        const char* keyword;
        std::vector<std::string> shown;
    };
    // Items whose visibility depends on the chip's sections; every item in the second list stays
    // visible for any keyword.
    const std::vector<std::string> chipDependent = {"Memu_File", "SaveFluke1", "SaveReg1", "SavePower1",
        "DownLoadFluke1", "DownloadReg1", "DownloadPower1", "Menu_ReadAdc", "Regist", "Fluke1", "Power1"};
    const std::vector<std::string> always = {"Menu_Option", "SMenu_Option", "SMenu_RAM", "SMenu_REG", "SMenu_ADC",
                                             "USBScan", "Menu_ReadRAM"};
    const Case cases[] = {
        {"", {}},
        {"#FLUKE", {"SaveFluke1", "DownLoadFluke1", "Fluke1"}},
        {"#POWER", {"SavePower1", "DownloadPower1", "Power1"}},
        {"#REGISTERTEST", {"Memu_File", "SaveReg1", "DownloadReg1"}},
        {"#ENOB", {"Menu_ReadAdc"}},
        {"#CONTINUE", {"Regist"}},
        {"#CHAMBER", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // Each case first hides the chip-dependent items, so a keyword shows only its own items
        // and none left over from the case before; an empty keyword and #CHAMBER show none of
        // them.
        main().HideMenusAtChipLoad();
        main().ShowMenusForKeyword(c.keyword);
        for (const std::string& name : chipDependent) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
            EXPECT_EQ(main().MenuItem(QString::fromStdString(name))->isVisible(), expected) << name;
        }
        for (const std::string& name : always)
            EXPECT_TRUE(main().MenuItem(QString::fromStdString(name))->isVisible()) << name;
    }
}

TEST_F(MainPanelTest, MenuCaptionsAreTheDesignedOnes)
{
    struct Case {
        const char* name;
        const char* caption;
    };
    const Case cases[] = {
        {"Memu_File", "File"}, {"SaveFluke1", "Save Fluke"}, {"SaveReg1", "Save Reg"},
        {"SavePower1", "Save Power"}, {"DownLoadFluke1", "DownLoad Fluke"}, {"DownloadReg1", "Download Reg"},
        {"DownloadPower1", "Download Power"}, {"Menu_Option", "Option"}, {"SMenu_Option", "Setup"},
        {"SMenu_RAM", "RAM Panel"}, {"SMenu_REG", "REG Panel"}, {"SMenu_ADC", "ADC Panel"},
        {"USBScan", "USB Scan"}, {"Menu_ReadRAM", "Read RAM"}, {"Menu_ReadAdc", "ENOB Test"},
        {"Regist", "連續讀取"}, {"Fluke1", "Fluke"}, {"Power1", "Power"},
    };
    for (const Case& c : cases) {
        QAction* action = main().MenuItem(c.name);
        ASSERT_NE(action, nullptr) << c.name;
        // Compared as UTF-8 so that the Chinese caption of Regist matches.
        EXPECT_EQ(action->text(), QString::fromUtf8(c.caption)) << c.name;
    }
}

TEST_F(MainPanelTest, SetupPlacesTheOptionsFormBesideTheMainWindowWithTheStoredChip)
{
    forms().Option->CbSeluP->addItems({"A", "B", "C"});
    chip().ChipIndex = 2;
    main().move(100, 80);
    int chipChanges = 0;
    // Counts chip-list changes, to show that setting the stored index during setup emits none.
    QObject::connect(forms().Option->CbSeluP, &QComboBox::currentIndexChanged, [&chipChanges] { ++chipChanges; });
    trigger("SMenu_Option");
    EXPECT_TRUE(log.contains("TOption.ShowModal"));
    // The options dialog opens 40 pixels right of and 40 below the main window's corner, here at
    // (140, 120).
    EXPECT_EQ(factoryView->option->modalPlace, main().pos() + QPoint(40, 40));
    EXPECT_EQ(forms().Option->CbSeluP->currentIndex(), 2);
    // The link list shows the chip's link kind; once the kind is set to RS232, the next opening
    // shows RS232.
    EXPECT_EQ(forms().Option->SelLPT->currentIndex(), int(kLinkQm7200));
    // Selecting the stored chip is not a chip change.
    EXPECT_EQ(chipChanges, 0);
    // On the serial link the list says so.
    chip().InterfaceKind = kLinkRs232;
    trigger("SMenu_Option");
    EXPECT_EQ(forms().Option->SelLPT->currentIndex(), int(kLinkRs232));
}

TEST_F(MainPanelTest, TheStatusBarHasThreePanelsAndAHiddenGauge)
{
    // On the screen: the 1024-pixel main window's bar holds panels 0 and 1
    // of a third each, and the last panel takes the rest up to the edge.
    QCoreApplication::processEvents();
    // The panel widths below assume this width: 1024 divided by 3 in integer arithmetic gives 341
    // for panels 0 and 1.
    ASSERT_EQ(main().width(), 1024);
    // The bar is found by object name inside the StatusBar1 widget, and its QLabel children are
    // the panels.
    const QWidget* bar = main().StatusBar1()->findChild<QWidget*>(QStringLiteral("StatusBar1"));
    ASSERT_NE(bar, nullptr);
    const QList<QLabel*> panels = bar->findChildren<QLabel*>();
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[0]->width(), 341);
    EXPECT_EQ(panels[1]->width(), 341);
    // The panels sit left to right without overlapping.
    EXPECT_LT(panels[0]->geometry().right(), panels[1]->x());
    EXPECT_LT(panels[1]->geometry().right(), panels[2]->x());
    // The right edge of the last panel, mapped into the main window, lands on the window's right
    // edge.
    EXPECT_EQ(panels[2]->mapTo(&main(), QPoint(panels[2]->width(), 0)).x(), main().width());
    EXPECT_FALSE(main().StatusBar1()->gaugeVisible());
    EXPECT_EQ(main().Gauge1(), main().StatusBar1()->gauge());
    // Text set through the context's status sink reaches the status bar panels and also the main
    // window's own statusText.
    app->context().status->setStatusText(0, "USB On Line");
    app->context().status->setStatusText(1, "Data Empty");
    EXPECT_EQ(main().StatusBar1()->panelText(0), "USB On Line");
    EXPECT_EQ(main().StatusBar1()->panelText(1), "Data Empty");
    EXPECT_EQ(main().statusText(1), "Data Empty");
}

TEST_F(MainPanelTest, TheFormsCarryTheirCaptions)
{
    struct Case {
        QWidget* form;
        const char* caption;
    };
    const Case cases[] = {
        {forms().QmRam, "記憶體"},          {forms().QmReg2, "暫存器"},
        {forms().ADCForm, "ADC"},           {forms().Option, "選項"},
        {forms().AnxADC, "Analyse ADC"},    {forms().WeightCAL, "Switch ADC Channel Test"},
        {forms().FLUKE, "FLUKE-5500"},      {forms().FPower, "Power Supply"},
        {forms().TMP, "Temperature Test"},
    };
    // Compared as UTF-8 because several captions are Chinese.
    for (const Case& c : cases)
        EXPECT_EQ(c.form->windowTitle(), QString::fromUtf8(c.caption));
}

} // namespace
