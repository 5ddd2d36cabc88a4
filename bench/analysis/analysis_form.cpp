/*
 * Implements the "Analyse ADC" form: it builds its controls in code, lays them out on every
 * resize, and runs captures through an AdcCapture that reports back through this form's
 * AdcCaptureView overrides (cells, row headers, gauge, photo option). A click on either capture
 * button goes through startCapture, which takes the link turn, checks the link, then runs
 * CatchACDCOM or CatchACDCOMSH. Those capture, compute noise figures from the kept codes, show
 * them in the panels and write them to the chip state's result slots. ReCalADC re-averages the
 * last capture, ChartFun draws the raw codes and SAVECOM writes the export from grid texts and
 * slots. Link operations go through FormCaptureLink, which follows whichever chip link form is
 * current.
 */
#include "bench/analysis/analysis_form.h"

#include "bench/files/settings_file.h"
#include "bench/files/settings_file_apply.h"
#include "bench/panels/adc_panel.h"
#include "bench/forms/handler_guard.h"
#include "bench/main_window/main_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/forms/qm_up.h"
#include "bench/core/number_text.h"
#include "bench/capture/adc_capture_link.h"
#include "bench/analysis/analysis_export.h"
#include "bench/capture/block_averaging.h"
#include "bench/capture/noise_gain.h"
#include "bench/capture/noise_result_slots.h"
#include "bench/capture/noise_statistics.h"
#include "bench/analysis/sample_grid.h"
#include "bench/step_tables/switch_channel_form.h"
#include "bench/widgets/time_chart.h"
#include "platform/qt/dialog_service.h"
#include "platform/qt/quiet_setters.h"
#include "platform/qt/status_bar_panels.h"
#include "platform/text_file.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

namespace qm::bench {

namespace {

// Figure captions sit at y 0 and their panels at y 20 with height 26, so they end at 46, inside
// this strip of MainPanel.
constexpr int kTopStrip = 50;     // figure panels above the grid and the chart
// The controls reach y 60 (buttons at 34 plus 26), so MainPanel starts below them.
constexpr int kControlsHeight = 64;
constexpr int kRowHeight = 17;
constexpr int kDefaultColWidth = 30;
// The counts list holds 32 << i, so item 3 is 32 << 3 = 256.
constexpr int kPointsItem256 = 3; // "Sample Point" before a settings file chose one
// The bits list starts at 8, so item 16 is 8 + 16 = 24 bits.
constexpr int kScaleItem24 = 16;  // "Scale": 24 bits, what a capture uses without a choice
// Used only by TMPTRIGER, which sets kTriggerBit in this register by reading it, ORing the bit in
// and writing it back.
constexpr std::uint16_t kTriggerRegister = 240;
constexpr std::uint8_t kTriggerBit = 0x04;
// Object names looked up in the main panel's menus by setRunControlsEnabled; a name with no menu
// item is skipped.
const char* const kRunMenus[] = {"Memu_File", "Menu_Option", "Menu_ReadRAM", "Menu_ReadAdc"};

QString qtext(const std::string& s) { return QString::fromStdString(s); }

// What the figures were computed against when the reference text was no
// voltage (the box still shows the text).
std::string ReferenceNote(const NoiseScale& scale)
{
    // An empty note leaves the status text unchanged in WithNote.
    return scale.ReferenceReplaced ? "Ref Volt 1.2 V used" : "";
}

std::string WithNote(const std::string& status, const std::string& note)
{
    // A non-empty note is appended as "status; note".
    return note.empty() ? status : status + "; " + note;
}

// The item of a list whose value is `value`, else `fallback`.
template <class ValueOfItem>
int ItemOf(const QComboBox* list, ValueOfItem valueOfItem, std::int32_t value, int fallback)
{
    // Linear scan in item order; the first item whose value equals `value` wins.
    for (int i = 0; i < list->count(); ++i)
        if (valueOfItem(i) == value)
            return i;
    return fallback;
}

// A stored item index the list does not have leaves the item it shows.
void selectStoredItem(QComboBox* list, int index)
{
    // A stored -1 or an index past the end keeps the current item. QComboBox::activated fires only
    // on user picks, so callers run the list handlers themselves afterwards.
    if (index >= 0 && index < list->count())
        platform::setCurrentIndexQuietly(list, index);
}

} // namespace

// The capture's link operations, carried out by the chip link form of the
// moment; without one every operation fails.
class TAnxADC::FormCaptureLink final : public AdcCaptureLink {
public:
    // Each operation looks up the link afresh. Without a chip link form, bool operations return
    // false, byte reads return 0 and the two ADC waits return kAdcReadFailed.
    FormCaptureLink(BenchContext& context, BenchForms& forms) : context_(context), forms_(forms) {}

    bool ReadBytes(std::uint16_t a, std::uint16_t n) override { return link() && link()->ReadBytes(a, n); }
    bool WriteBytes(std::uint16_t a, std::uint16_t n) override { return link() && link()->WriteBytes(a, n); }
    std::uint8_t GetImage(int a) override { return link() ? link()->GetImage(a) : 0; }
    void SetImage(int a, std::uint8_t v) override
    {
        if (link())
            link()->SetImage(a, v);
    }
    bool WriteByte(int a, std::uint8_t v) override { return link() && link()->WriteByte(a, v); }
    bool EnterCmdMode() override { return link() && link()->EnterCmdMode(); }
    bool LeaveCmdMode() override { return link() && link()->LeaveCmdMode(); }
    bool SendModeCommand(std::uint8_t mode) override { return link() && link()->SendModeCommand(mode); }
    std::uint8_t ReadAdcStream() override { return link() ? link()->ReadAdcStream() : 0; }
    std::uint8_t WaitAdcReady(std::int32_t ms) override { return link() ? link()->WaitAdcReady(ms) : kAdcReadFailed; }
    std::uint8_t ReadAdcData(std::uint8_t code, std::uint8_t value) override
    {
        return link() ? link()->ReadAdcData(code, value) : kAdcReadFailed;
    }
    bool UsbWrite(int length) override { return link() && link()->UsbWrite(length); }
    bool UsbRead(int length) override { return link() && link()->UsbRead(length); }
    void DataUpdate() override
    {
        if (link())
            link()->DataUpdate();
    }
    bool AdapterOpen() override { return link() && link()->AdapterOpen(); }

private:
    QmUpCaptureLink* link()
    {
        if (forms_.QmUp == nullptr)
            return nullptr;
        // A replaced chip link form (a different QmUp pointer) gets a new QmUpCaptureLink bound to
        // it. While QmUp is null the old link is kept but not used.
        if (!link_ || owner_ != forms_.QmUp) {
            owner_ = forms_.QmUp;
            link_ = std::make_unique<QmUpCaptureLink>(context_.state, *owner_, *owner_, owner_->transport(),
                                                      forms_.ADCForm);
        }
        return link_.get();
    }

    BenchContext& context_;
    BenchForms& forms_;
    TQm_UP* owner_ = nullptr;
    std::unique_ptr<QmUpCaptureLink> link_;
};

// capture_ binds *link_, which works only because link_ is declared before capture_ in the class
// and so is built first.
TAnxADC::TAnxADC(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent), link_(std::make_unique<FormCaptureLink>(context, forms)),
      capture_(context, *link_, *this)
{
    setObjectName(QStringLiteral("AnxADC"));
    setWindowTitle(QStringLiteral("Analyse ADC"));
    // The controls must exist before any resize reaches FormResize, which uses MainPanel, Chart1
    // and MemoryF.
    buildControls();
    setMinimumSize(kMinWidth, kMinHeight);
    // Wide enough for sixteen six-digit values a row inside the main window.
    resize(1000, 560);
}

TAnxADC::~TAnxADC() = default;

void TAnxADC::buildControls()
{
    auto label = [this](const QString& text, int x, int y, int w = 70) {
        auto* l = new QLabel(text, this);
        l->setGeometry(x, y, w, 22);
        return l;
    };
    auto list = [this](const char* name, const QStringList& items, int x, int y, int w) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->addItems(items);
        // Lists start with no item chosen; FormCreate and ApplySettings pick the items.
        box->setCurrentIndex(-1);
        box->setGeometry(x, y, w, 24);
        return box;
    };
    auto button = [this](const char* name, const QString& caption, int x, int y, void (TAnxADC::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, 100, 26);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };

    QStringList counts;
    // Items 32 to 65536: 32 << 0 up to 32 << 11.
    for (int i = 0; i < 12; ++i)
        counts << QString::number(32 << i);
    QStringList bits;
    // Seventeen items, 8 to 24; item i means 8 + i bits, which TXScaleChange relies on.
    for (int b = 8; b <= 24; ++b)
        bits << QString::number(b);

    label(QStringLiteral("Sample Point"), 8, 6, 80);
    NPointIndex = list("NPointIndex", counts, 90, 5, 80);
    label(QStringLiteral("Scale"), 180, 6, 40);
    TXScale = list("TXScale", bits, 222, 5, 56);
    label(QStringLiteral("Avr. Times"), 288, 6, 70);
    CMAVR = list("CMAVR", {"1", "2", "4", "8", "16", "32"}, 360, 5, 56);
    label(QStringLiteral("Ref Volt"), 426, 6, 56);
    EREFV = new QLineEdit(QStringLiteral("1.2"), this);
    EREFV->setObjectName(QStringLiteral("EREFV"));
    EREFV->setGeometry(484, 5, 60, 24);
    label(QStringLiteral("V"), 548, 6, 16);
    ChTemper = new QCheckBox(QStringLiteral("Temperature"), this);
    ChTemper->setObjectName(QStringLiteral("ChTemper"));
    ChTemper->setGeometry(570, 5, 110, 24);
    FastRead = new QCheckBox(QStringLiteral("Contunuous"), this);
    FastRead->setObjectName(QStringLiteral("FastRead"));
    // Read into the capture options only by CatchACDCOM; the pair capture does not touch this
    // option.
    FastRead->setChecked(true);
    FastRead->setGeometry(570, 33, 110, 24);

    CatchADC = button("CatchADC", QStringLiteral("Catch ADC"), 8, 34, &TAnxADC::CatchADCClick);
    BADC = button("BADC", QStringLiteral("ADC-Temp"), 116, 34, &TAnxADC::BADCClick);
    SaveData = button("SaveData", QStringLiteral("Save to CSV"), 224, 34, &TAnxADC::SaveDataClick);
    ShowChart = button("ShowChart", QString::fromLatin1(kShowChartCaption), 332, 34, &TAnxADC::ShowChartClick);

    // These fire only on user picks. Code that sets the lists calls the handlers itself
    // (FormCreate, ShowSampleCountInUse, ApplySettings).
    connect(NPointIndex, &QComboBox::activated, this, [this] { NPointIndexChange(); });
    connect(TXScale, &QComboBox::activated, this, [this] { TXScaleChange(); });
    connect(CMAVR, &QComboBox::activated, this, [this] { CMAVRChange(); });

    // The main panel: six figure panels over the grid or the chart.
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    // Resizing MainPanel also reruns FormResize, through eventFilter.
    MainPanel->installEventFilter(this);
    auto figure = [this](const char* name, const QString& title, int x) {
        auto* caption = new QLabel(title, MainPanel);
        caption->setGeometry(x, 0, 120, 18);
        caption->setAlignment(Qt::AlignHCenter);
        auto* panel = new QLabel(MainPanel);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        panel->setAutoFillBackground(true);
        panel->setGeometry(x, 20, 120, 26);
        return std::pair{caption, panel};
    };
    TXENOB = figure("TXENOB", QStringLiteral("ENOB"), 8).second;
    auto [vrmsCaption, vrms] = figure("TXVRMS", QStringLiteral("Vrms"), 136);
    TXVRMS = vrms;
    // The noise-free bits are drawn at the place of the Vrms panel, over it.
    auto [freeCaption, nfree] = figure("TXNFREE", QStringLiteral("Noise Free"), 136);
    TXNFREE = nfree;
    // Lowering the Vrms caption and panel puts them under the Noise Free widgets at the same
    // place; the filled caption background hides the Vrms title beneath it.
    vrmsCaption->lower();
    vrms->lower();
    freeCaption->setAutoFillBackground(true);
    TXOffset = figure("TXOffset", QStringLiteral("Average"), 264).second;
    TXVPP = figure("TXVPP", QStringLiteral("Vp-p Noise"), 392).second;
    TXNrms = figure("TXNrms", QStringLiteral("RMS Noise"), 520).second;

    // The grid and the chart take the same area of MainPanel; ShowChartClick shows one of them at
    // a time.
    MemoryF = new SampleGrid(MainPanel);
    MemoryF->setObjectName(QStringLiteral("MemoryF"));
    MemoryF->SetDefaultColWidth(kDefaultColWidth);
    MemoryF->SetDefaultRowHeight(kRowHeight);
    Chart1 = new TimeChart(MainPanel);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->hide();

    // Hidden controls that carry state.
    EGv = new QLineEdit(QStringLiteral("500"), this);
    EGv->setObjectName(QStringLiteral("EGv"));
    EGv->hide();
    CFunADC = new QComboBox(this);
    CFunADC->setObjectName(QStringLiteral("CFunADC"));
    CFunADC->addItems({"Free", "Cancel Pos Zero", "Cancel Neg Zero", "Chopper "});
    CFunADC->hide();
    ComFun = new QComboBox(this);
    ComFun->setObjectName(QStringLiteral("ComFun"));
    ComFun->addItems({"Scale", "DMM"});
    ComFun->hide();
}

void TAnxADC::BuildShownParts()
{
    MemoryF->AttachModel();
    BenchForm::BuildShownParts();
}

void TAnxADC::FormCreate()
{
    // Stopped starts true, so the first click on a capture button starts a capture instead of
    // stopping one.
    capture_.Stopped = true;
    platform::setCurrentIndexQuietly(CFunADC, 0);
    platform::setCurrentIndexQuietly(ComFun, 0);
    // Every list shows the item its value uses from the start, so that the
    // settings file of a first start holds them too.
    const Acquisition& acq = context_.state.Acq;
    // A sample count with no item falls back to item 3. NPointIndexChange then writes that item's
    // count (256) back into SampleCount and sizes the grid at 256 / 16 + 1 = 17 rows.
    platform::setCurrentIndexQuietly(NPointIndex,
        ItemOf(NPointIndex, SampleCountForIndex, acq.SampleCount, kPointsItem256));
    platform::setCurrentIndexQuietly(TXScale, ItemOf(TXScale, ShiftDivisorForIndex, acq.ShiftDivisor, kScaleItem24));
    platform::setCurrentIndexQuietly(CMAVR, 0); // "1": no averaging
    // Run explicitly because setting an item in code does not fire activated. TXScaleChange also
    // sets ResolutionBits and ShiftDivisor and copies the item to the switched-channel form.
    NPointIndexChange();
    TXScaleChange();
    context_.state.Acq.ChartLive = false;
    // Registers the form with the chip link form as its analysis hook (comFunChoice and
    // sampleCount).
    if (forms_.QmUp != nullptr)
        forms_.QmUp->setAnalysis(this);
}

void TAnxADC::FormClose()
{
    // Re-enables the capture and chart buttons, which may have been left disabled, for example
    // BADC by the temperature test.
    BADC->setEnabled(true);
    ShowChart->setEnabled(true);
    CatchADC->setEnabled(true);
    context_.state.Acq.ChartLive = false;
}

void TAnxADC::resizeEvent(QResizeEvent* event)
{
    BenchForm::resizeEvent(event);
    FormResize();
}

bool TAnxADC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MainPanel && event->type() == QEvent::Resize)
        FormResize();
    return BenchForm::eventFilter(watched, event);
}

void TAnxADC::FormResize()
{
    // Growing the window here sends another resize event; that pass finds the size at least the
    // minimum and only lays out.
    if (width() < kMinWidth || height() < kMinHeight)
        resize(std::max(width(), kMinWidth), std::max(height(), kMinHeight));
    // The std::max calls keep heights at zero or more when the window is shorter than the strips.
    MainPanel->setGeometry(0, kControlsHeight, width(), std::max(height() - kControlsHeight, 0));
    const QRect area(0, kTopStrip, MainPanel->width(), std::max(MainPanel->height() - kTopStrip, 0));
    Chart1->setGeometry(area);
    MemoryF->setGeometry(area);
    // Seventeen columns share the width, one header column and 16 sample columns: a 1000-pixel
    // grid gives (1000 - 35) / 17 = 56 pixels a column.
    MemoryF->SetDefaultColWidth((MemoryF->width() - 35) / 17);
}

// ---- grid and panels ----

void TAnxADC::prepareGrid(int rows)
{
    // Row 0 labels the columns with c - 1 padded to two digits, and column 0 labels the rows with
    // q - 1 padded to four. Sample row 0 therefore sits in grid row 1, which is why callers ask
    // for one row more than the data needs.
    MemoryF->SetRowCount(rows);
    for (int c = 1; c < SampleGridModel::kColumns; ++c)
        MemoryF->SetCells(c, 0, qtext(IntToHexPad(static_cast<std::uint16_t>(c - 1), 2)));
    for (int q = 1; q < rows; ++q)
        MemoryF->SetCells(0, q, qtext(IntToHexPad(static_cast<std::uint16_t>(q - 1), 4)));
}

void TAnxADC::clearCell(int index) { MemoryF->SetSampleText(index, QString()); }

void TAnxADC::setCell(int index, const std::string& text) { MemoryF->SetSampleText(index, qtext(text)); }

void TAnxADC::setRowHeader(int row, const std::string& text) { MemoryF->SetCells(0, row, qtext(text)); }

void TAnxADC::setReadButtonCaption(const std::string& text)
{
    if (forms_.ADCForm != nullptr && forms_.ADCForm->BRDADC != nullptr)
        forms_.ADCForm->BRDADC->setText(qtext(text));
}

void TAnxADC::setGauge(int percent)
{
    // Out-of-range progress is clamped, so 130 shows as 100 and -5 as 0. Without the main panel
    // nothing is shown.
    if (forms_.MainPanel != nullptr)
        forms_.MainPanel->Gauge1()->setValue(std::clamp(percent, 0, 100));
}

void TAnxADC::setGaugeVisible(bool visible)
{
    if (forms_.MainPanel != nullptr)
        forms_.MainPanel->StatusBar1()->setGaugeVisible(visible);
}

bool TAnxADC::photoChecked() const
{
    // False when the options form or its Photo box is absent.
    return forms_.Option != nullptr && forms_.Option->Photo != nullptr && forms_.Option->Photo->isChecked();
}

void TAnxADC::setPhotoChecked(bool checked)
{
    if (forms_.Option != nullptr && forms_.Option->Photo != nullptr)
        platform::setCheckedQuietly(forms_.Option->Photo, checked);
}

void TAnxADC::clearPanels()
{
    for (QLabel* panel : {TXENOB, TXVRMS, TXNFREE, TXOffset, TXVPP, TXNrms})
        panel->clear();
}

void TAnxADC::showFigures(const NoiseFigures& f)
{
    const NoisePanelTexts texts = PanelTextsOf(f);
    TXENOB->setText(qtext(texts.Enob));
    TXVRMS->setText(qtext(texts.Vrms));
    TXNFREE->setText(qtext(texts.NoiseFree));
    TXOffset->setText(qtext(texts.Offset));
    TXVPP->setText(qtext(texts.Vpp));
    TXNrms->setText(qtext(texts.Nrms));
}

void TAnxADC::setStatus(int panel, const std::string& text)
{
    if (context_.status != nullptr)
        context_.status->setStatusText(panel, text);
}

void TAnxADC::report(const QString& text)
{
    // The text always goes to status panel 2. The warning box appears only when a dialog service
    // exists.
    setStatus(2, text.toStdString());
    if (context_.dialogs == nullptr)
        return;
    platform::MessageRequest request;
    request.title = windowTitle();
    request.text = text;
    request.icon = platform::MessageIcon::Warning;
    request.buttons = platform::kButtonOk;
    context_.dialogs->message(this, request);
}

// ---- lists ----

void TAnxADC::NPointIndexChange()
{
    // An index with no count (for example -1) keeps the previous SampleCount. Rows are one header
    // row plus one row per 16 samples.
    if (const auto count = SampleCountForIndex(NPointIndex->currentIndex()))
        context_.state.Acq.SampleCount = *count;
    prepareGrid(context_.state.Acq.SampleCount / 16 + 1);
}

void TAnxADC::ShowSampleCountInUse()
{
    // A count with no list item, or the item already shown, changes nothing and keeps the grid as
    // it is.
    const int item = ItemOf(NPointIndex, SampleCountForIndex, context_.state.Acq.SampleCount, -1);
    if (item < 0 || item == NPointIndex->currentIndex())
        return;
    platform::setCurrentIndexQuietly(NPointIndex, item);
    NPointIndexChange();
}

void TAnxADC::TXScaleChange()
{
    const int index = TXScale->currentIndex();
    // The switched-channel form's list follows this one even when the index has no divisor.
    if (forms_.WeightCAL != nullptr && forms_.WeightCAL->TXScale != nullptr)
        platform::setCurrentIndexQuietly(forms_.WeightCAL->TXScale, index);
    if (const auto divisor = ShiftDivisorForIndex(index)) {
        // ResolutionBits follows the bits list, item 16 giving 8 + 16 = 24 bits.
        context_.state.Acq.ResolutionBits = 8 + index;
        context_.state.Acq.ShiftDivisor = *divisor;
    }
}

void TAnxADC::CMAVRChange()
{
    GuardHandler(context_, this, [this] { ReCalADC(); });
}

// ---- start and stop ----

void TAnxADC::CatchADCClick() { startCapture(false); }

void TAnxADC::BADCClick() { startCapture(true); }

void TAnxADC::setRunControlsEnabled(bool enabled)
{
    if (forms_.MainPanel != nullptr)
        for (const char* name : kRunMenus)
            if (QAction* item = forms_.MainPanel->MenuItem(QString::fromLatin1(name)))
                item->setEnabled(enabled);
    SaveData->setEnabled(enabled);
    ShowChart->setEnabled(enabled);
}

void TAnxADC::startCapture(bool pair)
{
    // A click while a capture runs (whoever started it) is the stop.
    if (!capture_.Stopped) {
        capture_.stop();
        return;
    }
    // Started from inside another operation's wait, the capture's frames
    // would go between that operation's frames: refused, and said so.
    const LinkTurn turn = context_.state.Busy.take();
    if (!turn)
        return;
    // With no port or adapter to capture over, the grid and the figures
    // stay as they were; the status bar says why.
    if (!capture_.LinkReady(pair))
        return;
    // Menus, export and chart switching stay disabled for the whole run. They are re-enabled after
    // GuardHandler returns.
    setRunControlsEnabled(false);
    GuardHandler(
        context_, this,
        [&] {
            if (pair)
                CatchACDCOMSH(EREFV->text());
            else
                CatchACDCOM(EREFV->text());
        },
        [this] { restoreIdle(); });
    setRunControlsEnabled(true);
}

void TAnxADC::restoreIdle()
{
    capture_.Stopped = true;
    context_.state.Acq.ChartLive = false;
    setGaugeVisible(false);
}

// ---- captures with statistics ----

double TAnxADC::GetGain()
{
    // Each callable is set only when its form exists; a missing form leaves that member
    // default-constructed.
    GainChipAccess chip;
    if (forms_.QmUp != nullptr) {
        TQm_UP* up = forms_.QmUp;
        chip.ReadBytes = [up](std::uint16_t a, std::uint16_t n) { return up->ReadBytes(a, n); };
        chip.SetImage = [up](int a, std::uint8_t v) { up->SetImage(a, v); };
    }
    if (forms_.ADCForm != nullptr) {
        TADCForm* adc = forms_.ADCForm;
        chip.RefreshAdcPanel = [adc] { adc->DataUpdate(); };
    }
    return qm::bench::GetGain(context_.state, chip);
}

NoiseScale TAnxADC::scaleFor(const QString& refVoltText, bool askChip)
{
    Acquisition& acq = context_.state.Acq;
    // After the chip stopped answering, asking it for the gain would only
    // hold the windows through the link's time-outs: the image has it.
    const double gain = askChip ? GetGain() : ImageGain(context_.state);
    return MakeNoiseScale(acq.ShiftDivisor, acq.ResolutionBits, gain, refVoltText.toStdString());
}

bool TAnxADC::CatchACDCOM(const QString& refVoltText)
{
    Acquisition& acq = context_.state.Acq;
    // The grid is sized before the capture fills it. KeptCount is reset so a capture that keeps
    // nothing reports 0 and not the last run's count.
    prepareGrid(acq.SampleCount / 16 + 1);
    capture_.Stopped = false;
    clearPanels();
    capture_.KeptCount = 0;
    // The options are read at each start, so checkbox changes between runs take effect.
    capture_.options.FastRead = FastRead->isChecked();
    capture_.options.ChTemper = ChTemper->isChecked();
    capture_.options.SpikeText = EGv->text().toStdString();
    // Tells ReCalADC to average KeptCodes rather than the pair's AdcCodes.
    lastWasPair_ = false;

    const bool captured = capture_.ReadADCALL();
    MemoryF->FitColumnsToText();
    // A capture that failed (link closed, handshake refused) leaves the form idle.
    if (!captured)
        restoreIdle();

    // Clamped so a negative count becomes 0 and a count above kMaxSamples is cut to it before it
    // sizes the span.
    const auto n = static_cast<std::size_t>(std::clamp(capture_.KeptCount, 0, kMaxSamples));
    const bool temperature = ChTemper->isChecked();
    // The statistics run (and ask the chip for its gain) whatever was kept,
    // but nothing kept gives no figures rather than those of nothing.
    const NoiseScale scale = scaleFor(refVoltText, !capture_.LinkLost);
    // With nothing kept, the panels and result slots still get NoFigures, which replaces the
    // previous run's values.
    NoiseFigures figures = NoFigures();
    std::string note;
    if (n > 0) {
        figures = SingleChannelStatistics(std::span<const double>(capture_.KeptCodes.data(), n), scale, temperature);
        note = ReferenceNote(scale);
    }
    setStatus(2, WithNote(CaptureStatusText(captured), note));
    showFigures(figures);
    WriteSingleChannelSlots(context_.state.ChipState.ResultSlots, figures, temperature);
    return true;
}

bool TAnxADC::CatchACDCOMSH(const QString& refVoltText)
{
    Acquisition& acq = context_.state.Acq;
    capture_.Stopped = false;
    clearPanels();
    // Two grid rows per 16 samples: 256 samples give (256 / 16) * 2 + 1 = 33 rows.
    prepareGrid((acq.SampleCount / 16) * 2 + 1);
    capture_.KeptCount = 0;
    // FastRead and ChTemper are not read here; the capture keeps whatever options the last single
    // capture set.
    capture_.options.SpikeText = EGv->text().toStdString();
    lastWasPair_ = true;

    const bool captured = capture_.ReadADCSH();
    MemoryF->FitColumnsToText();
    if (!captured)
        restoreIdle();

    const auto n = static_cast<std::size_t>(std::clamp(capture_.KeptCount, 0, kMaxSamples));
    const NoiseScale scale = scaleFor(refVoltText, !capture_.LinkLost);
    PairFigures figures{NoFigures(), NoFigures()};
    std::string note;
    if (n > 0) {
        figures = PairStatistics(std::span<const double>(capture_.AdcCodes.data(), n),
                                 std::span<const double>(capture_.TempCodes.data(), n), scale);
        note = ReferenceNote(scale);
    }
    setStatus(2, WithNote(CaptureStatusText(captured), note));
    // Only the ADC channel's figures reach the panels; the temperature channel's figures go only
    // to the result slots.
    showFigures(figures.Adc);
    // The pair's ADC codes become the raw codes, so the chart draws that channel.
    std::copy_n(capture_.AdcCodes.begin(), n, context_.state.RawCodes.begin());
    WritePairSlots(context_.state.ChipState.ResultSlots, figures);
    return true;
}

void TAnxADC::ReCalADC()
{
    // With nothing kept, the grid, panels and slots stay as they are.
    const int n = std::clamp(capture_.KeptCount, 0, kMaxSamples);
    if (n <= 0)
        return;
    // After a pair capture its ADC codes are the samples of the moment.
    const auto& codes = lastWasPair_ ? capture_.AdcCodes : capture_.KeptCodes;
    const NoiseScale scale = scaleFor(EREFV->text());
    const auto averaging = AverageBlocks(std::span<const double>(codes.data(), static_cast<std::size_t>(n)),
                                         AveragingFactorForItem(CMAVR->currentIndex()), scale);
    // No averaging result leaves everything unchanged.
    if (!averaging)
        return;
    if (scale.ReferenceReplaced && averaging->BlockCount > 0)
        setStatus(2, ReferenceNote(scale));
    StoreBlockMeans(*averaging, context_.state.RawCodes, context_.state.Acq.SampleCount);
    // The first ClearedCells cells are emptied before the block texts are written from cell 0, so
    // the means fill the top of the grid.
    for (int i = 0; i < averaging->ClearedCells; ++i)
        MemoryF->SetSampleText(i, QString());
    for (std::size_t b = 0; b < averaging->CellTexts.size(); ++b)
        MemoryF->SetSampleText(static_cast<int>(b), qtext(averaging->CellTexts[b]));
    MemoryF->FitColumnsToText();
    // The chart then draws ShownCount raw codes, the stored block means.
    capture_.ShownCount = averaging->ShownCount;
    showFigures(averaging->Figures);
    WriteAveragingSlots(context_.state.ChipState.ResultSlots, averaging->Figures);
}

// ---- grid or chart ----

bool TAnxADC::ChartShown() const { return !Chart1->isHidden(); }

void TAnxADC::ShowChartClick()
{
    if (!ChartShown()) {
        // The chart is redrawn only when more than one value is shown; otherwise it keeps whatever
        // it drew last.
        if (capture_.ShownCount > 1)
            ChartFun(capture_.ShownCount);
        MemoryF->hide();
        Chart1->show();
        ShowChart->setText(QString::fromLatin1(kShowValuesCaption));
    } else {
        MemoryF->show();
        Chart1->hide();
        ShowChart->setText(QString::fromLatin1(kShowChartCaption));
    }
}

void TAnxADC::ChartFun(int n)
{
    Chart1->setTitle(QString());
    Chart1->clearSeries();
    const double elapsed = capture_.ElapsedMs;
    // Title and series are cleared first, so an early return leaves an empty chart.
    if (elapsed == 0.0 || n <= 0)
        return;
    n = std::min(n, kMaxSamples);
    // Point b sits at b * elapsed / n: with 512 ms and 256 codes, points fall at 0, 2, …, 510 ms,
    // with a 2 ms axis step.
    Chart1->setBottomAxis(0.0, elapsed, elapsed / n);
    Chart1->setTitle(QString::fromLatin1(kChartTitle));
    const std::int32_t divisor = context_.state.Acq.ShiftDivisor;
    std::vector<QPointF> points;
    points.reserve(static_cast<std::size_t>(n));
    for (int b = 0; b < n; ++b) {
        // The code is floored, then divided with C++ truncation: -7.5 floors to -8 and -8 / 4
        // gives -2. A divisor of zero or less plots the code itself.
        const auto code = static_cast<std::int64_t>(std::floor(context_.state.RawCodes[static_cast<std::size_t>(b)]));
        const std::int64_t y = divisor > 0 ? code / divisor : code;
        points.emplace_back(b * elapsed / n, static_cast<double>(y));
    }
    Chart1->setPoints(std::move(points));
    Chart1->setAxisTitles(QString::fromLatin1(kChartBottomTitle), QString::fromLatin1(kChartLeftTitle));
}

// ---- export ----

void TAnxADC::SaveDataClick()
{
    GuardHandler(context_, this, [this] { SaveOut(); });
}

void TAnxADC::SaveOut()
{
    if (context_.dialogs == nullptr)
        return;
    platform::FileRequest request;
    // The dialog opens on the export name in the program folder. A cancelled dialog or an empty
    // name writes nothing.
    request.fileName = QString::fromStdString(context_.programFolder) + QString::fromLatin1(kAnalysisExportName);
    request.filter = QStringLiteral("*.CSV (*.CSV)");
    const auto name = context_.dialogs->saveFileName(this, request);
    if (name && !name->isEmpty())
        SAVECOM(*name);
}

bool TAnxADC::SAVECOM(const QString& fileName)
{
    // The file takes the grid's texts, not the codes. After ReCalADC the emptied cells up to
    // KeptCount are written as 0.
    const std::string bytes = AnalysisExportText(
        [this](int i) { return MemoryF->SampleText(i).toStdString(); },
        std::clamp(capture_.KeptCount, 0, kMaxSamples), context_.state.ChipState.ResultSlots);
    std::string error;
    if (!platform::writeFileAtomically(fileName.toStdString(), bytes, &error)) {
        // The error text from the write goes to the status bar and, when possible, to a warning
        // box.
        report(QString::fromStdString(error));
        return false;
    }
    return true;
}

// ---- services for the temperature test ----

void TAnxADC::ClrTMP()
{
    // The clamp keeps a SampleCount outside 0 to kMaxSamples from indexing past that range.
    const int n = std::clamp(context_.state.Acq.SampleCount, 0, kMaxSamples);
    for (int i = 0; i < n; ++i) {
        MemoryF->SetSampleText(i, QString());
        context_.state.RawCodes[static_cast<std::size_t>(i)] = 0.0;
    }
}

bool TAnxADC::TMPTRIGER(int device)
{
    if (forms_.QmUp == nullptr)
        return false;
    auto& buf = context_.state.UsbBuf;
    // The register's value is taken from UsbBuf[0], and the ORed byte goes to UsbBuf[5] before the
    // write: 0x31 gives 0x35.
    forms_.QmUp->ReadBytes(kTriggerRegister, 1, device);
    buf[5] = static_cast<std::uint8_t>(buf[0] | kTriggerBit);
    return forms_.QmUp->WriteBytes(kTriggerRegister, 1, device);
}

void TAnxADC::WaitTRIGER(int seconds)
{
    platform::Clock& clock = context_.waits.clock();
    const std::int64_t start = clock.nowMs();
    for (;;) {
        // Events are pumped before the first check, so even 0 seconds pumps once.
        context_.waits.pump().processEvents();
        const std::int64_t elapsed = clock.nowMs() - start;
        // Seconds wrap at 60: after 75000 ms the panel shows "15".
        setStatus(2, std::to_string((elapsed / 1000) % 60));
        // Multiplied in 64 bits so a large seconds value cannot overflow int. The loop ends only
        // once elapsed exceeds the limit strictly.
        if (elapsed > static_cast<std::int64_t>(seconds) * 1000)
            return;
        clock.idle();
    }
}

std::int32_t TAnxADC::KeptCount() const { return capture_.KeptCount; }

std::int32_t TAnxADC::SpikeThreshold() const { return capture_.SpikeThreshold; }

QString TAnxADC::GridCellText(int index) const { return MemoryF->SampleText(index); }

int TAnxADC::comFunChoice() const { return ComFun->currentIndex(); }

// The hook reports the kept count of the last capture, not the chosen "Sample Point" count.
int TAnxADC::sampleCount() const { return capture_.KeptCount; }

// ---- settings ----

void TAnxADC::ApplySettings(const QmSettings& s)
{
    // Group 4: both lists, the resolution copied to the switched-channel
    // form, the handlers run, the grid shown, idle.
    selectStoredItem(NPointIndex, s.NPointIndex);
    selectStoredItem(TXScale, s.ScaleIndex);
    // The copy makes the switched-channel form's list match the item just restored, even when the
    // stored index was out of range.
    if (forms_.WeightCAL != nullptr && forms_.WeightCAL->TXScale != nullptr)
        platform::setCurrentIndexQuietly(forms_.WeightCAL->TXScale, TXScale->currentIndex());
    NPointIndexChange();
    TXScaleChange();
    Chart1->hide();
    MemoryF->show();
    ShowChart->setText(QString::fromLatin1(kShowChartCaption));
    // Applying settings leaves the form idle, so the next capture click starts a capture.
    capture_.Stopped = true;
    // Group 5.
    selectStoredItem(CFunADC, s.CFunADCIndex);
    // Group 7.
    CalReference = s.CalReference;
    CalReading = s.CalReading;
    // Group 9, with the switched-channel form's shift list.
    selectStoredItem(ComFun, s.ComFunIndex);
    if (forms_.WeightCAL != nullptr && forms_.WeightCAL->ADShift != nullptr)
        platform::setCurrentIndexQuietly(forms_.WeightCAL->ADShift, s.ADShiftIndex);
    // Groups 11, 12 and 14.
    platform::setTextQuietly(EREFV, QString::fromStdString(s.RefVoltText));
    selectStoredItem(CMAVR, s.AvrIndex);
    // The stored text is passed through SpikeThresholdValue and written back as a plain number.
    platform::setTextQuietly(EGv, QString::number(SpikeThresholdValue(s.SpikeThresholdText)));
    platform::setCheckedQuietly(ChTemper, s.TemperatureChannel);
}

void TAnxADC::CollectSettings(QmSettings& s) const
{
    s.NPointIndex = NPointIndex->currentIndex();
    s.ScaleIndex = TXScale->currentIndex();
    // Always stored as false.
    s.CaptureFlag = false;
    s.CFunADCIndex = CFunADC->currentIndex();
    s.CalReference = CalReference;
    s.CalReading = CalReading;
    s.ComFunIndex = ComFun->currentIndex();
    // Without the switched-channel form, ADShiftIndex keeps the value the caller passed in.
    if (forms_.WeightCAL != nullptr && forms_.WeightCAL->ADShift != nullptr)
        s.ADShiftIndex = forms_.WeightCAL->ADShift->currentIndex();
    s.RefVoltText = EREFV->text().toStdString();
    s.AvrIndex = CMAVR->currentIndex();
    s.SpikeThresholdText = EGv->text().toStdString();
    s.TemperatureChannel = ChTemper->isChecked();
}

std::vector<double> TAnxADC::pairChannel(std::span<const double> codes) const
{
    // The copy length is the clamped kept count, cut to the array size: KeptCount 300 with 256
    // codes gives 256 values.
    const auto n = static_cast<std::size_t>(std::clamp(capture_.KeptCount, 0, kMaxSamples));
    return std::vector<double>(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(std::min(n, codes.size())));
}

} // namespace qm::bench
