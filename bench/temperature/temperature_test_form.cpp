/*
 * Builds the temperature-test form and turns its controls into runs. The plan grid, register step
 * grid, result grid and run choices are read into a TemperatureRunSetup when "T-Begin" or "T-Test"
 * is clicked, and the run is started only if no run is going, the link turn is taken and
 * CheckSetup finds nothing wrong. Two small adapters pass the run's chip-link and analysis calls
 * on to the QmUp and AnxADC forms; when a form is absent, each call does nothing or returns false,
 * zero or an empty value. The form is also the run's view: the run calls back to size and fill the
 * result grid, to enable or disable the setup controls, to read the current choices and to show
 * message boxes.
 */
#include "bench/temperature/temperature_test_form.h"

#include "bench/core/bench_state.h"
#include "bench/forms/handler_guard.h"

#include "bench/forms/qm_up.h"
#include "bench/analysis/analysis_form.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "platform/number_format.h"
#include "platform/qt/dialog_service.h"
#include "platform/qt/quiet_setters.h"
#include "platform/qt/string_grid.h"

#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qm::bench {

namespace {

// Titles of plan columns 1 to 4; column 0 holds the row numbers, so title c sits at index c - 1.
const char16_t* const kPlanTitles[] = {u"溫度", u"濕度", u"溫度斜率", u"濕度斜率"};
// Titles given to result columns 1 to 4 by FormCreate; titleResultColumns later overwrites row 0
// with "D - k" titles for the step columns.
const char16_t* const kResultTitles[] = {u"平均值", u"RMS", u"Noise", u"Enob"};
// The row-number column plus the four plan texts, which are indices 0 to 3 of a PlanRowTexts row.
constexpr int kPlanColumns = 5;
constexpr int kRegisterGridColumns = RegisterStepTable::kColumnCount;

// Converts the run's std::string texts with QString::fromStdString, so they are read as UTF-8.
QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

// The chip link form as a run uses it.
class QmUpRunLink final : public TemperatureRunLink {
public:
    // Keeps references to the form registry and the bench state; QmUp may be null, so every member
    // below checks it before use.
    QmUpRunLink(BenchForms& forms, BenchState& state) : forms_(forms), state_(state) {}
    bool UsbAdapterOpen() const override
    {
        const Devc& dev = state_.ChipState.UsbDev;
        // All three must hold: the form exists, the device handle is open, and the device is
        // marked opened.
        return forms_.QmUp && isOpenHandle(dev.Handle) && dev.Opened;
    }
    // On the serial link the run writes, triggers and captures over its
    // port, as "Catch ADC" does.
    bool ChipReachable() const override
    {
        const STND& chip = state_.ChipState;
        // A serial link needs only its port to be open; any other link kind falls back to the USB
        // adapter test.
        if (chip.InterfaceKind == kLinkRs232)
            return forms_.QmUp && chip.ChipLink.Opened;
        return UsbAdapterOpen();
    }
    int LinkKind() const override { return state_.ChipState.InterfaceKind; }
    void CloseUsb() override
    {
        if (forms_.QmUp)
            forms_.QmUp->CloseUsb();
    }
    void CheckUsb() override
    {
        if (forms_.QmUp)
            forms_.QmUp->CheckUsb();
    }
    void ResetTarget() override
    {
        if (forms_.QmUp)
            forms_.QmUp->ResetTarget();
    }
    bool ReadBytes(std::uint16_t address, std::uint16_t count) override
    {
        // Returns false without a QmUp form, so a missing form counts as a failed read rather than
        // a crash.
        return forms_.QmUp && forms_.QmUp->ReadBytes(address, count);
    }
    bool WriteByte(int address, std::uint8_t value) override
    {
        return forms_.QmUp && forms_.QmUp->WriteByte(address, value);
    }

private:
    BenchForms& forms_;
    BenchState& state_;
};

// The analysis form as a run uses it.
class AnxRunAnalysis final : public TemperatureRunAnalysis {
public:
    // Like QmUpRunLink, every call checks that AnxADC exists first.
    explicit AnxRunAnalysis(BenchForms& forms) : forms_(forms) {}
    void ClrTMP() override
    {
        if (forms_.AnxADC)
            forms_.AnxADC->ClrTMP();
    }
    // A missing analysis form counts as a trigger that failed.
    bool TMPTRIGER(int device) override { return forms_.AnxADC && forms_.AnxADC->TMPTRIGER(device); }
    void WaitTRIGER(int seconds) override
    {
        if (forms_.AnxADC)
            forms_.AnxADC->WaitTRIGER(seconds);
    }
    bool CatchACDCOM(const std::string& refVolt) override
    {
        return forms_.AnxADC && forms_.AnxADC->CatchACDCOM(text(refVolt));
    }
    bool CatchACDCOMSH(const std::string& refVolt) override
    {
        return forms_.AnxADC && forms_.AnxADC->CatchACDCOMSH(text(refVolt));
    }
    // Zero samples kept and a zero threshold when the analysis form is absent.
    int KeptCount() const override { return forms_.AnxADC ? forms_.AnxADC->KeptCount() : 0; }
    int SpikeThreshold() const override { return forms_.AnxADC ? forms_.AnxADC->SpikeThreshold() : 0; }
    std::string GridCellText(int index) const override
    {
        // Returns an empty text when there is no form, so callers that parse the cell get no
        // number.
        return forms_.AnxADC ? forms_.AnxADC->GridCellText(index).toStdString() : std::string();
    }
    std::vector<double> AdcChannelSamples() const override
    {
        return forms_.AnxADC ? forms_.AnxADC->AdcChannelSamples() : std::vector<double>();
    }
    std::vector<double> TempChannelSamples() const override
    {
        return forms_.AnxADC ? forms_.AnxADC->TempChannelSamples() : std::vector<double>();
    }
    void SetRefVoltText(const std::string& refVolt) override
    {
        // The reference-voltage edit is set only when both the form and its edit exist, through
        // setTextQuietly.
        if (forms_.AnxADC && forms_.AnxADC->EREFV)
            platform::setTextQuietly(forms_.AnxADC->EREFV, text(refVolt));
    }
    void SetCaptureButtonEnabled(bool enabled) override
    {
        if (forms_.AnxADC && forms_.AnxADC->BADC)
            forms_.AnxADC->BADC->setEnabled(enabled);
    }

private:
    BenchForms& forms_;
};

// The width of a number column: its design width, or what the widest text
// it holds needs in the font in use when that is more (the item view keeps
// the focus frame's margin and a pixel either side of the text, and the grid
// line and the elision test take a pixel each).
int NumberColumnWidth(platform::StringGrid& grid, int designWidth, int characters, const QString& alphabet)
{
    // The fixed column width is based on the widest single character of the given alphabet in the
    // grid's font.
    const QFontMetrics metrics = grid.fontMetrics();
    int widest = 0;
    for (const QChar c : alphabet)
        widest = std::max(widest, metrics.horizontalAdvance(c));
    // Per-side margin: the style's focus-frame margin plus the one pixel beside the text.
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    // Example: two hex digits with the widest at 7 px and a focus margin of 1 give margin 2, so
    // 2*7 + 4 + 2 = 20, and the design width 22 wins.
    return std::max(designWidth, characters * widest + 2 * margin + 2);
}

const QString kDecimalDigits = QStringLiteral("0123456789");
const QString kHexDigits = QStringLiteral("0123456789ABCDEF");

QLineEdit* edit(const char* name, const char* value, QWidget* parent)
{
    // Every edit is capped at 80 px wide, so the labels beside it keep their room.
    auto* e = new QLineEdit(QString::fromLatin1(value), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(80);
    return e;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QCheckBox* check(const char* name, const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

TTMP::TTMP(BenchContext& context, BenchForms& forms, QWidget* parent) : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("TMP"));
    setWindowTitle(QStringLiteral("Temperature Test"));
    // The adapters are created before run_ because the run keeps references to them and to this
    // form as its view.
    link_ = std::make_unique<QmUpRunLink>(forms_, context_.state);
    analysis_ = std::make_unique<AnxRunAnalysis>(forms_);
    run_ = std::make_unique<TemperatureRun>(context_, *link_, *analysis_, *this);
    buildControls();
    // A one-second timer that only repaints the result grid; it runs only while
    // SetTimerEnabled(true) is in effect.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TTMP::Timer1Timer);
    // The register grid starts with the default number of step rows, before any mode count has
    // been read.
    layoutRegisterGrid(kDefaultRegisterSteps);
    resize(980, 640);
}

TTMP::~TTMP() = default;

void TTMP::buildControls()
{
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 1);

    // The plan.
    auto* planBox = new QGroupBox(QStringLiteral("Plan"), this);
    auto* plan = new QGridLayout(planBox);
    ETempCount = edit("ETempCount", "5", planBox);
    ETMPBG = edit("ETMPBG", "-40.0", planBox);
    ETMPScale = edit("ETMPScale", "10.0", planBox);
    TMPCNTSET = button("TMPCNTSET", QStringLiteral("SET"), planBox);
    plan->addWidget(new QLabel(QStringLiteral("輸入測試溫度數量"), planBox), 0, 0);
    plan->addWidget(ETempCount, 0, 1);
    plan->addWidget(new QLabel(QStringLiteral("輸入開始溫度"), planBox), 1, 0);
    plan->addWidget(ETMPBG, 1, 1);
    plan->addWidget(new QLabel(QStringLiteral("攝氏度"), planBox), 1, 2);
    plan->addWidget(new QLabel(QStringLiteral("輸入溫度隔數"), planBox), 2, 0);
    plan->addWidget(ETMPScale, 2, 1);
    plan->addWidget(TMPCNTSET, 0, 2);
    // Starts at five columns and two rows (title row plus one plan row) until TMPCNTSETClick sets
    // the row count.
    TMPGrid = new platform::StringGrid(kPlanColumns, 2, planBox);
    TMPGrid->setObjectName(QStringLiteral("TMPGrid"));
    TMPGrid->SetEditable(true);
    TMPGrid->setMinimumHeight(150);
    plan->addWidget(TMPGrid, 3, 0, 1, 3);
    left->addWidget(planBox, 2);

    // The register steps.
    auto* stepRow = new QHBoxLayout;
    EModenum = edit("EModenum", "1000", this);
    stepRow->addWidget(new QLabel(QStringLiteral("輸入最大測試模式數量"), this));
    stepRow->addWidget(EModenum);
    stepRow->addStretch(1);
    left->addLayout(stepRow);
    // Row 0 holds the column titles and columns 0 the "Value-i" labels; no row is fixed.
    RegChg = new platform::StringGrid(kRegisterGridColumns, kDefaultRegisterSteps + 1, this);
    RegChg->setObjectName(QStringLiteral("RegChg"));
    RegChg->SetFixedRows(0);
    RegChg->SetEditable(true);
    left->addWidget(RegChg, 3);

    // The results.
    TMPData = new platform::StringGrid(5, 2, this);
    TMPData->setObjectName(QStringLiteral("TMPData"));
    left->addWidget(TMPData, 2);

    // Run choices and commands.
    auto* right = new QVBoxLayout;
    root->addLayout(right);
    auto* times = new QGridLayout;
    Edit2 = edit("Edit2", "20", this);
    PDlyT = edit("PDlyT", "2000", this);
    times->addWidget(new QLabel(QStringLiteral("等待溫度穩定時間"), this), 0, 0);
    times->addWidget(Edit2, 0, 1);
    times->addWidget(new QLabel(QStringLiteral("分"), this), 0, 2);
    times->addWidget(new QLabel(QStringLiteral("Power Supply Delay Time"), this), 1, 0);
    times->addWidget(PDlyT, 1, 1);
    times->addWidget(new QLabel(QStringLiteral("ms"), this), 1, 2);
    right->addLayout(times);
    CADCBRY = new QComboBox(this);
    CADCBRY->setObjectName(QStringLiteral("CADCBRY"));
    CADCBRY->addItems({QStringLiteral("ADC & Brymen"), QStringLiteral("ADC"), QStringLiteral("Brymen")});
    // Index 1 is RunMeasure::Adc, matching the enum's order ADC & meters, ADC, meters.
    CADCBRY->setCurrentIndex(1);
    right->addWidget(CADCBRY);
    CHFULL = check("CHFULL", QStringLiteral("儲存完整檔案"), this);
    FkNOINT = check("FkNOINT", QStringLiteral("不關閉Fluke"), this);
    ChADCTemp = check("ChADCTemp", QStringLiteral("交替測量ADC與溫度"), this);
    for (QCheckBox* box : {CHFULL, FkNOINT, ChADCTemp})
        right->addWidget(box);

    auto* lockBox = new QGroupBox(QStringLiteral("Fluke"), this);
    auto* lock = new QVBoxLayout(lockBox);
    LK330mV = check("LK330mV", QStringLiteral("Lockout  330mV"), lockBox);
    LK3V = check("LK3V", QStringLiteral("Lockout  3.3V"), lockBox);
    LKENTER = button("LKENTER", QStringLiteral("ENTER"), lockBox);
    Button4 = button("Button4", QStringLiteral("STBY"), lockBox);
    for (QWidget* w : std::initializer_list<QWidget*>{LK330mV, LK3V, LKENTER, Button4})
        lock->addWidget(w);
    right->addWidget(lockBox);

    auto* chamberBox = new QGroupBox(QStringLiteral("Chamber"), this);
    auto* chamber = new QHBoxLayout(chamberBox);
    Button1 = button("Button1", QStringLiteral("RUN"), chamberBox);
    Button2 = button("Button2", QStringLiteral("Stop"), chamberBox);
    chamber->addWidget(Button1);
    chamber->addWidget(Button2);
    right->addWidget(chamberBox);

    TBg = button("TBg", QStringLiteral("T-Begin"), this);
    TTest = button("TTest", QStringLiteral("T-Test"), this);
    ENSave = button("ENSave", QStringLiteral("SaveData"), this);
    for (QPushButton* b : {TBg, TTest, ENSave})
        right->addWidget(b);
    right->addStretch(1);

    // The number columns are narrower than the header's own minimum section
    // size (some 26 pixels in the usual styles), which would clamp them.
    for (platform::StringGrid* grid : {TMPGrid, RegChg, TMPData})
        connect(grid, &platform::StringGrid::tableBuilt, this,
            [](QTableWidget* table) { table->horizontalHeader()->setMinimumSectionSize(1); });

    // Each handler is wrapped by guarded(...) before it is connected.
    connect(TMPCNTSET, &QPushButton::clicked, this, guarded(&TTMP::TMPCNTSETClick));
    connect(EModenum, &QLineEdit::returnPressed, this, guarded(&TTMP::EModenumEnter));
    connect(TBg, &QPushButton::clicked, this, guarded(&TTMP::TBgClick));
    connect(TTest, &QPushButton::clicked, this, guarded(&TTMP::TTestClick));
    connect(Button1, &QPushButton::clicked, this, guarded(&TTMP::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guarded(&TTMP::Button2Click));
    connect(Button4, &QPushButton::clicked, this, guarded(&TTMP::FlukeSTBYClick));
    connect(LK330mV, &QCheckBox::clicked, this, guarded(&TTMP::LK330mVClick));
    connect(LK3V, &QCheckBox::clicked, this, guarded(&TTMP::LK3VClick));
    connect(LKENTER, &QPushButton::clicked, this, guarded(&TTMP::LKENTERClick));
    connect(ENSave, &QPushButton::clicked, this, guarded(&TTMP::ENSaveClick));
    connect(TMPData, &platform::StringGrid::cellClicked, this, guarded(&TTMP::TMPDataClick));
}

void TTMP::FormCreate()
{
    // Only the title cells of columns 1 to 4 are written; column 0 stays empty in row 0.
    for (int c = 1; c < kPlanColumns; ++c) {
        TMPGrid->SetCells(c, 0, QString::fromUtf16(kPlanTitles[c - 1]));
        TMPData->SetCells(c, 0, QString::fromUtf16(kResultTitles[c - 1]));
    }
    // Builds the plan rows from the three plan edits and sizes the row-number columns.
    TMPCNTSETClick(); // also sizes column 0 of both grids
    SetTimerEnabled(false);
    // The measure choice is reset to ADC only without signals, through the quiet setter.
    platform::setCurrentIndexQuietly(CADCBRY, static_cast<int>(RunMeasure::Adc));
}

void TTMP::FormClose()
{
    SetTimerEnabled(false);
}

void TTMP::SetTimerEnabled(bool enabled)
{
    if (enabled)
        Timer1->start();
    else
        Timer1->stop();
}

bool TTMP::TimerEnabled() const
{
    return Timer1->isActive();
}

void TTMP::Timer1Timer()
{
    // The repaint picks up result cells the run writes while it is waiting inside its own steps.
    TMPData->Repaint();
}

void TTMP::TMPCNTSETClick()
{
    // A count that is not an integer or is negative, or a start or step that is not a number,
    // leaves both grids unchanged.
    const std::optional<int> count = ParseInteger(ETempCount->text().toStdString());
    const std::optional<double> start = platform::parseDouble(ETMPBG->text().toStdString());
    const std::optional<double> step = platform::parseDouble(ETMPScale->text().toStdString());
    if (!count || *count < 0 || !start || !step) {
        ShowMessage("The plan needs a count of temperatures, a first temperature and a step, as numbers.", false);
        return;
    }
    // The count the plan can actually hold is written back to ETempCount, so the edit always shows
    // the rows built.
    const int fitted = FitPlanCount(*count, *start, *step);
    platform::setTextQuietly(ETempCount, QString::number(fitted));
    // One more row than plan rows in both grids, because row 0 holds the titles.
    TMPGrid->SetRowCount(fitted + 1);
    TMPData->SetRowCount(fitted + 1);
    const std::vector<PlanRowTexts> rows = BuildPlanRows(fitted, *start, *step);
    for (int i = 1; i <= fitted; ++i) {
        TMPGrid->SetCells(0, i, QString::number(i));
        for (int c = 1; c < kPlanColumns; ++c)
            TMPGrid->SetCells(c, i, text(rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(c - 1)]));
        TMPData->SetCells(0, i, QString::number(i));
    }
    // Width depends on the digits of the largest row number; for example, 12 rows need two decimal
    // digits, but the column is at least 20 px.
    const int rowNumbers = NumberColumnWidth(*TMPGrid, 20, static_cast<int>(QString::number(fitted).size()), kDecimalDigits);
    TMPGrid->SetColWidth(0, rowNumbers);
    TMPData->SetColWidth(0, rowNumbers);
}

void TTMP::layoutRegisterGrid(int rows)
{
    RegChg->SetColCount(kRegisterGridColumns);
    // Row 0 holds titles, so there are rows + 1 rows.
    RegChg->SetRowCount(rows + 1);
    RegChg->SetColWidth(0, 60);
    RegChg->SetCells(0, 0, QStringLiteral("Address"));
    RegChg->SetCells(RegisterStepTable::kDelayColumn, 0, QStringLiteral("Delay"));
    RegChg->SetCells(RegisterStepTable::kAcmColumn, 0, QStringLiteral("ACM"));
    // The same counter labels row i and sizes column i, so column widths are set only for columns
    // up to the row count.
    for (int i = 1; i <= rows; ++i) {
        RegChg->SetCells(0, i, QStringLiteral("Value-%1").arg(i));
        if (i <= RegisterStepTable::kRegisterColumns)
            RegChg->SetColWidth(i, NumberColumnWidth(*RegChg, 22, 2, kHexDigits));
        else if (i == RegisterStepTable::kDelayColumn)
            // 40 pixels, or what its title needs in this font.
            RegChg->SetColWidth(i, std::max(40, RegChg->fontMetrics().horizontalAdvance(QStringLiteral("Delay")) + 12));
    }
}

int TTMP::Modenum()
{
    // When the edit's text was not taken as given, it is replaced by the row count actually used.
    const ModeCount mode = ParseModeCount(EModenum->text().toStdString());
    if (mode.Replaced)
        platform::setTextQuietly(EModenum, QString::number(mode.Rows));
    // The register grid and the calibrator and power step forms always get the same number of step
    // rows.
    layoutRegisterGrid(mode.Rows);
    if (forms_.FLUKE)
        forms_.FLUKE->SetStepCount(mode.Rows);
    if (forms_.FPower)
        forms_.FPower->SetStepCount(mode.Rows);
    return mode.Rows;
}

void TTMP::EModenumEnter()
{
    const int rows = Modenum();
    // Enter also re-initialises the calibrator step form to the new row count, which Modenum alone
    // does not do.
    if (forms_.FLUKE)
        forms_.FLUKE->INI(rows);
}

RegisterStepTable TTMP::RegisterSteps() const
{
    // Header comes from grid row 0 and Steps from rows 1 onward, one entry per grid row including
    // empty ones.
    RegisterStepTable table;
    for (int c = 0; c < kRegisterGridColumns; ++c)
        table.Header[static_cast<std::size_t>(c)] = RegChg->Cells(c, 0).toStdString();
    for (int r = 1; r < RegChg->RowCount(); ++r) {
        RegisterStepTable::Row row;
        for (int c = 0; c < kRegisterGridColumns; ++c)
            row[static_cast<std::size_t>(c)] = RegChg->Cells(c, r).toStdString();
        table.Steps.push_back(std::move(row));
    }
    return table;
}

void TTMP::ShowRegisterSteps(const RegisterStepTable& table)
{
    // Column 0 keeps its labels; the table's rows beyond the grid are dropped.
    for (int c = 1; c < kRegisterGridColumns; ++c)
        RegChg->SetCells(c, 0, text(table.Header[static_cast<std::size_t>(c)]));
    // Grid rows past the table's length are cleared rather than left with their old cells.
    for (int r = 1; r < RegChg->RowCount(); ++r) {
        const std::size_t index = static_cast<std::size_t>(r - 1);
        for (int c = 1; c < kRegisterGridColumns; ++c)
            RegChg->SetCells(c, r, index < table.Steps.size() ? text(table.Steps[index][static_cast<std::size_t>(c)]) : QString());
    }
}

void TTMP::titleResultColumns(int steps)
{
    // One column per step plus the row-number column; each step column is titled "D - k".
    TMPData->SetColCount(steps + 1);
    for (int k = 1; k <= steps; ++k)
        TMPData->SetCells(k, 0, QStringLiteral("D - %1").arg(k));
}

void TTMP::SizeResultsToRegisterSteps()
{
    const RegisterStepTable table = RegisterSteps();
    // Uses StepRowCount over the register rows to choose how many step columns the result grid
    // gets.
    titleResultColumns(StepRowCount(table.Steps, static_cast<int>(table.Steps.size())));
}

TemperatureRunSetup TTMP::SetupFromControls()
{
    TemperatureRunSetup setup;
    // Reading the mode count also re-lays out the register grid and the step forms before the
    // steps are read.
    setup.ModeRows = Modenum();
    // One PlanRowTexts entry for each plan grid row after the title row, whether or not its cells
    // are filled.
    for (int r = 1; r < TMPGrid->RowCount(); ++r) {
        PlanRowTexts row;
        for (int c = 1; c < kPlanColumns; ++c)
            row[static_cast<std::size_t>(c - 1)] = TMPGrid->Cells(c, r).toStdString();
        setup.Plan.push_back(row);
    }
    setup.Registers = RegisterSteps();
    if (forms_.FLUKE)
        setup.Fluke = forms_.FLUKE->Steps();
    if (forms_.FPower)
        setup.Power = forms_.FPower->Steps();
    setup.StableMinutesText = Edit2->text().toStdString();
    // The first two plan column titles go into the run as the temperature and humidity titles.
    setup.TemperatureTitle = TMPGrid->Cells(1, 0).toStdString();
    setup.HumidityTitle = TMPGrid->Cells(2, 0).toStdString();
    return setup;
}

TemperatureRunOptions TTMP::Options() const
{
    TemperatureRunOptions options;
    options.PowerDelayText = PDlyT->text().toStdString();
    // currentIndex is -1 on an empty combo box; it is clamped to 0, which means ADC and meters.
    options.Measure = static_cast<RunMeasure>(std::max(CADCBRY->currentIndex(), 0));
    options.FullFile = CHFULL->isChecked();
    options.FlukeNoInit = FkNOINT->isChecked();
    options.AdcAndTemp = ChADCTemp->isChecked();
    return options;
}

void TTMP::startRunWith(void (TemperatureRun::*run)(const TemperatureRunSetup&))
{
    // A second click while running is ignored silently, with no message.
    if (run_->Running())
        return;
    // Clicked inside another command's wait (a capture, say), the run's
    // first step would sign the adapter off under that command: refused, and
    // "Link busy" shown. The run holds the link until it ends.
    const LinkTurn turn = context_.state.Busy.take();
    // Returns quietly when the turn is refused; the turn object is held for the whole blocking run
    // call below.
    if (!turn)
        return;
    const TemperatureRunSetup setup = SetupFromControls();
    // A refused setup is shown as a warning and the run is not started.
    if (const std::string refusal = TemperatureRun::CheckSetup(setup); !refusal.empty()) {
        ShowMessage(refusal, false);
        return;
    }
    ((*run_).*run)(setup);
}

void TTMP::TBgClick()
{
    startRunWith(&TemperatureRun::RunChamber);
}

void TTMP::TTestClick()
{
    startRunWith(&TemperatureRun::RunBench);
}

void TTMP::Button1Click()
{
    // Sends the chamber's run command directly, outside any test run.
    run_->Protocols().ChamberRun();
}

void TTMP::Button2Click()
{
    // Stops the chamber first, then clears the run flag so the run ends at its next check.
    run_->Protocols().ChamberStop();
    run_->Stop();
}

void TTMP::FlukeSTBYClick()
{
    run_->FlukeSTBY();
}

void TTMP::LK330mVClick()
{
    // The two lock boxes exclude each other; the other box is unticked quietly, without firing its
    // own handler.
    if (LK3V->isChecked())
        platform::setCheckedQuietly(LK3V, false);
}

void TTMP::LK3VClick()
{
    if (LK330mV->isChecked())
        platform::setCheckedQuietly(LK330mV, false);
}

void TTMP::LKENTERClick()
{
    run_->RangeLock(LK3V->isChecked(), LK330mV->isChecked());
}

void TTMP::ENSaveClick()
{
    // A message appears only when SaveData reports a file it could not write.
    if (const std::string problem = run_->SaveData(); !problem.empty())
        ShowMessage(problem, false);
}

void TTMP::TMPDataClick()
{
    // Clicking any result cell rebuilds the grid from the run's store.
    run_->RefillResults();
}

void TTMP::ApplySettings(const QmSettings& settings)
{
    // Only the full-file choice is saved and restored between sessions.
    platform::setCheckedQuietly(CHFULL, settings.FullFile);
}

void TTMP::CollectSettings(QmSettings& settings) const
{
    settings.FullFile = CHFULL->isChecked();
}

void TTMP::UseRunServices(std::unique_ptr<TemperatureRunLink> link, std::unique_ptr<TemperatureRunAnalysis> analysis)
{
    // Services are never swapped during a run; a null argument keeps the current service.
    if (run_->Running())
        return;
    if (link)
        link_ = std::move(link);
    if (analysis)
        analysis_ = std::move(analysis);
    // The run is re-pointed every time, even when only one of the two services changed.
    run_->SetServices(*link_, *analysis_);
}

void TTMP::PrepareResults(int planRows, int steps)
{
    // Every step cell of every plan row is blanked, so no results from an earlier run remain.
    TMPData->SetRowCount(planRows + 1);
    titleResultColumns(steps);
    for (int t = 1; t <= planRows; ++t) {
        TMPData->SetCells(0, t, QString::number(t));
        for (int k = 1; k <= steps; ++k)
            TMPData->SetCells(k, t, QString());
    }
}

void TTMP::ShowResult(int step, int planRow, const std::string& value)
{
    TMPData->SetCells(step, planRow, text(value));
}

void TTMP::RunStateChanged(bool running)
{
    // Setup controls are disabled while running so the setup read at the start cannot change,
    // while the run choices stay editable.
    for (QWidget* w : std::initializer_list<QWidget*>{TBg, TTest, TMPCNTSET, EModenum, TMPGrid, RegChg, Edit2})
        w->setEnabled(!running);
    if (forms_.FLUKE)
        forms_.FLUKE->SetStepsEditable(!running);
    if (forms_.FPower)
        forms_.FPower->SetStepsEditable(!running);
}

void TTMP::ShowMessage(const std::string& message, bool runError)
{
    // With no dialog service, messages are dropped.
    if (!context_.dialogs)
        return;
    platform::MessageRequest request;
    request.title = windowTitle();
    request.text = text(message);
    // The chamber run error uses a box with no icon and a Yes button; every other message is a
    // warning with OK.
    request.icon = runError ? platform::MessageIcon::None : platform::MessageIcon::Warning;
    request.buttons = runError ? platform::kButtonYes : platform::kButtonOk;
    context_.dialogs->message(this, request);
}

} // namespace qm::bench
