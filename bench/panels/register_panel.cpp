/*
 * Builds and runs the register window: a header with Work and two FSR/IND pairs, program counter
 * and cycle lines, page tabs, and three grids for the bit registers of the current page, the byte
 * registers and the word registers. DataUpdate reads the register image through
 * RegisterHeaderModel and RegisterGridModel and writes only text and colours. User edits come from
 * the pop-up hex selector, the bit menu or hex digits typed into value cells, and each one becomes
 * a byte write through QmUp; the panel then waits for the image to show the result. eventFilter
 * routes presses, double-clicks and keys from the header panels and grid tables to the handlers. A
 * press on a grid viewport is only recorded, so a later double-click knows which grid and cell it
 * hit.
 */
#include "bench/panels/register_panel.h"

#include "bench/core/bench_state.h"
#include "bench/forms/hex_keypad.h"
#include "bench/core/number_text.h"
#include "bench/forms/qm_base.h"
#include "bench/forms/qm_up.h"
#include "platform/qt/string_grid.h"

#include <QTableWidget>

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm::bench {

namespace {

QString qtext(const std::string& s) { return QString::fromStdString(s); }

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A raised frame with a zero-spacing horizontal layout, so the labels callers add through layout()
// read as one line.
QFrame* makePairPanel(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    return frame;
}

// Every grid gets kRegisterGridColumns columns and no rows; rows are set later when lists are
// filled. The bit grid passes fixedCols 1 so its name column stays fixed.
platform::StringGrid* makeGrid(QWidget* parent, const char* name, int fixedCols)
{
    auto* grid = new platform::StringGrid(kRegisterGridColumns, 0, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetFixedRows(0);
    grid->SetFixedCols(fixedCols);
    grid->SetDefaultRowHeight(18);
    return grid;
}

// Background of unchanged name cells and of tabs that are not the current page.
const QColor kButtonFace(240, 240, 240);

// Room beside a cell's text for the cell's own margins and grid line.
constexpr int kCellPadding = 12;
// No column is narrower than this text, so an empty grid shows its columns.
const QString kNarrowestColumnText = QStringLiteral("00000000");
const QColor kSilver(192, 192, 192);

// Every grid cell is drawn centred horizontally and aligned to the top.
void paintCell(platform::StringGrid* grid, int col, int row, const QColor& background, const QColor& text)
{
    grid->PaintCell(col, row, background, text, Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace

// The grids' tables do not exist yet at this point, so their event filters and column fitting are
// attached later through the tableBuilt signal.
TQm_Reg2::TQm_Reg2(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("Qm_Reg2"));
    setWindowTitle(QStringLiteral("暫存器"));
    resize(560, 460);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    top->setSpacing(2);

    auto* header = new QHBoxLayout;
    PnlWork_B = makePairPanel(this, "PnlWork_B");
    PnlWork_B->layout()->addWidget(makeLabel(PnlWork_B, "PnlWork_BCaption", QStringLiteral(" Work:")));
    PnlWork = makeLabel(PnlWork_B, "PnlWork", QStringLiteral("00"));
    PnlWork_B->layout()->addWidget(PnlWork);
    header->addWidget(PnlWork_B);

    PnlIND0_B = makePairPanel(this, "PnlIND0_B");
    Panel10 = makeLabel(PnlIND0_B, "Panel10", QStringLiteral(" IND0: M["));
    PnlIND0_1 = makeLabel(PnlIND0_B, "PnlIND0_1", QStringLiteral("000"));
    Panel13 = makeLabel(PnlIND0_B, "Panel13", QStringLiteral("]="));
    PnlIND0_2 = makeLabel(PnlIND0_B, "PnlIND0_2", QStringLiteral("00"));
    // The four labels are added in reading order: caption, FSR address, "]=" and the IND value.
    for (QWidget* w : {static_cast<QWidget*>(Panel10), static_cast<QWidget*>(PnlIND0_1),
                       static_cast<QWidget*>(Panel13), static_cast<QWidget*>(PnlIND0_2)})
        PnlIND0_B->layout()->addWidget(w);
    header->addWidget(PnlIND0_B);

    PnlIND1_B = makePairPanel(this, "PnlIND1_B");
    Panel2 = makeLabel(PnlIND1_B, "Panel2", QStringLiteral(" IND1: M["));
    PnlIND1_1 = makeLabel(PnlIND1_B, "PnlIND1_1", QStringLiteral("000"));
    Panel5 = makeLabel(PnlIND1_B, "Panel5", QStringLiteral("]="));
    PnlIND1_2 = makeLabel(PnlIND1_B, "PnlIND1_2", QStringLiteral("00"));
    for (QWidget* w : {static_cast<QWidget*>(Panel2), static_cast<QWidget*>(PnlIND1_1),
                       static_cast<QWidget*>(Panel5), static_cast<QWidget*>(PnlIND1_2)})
        PnlIND1_B->layout()->addWidget(w);
    header->addWidget(PnlIND1_B);
    top->addLayout(header);

    auto* lines = new QHBoxLayout;
    PnlPC = makeLabel(this, "PnlPC", QString());
    PnlCycle = makeLabel(this, "PnlCycle", QString());
    lines->addWidget(PnlPC);
    lines->addWidget(PnlCycle);
    top->addLayout(lines);

    TBar = new QWidget(this);
    TBar->setObjectName(QStringLiteral("TBar"));
    auto* tabs = new QHBoxLayout(TBar);
    tabs->setContentsMargins(0, 0, 0, 0);
    // Object names are kept as they are; index p of this array is page p.
    static const char* const kTabNames[] = {"PPage1", "PPAGE2", "PPAGE3", "PPAGE4"};
    for (int p = 0; p < 4; ++p) {
        auto* tab = new QToolButton(this);
        tab->setObjectName(QString::fromLatin1(kTabNames[p]));
        tab->setText(QStringLiteral("PAGE%1").arg(p + 1));
        tab->setAutoFillBackground(true);
        tab->setVisible(false); // a chip load shows the tabs of the pages it reads
        connect(tab, &QToolButton::clicked, this, [this, p] { PageTabClick(p); });
        tabs->addWidget(tab);
        PPage[static_cast<std::size_t>(p)] = tab;
    }
    tabs->addStretch();
    BtMore = new QToolButton(TBar);
    BtMore->setObjectName(QStringLiteral("BtMore"));
    BtMore->setText(QStringLiteral("more"));
    BtMore->setVisible(false);
    top->addWidget(TBar);

    SREG = makeGrid(this, "SREG", 1);
    top->addWidget(SREG, 3);
    Panel1 = makeLabel(this, "Panel1", QStringLiteral("Byte "));
    top->addWidget(Panel1);
    SByteReg = makeGrid(this, "SByteReg", 0);
    top->addWidget(SByteReg, 2);
    Panel3 = makeLabel(this, "Panel3", QStringLiteral("Word"));
    top->addWidget(Panel3);
    SWordReg = makeGrid(this, "SWordReg", 0);
    top->addWidget(SWordReg, 1);
    // When the current cell of a byte or word grid moves, a value still being typed there is
    // written.
    for (platform::StringGrid* g : {SByteReg, SWordReg})
        connect(g, &platform::StringGrid::currentCellChanged, this, [this, g] { ValueGridCellMoved(g); });
    // setUpGridTable runs whenever a grid builds its table, including any rebuild.
    for (platform::StringGrid* g : {SREG, SByteReg, SWordReg})
        connect(g, &platform::StringGrid::tableBuilt, this, &TQm_Reg2::setUpGridTable);

    // These panels get filters so a left press on them opens a menu; PnlWork needs its own because
    // it covers part of PnlWork_B.
    for (QWidget* w : {static_cast<QWidget*>(PnlWork_B), static_cast<QWidget*>(PnlWork),
                       static_cast<QWidget*>(PnlPC), static_cast<QWidget*>(PnlIND0_B),
                       static_cast<QWidget*>(PnlIND1_B)})
        w->installEventFilter(this);
    // Every label inside an IND pair is filtered too, so a press on any part of the pair opens
    // that pair's menu; eventFilter recognises them by their parent.
    for (QFrame* pair : {PnlIND0_B, PnlIND1_B})
        for (QLabel* inner : pair->findChildren<QLabel*>())
            inner->installEventFilter(this);

    PMenuIND = new QMenu(this);
    PMenuIND->setObjectName(QStringLiteral("PMenuIND"));
    PMIND_IND = PMenuIND->addAction(QStringLiteral("更改儲存值"));
    PMIND_IND->setObjectName(QStringLiteral("PMIND_IND"));
    PMIND_FSR = PMenuIND->addAction(QStringLiteral("更改位址"));
    PMIND_FSR->setObjectName(QStringLiteral("PMIND_FSR"));
    PMenuIND->addSeparator();
    // Two empty hidden actions are kept after the separator.
    for (int i = 0; i < 2; ++i)
        PMenuIND->addAction(QString())->setVisible(false);
    connect(PMIND_IND, &QAction::triggered, this, [this] { PMIND_INDClick(); });
    connect(PMIND_FSR, &QAction::triggered, this, [this] { PMIND_FSRClick(); });

    PMenuBit = new QMenu(this);
    PMenuBit->setObjectName(QStringLiteral("PMenuBit"));
    PMBitSet = PMenuBit->addAction(QStringLiteral("=1"));
    PMBitSet->setObjectName(QStringLiteral("PMBitSet"));
    PMBitClr = PMenuBit->addAction(QStringLiteral("=0"));
    PMBitClr->setObjectName(QStringLiteral("PMBitClr"));
    connect(PMBitSet, &QAction::triggered, this, [this] { PMBitSetClick(); });
    connect(PMBitClr, &QAction::triggered, this, [this] { PMBitClrClick(); });

    PMenuReg = new QMenu(this);
    PMenuReg->setObjectName(QStringLiteral("PMenuReg"));
    PMRegModify = PMenuReg->addAction(QStringLiteral("更改儲存值"));
    PMRegModify->setObjectName(QStringLiteral("PMRegModify"));
    connect(PMRegModify, &QAction::triggered, this, [this] { PMRegModifyClick(); });
}

TQm_Reg2::~TQm_Reg2() = default;

// Columns are fitted first so the width is final before the window is placed with 20 and 40 pixel
// gaps from the screen's right and bottom edges. regPanel_ starts as the Work panel so
// PMRegModifyClick has a target even before the first click.
void TQm_Reg2::FormCreate()
{
    fitColumns();
    // At the right and bottom of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() - width() - 20, area.height() - height() - 40);
    }
    regPanel_ = PnlWork_B;
}

// The table itself carries key presses and its viewport carries mouse events, so both are
// filtered; the column width worked out by fitColumns is applied to the new table.
void TQm_Reg2::setUpGridTable(QTableWidget* table)
{
    table->installEventFilter(this);
    table->viewport()->installEventFilter(this);
    fitTableColumns(table);
}

void TQm_Reg2::fitTableColumns(QTableWidget* table) const
{
    // The columns share what the grid has beyond their width, never less.
    QHeaderView* header = table->horizontalHeader();
    header->setMinimumSectionSize(columnWidth_);
    header->setSectionResizeMode(QHeaderView::Stretch);
}

// The column width is the widest text of any cell in the three grids, but never narrower than
// kNarrowestColumnText, plus kCellPadding; a widest text of 60 pixels gives 72. Each grid needs
// its column count times that width, plus both frame edges and a scroll bar, and the widest grid
// sets the window's required width. Tables not built yet are skipped here and fitted in
// setUpGridTable.
void TQm_Reg2::fitColumns()
{
    const std::array<platform::StringGrid*, 3> grids{SREG, SByteReg, SWordReg};
    const QFontMetrics metrics(SREG->font());
    int widest = metrics.horizontalAdvance(kNarrowestColumnText);
    for (const platform::StringGrid* grid : grids)
        for (int row = 0; row < grid->RowCount(); ++row)
            for (int col = 0; col < grid->ColCount(); ++col)
                widest = std::max(widest, metrics.horizontalAdvance(grid->Cells(col, row)));
    columnWidth_ = widest + kCellPadding;
    int gridWidth = 0;
    for (platform::StringGrid* grid : grids) {
        if (QTableWidget* table = grid->TableIfBuilt())
            fitTableColumns(table);
        gridWidth = std::max(gridWidth, grid->ColCount() * columnWidth_ + 2 * grid->FrameWidth()
                                            + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid));
    }
    // A panel that is not on the screen opens wide enough for every column;
    // one the user sees keeps the size the user gave it.
    const QMargins margins = layout()->contentsMargins();
    const int needed = gridWidth + margins.left() + margins.right();
    if (!isVisible() && width() < needed)
        resize(needed, height());
}

// Null when there is no QmBase; DataUpdate then draws only the header.
RegisterLists* TQm_Reg2::lists() const
{
    return forms_.QmBase ? forms_.QmBase->Lists() : nullptr;
}

const RegisterImage& TQm_Reg2::image() const
{
    return context_.state.ChipState.RegImage;
}

RegisterGridModel TQm_Reg2::model(RegisterLists& lists)
{
    return RegisterGridModel(context_.state.Definition, lists, image());
}

// False when there is no QmUp or WriteByte reports failure.
bool TQm_Reg2::write(int address, std::uint8_t value)
{
    return forms_.QmUp != nullptr && forms_.QmUp->WriteByte(address, value);
}

// A changed value is white on blue and an unchanged one is blue on white. Auto-fill is needed for
// a QLabel to paint its Window colour at all.
void TQm_Reg2::ColorPanel(QLabel* panel, bool changed)
{
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, changed ? QColor(Qt::blue) : QColor(Qt::white));
    pal.setColor(QPalette::WindowText, changed ? QColor(Qt::white) : QColor(Qt::blue));
    panel->setAutoFillBackground(true);
    panel->setPalette(pal);
}

// The header is drawn first and always, even without register lists. The header model stores what
// it shows, so a second call on the same image draws the header with no change marks. The grid
// models mark changes whatever firstFill is.
void TQm_Reg2::DataUpdate(bool firstFill)
{
    const RegisterHeaderView h = header_.Refresh(image(), firstFill);
    PnlWork->setText(qtext(IntToHexPad(h.work, 2)));
    ColorPanel(PnlWork, h.workChanged);
    // Nothing in the image counts program steps or cycles.
    PnlPC->setText(QStringLiteral(" Program Counter: 0"));
    PnlCycle->setText(QStringLiteral(" Cycle: 0000 0000"));
    // FSR values are shown with three hex digits and IND values with two.
    PnlIND0_1->setText(qtext(IntToHexPad(h.fsr0, 3)));
    PnlIND0_2->setText(qtext(IntToHexPad(h.ind0, 2)));
    PnlIND1_1->setText(qtext(IntToHexPad(h.fsr1, 3)));
    PnlIND1_2->setText(qtext(IntToHexPad(h.ind1, 2)));
    ColorPanel(PnlIND0_1, h.fsr0Changed);
    ColorPanel(PnlIND0_2, h.ind0Changed);
    ColorPanel(PnlIND1_1, h.fsr1Changed);
    ColorPanel(PnlIND1_2, h.ind1Changed);

    RegisterLists* l = lists();
    if (!l)
        return;
    RegisterGridModel m = model(*l);
    if (l->BitRegList.Count() > 0) {
        m.RefreshBits();
        paintBitGrid(m, *l);
    }
    m.RefreshBytes();
    // Each byte entry's value row gets its hex text before the grid is coloured.
    for (int i = 0; i < l->ByteRegList.Count(); ++i) {
        const GridCell c = ValueCell(i);
        // A value the user is typing stays until it is written or dropped.
        if (!(editPending_ && editGrid_ == SByteReg && editCol_ == c.col && editRow_ == c.row))
            SByteReg->SetCells(c.col, c.row, qtext(m.ByteValueText(i)));
    }
    paintValueGrid(SByteReg, m, l->ByteRegList.Count(), false);
    m.RefreshWords();
    for (int i = 0; i < l->WordRegList.Count(); ++i) {
        const GridCell c = ValueCell(i);
        if (!(editPending_ && editGrid_ == SWordReg && editCol_ == c.col && editRow_ == c.row))
            SWordReg->SetCells(c.col, c.row, qtext(m.WordValueText(i)));
    }
    paintValueGrid(SWordReg, m, l->WordRegList.Count(), true);
}

// The current page's tab is coloured by its index (yellow, green, red, white) and drawn flat.
// Other tabs get the button face and are auto-raised. The "selected" property is available to
// style sheets.
void TQm_Reg2::paintTabs()
{
    static const QColor kTabColours[] = {Qt::yellow, Qt::green, Qt::red, Qt::white};
    const int page = context_.state.Definition.RegPage;
    for (int p = 0; p < 4; ++p) {
        QToolButton* tab = PPage[static_cast<std::size_t>(p)];
        const bool current = p == page;
        QPalette pal = tab->palette();
        pal.setColor(QPalette::Button, current ? kTabColours[p] : kButtonFace);
        tab->setPalette(pal);
        tab->setAutoRaise(!current);
        tab->setProperty("selected", current);
    }
}

// Grid row r shows bit entry first + r of the current page. Drawing stops at whichever comes
// first, the grid's row count or the page's end. Column 0 shows whether the entry's address
// changed, and columns 1..8 show set bits as blue on white.
void TQm_Reg2::paintBitGrid(RegisterGridModel& m, RegisterLists&)
{
    paintTabs();
    int first = 0, end = 0;
    rkrr(first, end);
    for (int row = 0; row < SREG->RowCount() && first + row < end; ++row) {
        const int index = first + row;
        if (m.BitEntryChanged(index))
            paintCell(SREG, 0, row, Qt::blue, Qt::white);
        else
            paintCell(SREG, 0, row, kButtonFace, Qt::black);
        for (int col = 1; col <= 8 && col < SREG->ColCount(); ++col) {
            if (m.BitSet(index, col))
                paintCell(SREG, col, row, Qt::white, Qt::blue);
            else
                paintCell(SREG, col, row, kSilver, Qt::black);
        }
    }
}

// Odd rows are value rows and are always white. Even rows are name rows and turn blue when their
// entry changed. Cells past the list's count keep the plain look.
void TQm_Reg2::paintValueGrid(platform::StringGrid* grid, RegisterGridModel& m, int count, bool words)
{
    for (int row = 0; row < grid->RowCount(); ++row) {
        for (int col = 0; col < grid->ColCount(); ++col) {
            if (row % 2 == 1) {
                paintCell(grid, col, row, Qt::white, Qt::black);
                continue;
            }
            const int index = EntryAtCell(col, row);
            const bool changed = index >= 0 && index < count && (words ? m.WordEntryChanged(index) : m.ByteEntryChanged(index));
            if (changed)
                paintCell(grid, col, row, Qt::blue, Qt::white);
            else
                paintCell(grid, col, row, kButtonFace, Qt::black);
        }
    }
}

// The current page's slice of the bit list; without lists the page is empty.
void TQm_Reg2::rkrr(int& first, int& end) const
{
    const RegisterLists* l = lists();
    const ChipDefinition& def = context_.state.Definition;
    const RegisterPageRange r = PageRange(def.BitPageCounts, def.RegPage, l ? l->BitRegList.Count() : 0);
    first = r.first;
    end = r.end;
}

// Rebuilds the bit grid for the current page, with the entry name in column 0 and bit names in
// columns 1..8. It then refits the columns, because the names set the width, and redraws with
// firstFill so the header shows no change marks.
void TQm_Reg2::SWSREG()
{
    int first = 0, end = 0;
    rkrr(first, end);
    SREG->SetRowCount(end - first);
    if (RegisterLists* l = lists()) {
        for (int k = first; k < end; ++k) {
            const BitRegisterEntry* e = l->BitRegList.Items(k);
            if (!e)
                continue;
            SREG->SetCells(0, k - first, qtext(e->Name));
            for (int b = 0; b < 8; ++b)
                SREG->SetCells(b + 1, k - first, qtext(e->Bits[static_cast<std::size_t>(b)].Name));
        }
    }
    fitColumns();
    DataUpdate(true);
}

// Pages outside 0..kRegisterPageCount-1 are ignored. The page is stored in the shared chip
// definition, where rkrr and paintTabs read it.
void TQm_Reg2::PageTabClick(int page)
{
    if (page < 0 || page >= kRegisterPageCount)
        return;
    context_.state.Definition.RegPage = page;
    SWSREG();
}

// The global point just below the control's lower-left corner, where menus and the hex selector
// open.
QPoint TQm_Reg2::lowerLeft(QWidget* control) const
{
    return control->mapToGlobal(QPoint(0, control->height()));
}

// Returns false when there is no selector or when Execute returns false; value is only meaningful
// when it returns true. A null cell means the control's own rectangle, mapped to screen
// coordinates, is passed instead.
bool TQm_Reg2::PopHexAt(QWidget* control, const QString& caption, std::uint32_t& value, const QString& maximum,
                        const QString& range, const QRect& cell)
{
    if (forms_.QmPopSelHex == nullptr)
        return false;
    const QPoint at = lowerLeft(control);
    const QRect rect = cell.isNull() ? QRect(control->mapToGlobal(QPoint(0, 0)), control->size()) : cell;
    return forms_.QmPopSelHex->Execute(at.x(), at.y(), value, maximum, range, caption, rect);
}

void TQm_Reg2::OpenMenu(QMenu* menu, QPoint globalPos)
{
    menu->popup(globalPos);
}

// A press on the Work value counts as a press on the Work panel. A press on PnlPC stores PnlPC,
// and PMRegModifyClick then does nothing.
void TQm_Reg2::RegPanelClick(QWidget* panel)
{
    regPanel_ = panel == PnlWork ? PnlWork_B : panel;
    OpenMenu(PMenuReg, lowerLeft(panel));
}

// Only the Work panel has a value to modify here. The selector offers 00~FF, and the low byte of
// the answer goes to the Work address.
void TQm_Reg2::PMRegModifyClick()
{
    if (regPanel_ != PnlWork_B)
        return;
    std::uint32_t value = 0;
    const QString caption = QStringLiteral("Work=") + qtext(IntToHexPad(ImageByte(image(), kWorkAddress), 2));
    if (PopHexAt(PnlWork_B, caption, value, QStringLiteral("FF"), QStringLiteral("00~FF")))
        write(kWorkAddress, static_cast<std::uint8_t>(value & 0xFF));
}

// Any pair other than 1 is taken as 0. The FSR item's text names the pair so the same menu serves
// both.
void TQm_Reg2::IndPanelClick(int pair)
{
    indSelect_ = pair == 1 ? 1 : 0;
    indPanel_ = indSelect_ == 0 ? PnlIND0_B : PnlIND1_B;
    PMIND_FSR->setText(indSelect_ == 0 ? QStringLiteral("Modify FSR0") : QStringLiteral("Modify FSR1"));
    OpenMenu(PMenuIND, lowerLeft(indPanel_));
}

// The target address is the FSR value read from the image when the item is chosen; with FSR0 =
// 0x020, the new byte is written to address 0x20.
void TQm_Reg2::PMIND_INDClick()
{
    const int a = FsrValue(image(), indSelect_);
    std::uint32_t value = 0;
    const QString caption = (indSelect_ == 0 ? QStringLiteral("IND0=") : QStringLiteral("IND1="))
                          + qtext(IntToHexPad(ImageByte(image(), a), 2));
    QWidget* at = indPanel_ ? indPanel_ : PnlIND0_B;
    if (PopHexAt(at, caption, value, QStringLiteral("FF"), QStringLiteral("00~FF")))
        write(a, static_cast<std::uint8_t>(value & 0xFF));
}

// The new FSR value becomes two writes, high address first, through FsrWrites.
void TQm_Reg2::PMIND_FSRClick()
{
    std::uint32_t value = 0;
    const QString caption = (indSelect_ == 0 ? QStringLiteral("FSR0=") : QStringLiteral("FSR1="))
                          + qtext(IntToHexPad(FsrValue(image(), indSelect_), 3));
    QWidget* at = indPanel_ ? indPanel_ : PnlIND0_B;
    if (!PopHexAt(at, caption, value, QStringLiteral("FFF"), QStringLiteral("000~FFF")))
        return;
    for (const auto& [address, byte] : FsrWrites(indSelect_, value))
        write(address, byte);
}

// An empty QRect when the cell has no item.
QRect TQm_Reg2::CellRect(platform::StringGrid* grid, int col, int row) const
{
    const QTableWidgetItem* cell = grid->table()->item(row, col);
    return cell ? grid->table()->visualItemRect(cell) : QRect();
}

// Returns (-1, -1) when the point is outside every row or column of the table.
QPoint TQm_Reg2::CellAt(platform::StringGrid* grid, QPoint viewportPoint) const
{
    const int row = grid->table()->rowAt(viewportPoint.y());
    const int col = grid->table()->columnAt(viewportPoint.x());
    if (row < 0 || col < 0)
        return {-1, -1};
    return {col, row};
}

// Only the grid and point are recorded; the double-click handlers use them and do nothing when the
// last press was in another grid.
void TQm_Reg2::MouseDown(platform::StringGrid* grid, QPoint viewportPoint)
{
    mouseGrid_ = grid;
    mouse_ = viewportPoint;
}

void TQm_Reg2::SREGMouseDown(QPoint viewportPoint)
{
    MouseDown(SREG, viewportPoint);
}

// The clicked row maps to bit entry first + row of the current page. Column 0 opens the hex
// selector for the whole byte, and columns 1..8 open the bit menu for that bit when BitMenuAllowed
// permits.
void TQm_Reg2::SREGDblClick()
{
    RegisterLists* l = lists();
    if (!l || mouseGrid_ != SREG)
        return;
    const QPoint cell = CellAt(SREG, mouse_);
    int first = 0, end = 0;
    rkrr(first, end);
    if (cell.y() < 0 || cell.y() >= end - first || cell.y() >= SREG->RowCount())
        return;
    const BitRegisterEntry* e = l->BitRegList.Items(first + cell.y());
    if (!e)
        return;
    const QRect rect = CellRect(SREG, cell.x(), cell.y());
    if (cell.x() == 0) {
        std::uint32_t value = 0;
        const QString caption = QStringLiteral("Ram") + qtext(IntToHexPad(e->Address, 3)) + QStringLiteral("=")
                              + qtext(e->Name);
        // The cell rectangle is in viewport coordinates, so it is mapped to the screen for the
        // selector's position and its rectangle.
        const QPoint at = SREG->table()->viewport()->mapToGlobal(rect.bottomLeft());
        const QRect screenRect(SREG->table()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
        if (forms_.QmPopSelHex
            && forms_.QmPopSelHex->Execute(at.x(), at.y(), value, QStringLiteral("FF"), QStringLiteral("00~FF"),
                                           caption, screenRect))
            write(e->Address, static_cast<std::uint8_t>(value & 0xFF));
        return;
    }
    if (!BitMenuAllowed(*e, cell.x())) {
        return;
    }
    bitAddress_ = e->Address;
    // Column 1 is bit 7 and column 8 is bit 0, matching BitSet.
    bitIndex_ = 8 - cell.x();
    bitMenuOwner_ = SREG;
    // The grid has no text of its own, so the items read "=1" and "=0".
    PMBitSet->setText(QStringLiteral("=1"));
    PMBitClr->setText(QStringLiteral("=0"));
    OpenMenu(PMenuBit, SREG->table()->viewport()->mapToGlobal(rect.bottomLeft()));
}

// Read-modify-write from the image: with byte 0x05 and bit 7, 0x85 is written.
void TQm_Reg2::PMBitSetClick()
{
    write(bitAddress_, WithBit(ImageByte(image(), bitAddress_), bitIndex_, true));
}

void TQm_Reg2::PMBitClrClick()
{
    write(bitAddress_, WithBit(ImageByte(image(), bitAddress_), bitIndex_, false));
}

// Returns -1 outside the grid, without lists, or past the list's count; either row of a pair gives
// the pair's entry.
int TQm_Reg2::existingEntry(platform::StringGrid* grid, int col, int row) const
{
    const RegisterLists* l = lists();
    if (!l || col < 0 || row < 0 || col >= grid->ColCount() || row >= grid->RowCount())
        return -1;
    const int count = grid == SWordReg ? l->WordRegList.Count() : l->ByteRegList.Count();
    const int index = EntryAtCell(col, row);
    return index >= 0 && index < count ? index : -1;
}

// Only name rows (even rows) open the hex selector, because value rows are for typing. A word
// takes four digits and is written as two bytes, high first; a byte takes two digits.
void TQm_Reg2::ValueGridDblClick(platform::StringGrid* grid)
{
    RegisterLists* l = lists();
    if (!l || mouseGrid_ != grid)
        return;
    const QPoint cell = CellAt(grid, mouse_);
    const int index = existingEntry(grid, cell.x(), cell.y());
    if (index < 0 || cell.y() % 2 != 0)
        return;
    const QRect rect = CellRect(grid, cell.x(), cell.y());
    const QPoint at = grid->table()->viewport()->mapToGlobal(rect.bottomLeft());
    const QRect screenRect(grid->table()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    if (!forms_.QmPopSelHex)
        return;
    std::uint32_t value = 0;
    if (grid == SWordReg) {
        const WordRegisterEntry* e = l->WordRegList.Items(index);
        if (forms_.QmPopSelHex->Execute(at.x(), at.y(), value, QStringLiteral("FFFF"), QStringLiteral("0000~FFFF"),
                                        QStringLiteral("Ram") + qtext(e->Name), screenRect)) {
            const WordRegisterEntry entry = *e;
            for (const auto& [address, byte] : WordWrites(entry, value))
                write(address, byte);
        }
        return;
    }
    const ByteRegisterEntry* e = l->ByteRegList.Items(index);
    const int address = e->Address;
    if (forms_.QmPopSelHex->Execute(at.x(), at.y(), value, QStringLiteral("FF"), QStringLiteral("00~FF"),
                                    QStringLiteral("Ram") + qtext(IntToHexPad(e->Address, 3)) + QStringLiteral("=")
                                        + qtext(e->Name),
                                    screenRect))
        write(address, static_cast<std::uint8_t>(value & 0xFF));
}

// Only value rows (odd rows) of existing entries are written. The cell's text is read as hex: "A5"
// in a byte cell writes 0xA5, and a word cell becomes two writes through WordWrites.
void TQm_Reg2::commitValueCell(platform::StringGrid* grid, int col, int row)
{
    RegisterLists* l = lists();
    const int index = existingEntry(grid, col, row);
    if (!l || index < 0 || row % 2 != 1)
        return;
    const std::uint32_t value = HexStrToInt(grid->Cells(col, row).toStdString());
    if (grid == SWordReg) {
        const WordRegisterEntry entry = *l->WordRegList.Items(index);
        for (const auto& [address, byte] : WordWrites(entry, value))
            write(address, byte);
    } else {
        write(l->ByteRegList.Items(index)->Address, static_cast<std::uint8_t>(value & 0xFF));
    }
}

// Keys only act on value rows of existing entries, and true means the key was used. A typed digit
// keeps only the last 2 (byte) or 4 (word) digits, so typing 1, 2, 3 into a byte cell leaves "23".
// Digits and backspace record the cell as pending so DataUpdate leaves its text alone. Commit
// clears that mark before writing the cell.
bool TQm_Reg2::ValueGridKeyPress(platform::StringGrid* grid, char key)
{
    const int col = grid->Col();
    const int row = grid->Row();
    if (existingEntry(grid, col, row) < 0 || row % 2 != 1)
        return false;
    const int digits = grid == SWordReg ? 4 : 2;
    switch (ClassifyHexKey(key)) {
    case HexKeyAction::Discard:
        return false;
    case HexKeyAction::Commit:
        editPending_ = false;
        commitValueCell(grid, col, row);
        return true;
    case HexKeyAction::Backspace: {
        QString text = grid->Cells(col, row);
        text.chop(1);
        grid->SetCells(col, row, text);
        editPending_ = true;
        editGrid_ = grid;
        editCol_ = col;
        editRow_ = row;
        return true;
    }
    case HexKeyAction::Append:
        editPending_ = true;
        editGrid_ = grid;
        editCol_ = col;
        editRow_ = row;
        grid->SetCells(col, row, qtext(AppendHexDigit(grid->Cells(col, row).toStdString(), key, digits)));
        return true;
    }
    return false;
}

void TQm_Reg2::ValueGridCellMoved(platform::StringGrid* grid)
{
    if (!editPending_ || editGrid_ != grid)
        return;
    // The typed value goes to the register of the cell it was typed into.
    editPending_ = false;
    commitValueCell(grid, editCol_, editRow_);
}

// A press on a grid viewport is recorded and passed on (false) so the grid still moves its current
// cell. A left press on a header panel opens that panel's menu and is consumed. Double-clicks on
// the viewports go to their handlers. Keys on the byte and word tables become characters: Return,
// Enter, Tab and Backspace map to control characters and other single ASCII text is kept. Keys
// without a character, such as the arrows, reach the table.
bool TQm_Reg2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        for (platform::StringGrid* g : {SREG, SByteReg, SWordReg}) {
            if (watched == g->ViewportIfBuilt()) {
                MouseDown(g, at);
                return false;
            }
        }
        if (press->button() == Qt::LeftButton) {
            if (watched == PnlWork_B || watched == PnlWork || watched == PnlPC
                || (watched->parent() == PnlWork_B && watched != PnlWork)) {
                RegPanelClick(static_cast<QWidget*>(watched));
                return true;
            }
            if (watched == PnlIND0_B || watched->parent() == PnlIND0_B) {
                IndPanelClick(0);
                return true;
            }
            if (watched == PnlIND1_B || watched->parent() == PnlIND1_B) {
                IndPanelClick(1);
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == SREG->ViewportIfBuilt()) {
            SREGDblClick();
            return true;
        }
        if (watched == SByteReg->ViewportIfBuilt()) {
            SByteRegDblClick();
            return true;
        }
        if (watched == SWordReg->ViewportIfBuilt()) {
            SWordRegDblClick();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && (watched == SByteReg->TableIfBuilt() || watched == SWordReg->TableIfBuilt())) {
        auto* key = static_cast<QKeyEvent*>(event);
        char c = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            c = '\r';
        else if (key->key() == Qt::Key_Tab)
            c = '\t';
        else if (key->key() == Qt::Key_Backspace)
            c = '\b';
        else if (key->text().size() == 1 && key->text().at(0).unicode() < 128)
            c = static_cast<char>(key->text().at(0).unicode());
        // Any key that maps to a character is kept from the table, whatever its handler does with
        // it.
        if (c != 0) {
            if (watched == SByteReg->TableIfBuilt())
                SByteRegKeyPress(c);
            else
                SWordRegKeyPress(c);
            return true;
        }
        return false;
    }
    return BenchForm::eventFilter(watched, event);
}

} // namespace qm::bench
