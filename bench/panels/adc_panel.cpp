/*
 * Builds the ADC panel's controls and keeps them in step with the converter's register fields held
 * in the bench state's definition. Each user action changes a field through a RegFieldAccess, then
 * redraws that field and rereads all of them with DataUpdate. The access reads through the link
 * form when it exists and from the stored register image otherwise. Lists are drawn quietly, and
 * the list handlers listen only for user choices, so drawing never re-enters them. The form
 * becomes the link form's ADC sink at FormCreate and clears that on destruction. The reading
 * buttons share the bench's busy turn.
 */
#include "bench/panels/adc_panel.h"

#include "bench/core/bench_state.h"
#include "bench/panels/adc_panel_widgets.h"
#include "bench/forms/qm_up.h"
#include "bench/chipdef/reg_field.h"
#include "bench/chipdef/reg_field_adc_texts.h"
#include "bench/files/settings_file_apply.h"
#include "platform/qt/quiet_setters.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm::bench {

namespace {

// These are used only by BTempReadClick. The settle time comes before the ready wait, and
// kTempReadCode is passed to ReadAdcData as given.
constexpr std::int32_t kReadyWaitMs = 1000;
constexpr std::int32_t kTempSettleMs = 50;
constexpr std::uint8_t kTempReadCode = 6;

QStringList binaryItems(int bits)
{
    QStringList items;
    // Lists every value of a field that is bits wide as zero-padded binary, most significant bit
    // first: 2 bits give "00", "01", "10", "11".
    for (int v = 0; v < (1 << bits); ++v)
        items << QString::number(v, 2).rightJustified(bits, QLatin1Char('0'));
    return items;
}

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QComboBox* makeList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* list = named(new QComboBox(parent), name);
    list->addItems(items);
    return list;
}

QToolButton* makeImage(QWidget* parent, const char* name, const QString& face)
{
    auto* button = named(new QToolButton(parent), name);
    button->setText(face);
    button->setAutoRaise(true);
    return button;
}

void showText(QLabel* label, const std::string& text)
{
    label->setText(QString::fromStdString(text));
}

void selectQuietly(QComboBox* list, int index)
{
    // Indexes outside the list and the one already selected are skipped, so a stored value too
    // wide for the list leaves the list as it was.
    if (index >= 0 && index < list->count() && list->currentIndex() != index)
        platform::setCurrentIndexQuietly(list, index);
}

} // namespace

TADCForm::TADCForm(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("ADCForm"));
    setWindowTitle(QStringLiteral("ADC"));
    buildControls();
    resize(760, 470);
}

TADCForm::~TADCForm()
{
    // Clears the ADC sink that FormCreate set on the link form, if the link form still exists.
    if (forms_.QmUp)
        forms_.QmUp->setAdcSink(nullptr);
}

void TADCForm::buildControls()
{
    auto* grid = new QGridLayout(this);

    // Supply regulator.
    auto* supply = new QGroupBox(QStringLiteral("LDO"), this);
    auto* supplyRow = new QHBoxLayout(supply);
    ENLDO = named(new StatePanel(QStringLiteral("ENLDO"), supply), "ENLDO");
    TXLDO = makeList(supply, "TXLDO", binaryItems(2));
    LLDO = named(new QLabel(supply), "LLDO");
    supplyRow->addWidget(ENLDO);
    supplyRow->addWidget(TXLDO);
    supplyRow->addWidget(LLDO);
    grid->addWidget(supply, 0, 0);

    // Reference and its buffer.
    auto* reference = new QGroupBox(QStringLiteral("Reference"), this);
    auto* refGrid = new QGridLayout(reference);
    PREFOS = named(new StatePanel(QStringLiteral("REFOS"), reference), "PREFOS");
    TXREFOS = named(new QLabel(reference), "TXREFOS");
    PENRB = named(new StatePanel(QStringLiteral("ENRB"), reference), "PENRB");
    // Each buffer position gets an on image and an off image in the same grid cell below.
    // drawEnrbImages shows one image of each pair, so only one face appears per cell.
    VERBUFFon0 = makeImage(reference, "VERBUFFon0", QStringLiteral("[>]"));
    VERBUFFon1 = makeImage(reference, "VERBUFFon1", QStringLiteral("[>]"));
    VERBUFFoff0 = makeImage(reference, "VERBUFFoff0", QStringLiteral("[-]"));
    VERBUFFoff1 = makeImage(reference, "VERBUFFoff1", QStringLiteral("[-]"));
    PFRb = named(new StatePanel(QStringLiteral("FRb"), reference), "PFRb");
    TXFRb = named(new QLabel(reference), "TXFRb");
    refGrid->addWidget(PREFOS, 0, 0);
    refGrid->addWidget(TXREFOS, 0, 1);
    refGrid->addWidget(PENRB, 1, 0);
    refGrid->addWidget(VERBUFFon0, 1, 1);
    refGrid->addWidget(VERBUFFoff0, 1, 1);
    refGrid->addWidget(VERBUFFon1, 1, 2);
    refGrid->addWidget(VERBUFFoff1, 1, 2);
    refGrid->addWidget(PFRb, 2, 0);
    refGrid->addWidget(TXFRb, 2, 1, 1, 2);
    grid->addWidget(reference, 1, 0);

    // Input multiplexer.
    auto* input = new QGroupBox(QStringLiteral("Input"), this);
    auto* inGrid = new QGridLayout(input);
    PVINP1 = named(new StatePanel(QStringLiteral("VINP1"), input), "PVINP1");
    PVINN1 = named(new StatePanel(QStringLiteral("VINN1"), input), "PVINN1");
    PVINP2 = named(new StatePanel(QStringLiteral("VINP2"), input), "PVINP2");
    PVINN2 = named(new StatePanel(QStringLiteral("VINN2"), input), "PVINN2");
    PTemp = named(new StatePanel(QStringLiteral("Temperature"), input), "PTemp");
    TXINX = makeList(input, "TXINX", binaryItems(2));
    const char* inxNames[] = {"INX00", "INX01", "INX10", "INX11"};
    for (int k = 0; k < 4; ++k) {
        // Button texts drop the "INX" prefix and add "INX ", so "INX01" shows "INX 01". All four
        // buttons share cell (2, 1), and drawInx leaves only the selected one visible.
        INXButtons[static_cast<std::size_t>(k)] =
            makeImage(input, inxNames[k], QString::fromLatin1(inxNames[k]).mid(3).prepend(QStringLiteral("INX ")));
        inGrid->addWidget(INXButtons[static_cast<std::size_t>(k)], 2, 1);
    }
    inGrid->addWidget(PVINP1, 0, 0);
    inGrid->addWidget(PVINN1, 1, 0);
    inGrid->addWidget(PVINP2, 0, 1);
    inGrid->addWidget(PVINN2, 1, 1);
    inGrid->addWidget(TXINX, 2, 0);
    inGrid->addWidget(PTemp, 3, 0, 1, 2);
    grid->addWidget(input, 0, 1, 2, 1);

    // Programmable gain amplifier.
    auto* pga = new QGroupBox(QStringLiteral("PGA"), this);
    auto* pgaGrid = new QGridLayout(pga);
    TXPGAGN = makeList(pga, "TXPGAGN", binaryItems(3));
    TXPGAGNS = named(new QLabel(pga), "TXPGAGNS");
    OneGain0on = makeImage(pga, "OneGain0on", QStringLiteral("x1"));
    OneGain1on = makeImage(pga, "OneGain1on", QStringLiteral("x1"));
    OneGain0off = makeImage(pga, "OneGain0off", QStringLiteral("PGA"));
    OneGain1off = makeImage(pga, "OneGain1off", QStringLiteral("PGA"));
    pgaGrid->addWidget(TXPGAGN, 0, 0);
    pgaGrid->addWidget(TXPGAGNS, 0, 1);
    pgaGrid->addWidget(OneGain0on, 1, 0);
    pgaGrid->addWidget(OneGain0off, 1, 0);
    pgaGrid->addWidget(OneGain1on, 1, 1);
    pgaGrid->addWidget(OneGain1off, 1, 1);
    grid->addWidget(pga, 0, 2);

    // DC offset and ADC gain.
    auto* offset = new QGroupBox(QStringLiteral("DC offset / ADC gain"), this);
    auto* offGrid = new QGridLayout(offset);
    TXDCSET = makeList(offset, "TXDCSET", binaryItems(4));
    TXDCSETS = named(new QLabel(offset), "TXDCSETS");
    TXADGN = makeList(offset, "TXADGN", binaryItems(2));
    TXADGNS = named(new QLabel(offset), "TXADGNS");
    offGrid->addWidget(TXDCSET, 0, 0);
    offGrid->addWidget(TXDCSETS, 0, 1);
    offGrid->addWidget(TXADGN, 1, 0);
    offGrid->addWidget(TXADGNS, 1, 1);
    grid->addWidget(offset, 1, 2);

    // Clock.
    auto* clock = new QGroupBox(QStringLiteral("Clock"), this);
    auto* clockGrid = new QGridLayout(clock);
    PEXOSC = named(new StatePanel(QStringLiteral("INOSC"), clock), "PEXOSC");
    Label8 = named(new ClickableLabel(QString(), clock), "Label8");
    COMOSR = makeList(clock, "COMOSR", binaryItems(2));
    TXOSR = named(new QLabel(clock), "TXOSR");
    clockGrid->addWidget(PEXOSC, 0, 0);
    clockGrid->addWidget(Label8, 0, 1);
    clockGrid->addWidget(COMOSR, 1, 0);
    clockGrid->addWidget(TXOSR, 1, 1);
    grid->addWidget(clock, 2, 0);

    // Converter and output.
    auto* output = new QGroupBox(QStringLiteral("ADC"), this);
    auto* outGrid = new QGridLayout(output);
    PENADC = named(new StatePanel(QStringLiteral("ENADC"), output), "PENADC");
    PSDOH = named(new StatePanel(QStringLiteral("SDOH"), output), "PSDOH");
    PENDi = named(new StatePanel(QStringLiteral("ENDi"), output), "PENDi");
    // PENDi is created and laid out but starts hidden.
    PENDi->hide();
    TXADC = named(new QLabel(output), "TXADC");
    TXADC->setMinimumWidth(120);
    TXADC->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Output widths run from 8 to 24 bits, so list index 0 is 8 bits and index 7 is 15 bits.
    QStringList bits;
    for (int b = 8; b <= 24; ++b)
        bits << QString::number(b);
    TXADCObit = makeList(output, "TXADCObit", bits);
    TXADCOMD = makeList(output, "TXADCOMD", {QStringLiteral("HEX"), QStringLiteral("DEC")});
    BRDADC = named(new QPushButton(QStringLiteral("STOP"), output), "BRDADC");
    BADCRead = named(new QPushButton(QStringLiteral("ADCRead"), output), "BADCRead");
    BTempRead = named(new QPushButton(QStringLiteral("TempRead"), output), "BTempRead");
    outGrid->addWidget(PENADC, 0, 0);
    outGrid->addWidget(PSDOH, 0, 1);
    outGrid->addWidget(PENDi, 0, 2);
    outGrid->addWidget(TXADC, 1, 0, 1, 2);
    outGrid->addWidget(TXADCObit, 2, 0);
    outGrid->addWidget(TXADCOMD, 2, 1);
    outGrid->addWidget(BRDADC, 3, 0);
    outGrid->addWidget(BADCRead, 3, 1);
    outGrid->addWidget(BTempRead, 3, 2);
    grid->addWidget(output, 2, 1, 1, 2);

    // User actions only: programmatic changes never run these.
    const std::pair<StatePanel*, AdcField> toggles[] = {{PEXOSC, AdcField::INOSC}, {PREFOS, AdcField::REFOS},
        {ENLDO, AdcField::ENLDO}, {PENRB, AdcField::ENRB}, {PFRb, AdcField::FRB}, {PENADC, AdcField::ADCEN},
        {PSDOH, AdcField::SDOH}, {PTemp, AdcField::TS}};
    // f = f copies the binding into the lambda, because structured bindings cannot be captured
    // directly before C++20; each panel then toggles its own field.
    for (const auto& [panel, f] : toggles)
        connect(panel, &StatePanel::clicked, this, [this, f = f] { ToggleClick(f); });
    connect(Label8, &ClickableLabel::clicked, this, [this] { ToggleClick(AdcField::REFOS); });
    for (QToolButton* image : {VERBUFFon0, VERBUFFon1, VERBUFFoff0, VERBUFFoff1})
        connect(image, &QToolButton::clicked, this, [this] { ToggleClick(AdcField::ENRB); });
    // Either panel of an input pair selects that pair: P1 and N1 pick pair 0, and P2 and N2 pick
    // pair 1.
    connect(PVINP1, &StatePanel::clicked, this, [this] { ChannelClick(0); });
    connect(PVINN1, &StatePanel::clicked, this, [this] { ChannelClick(0); });
    connect(PVINP2, &StatePanel::clicked, this, [this] { ChannelClick(1); });
    connect(PVINN2, &StatePanel::clicked, this, [this] { ChannelClick(1); });
    for (QToolButton* button : INXButtons)
        connect(button, &QToolButton::clicked, this, &TADCForm::INXButtonClick);
    // activated fires only on a user's choice, not on index changes made by code, so redraws do
    // not loop back into ListChange.
    for (AdcField f : {AdcField::INX, AdcField::LDO, AdcField::PGA, AdcField::ADGN, AdcField::DCSET, AdcField::OSR})
        connect(listOf(f), &QComboBox::activated, this, [this, f] { ListChange(f); });
    connect(TXADCObit, &QComboBox::activated, this, &TADCForm::TXADCObitChange);
    connect(TXADCOMD, &QComboBox::activated, this, &TADCForm::TXADCOMDChange);
    connect(BRDADC, &QPushButton::clicked, this, &TADCForm::BRDADCClick);
    connect(BADCRead, &QPushButton::clicked, this, &TADCForm::BADCReadClick);
    connect(BTempRead, &QPushButton::clicked, this, &TADCForm::BTempReadClick);
}

void TADCForm::FormCreate()
{
    // From this point the link form can deliver readings to showAdcResult and refreshAdcPanel.
    if (forms_.QmUp)
        forms_.QmUp->setAdcSink(this);
    // All four input buttons are hidden first; drawInx(0) below shows button 0 again.
    for (QToolButton* button : INXButtons)
        button->hide();
    // These fields restart at 0 whatever the chip holds. FRB keeps its value and is only drawn.
    for (AdcField f : {AdcField::INX, AdcField::PGA, AdcField::ADGN, AdcField::DCSET, AdcField::OSR, AdcField::ADCEN,
                       AdcField::ENRB})
        field(f).Value = 0;
    // OutMode 0 is the "HEX" item of TXADCOMD, and width index 7 is 15 bits.
    OutMode = 0;
    OutBitsIndex = 7;
    drawInx(0);
    drawEnrbImages(0);
    drawPga(0);
    drawAdgn(0);
    drawDcset(0);
    drawOsr(0);
    drawFrb(field(AdcField::FRB).Value);
    drawAdcen(0);
    // This replaces the Off state drawAdcen(0) just set, so the enable panel starts in its Face
    // state.
    PENADC->setState(PanelState::Face);
    selectQuietly(TXPGAGN, 0);
    selectQuietly(TXADGN, 0);
    selectQuietly(TXDCSET, 0);
    selectQuietly(TXADCOMD, OutMode);
    selectQuietly(TXADCObit, OutBitsIndex);
    // Continuous reading always starts switched off.
    context_.state.Acq.AdcContinuous = false;
}

void TADCForm::FormClose()
{
    // Closing stops the continuous reading's display but leaves the command
    // mode to the next command, as it always has.
    context_.state.Acq.AdcContinuous = false;
    // The button goes back to its idle text.
    BRDADC->setText(QStringLiteral("STOP"));
}

TRegField& TADCForm::field(AdcField f)
{
    return context_.state.Definition.field(f);
}

RegFieldAccess TADCForm::access()
{
    TQm_UP* up = forms_.QmUp;
    const auto& image = context_.state.ChipState.RegImage;
    // Reads come from the link form's image when it exists, otherwise from the stored register
    // image, where addresses outside 0 to kImageSize - 1 read as 0. Writes report failure when
    // there is no link form. The read lambda holds a reference to the bench state's image, so the
    // access object must not outlive that state.
    return RegFieldAccess(
        [up, &image](int address) {
            if (up)
                return up->GetImage(address, 0);
            return address >= 0 && address < kImageSize ? image[static_cast<std::size_t>(address)] : std::uint8_t{0};
        },
        [up](int address, std::uint8_t value) { return up != nullptr && up->WriteByte(address, value, 0); });
}

std::uint8_t TADCForm::refresh(AdcField f)
{
    // Returns the value that Refresh yields for the field, which the caller then draws.
    return access().Refresh(field(f));
}

QComboBox* TADCForm::listOf(AdcField f) const
{
    // Only the six list-backed fields have a list; any other field gives null, which ListChange
    // ignores.
    switch (f) {
    case AdcField::INX: return TXINX;
    case AdcField::LDO: return TXLDO;
    case AdcField::PGA: return TXPGAGN;
    case AdcField::ADGN: return TXADGN;
    case AdcField::DCSET: return TXDCSET;
    case AdcField::OSR: return COMOSR;
    default: return nullptr;
    }
}

// --- drawing ---------------------------------------------------------------

namespace {
// Only 1 counts as on; 0 and any other value draw as Off with onOff, or as Face with onFace.
PanelState onOff(int v) { return v == 1 ? PanelState::On : PanelState::Off; }
PanelState onFace(int v) { return v == 1 ? PanelState::On : PanelState::Face; }
} // namespace

void TADCForm::drawInosc(int v)
{
    PEXOSC->setState(onOff(v));
    showText(Label8, InoscText(v));
}

void TADCForm::drawRefos(int v)
{
    PREFOS->setState(onOff(v));
    showText(TXREFOS, RefosText(v));
}

void TADCForm::drawLdo(int v)
{
    showText(LLDO, LdoText(v));
    selectQuietly(TXLDO, v);
}

void TADCForm::drawEnrbImages(int v)
{
    // An ENRB value of 1 shows the off images and any other value shows the on images, so each
    // cell shows exactly one image.
    VERBUFFoff0->setVisible(v == 1);
    VERBUFFoff1->setVisible(v == 1);
    VERBUFFon0->setVisible(v != 1);
    VERBUFFon1->setVisible(v != 1);
}

void TADCForm::drawEnrb(int v)
{
    PENRB->setState(onFace(v));
    drawEnrbImages(v);
}

void TADCForm::drawFrb(int v)
{
    PFRb->setState(onFace(v));
    showText(TXFRb, FrbText(v));
}

void TADCForm::drawAdcen(int v)
{
    PENADC->setState(onOff(v));
    // Only the off case changes the result text; an enabled converter keeps its text until
    // showResult writes a number.
    if (v != 1)
        TXADC->setText(QStringLiteral("ADC OFF"));
}

void TADCForm::drawChannel(int v)
{
    // A value of 0 lights the first pair, and any other value lights the second.
    const PanelState first = v == 0 ? PanelState::On : PanelState::Off;
    const PanelState second = v == 0 ? PanelState::Off : PanelState::On;
    PVINP1->setState(first);
    PVINN1->setState(first);
    PVINP2->setState(second);
    PVINN2->setState(second);
}

void TADCForm::drawInx(int v)
{
    // An out-of-range value shows button 0, while selectQuietly leaves the list's selection
    // unchanged for that value.
    const int shown = v >= 0 && v < static_cast<int>(INXButtons.size()) ? v : 0;
    for (int k = 0; k < static_cast<int>(INXButtons.size()); ++k)
        INXButtons[static_cast<std::size_t>(k)]->setVisible(k == shown);
    selectQuietly(TXINX, v);
}

void TADCForm::drawPga(int v)
{
    // The gain texts depend on the chip definition as well as the value.
    showText(TXPGAGNS, PgaGainText(context_.state.Definition, v));
    // Value 0 shows the x1 images, and any other value shows the PGA images.
    OneGain0on->setVisible(v == 0);
    OneGain1on->setVisible(v == 0);
    OneGain0off->setVisible(v != 0);
    OneGain1off->setVisible(v != 0);
    selectQuietly(TXPGAGN, v);
}

void TADCForm::drawAdgn(int v)
{
    showText(TXADGNS, AdgnGainText(context_.state.Definition, v));
    selectQuietly(TXADGN, v);
}

void TADCForm::drawDcset(int v)
{
    showText(TXDCSETS, DcOffsetText(v));
    selectQuietly(TXDCSET, v);
}

void TADCForm::drawOsr(int v)
{
    showText(TXOSR, OsrText(v));
    selectQuietly(COMOSR, v);
}

void TADCForm::showResult()
{
    const std::int32_t result = AdcResultValue(context_.state.Definition, context_.state.ChipState.RegImage);
    // When AdcResultText yields nothing, the panel keeps its last text, such as "ADC OFF".
    if (const auto text = AdcResultText(result, context_.state.Acq.AdcDivisor, OutMode))
        showText(TXADC, *text);
}

void TADCForm::draw(AdcField f, int v)
{
    switch (f) {
    case AdcField::INOSC: drawInosc(v); break;
    case AdcField::REFOS: drawRefos(v); break;
    case AdcField::ENLDO: ENLDO->setState(onOff(v)); break;
    case AdcField::LDO: drawLdo(v); break;
    case AdcField::ENRB: drawEnrb(v); break;
    case AdcField::FRB: drawFrb(v); break;
    case AdcField::ADCEN: drawAdcen(v); break;
    case AdcField::SDOH: PSDOH->setState(onOff(v)); break;
    case AdcField::CH: drawChannel(v); break;
    case AdcField::TS: PTemp->setState(onOff(v)); break;
    case AdcField::INX: drawInx(v); break;
    case AdcField::PGA: drawPga(v); break;
    case AdcField::ADGN: drawAdgn(v); break;
    case AdcField::DCSET: drawDcset(v); break;
    case AdcField::OSR: drawOsr(v); break;
    default: break; // the result bytes are drawn as one number by showResult
    }
}

void TADCForm::DataUpdate()
{
    // Every field is reread through the register access and drawn, and the result is drawn last as
    // one number.
    for (AdcField f : {AdcField::ENLDO, AdcField::TS, AdcField::REFOS, AdcField::INOSC, AdcField::ADCEN,
             AdcField::SDOH, AdcField::CH, AdcField::OSR, AdcField::FRB, AdcField::ENRB, AdcField::INX, AdcField::LDO,
             AdcField::PGA, AdcField::ADGN, AdcField::DCSET})
        draw(f, refresh(f));
    showResult();
}

// These are the sink entry points for the link form: showAdcResult shows the text as given, and
// refreshAdcPanel rereads every field.
void TADCForm::showAdcResult(const std::string& text) { showText(TXADC, text); }

void TADCForm::refreshAdcPanel() { DataUpdate(); }

// --- user actions ----------------------------------------------------------

void TADCForm::redraw(AdcField f)
{
    // The changed field is drawn from its stored value first; DataUpdate then rereads every field
    // and the result, so related fields are redrawn too.
    draw(f, field(f).Value);
    DataUpdate();
}

void TADCForm::ToggleClick(AdcField f)
{
    access().Toggle(field(f));
    redraw(f);
}

void TADCForm::ListChange(AdcField f)
{
    // An item beyond the field's width puts the list back to the field's value.
    QComboBox* list = listOf(f);
    if (list == nullptr)
        return;
    // Choose takes the chosen index and returns the index to show. Choosing item 5 for a 2-bit
    // field therefore puts the list back on the field's value.
    selectQuietly(list, access().Choose(field(f), list->currentIndex()));
    redraw(f);
}

void TADCForm::ChannelClick(int pair)
{
    TRegField& ch = field(AdcField::CH);
    // Any pair other than 0 stores 1.
    ch.Value = pair == 0 ? 0 : 1;
    access().Write(ch, ch.Value);
    redraw(AdcField::CH);
}

void TADCForm::INXButtonClick()
{
    // SelectNext advances the input field; the redraw then shows the matching button.
    access().SelectNext(field(AdcField::INX));
    redraw(AdcField::INX);
}

void TADCForm::TXADCObitChange()
{
    OutBitsIndex = TXADCObit->currentIndex();
    std::int32_t& divisor = context_.state.Acq.AdcDivisor;
    // AdcDivisorForIndex receives the current divisor along with the new index.
    divisor = AdcDivisorForIndex(OutBitsIndex, divisor);
}

void TADCForm::ApplyOutputChoice(int outMode, int outBitsIndex)
{
    OutMode = outMode;
    OutBitsIndex = outBitsIndex;
    // An out-of-range choice is shown as index -1. TXADCObitChange then takes OutBitsIndex and the
    // divisor from what the width list shows, not from the argument.
    platform::setCurrentIndexQuietly(TXADCOMD, outMode >= 0 && outMode < TXADCOMD->count() ? outMode : -1);
    platform::setCurrentIndexQuietly(TXADCObit, outBitsIndex >= 0 && outBitsIndex < TXADCObit->count() ? outBitsIndex : -1);
    TXADCObitChange();
}

void TADCForm::TXADCOMDChange()
{
    OutMode = TXADCOMD->currentIndex();
    // Everything is reread so the result appears in the new format.
    DataUpdate();
}

void TADCForm::BRDADCClick()
{
    bool& continuous = context_.state.Acq.AdcContinuous;
    TQm_UP* up = forms_.QmUp;
    // Refused while another command waits: the panel stays as it was.
    const LinkTurn turn = context_.state.Busy.take();
    // Nothing changes unless both the turn and the link form are there.
    if (!turn || !up)
        return;
    if (continuous) {
        // Stopped even when the adapter has gone: there is nothing to read.
        up->LeaveCmdMode();
        BRDADC->setText(QStringLiteral("STOP"));
        continuous = false;
    } else if (up->EnterCmdMode()) {
        // Only a converter in command mode is read on the timer's ticks.
        BRDADC->setText(QStringLiteral("Reading"));
        continuous = true;
    }
}

void TADCForm::BADCReadClick()
{
    // Enters the command mode, waits up to 1 s for a result, reads it and
    // refreshes this panel through the link's ADC sink, leaves the mode.
    if (forms_.QmUp)
        forms_.QmUp->SingleAdcReading();
}

void TADCForm::BTempReadClick()
{
    // The busy turn is taken before any other check, as in BRDADCClick.
    const LinkTurn turn = context_.state.Busy.take();
    TQm_UP* up = forms_.QmUp;
    // A reading the serial link cannot make does not switch the sensor on either.
    if (!turn || !up || !up->OnAdapterLink())
        return;
    TRegField& ts = field(AdcField::TS);
    // The sensor bit is set in the field and written before command mode is entered.
    ts.Value = 1;
    access().Write(ts, ts.Value);
    up->EnterCmdMode();
    // The sensor settles before the conversion is read; no events meanwhile.
    context_.waits.WaitDays(kTempSettleMs * kOneMsInDays);
    // Both calls return 0 on success, and the panel is redrawn only when both the ready wait and
    // the read succeed.
    if (up->WaitAdcReady(kReadyWaitMs) == 0 && up->ReadAdcData(kTempReadCode, field(AdcField::SDOH).Value, 0) == 0)
        DataUpdate();
    // Once command mode has been entered, it is left on every path, whether or not the read
    // succeeded.
    up->LeaveCmdMode();
}

} // namespace qm::bench
