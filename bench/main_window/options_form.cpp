#include "bench/main_window/options_form.h"

#include "bench/core/bench_state.h"
#include "bench/forms/busy_cue.h"
#include "bench/forms/qm_base.h"
#include "bench/chipdef/register_lists.h"
#include "bench/files/settings_file_apply.h"
#include "platform/qt/dialog_service.h"
#include "platform/qt/quiet_setters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>

namespace qm::bench {

namespace {

QString Text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QComboBox* PortList(QWidget* parent, std::string_view name)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(Text(name));
    for (int i = 0; i < kPortListSize; ++i)
        list->addItem(QString::fromStdString(PortNameOfIndex(i)));
    return list;
}

QComboBox* List(QWidget* parent, const char* name, const QStringList& items, int index)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    list->setCurrentIndex(index);
    return list;
}

QPushButton* Button(QWidget* parent, std::string_view name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(Text(name));
    return button;
}

QLabel* Caption(QWidget* parent, std::string_view name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(Text(name));
    return label;
}

} // namespace

TOption::TOption(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent), sink_(forms), probes_(std::make_unique<PortProbes>(context))
{
    setObjectName(QStringLiteral("Option"));
    setWindowTitle(QStringLiteral("選項"));
    auto* layout = new QFormLayout(this);
    CbSeluP = new QComboBox(this);
    CbSeluP->setObjectName(QStringLiteral("CbSeluP"));
    layout->addRow(QStringLiteral("Select Chip "), CbSeluP);
    SelLPT = new QComboBox(this);
    SelLPT->setObjectName(QStringLiteral("SelLPT"));
    SelLPT->addItems({QStringLiteral("RS232"), QStringLiteral("SPI"), QStringLiteral("Special"),
                      QStringLiteral("Parallel"), QStringLiteral("UART"), QStringLiteral("QM7200")});
    SelLPT->setCurrentIndex(kLinkQm7200);
    // The user chooses between the serial link and the adapter's QM7200 link;
    // the other kinds come with a chip (Special) or are not built.
    if (auto* items = qobject_cast<QStandardItemModel*>(SelLPT->model()))
        for (int kind = 0; kind < items->rowCount(); ++kind)
            if (kind != kLinkRs232 && kind != kLinkQm7200)
                items->item(kind)->setEnabled(false);
    SelIOLPT = new QRadioButton(QStringLiteral("Interfafce"), this);
    SelIOLPT->setObjectName(QStringLiteral("SelIOLPT"));
    SelIOLPT->setChecked(true);
    layout->addRow(Caption(this, "GroupBox1", QStringLiteral("Communication")));
    layout->addRow(SelIOLPT, SelLPT);

    TXCOM = PortList(this, "TXCOM");
    TXCOM->setCurrentIndex(kPortListSize - 1);
    layout->addRow(Caption(this, "Label1", QStringLiteral("COM")), TXCOM);
    TXBaud = List(this, "TXBaud",
        {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}, 5);
    layout->addRow(Caption(this, "Label3", QStringLiteral("Baud")), TXBaud);
    TXParity = List(this, "TXParity", {"None", "Even", "Odd"}, 0);
    layout->addRow(Caption(this, "Label4", QStringLiteral("Parity")), TXParity);
    CLPT = List(this, "CLPT", {"LPT1 : 0x378", "LPT2 : 0x278", "PRN1 : 0x3BC"}, 0);
    CLPT->setEnabled(false);
    layout->addRow(Caption(this, "Label5", QStringLiteral("LPT Address")), CLPT);

    Photo = new QCheckBox(QStringLiteral("光耦合"), this);
    Photo->setObjectName(QStringLiteral("Photo"));
    Photo->setEnabled(false);
    layout->addRow(Photo);

    // One caption, port list and "Select" button per instrument, named by its
    // group's row, shown only for chips whose definition names the instrument.
    auto instrumentRow = [&](OptionalGroup group, QLabel*& label, QComboBox*& list, QPushButton*& button) {
        const InstrumentRowSpec& spec = *OptionalGroupContents(group).instrumentRow;
        label = Caption(this, spec.captionName, Text(spec.caption));
        list = PortList(this, spec.portListName);
        list->setCurrentIndex(0);
        button = Button(this, spec.selectButtonName, QStringLiteral("Select"));
        auto* row = new QHBoxLayout;
        row->addWidget(list);
        row->addWidget(button);
        layout->addRow(label);
        layout->addRow(row);
        for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(list),
                                static_cast<QWidget*>(button)})
            widget->setVisible(false);
    };
    instrumentRow(OptionalGroup::Fluke, Label8, FlukeCOM, FlukeSelect);
    instrumentRow(OptionalGroup::Power, Label13, PowerCOM, PowerSelect);
    instrumentRow(OptionalGroup::Chamber, Label6, ChamberCOM, ChamberSelect);
    instruments_[kFlukeRow] = {FlukeCOM, "Fluke", &PortProbes::SelectFluke, 0};
    instruments_[kPowerRow] = {PowerCOM, "power supply", &PortProbes::SelectPower, 0};
    instruments_[kChamberRow] = {ChamberCOM, "chamber", &PortProbes::SelectChamber, 0};

    BtClose = Button(this, "BtClose", QStringLiteral("關閉"));
    layout->addRow(BtClose);

    connect(CbSeluP, &QComboBox::activated, this, &TOption::CbSeluPChange);
    connect(SelLPT, &QComboBox::activated, this, &TOption::SelLPTChange);
    connect(TXCOM, &QComboBox::activated, this, &TOption::TXCOMChange);
    connect(TXBaud, &QComboBox::activated, this, &TOption::TXBaudChange);
    connect(TXParity, &QComboBox::activated, this, &TOption::TXParityChange);
    connect(FlukeCOM, &QComboBox::activated, this, &TOption::FlukeCOMChange);
    connect(PowerCOM, &QComboBox::activated, this, &TOption::PowerCOMChange);
    connect(ChamberCOM, &QComboBox::activated, this, &TOption::ChamberCOMChange);
    connect(FlukeSelect, &QPushButton::clicked, this, &TOption::FlukeSelectClick);
    connect(PowerSelect, &QPushButton::clicked, this, &TOption::PowerSelectClick);
    connect(ChamberSelect, &QPushButton::clicked, this, &TOption::ChamberSelectClick);
    connect(BtClose, &QPushButton::clicked, this, &TOption::BtCloseClick);
    notePortLists();
    resize(420, 360);
}

void TOption::FormCreate()
{
    IncludeDir = IncludeDirOf(std::filesystem::path(context_.programFolder));
    CbSeluP->clear();
    for (const std::string& text : ReadChipList(IncludeDir))
        CbSeluP->addItem(QString::fromStdString(text));
    platform::setCurrentIndexQuietly(CbSeluP, 0);
    probes_->PortOpenMask = 0;
    platform::setCurrentIndexQuietly(CLPT, 0);
    CLPT->setEnabled(false);
}

bool TOption::GetSELUP()
{
    BenchState& state = context_.state;
    // The lists exist from start-up to the main window's close; a load after
    // that still runs on lists of its own, so that nothing writes through null.
    RegisterLists scratch;
    RegisterLists* lists = forms_.QmBase && forms_.QmBase->Lists() ? forms_.QmBase->Lists() : &scratch;
    lastLoad_ = LoadSelectedChip(IncludeDir, state, state.Definition, *lists, state.Settings, sink_);
    if ((lastLoad_.refused || lastLoad_.unreadable) && context_.status)
        context_.status->setStatusText(0, lastLoad_.problem);
    return lastLoad_.loaded;
}

void TOption::CbSeluPChange()
{
    // A chip's definition may put it on another link kind (a 52R40 goes to
    // the Special link), and a capture reads the definition's fields: a
    // change of chip waits until the link is free.
    const LinkTurn turn = context_.state.Busy.take();
    const int index = CbSeluP->currentIndex();
    if (!turn) {
        platform::setCurrentIndexQuietly(CbSeluP, context_.state.ChipState.ChipIndex);
        return;
    }
    if (index < 0)
        return;
    context_.state.ChipState.ChipIndex = static_cast<std::uint16_t>(index);
    GetSELUP();
    ShowLinkKind();
}

bool TOption::ChennalComChange()
{
    const STND& chip = context_.state.ChipState;
    platform::setCurrentIndexQuietly(CbSeluP, chip.ChipIndex);
    platform::setCurrentIndexQuietly(SelLPT, chip.InterfaceKind);
    platform::setCurrentIndexQuietly(TXCOM, chip.ComIndex);
    platform::setCurrentIndexQuietly(TXBaud, chip.BaudIndex);
    platform::setCurrentIndexQuietly(TXParity, chip.ParityIndex);
    notePortLists();
    useQm7200Link();
    const bool loaded = GetSELUP();
    ShowLinkKind(); // a 52R40 is on the Special link now
    return loaded;
}

void TOption::useQm7200Link()
{
    context_.state.ChipState.InterfaceKind = kLinkQm7200;
    platform::setCurrentIndexQuietly(SelLPT, kLinkQm7200);
}

void TOption::SelLPTChange()
{
    // Refused while the link is in use; and the item the list showed is the
    // link the chip is on, so picking it changes nothing.
    const LinkTurn turn = context_.state.Busy.take();
    if (!turn || SelLPT->currentIndex() == context_.state.ChipState.InterfaceKind) {
        ShowLinkKind();
        return;
    }
    const bool serial = SelLPT->currentIndex() == kLinkRs232;
    if (serial)
        context_.state.ChipState.InterfaceKind = kLinkRs232;
    else
        useQm7200Link();
    // The serial link's port is the user's to choose; on the adapter's link
    // the lists stay as a settings file fixed them.
    for (QComboBox* list : {TXCOM, TXBaud, TXParity})
        list->setEnabled(serial || !linkListsFixed_);
}

void TOption::ShowLinkKind()
{
    const int kind = context_.state.ChipState.InterfaceKind;
    if (kind < SelLPT->count())
        platform::setCurrentIndexQuietly(SelLPT, kind);
}

void TOption::DisableLinkLists()
{
    const STND& chip = context_.state.ChipState;
    platform::setCurrentIndexQuietly(TXCOM, chip.ComIndex);
    platform::setCurrentIndexQuietly(TXBaud, chip.BaudIndex);
    platform::setCurrentIndexQuietly(TXParity, chip.ParityIndex);
    platform::setCurrentIndexQuietly(CLPT, context_.state.Settings.LptIndex);
    for (QComboBox* list : {TXCOM, TXBaud, TXParity, CLPT})
        list->setEnabled(false);
    linkListsFixed_ = true;
    notePortLists();
}

void TOption::notePortLists()
{
    shownPort_ = {TXCOM->currentIndex(), TXBaud->currentIndex(), TXParity->currentIndex()};
}

bool TOption::portChangeTaken(const LinkTurn& turn)
{
    if (turn)
        return true;
    // The port and its settings stay those the link runs on, and the lists
    // show them again.
    platform::setCurrentIndexQuietly(TXCOM, shownPort_[0]);
    platform::setCurrentIndexQuietly(TXBaud, shownPort_[1]);
    platform::setCurrentIndexQuietly(TXParity, shownPort_[2]);
    return false;
}

void TOption::TXCOMChange()
{
    const LinkTurn turn = context_.state.Busy.take();
    if (!portChangeTaken(turn))
        return;
    tell(probes_->SelectChipLinkPort(TXCOM->currentIndex(), TXBaud->currentIndex(), TXParity->currentIndex()));
    notePortLists();
}

void TOption::TXBaudChange()
{
    const LinkTurn turn = context_.state.Busy.take();
    if (!portChangeTaken(turn))
        return;
    context_.state.ChipState.BaudIndex = TXBaud->currentIndex();
    TXCOMChange();
}

void TOption::TXParityChange()
{
    const LinkTurn turn = context_.state.Busy.take();
    if (!portChangeTaken(turn))
        return;
    context_.state.ChipState.ParityIndex = TXParity->currentIndex();
    TXCOMChange();
}

void TOption::FlukeCOMChange() { choosePort(instruments_[kFlukeRow]); }
void TOption::PowerCOMChange() { choosePort(instruments_[kPowerRow]); }
void TOption::ChamberCOMChange() { choosePort(instruments_[kChamberRow]); }

void TOption::choosePort(InstrumentRow& row)
{
    // The choice opens nothing, but while a run uses the instrument its row
    // keeps showing the port in force, as the chip link's lists do.
    const LinkTurn turn = context_.state.Busy.take();
    if (!turn) {
        platform::setCurrentIndexQuietly(row.list, row.shown);
        return;
    }
    row.shown = row.list->currentIndex();
}

void TOption::FlukeSelectClick() { probe(instruments_[kFlukeRow]); }
void TOption::PowerSelectClick() { probe(instruments_[kPowerRow]); }
void TOption::ChamberSelectClick() { probe(instruments_[kChamberRow]); }

void TOption::probe(InstrumentRow& row)
{
    // A probe closes and reopens the instrument's port and talks through the
    // serial scratch the run's instrument commands use: it waits until the
    // link is free, and holds it to its end.
    const LinkTurn turn = context_.state.Busy.take();
    if (!turn)
        return;
    const int comIndex = row.list->currentIndex();
    row.shown = comIndex;
    PortReport report;
    {
        // A port where nothing answers holds the windows for seconds.
        const BusyCue cue(
            context_, 1, "Looking for the " + row.instrument + " on " + PortNameOfIndex(comIndex) + " ...");
        report = ((*probes_).*row.select)(comIndex);
    }
    tell(report); // its box comes with the normal cursor
}

void TOption::BtCloseClick()
{
    close();
}

void TOption::UsePortProbes(std::unique_ptr<PortProbes> probes)
{
    if (probes)
        probes_ = std::move(probes);
}

void TOption::tell(const PortReport& report)
{
    if (context_.status)
        context_.status->setStatusText(report.panel, report.status);
    if (report.message.empty() || !context_.dialogs)
        return;
    platform::MessageRequest request;
    request.title = windowTitle();
    request.text = QString::fromStdString(report.message);
    request.icon = platform::MessageIcon::None;
    request.buttons = platform::kButtonYes;
    context_.dialogs->message(this, request);
}

QString TOption::ChipText(int index) const
{
    return index >= 0 && index < CbSeluP->count() ? CbSeluP->itemText(index) : QString();
}

void TOption::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &TOption::hidden, &loop, &QEventLoop::quit);
    show();
    if (isVisible())
        loop.exec();
    setWindowModality(Qt::NonModal);
}

void TOption::hideEvent(QHideEvent* event)
{
    BenchForm::hideEvent(event);
    if (!event->spontaneous())
        emit hidden();
}

} // namespace qm::bench
