/*
 * The RAM panel shows one bank of the chip image in a 17 x 17 string grid with a header row and
 * column. It takes its texts and colours from a RamGridModel built over the definition and image
 * on each call. The bank is chosen with the tool-bar buttons or the popup menu, and is stored in
 * Definition.RamBank. Typed hex keys leave an edit pending, which is written to the chip through
 * QmUp on Enter or Tab, when the current cell moves, or when the window is deactivated. A double
 * click edits a cell through the hex keypad form instead. Per-cell marks and hints live in notes_,
 * and they are saved to or loaded from .ram files with the image.
 */
#include "bench/panels/ram_panel.h"

#include "bench/core/bench_state.h"
#include "bench/files/ram_workbook.h"

#include "bench/forms/hex_keypad.h"
#include "bench/core/number_text.h"
#include "bench/forms/qm_up.h"
#include "bench/panels/ram_grid_model.h"
#include "bench/files/ram_image_file.h"
#include "platform/qt/dialog_service.h"
#include "platform/qt/string_grid.h"

#include <QTableWidget>

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace qm::bench {

namespace {
// 16 data columns or rows plus the one header.
constexpr int kGridSize = kRamGridSide + 1;
// Nominal sizes. FormCreate widens them to fit the actual font.
constexpr int kHeaderColWidth = 28;
constexpr int kDataColWidth = 22;
constexpr int kRowHeight = 18;

// The two converters map between the packed colour values of the notes and model and QColor.
QColor toQColor(std::int32_t value)
{
    return QColor(RamColorRed(value), RamColorGreen(value), RamColorBlue(value));
}

std::int32_t fromQColor(const QColor& color)
{
    return RamColorValue(color.red(), color.green(), color.blue());
}

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}
} // namespace

// The constructor builds the tool bar, the grid and the popup menu. The final sizes and the bank
// are set later, in FormCreate.
TQm_RAM::TQm_RAM(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("Qm_RAM"));
    setWindowTitle(QStringLiteral("記憶體"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The bank panels sit in the panel's tool bar.
    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    auto* tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(0, 0, 0, 0);
    for (int n = 0; n < kRamBankCount; ++n) {
        auto* panel = new QToolButton(toolBar);
        panel->setObjectName(QStringLiteral("PBank%1").arg(n));
        panel->setText(QStringLiteral("Bank%1").arg(n));
        panel->setFocusPolicy(Qt::NoFocus);
        // Each button's lambda captures its own bank number.
        connect(panel, &QToolButton::clicked, this, [this, n] { SelectBank(n); });
        tools->addWidget(panel);
        PBank[static_cast<std::size_t>(n)] = panel;
    }
    tools->addStretch(1);
    layout->addWidget(toolBar);

    SGD = new platform::StringGrid(kGridSize, kGridSize, this);
    SGD->setObjectName(QStringLiteral("SGD"));
    SGD->SetFixedCols(1);
    SGD->SetFixedRows(1);
    SGD->SetEditable(false);
    SGD->SetDefaultRowHeight(kRowHeight);
    // The table-level settings are applied when the grid reports its table built, in
    // setUpGridTable.
    connect(SGD, &platform::StringGrid::tableBuilt, this, &TQm_RAM::setUpGridTable);
    layout->addWidget(SGD, 1);
    // Moving the current cell commits any pending typed edit.
    connect(SGD, &platform::StringGrid::currentCellChanged, this, &TQm_RAM::SGDSelectCell);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // The helper adds a named action wired to a member handler and returns it so it can be kept in
    // a field.
    auto item = [this](const char* name, const QString& caption, void (TQm_RAM::*handler)()) {
        QAction* action = PopupMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    SetMark = item("SetMark", QStringLiteral("Set Mark"), &TQm_RAM::SetMarkClick);
    SetMarkNewColor = item("SetMarkNewColor", QStringLiteral("Set Mark(new color)"), &TQm_RAM::SetMarkNewColorClick);
    ResetMark = item("ResetMark", QStringLiteral("Reset Mark"), &TQm_RAM::ResetMarkClick);
    ResetAllMark = item("ResetAllMark", QStringLiteral("Reset All Mark"), &TQm_RAM::ResetAllMarkClick);
    PopupMenu->addSeparator();
    SetHint = item("SetHint", QStringLiteral("Set Hint"), &TQm_RAM::SetHintClick);
    ResetHint = item("ResetHint", QStringLiteral("Reset Hint"), &TQm_RAM::ResetHintClick);
    ResetAllHint = item("ResetAllHint", QStringLiteral("Reset All Hint"), &TQm_RAM::ResetAllHintClick);
    PopupMenu->addSeparator();
    LoadRAMData = item("LoadRAMData", QStringLiteral("Load RAM Data"), &TQm_RAM::LoadRAMDataClick);
    SaveRAMData = item("SaveRAMData", QStringLiteral("Save RAM Data"), &TQm_RAM::SaveRAMDataClick);
    SaveToExcel = item("Excel1", QStringLiteral("Save To excel"), &TQm_RAM::Excel1Click);
    PopupMenu->addSeparator();
    // The menu's bank entries call the same SelectBank as the tool-bar buttons.
    for (int n = 0; n < kRamBankCount; ++n) {
        QAction* action = PopupMenu->addAction(QStringLiteral("RAMBANK%1").arg(n));
        action->setObjectName(QStringLiteral("RAMBANK%1").arg(n));
        connect(action, &QAction::triggered, this, [this, n] { SelectBank(n); });
        RAMBANK[static_cast<std::size_t>(n)] = action;
    }

    PnlHint = new QWidget(this);
    PnlHint->setObjectName(QStringLiteral("PnlHint"));
    LHint = new QLabel(PnlHint);
    LHint->setObjectName(QStringLiteral("LHint"));
    PnlHint->hide();

    // A provisional size from the nominal widths; FormCreate resizes the window again.
    resize(kHeaderColWidth + kRamGridSide * kDataColWidth + 30, kGridSize * kRowHeight + 70);
}

TQm_RAM::~TQm_RAM() = default;

// Fixed-size display: no eliding and no scroll bars. The event filters send key presses on the
// table and mouse presses on its viewport to eventFilter.
void TQm_RAM::setUpGridTable(QTableWidget* table)
{
    table->setTextElideMode(Qt::ElideNone);
    // The header's own minimum would widen the narrow columns again.
    table->horizontalHeader()->setMinimumSectionSize(1);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->installEventFilter(this);
    table->viewport()->installEventFilter(this);
    // The request position is in viewport coordinates, so it is mapped from the viewport to global
    // coordinates.
    connect(table, &QWidget::customContextMenuRequested, this,
            [this, table](const QPoint& at) { PopupMenu->popup(table->viewport()->mapToGlobal(at)); });
}

// Sizes the grid to the font, writes the column headers, and fits the window exactly around the
// grid and tool bar. It then places the window near the primary screen's top-right corner and
// resets the mark colour to grey and the bank to 0.
void TQm_RAM::FormCreate()
{
    int screenWidth = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        screenWidth = screen->geometry().width();
    // The widths are minimums: a larger system font widens them so that
    // "FF" and the row headers are never cut off.
    ensurePolished();
    SGD->ensurePolished();
    const QFontMetrics metrics(SGD->font());
    // Each width is the measured text plus 10 pixels, never below the nominal width. If "FF"
    // measures 16 pixels, the data width becomes max(22, 26) = 26.
    const int headerWidth = std::max(kHeaderColWidth, metrics.horizontalAdvance(QStringLiteral("3F0")) + 10);
    const int dataWidth = std::max(kDataColWidth, metrics.horizontalAdvance(QStringLiteral("FF")) + 10);
    SGD->SetColWidth(0, headerWidth);
    for (int c = 1; c < kGridSize; ++c) {
        SGD->SetColWidth(c, dataWidth);
        SGD->SetCells(c, 0, qtext(RamGridModel::ColHeader(c)));
    }
    // The grid's frame is counted on both sides.
    const int frame = 2 * SGD->FrameWidth();
    const QMargins margins = layout()->contentsMargins();
    const int rowHeight = std::max(kRowHeight, metrics.height() + 4);
    SGD->SetDefaultRowHeight(rowHeight);
    SGD->setMinimumSize(headerWidth + kRamGridSide * dataWidth + frame, kGridSize * rowHeight + frame);
    // The height adds the tool bar, taken from the first bank button's size hint, and the layout
    // spacing between the two.
    resize(SGD->minimumWidth() + margins.left() + margins.right(),
           SGD->minimumHeight() + PBank[0]->sizeHint().height() + layout()->spacing() + margins.top()
               + margins.bottom());
    move(screenWidth - width() - 20, 40);
    dialogColor_ = QColor(128, 128, 128);
    // The bank is set before writeHeaders, which reads it.
    context_.state.Definition.RamBank = 0;
    writeHeaders();
}

void TQm_RAM::FormShow()
{
    DataUpdate(true);
}

// Every show refills the grid as a first fill.
void TQm_RAM::showEvent(QShowEvent* event)
{
    BenchForm::showEvent(event);
    FormShow();
}

void TQm_RAM::changeEvent(QEvent* event)
{
    BenchForm::changeEvent(event);
    // Losing activation commits a pending typed edit.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

// An out-of-range stored bank falls back to 0 without being changed, so headers and addresses stay
// within the table.
int TQm_RAM::bank() const
{
    const int b = context_.state.Definition.RamBank;
    return b >= 0 && b < kRamBankCount ? b : 0;
}

// The model holds references to the definition and image, so each one is used and dropped within
// the call that builds it.
RamGridModel TQm_RAM::model()
{
    return RamGridModel(context_.state.Definition, context_.state.ChipState.RegImage);
}

void TQm_RAM::writeHeaders()
{
    for (int r = 1; r < kGridSize; ++r)
        SGD->SetCells(0, r, qtext(RamGridModel::RowHeader(bank(), r)));
}

// Writes the row headers, then takes the bank's texts from Refill and sets only the cells whose
// text changed. Colours are drawn afterwards, so Look reads the maps as they stand after the
// refill.
void TQm_RAM::DataUpdate(bool firstFill)
{
    writeHeaders();
    const auto texts = model().Refill(bank(), firstFill);
    for (int i = 0; i < kRamBankSize; ++i) {
        // Index to cell: i = 37 gives column 37 % 16 + 1 = 6 and row 37 / 16 + 1 = 3, which is
        // address bank * 256 + 37.
        const int col = i % kRamGridSide + 1;
        const int row = i / kRamGridSide + 1;
        const QString text = qtext(texts[static_cast<std::size_t>(i)]);
        if (SGD->Cells(col, row) != text)
            SGD->SetCells(col, row, text);
    }
    redrawAll();
}

void TQm_RAM::redrawAll()
{
    for (int r = 1; r < kGridSize; ++r)
        for (int c = 1; c < kGridSize; ++c)
            SGDDrawCell(c, r);
    // The bank buttons are recoloured with every full redraw.
    recolourBankPanels();
}

void TQm_RAM::SGDDrawCell(int col, int row)
{
    // Header cells have no address and are skipped, as are items the table does not have.
    const int address = RamGridModel::Address(bank(), col, row);
    QTableWidgetItem* cell = SGD->table()->item(row, col);
    if (address < 0 || cell == nullptr)
        return;
    const RamCellLook look = model().Look(address, notes_);
    cell->setBackground(toQColor(look.Background));
    cell->setForeground(toQColor(look.Text));
    QFont font = cell->font();
    font.setUnderline(look.Underline);
    cell->setFont(font);
    cell->setTextAlignment(Qt::AlignCenter);
}

// The selected bank's button is yellow and raised, the others sunken. The "selected" property is
// set as well.
void TQm_RAM::recolourBankPanels()
{
    for (int n = 0; n < kRamBankCount; ++n) {
        QToolButton* panel = PBank[static_cast<std::size_t>(n)];
        const bool selected = n == bank();
        panel->setProperty("selected", selected);
        panel->setStyleSheet(selected ? QStringLiteral("QToolButton { background: yellow; border: 2px outset gray; }")
                                      : QStringLiteral("QToolButton { border: 2px inset gray; }"));
    }
}

// Out-of-range banks are ignored. The bank is stored first because the headers and DataUpdate read
// it through bank().
void TQm_RAM::SelectBank(int n)
{
    if (n < 0 || n >= kRamBankCount)
        return;
    context_.state.Definition.RamBank = n;
    recolourBankPanels();
    writeHeaders();
    DataUpdate(false);
}

QRect TQm_RAM::CellRect(int col, int row) const
{
    const QTableWidgetItem* cell = SGD->table()->item(row, col);
    // An empty rectangle when the table has no item there.
    return cell ? SGD->table()->visualItemRect(cell) : QRect();
}

// Returns the column in x and the row in y, or (-1, -1) off the cells. Header cells come back as 0
// and are rejected later by Address.
QPoint TQm_RAM::CellAt(QPoint viewportPoint) const
{
    const int row = SGD->table()->rowAt(viewportPoint.y());
    const int col = SGD->table()->columnAt(viewportPoint.x());
    if (row < 0 || col < 0)
        return {-1, -1};
    return {col, row};
}

// -1 for headers, cells outside the bank, and addresses without bits.
int TQm_RAM::existingAddress(int col, int row) const
{
    const int address = RamGridModel::Address(bank(), col, row);
    RamGridModel m(context_.state.Definition, context_.state.ChipState.RegImage);
    return m.Exists(address) ? address : -1;
}

// Menu actions act on the cell under the last mouse press, which a right-click also records, not
// on the current cell.
int TQm_RAM::targetAddress() const
{
    const QPoint cell = CellAt(lastMouse_);
    return existingAddress(cell.x(), cell.y());
}

void TQm_RAM::SGDMouseDown(QPoint viewportPoint)
{
    lastMouse_ = viewportPoint;
}

// Opens the keypad just below the cell, with a caption of the address and shown text, for example
// "Ram0112=3A". The low byte is written only when the keypad returns true and the QmUp form
// exists.
void TQm_RAM::SGDDblClick()
{
    const QPoint cell = CellAt(lastMouse_);
    const int address = existingAddress(cell.x(), cell.y());
    if (address < 0 || forms_.QmPopSelHex == nullptr)
        return;
    const QRect rect = CellRect(cell.x(), cell.y());
    const QPoint at = SGD->table()->viewport()->mapToGlobal(rect.bottomLeft());
    const QString caption = QStringLiteral("Ram") + qtext(IntToHexPad(static_cast<std::uint16_t>(address), 4))
        + QStringLiteral("=") + SGD->Cells(cell.x(), cell.y());
    std::uint32_t value = 0;
    if (forms_.QmPopSelHex->Execute(at.x(), at.y(), value, QStringLiteral("FF"), QStringLiteral("00~FF"), caption,
                                    rect)
        && forms_.QmUp != nullptr)
        forms_.QmUp->WriteByte(address, static_cast<std::uint8_t>(value & 0xFF));
}

// Parses the cell's current text as hex and writes its low byte to the chip.
void TQm_RAM::writeShownValue(int col, int row)
{
    const int address = existingAddress(col, row);
    if (address < 0 || forms_.QmUp == nullptr)
        return;
    const auto value = HexStrToInt(SGD->Cells(col, row).toStdString());
    forms_.QmUp->WriteByte(address, static_cast<std::uint8_t>(value & 0xFF));
}

// Filters one translated key for the current cell. Setting key to 0 and returning false rejects
// it. Header cells reject every key, and cells that do not exist also get their text reset to "-".
// Lower-case hex is upper-cased. Enter and Tab write at once; digits, A to F and Backspace leave
// an edit pending on this cell.
bool TQm_RAM::SGDKeyPress(char& key)
{
    const int col = SGD->Col();
    const int row = SGD->Row();
    if (RamGridModel::Address(bank(), col, row) < 0) {
        key = 0;
        return false;
    }
    if (existingAddress(col, row) < 0) {
        key = 0;
        SGD->SetCells(col, row, QStringLiteral("-"));
        return false;
    }
    if (key >= 'a' && key <= 'f')
        key = static_cast<char>(key - 'a' + 'A');
    const bool accepted = key == '\b' || key == '\t' || key == '\r' || (key >= '0' && key <= '9')
        || (key >= 'A' && key <= 'F');
    if (!accepted) {
        key = 0;
        return false;
    }
    if (key == '\r' || key == '\t') {
        pending_ = false;
        writeShownValue(col, row);
    } else {
        pending_ = true;
        pendingCol_ = col;
        pendingRow_ = row;
    }
    return true;
}

// The pending cell is written, not the newly selected one. Its address is recomputed with the bank
// as it is now, and "-" is restored if no such address exists.
void TQm_RAM::SGDSelectCell(int, int)
{
    if (!pending_)
        return;
    pending_ = false;
    if (existingAddress(pendingCol_, pendingRow_) < 0) {
        SGD->SetCells(pendingCol_, pendingRow_, QStringLiteral("-"));
        return;
    }
    writeShownValue(pendingCol_, pendingRow_);
}

void TQm_RAM::FormDeactivate()
{
    if (!pending_)
        return;
    pending_ = false;
    // writeShownValue checks the address itself.
    writeShownValue(pendingCol_, pendingRow_);
}

// Reset stores the current colour as well. The cell redrawn is the one under the last mouse press,
// the same cell targetAddress chose.
void TQm_RAM::applyMark(int address, bool mark)
{
    if (address < 0 || address >= kRamNoteCount)
        return;
    RamCellNote& note = notes_[static_cast<std::size_t>(address)];
    note.Mark = mark;
    note.MarkColor = fromQColor(dialogColor_);
    const QPoint cell = CellAt(lastMouse_);
    SGDDrawCell(cell.x(), cell.y());
}

void TQm_RAM::SetMarkClick()
{
    applyMark(targetAddress(), true);
}

// A cancelled colour dialog keeps the old colour, but the mark is still set. Without a dialog
// service the current colour is used.
void TQm_RAM::SetMarkNewColorClick()
{
    if (context_.dialogs) {
        if (const auto chosen = context_.dialogs->color(this, dialogColor_))
            dialogColor_ = *chosen;
    }
    SetMarkClick();
}

void TQm_RAM::ResetMarkClick()
{
    applyMark(targetAddress(), false);
}

bool TQm_RAM::ask(const QString& text)
{
    if (context_.dialogs == nullptr)
        return false;
    platform::MessageRequest request;
    request.title = QStringLiteral("Warning");
    request.text = text;
    request.icon = platform::MessageIcon::Warning;
    request.buttons = platform::kButtonYes | platform::kButtonNo;
    // Any answer but No counts as yes; without a dialog service the answer is always no, so resets
    // and overwrites are refused.
    return context_.dialogs->message(this, request) != platform::kButtonNo;
}

void TQm_RAM::report(const QString& text)
{
    // Errors are dropped silently when there is no dialog service.
    if (context_.dialogs == nullptr)
        return;
    platform::MessageRequest request;
    request.title = QStringLiteral("Error");
    request.text = text;
    request.icon = platform::MessageIcon::Critical;
    request.buttons = platform::kButtonOk;
    context_.dialogs->message(this, request);
}

void TQm_RAM::ResetAllMarkClick()
{
    if (!ask(QStringLiteral("Are you sure to reset all mark?")))
        return;
    for (RamCellNote& note : notes_)
        note.Mark = false;
    redrawAll();
}

void TQm_RAM::ResetHintClick()
{
    const int address = targetAddress();
    if (address < 0)
        return;
    // Clears both the hint text and the underline flag of the cell under the last press.
    RamCellNote& note = notes_[static_cast<std::size_t>(address)];
    note.HintText.clear();
    note.Hint = false;
    const QPoint cell = CellAt(lastMouse_);
    SGDDrawCell(cell.x(), cell.y());
}

void TQm_RAM::ResetAllHintClick()
{
    if (!ask(QStringLiteral("Are you sure to reset all Hint?")))
        return;
    for (RamCellNote& note : notes_) {
        note.HintText.clear();
        note.Hint = false;
    }
    redrawAll();
}

void TQm_RAM::SaveRAMDataClick()
{
    if (context_.dialogs == nullptr)
        return;
    platform::FileRequest request;
    request.filter = QStringLiteral("*.ram (*.ram)");
    request.extension = QStringLiteral("ram");
    const auto name = context_.dialogs->saveFileName(this, request);
    if (!name || name->isEmpty())
        return;
    std::error_code error;
    // With the error_code overload, a failed check reads as "does not exist", so no overwrite
    // question is asked.
    if (std::filesystem::exists(std::filesystem::path(name->toStdString()), error)
        && !ask(QStringLiteral("File ") + *name + QStringLiteral(" exist! Overwrite?")))
        return;
    SaveRamFile(name->toStdString());
}

void TQm_RAM::LoadRAMDataClick()
{
    if (context_.dialogs == nullptr)
        return;
    platform::FileRequest request;
    request.filter = QStringLiteral("*.ram (*.ram)");
    request.extension = QStringLiteral("ram");
    const auto name = context_.dialogs->openFileName(this, request);
    if (!name || name->isEmpty())
        return;
    LoadRamFile(name->toStdString());
}

void TQm_RAM::Excel1Click()
{
    if (context_.dialogs == nullptr)
        return;
    platform::FileRequest request;
    // The suggested name is the workbook name in the program folder.
    request.fileName = qtext(context_.programFolder + kRamWorkbookName);
    request.filter = QStringLiteral("*.xlsx (*.xlsx)");
    request.extension = QStringLiteral("xlsx");
    const auto name = context_.dialogs->saveFileName(this, request);
    if (!name || name->isEmpty())
        return;
    std::string error;
    // The workbook gets the image and the address mask only; marks and hints are not written.
    if (!WriteRamWorkbook(name->toStdString(), context_.state.ChipState.RegImage, context_.state.Definition.AddrMaskMap,
                          &error)) {
        report(qtext(error));
        return;
    }
    // Shown as the sheet was always shown: in the spreadsheet program.
    if (context_.dialogs->openDocument(this, *name))
        return;
    // When nothing opens the sheet, the user is told where it was saved.
    platform::MessageRequest where;
    where.title = windowTitle();
    where.text = QStringLiteral("No program opened the sheet. The RAM data is saved in ") + *name;
    where.icon = platform::MessageIcon::Information;
    where.buttons = platform::kButtonOk;
    context_.dialogs->message(this, where);
}

bool TQm_RAM::SaveRamFile(const std::string& fileName)
{
    std::string error;
    // The qualification selects the namespace function rather than this member of the same name.
    if (!qm::bench::SaveRamFile(fileName, context_.state.ChipState.RegImage, context_.state.Definition.AddrMaskMap,
                                notes_, &error)) {
        report(qtext(error)); // names the file and says why
        return false;
    }
    return true;
}

bool TQm_RAM::LoadRamFile(const std::string& fileName)
{
    std::string error;
    // Nothing is applied unless the whole file loads; the error text is shown with the file name.
    const auto contents = qm::bench::LoadRamFile(fileName, &error);
    if (!contents) {
        report(QStringLiteral("Cannot load ") + qtext(fileName) + QStringLiteral(": ") + qtext(error));
        return false;
    }
    const auto& mask = context_.state.Definition.AddrMaskMap;
    for (int a = 0; a < kRamFileAddressCount; ++a) {
        const auto i = static_cast<std::size_t>(a);
        // Each byte's text is combined with the address mask through RamFileByte.
        const std::uint8_t value = RamFileByte(contents->ByteTexts[i], mask[i]);
        // The image only: the panels are refreshed, nothing goes to the chip.
        if (forms_.QmUp != nullptr)
            forms_.QmUp->UpdateByte(a, value);
        else
            context_.state.ChipState.RegImage[i] = value;
    }
    // The grid is refilled first, then the loaded notes replace notes_ and every cell is redrawn,
    // so the loaded marks and hints show.
    DataUpdate(true);
    for (int a = 0; a < kRamFileAddressCount; ++a)
        notes_[static_cast<std::size_t>(a)] = contents->Notes[static_cast<std::size_t>(a)];
    redrawAll();
    return true;
}

bool TQm_RAM::eventFilter(QObject* watched, QEvent* event)
{
    // Viewport mouse presses record the point for the menu and keypad. A double click is also
    // handled here and consumed.
    if (watched == SGD->ViewportIfBuilt()) {
        if (event->type() == QEvent::MouseButtonPress)
            SGDMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseButtonDblClick) {
            SGDMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            SGDDblClick();
            return true;
        }
    } else if (watched == SGD->TableIfBuilt() && event->type() == QEvent::KeyPress) {
        auto* press = static_cast<QKeyEvent*>(event);
        char key = 0;
        // Enter, Tab and Backspace become control characters, and single printable ASCII
        // characters pass as typed; every other key stays 0.
        switch (press->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: key = '\r'; break;
        case Qt::Key_Tab: key = '\t'; break;
        case Qt::Key_Backspace: key = '\b'; break;
        default:
            if (press->text().size() == 1 && press->text().at(0).unicode() >= 0x20
                && press->text().at(0).unicode() < 0x7F)
                key = press->text().at(0).toLatin1();
            break;
        }
        if (key == 0)
            return false; // cursor keys and the like move the selection as usual
        // Each translated key is consumed even when SGDKeyPress rejects it, so the grid never
        // handles it, and Tab does not move the current cell.
        SGDKeyPress(key);
        return true;
    }
    return BenchForm::eventFilter(watched, event);
}

} // namespace qm::bench
