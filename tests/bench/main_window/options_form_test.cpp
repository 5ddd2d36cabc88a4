/*
 * Tests the options form on its own, with no main window, built over a virtual clock, a counting
 * event pump and a status sink that keeps its texts. The tests call the form's handlers directly
 * or emit the signals a user would. They then read back the combo boxes, the chip state in the
 * shared context and the status panels. A derived fixture adds a simulated port bench and a
 * scripted dialog service, so port selection and instrument probes run against simulated serial
 * ports and message boxes are recorded instead of shown.
 */
#include "bench/core/bench_state.h"
#include "bench/main_window/options_form.h"

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/qt/dialog_service.h"
#include "tests/bench/link/port_probes_fixture.h"

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qm::bench;

// Member order matters: the context is built from the clock, pump and status declared before it,
// and the form is built from the context and the forms.
struct OptionsFormTest : testing::Test {
    qm::platform::VirtualClock clock;
    qm::platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context{clock, pump, status};
    BenchForms forms;
    TOption option{context, forms};
};

TEST_F(OptionsFormTest, AfterAConnectionShowsTheStoredChoicesAndSetsTheQm7200Link)
{
    option.CbSeluP->addItems({"A", "B", "C"});
    int chipChanges = 0;
    // Counts changes of the chip list, to show that showing the stored chip is not reported as a
    // change.
    QObject::connect(option.CbSeluP, &QComboBox::currentIndexChanged, [&chipChanges] { ++chipChanges; });
    context.state.ChipState.ChipIndex = 2;
    context.state.ChipState.InterfaceKind = kLinkRs232;
    // Copies the stored choices into the lists and moves the chip from RS232 to the QM7200 link.
    option.ChennalComChange();
    EXPECT_EQ(option.CbSeluP->currentIndex(), 2);
    EXPECT_EQ(option.SelLPT->currentIndex(), int(kLinkQm7200));
    EXPECT_EQ(context.state.ChipState.InterfaceKind, kLinkQm7200);
    EXPECT_EQ(chipChanges, 0);
}

TEST_F(OptionsFormTest, TheLinkListOffersTheSixKindsOfWhichRs232AndQm7200CanBeChosen)
{
    EXPECT_TRUE(option.SelLPT->isEnabled());
    ASSERT_EQ(option.SelLPT->count(), 6);
    EXPECT_EQ(option.SelLPT->itemText(kLinkRs232), "RS232");
    EXPECT_EQ(option.SelLPT->itemText(kLinkSpecial), "Special");
    EXPECT_EQ(option.SelLPT->itemText(kLinkQm7200), "QM7200");
    const auto* items = qobject_cast<const QStandardItemModel*>(option.SelLPT->model());
    ASSERT_NE(items, nullptr);
    // All six kinds are listed, but only RS232 and QM7200 are enabled items in the model.
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(items->item(kind)->isEnabled(), kind == kLinkRs232 || kind == kLinkQm7200) << kind;
}

// A settings file fixed the port lists; choosing "RS232" frees them for the
// serial link's port, and going back to "QM7200" fixes them again.
TEST_F(OptionsFormTest, ChoosingRs232PutsTheChipOnTheSerialLinkAndFreesItsPortLists)
{
    context.state.ChipState.InterfaceKind = kLinkQm7200;
    // Fixes the port lists the way an applied settings file does, the starting point the note
    // above describes.
    option.DisableLinkLists();
    auto choose = [this](int kind) {
        option.SelLPT->setCurrentIndex(kind);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the lambda emits it to run the form's handler.
        emit option.SelLPT->activated(kind);
    };
    choose(kLinkRs232);
    EXPECT_EQ(context.state.ChipState.InterfaceKind, kLinkRs232);
    for (const QComboBox* list : {option.TXCOM, option.TXBaud, option.TXParity})
        EXPECT_TRUE(list->isEnabled()) << list->objectName().toStdString();
    // The printer-port list stays disabled on the serial link.
    EXPECT_FALSE(option.CLPT->isEnabled());
    EXPECT_FALSE(context.state.ChipState.ChipLink.Opened) << "the port opens when the user chooses it";
    // Rereads the chip's kind into the list, which must still show RS232.
    option.ShowLinkKind();
    EXPECT_EQ(option.SelLPT->currentIndex(), int(kLinkRs232));

    choose(kLinkQm7200);
    EXPECT_EQ(context.state.ChipState.InterfaceKind, kLinkQm7200);
    for (const QComboBox* list : {option.TXCOM, option.TXBaud, option.TXParity})
        EXPECT_FALSE(list->isEnabled()) << list->objectName().toStdString();
}

TEST_F(OptionsFormTest, ChipTextIsEmptyForAnIndexTheListDoesNotHave)
{
    option.CbSeluP->addItems({"QM7206"});
    EXPECT_EQ(option.ChipText(0), "QM7206");
    // Index 1 is past the single item and -1 is before it; both give an empty text.
    EXPECT_EQ(option.ChipText(1), "");
    EXPECT_EQ(option.ChipText(-1), "");
}

TEST_F(OptionsFormTest, ShowModalReturnsWhenTheDialogIsClosed)
{
    bool visibleWhileModal = false;
    // Runs once the modal loop is going: it notes that the form is shown and modal, then closes it
    // so that ShowModal returns.
    QTimer::singleShot(0, &option, [&] {
        visibleWhileModal = option.isVisible() && option.isModal();
        option.close();
    });
    // A safety net so that a fault cannot hang the test run.
    QTimer::singleShot(10000, &option, [&] { option.hide(); });
    // Blocks in its own event loop until the form is closed.
    option.ShowModal();
    EXPECT_TRUE(visibleWhileModal);
    EXPECT_FALSE(option.isVisible());
    EXPECT_FALSE(option.isModal());
}

// Collects a list's item texts in order, for comparison with a whole expected list.
QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

TEST_F(OptionsFormTest, ChoiceListsOfferTheirItemsWithTheirDefaults)
{
    QStringList ports;
    for (int i = 1; i <= 16; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    struct Case {
        const QComboBox* list;
        QStringList items;
        int index;
        bool enabled;
    };
    // The COM lists hold COM1 to COM16. The chip link defaults to index 15 (COM16) at 9600 baud
    // (index 5) with no parity, and the printer-port list starts disabled.
    const Case cases[] = {
        {option.TXCOM, ports, 15, true},
        {option.TXBaud, {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}, 5, true},
        {option.TXParity, {"None", "Even", "Odd"}, 0, true},
        {option.CLPT, {"LPT1 : 0x378", "LPT2 : 0x278", "PRN1 : 0x3BC"}, 0, false},
        {option.FlukeCOM, ports, 0, true},
        {option.PowerCOM, ports, 0, true},
        {option.ChamberCOM, ports, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list->objectName().toStdString());
        EXPECT_EQ(Items(c.list), c.items);
        EXPECT_EQ(c.list->currentIndex(), c.index);
        EXPECT_EQ(c.list->isEnabled(), c.enabled);
    }
}

TEST_F(OptionsFormTest, InstrumentControlsStayHiddenUntilADefinitionNamesThem)
{
    option.show();
    for (const char* name : {"Label8", "FlukeCOM", "FlukeSelect", "Label13", "PowerCOM", "PowerSelect", "Label6",
                             "ChamberCOM", "ChamberSelect"}) {
        auto* control = option.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->isVisible()) << name;
    }
    EXPECT_EQ(option.FlukeSelect->text(), "Select");
    EXPECT_EQ(option.BtClose->text(), "關閉");
    EXPECT_TRUE(option.BtClose->isVisible());
    option.BtCloseClick();
    EXPECT_FALSE(option.isVisible());
}

TEST_F(OptionsFormTest, AnAppliedSettingsFileFixesTheListsAtItsValuesWithoutOpeningAPort)
{
    // The stored choices differ from the indices set on the lists just below, so the checks show
    // the lists were reset to the stored ones.
    context.state.ChipState.ComIndex = 15;
    context.state.ChipState.BaudIndex = 5;
    context.state.ChipState.ParityIndex = 0;
    context.state.Settings.LptIndex = 2;
    option.TXCOM->setCurrentIndex(3);
    option.TXBaud->setCurrentIndex(1);
    option.TXParity->setCurrentIndex(2);
    option.DisableLinkLists();
    EXPECT_EQ(option.TXCOM->currentIndex(), 15);
    EXPECT_EQ(option.TXBaud->currentIndex(), 5);
    EXPECT_EQ(option.TXParity->currentIndex(), 0);
    EXPECT_EQ(option.CLPT->currentIndex(), 2);
    for (const QComboBox* list : {option.TXCOM, option.TXBaud, option.TXParity, option.CLPT})
        EXPECT_FALSE(list->isEnabled()) << list->objectName().toStdString();
    // No port was opened and no status text was written; fixing the lists only sets indices.
    EXPECT_EQ(option.Probes().PortOpenMask, 0u);
    EXPECT_FALSE(context.state.ChipState.ChipLink.Opened);
    EXPECT_EQ(status.statusText(0), "");
}

TEST_F(OptionsFormTest, AfterAConnectionTheLinkListsShowTheStoredChoices)
{
    context.state.ChipState.ComIndex = 2;
    context.state.ChipState.BaudIndex = 8;
    context.state.ChipState.ParityIndex = 1;
    // Only the lists change; the chip link stays closed.
    option.ChennalComChange();
    EXPECT_EQ(option.TXCOM->currentIndex(), 2);
    EXPECT_EQ(option.TXBaud->currentIndex(), 8);
    EXPECT_EQ(option.TXParity->currentIndex(), 1);
    EXPECT_FALSE(context.state.ChipState.ChipLink.Opened) << "showing a choice opens nothing";
}

struct OptionsFormPortsTest : OptionsFormTest {
    OptionsFormPortsTest()
    {
        // Points the context at the bench's folder and dialogs, and swaps in probes that reach the
        // simulated ports rather than real ones.
        context.programFolder = ports.programFolder();
        context.dialogs = &dialogs;
        option.UsePortProbes(std::make_unique<testing_support::SimPortProbes>(context, ports));
    }
    testing_support::SimPortBench ports;
    qm::platform::ScriptedDialogService dialogs;
};

TEST_F(OptionsFormPortsTest, BaudAndParityChangesStoreTheIndexAndReconfigureTheChosenPort)
{
    // A simulated COM2 with no instrument behind it; list index 1 selects it.
    ports.link(2, nullptr);
    option.TXCOM->setCurrentIndex(1);
    option.TXCOMChange();
    // The status text keeps the spelling "Pariyt" as the form writes it.
    EXPECT_EQ(status.statusText(0), "RS232 COM2 , Baud = 9600, Pariyt = None");
    EXPECT_EQ(context.state.ChipState.ComIndex, 1);

    option.TXBaud->setCurrentIndex(9);
    option.TXBaudChange();
    EXPECT_EQ(context.state.ChipState.BaudIndex, 9);
    EXPECT_EQ(status.statusText(0), "RS232 COM2 , Baud = 115200, Pariyt = None");

    option.TXParity->setCurrentIndex(2);
    option.TXParityChange();
    EXPECT_EQ(context.state.ChipState.ParityIndex, 2);
    // Odd parity, index 2, is shown as ODD.
    EXPECT_EQ(status.statusText(0), "RS232 COM2 , Baud = 115200, Pariyt = ODD");
    // Each change reconfigured the port that was already open, so only one port was ever opened.
    EXPECT_EQ(ports.opened.size(), 1u);

    option.FormCreate();
    // After FormCreate, no port is marked open.
    EXPECT_EQ(option.Probes().PortOpenMask, 0u);
}

TEST_F(OptionsFormPortsTest, AnInstrumentThatDoesNotIdentifyGetsAPlainYesBox)
{
    // An instrument on COM9 that answers with a text other than the expected identity.
    testing_support::FixedAnswer wrong("HELLO\r\n");
    ports.link(9, &wrong);
    option.FlukeCOM->setCurrentIndex(8);
    option.FlukeSelectClick();
    EXPECT_EQ(status.statusText(1), "Fail Select Fluke COM9");
    EXPECT_EQ(status.statusText(0), "") << "the chip link's panel is not touched";
    ASSERT_EQ(dialogs.count(qm::platform::ScriptedDialogService::Kind::Message), 1);
    const qm::platform::MessageRequest& box = dialogs.calls().front().message;
    EXPECT_EQ(box.text, "此通道連接的不是Fluke5500A!!");
    EXPECT_EQ(box.icon, qm::platform::MessageIcon::None);
    // The failure box has no icon and a single Yes button.
    EXPECT_EQ(box.buttons, unsigned(qm::platform::kButtonYes));
}

// Listens on the port and answers nothing, noting what the user sees each
// time something arrives.
struct SilentWatcher final : qm::test::SimInstrument {
    // Called on every write to the port; returning nothing leaves the probe waiting for an answer
    // that never comes.
    std::function<void()> look;
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t>) override
    {
        look();
        return {};
    }
};

// The box that ends a probe, noting the cursor it is shown with.
struct CursorNotingDialogs final : qm::platform::DialogService {
    // Starts true, so a test that never shows a box cannot pass the normal-cursor check.
    bool waitCursor = true;
    int boxes = 0;
    qm::platform::MessageButton message(QWidget*, const qm::platform::MessageRequest&) override
    {
        ++boxes;
        // True when any override cursor, such as the wait cursor, is in force as the box shows.
        waitCursor = QGuiApplication::overrideCursor() != nullptr;
        return qm::platform::kButtonYes;
    }
    // The probes use no other dialog, so these answer as cancelled.
    std::optional<QString> openFileName(QWidget*, const qm::platform::FileRequest&) override { return {}; }
    std::optional<QString> saveFileName(QWidget*, const qm::platform::FileRequest&) override { return {}; }
    std::optional<QColor> color(QWidget*, const QColor&) override { return {}; }
    std::optional<QFont> font(QWidget*, const QFont&) override { return {}; }
    bool openDocument(QWidget*, const QString&) override { return false; }
};

// A port where nothing answers holds the windows for seconds: the wait
// cursor and a status text show it until the verdict.
TEST_F(OptionsFormPortsTest, AProbeOfASilentPortShowsTheWaitUntilItsVerdict)
{
    CursorNotingDialogs boxes;
    context.dialogs = &boxes;
    struct Probe {
        const char* name;
        int com;
        QComboBox* list;
        // The form's click handler that runs the probe for this instrument.
        void (TOption::*click)();
        const char* waiting;
        const char* verdict;
    } probes[] = {
        {"Fluke", 6, option.FlukeCOM, &TOption::FlukeSelectClick, "Looking for the Fluke on COM6 ...",
         "Fail Select Fluke COM6"},
        {"power supply", 7, option.PowerCOM, &TOption::PowerSelectClick,
         "Looking for the power supply on COM7 ...", "Fail Select Power Supply COM7"},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        SilentWatcher silent;
        std::vector<std::string> seen;
        silent.look = [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            // At each write, notes the text of status panel 1, marked when the wait cursor is set.
            seen.push_back(status.statusText(1)
                + (cursor != nullptr && cursor->shape() == Qt::WaitCursor ? " (wait cursor)" : ""));
        };
        ports.link(p.com, &silent);
        // The list index is the COM number minus one.
        p.list->setCurrentIndex(p.com - 1);
        (option.*p.click)();
        ASSERT_FALSE(seen.empty());
        // Every write saw the waiting text and the wait cursor, so both were set before the first
        // write and held until the probe ended.
        for (const std::string& s : seen)
            EXPECT_EQ(s, std::string(p.waiting) + " (wait cursor)");
        EXPECT_EQ(status.statusText(1), p.verdict);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(boxes.waitCursor) << "the box comes with the normal cursor";
    }
    // One failure box for each probed instrument.
    EXPECT_EQ(boxes.boxes, 2);
}

TEST_F(OptionsFormPortsTest, AnIdentifiedInstrumentOnlyReportsThatItIsSet)
{
    qm::test::SimChamberController chamber;
    ports.link(4, &chamber);
    option.ChamberCOM->setCurrentIndex(3);
    option.ChamberSelectClick();
    // The controller on COM4 identifies itself, so the chamber is set.
    EXPECT_EQ(status.statusText(1), "Successful Select Chamber In COM4");
    option.ChamberCOM->setCurrentIndex(5);
    option.ChamberSelectClick();
    // A second click with another COM chosen only reports that the chamber is already set; the
    // stored port stays COM4 and no box appears.
    EXPECT_EQ(status.statusText(1), "Chamber 已經設定");
    EXPECT_EQ(context.state.ChamberPort.PortName, "COM4");
    EXPECT_EQ(dialogs.calls().size(), 0u);
}

} // namespace
