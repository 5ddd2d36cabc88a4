#include "viewer/dialogs/dlg_enob_grid.h"

#include "platform/clock.h"
#include "platform/qt/dialog_service.h"
#include "viewer/dialogs/grid_export.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QPalette>
#include <QScrollBar>

namespace qm::viewer {

CDlgENOBGrid::CDlgENOBGrid(platform::DialogService& dialogs, platform::Clock& clock, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), clock_(clock), grid_(new CVirtualGridCtrl(this, 1000))
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setAutoFillBackground(true);
    // The page's own size until its owner places it: the first column fit
    // scales the design widths to it.
    resize(711, 484);
    grid_->setGeometry(22, 30, 372, 210);
    SetUpGrid();
    FitColumns();
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &CDlgENOBGrid::OnRefreshTick);
    timer_.start(kRefreshMs);
}

CDlgENOBGrid::~CDlgENOBGrid()
{
    timer_.stop();
}

void CDlgENOBGrid::SetUpGrid()
{
    CVirtualGridCtrl& g = *grid_;
    g.SetRowHeight(20);
    g.SetRowCount(1);
    CGridColumns& columns = g.GetColumns();
    while (columns.GetCount() > 1)
        columns.Delete(columns.GetCount() - 1);
    const auto addColumn = [&](const QString& caption, int width) {
        g.AddColumn(caption, width, 0);
        CGridHeaderSections& sections = g.GetHeader().GetSections();
        if (sections.GetCount() > 0)
            sections.GetItem(sections.GetCount() - 1)->SetCaption(caption);
    };
    addColumn(QStringLiteral("Row"), 40);
    for (int i = 1; i <= kValuesPerRow; ++i)
        addColumn(QString::number(i), 50);
    g.SetFixedCount(0);
    g.SetAllowEdit(false);
    // Scrolled to the start (the grid is there already), repainted, and
    // from now on the cells ask this page for their text.
    CVirtualGrid& logic = g.Grid();
    QMetaObject::invokeMethod(grid_, [&logic] {
        logic.VertScroll(GridScrollCode::Top);
        logic.HorzScroll(GridScrollCode::Top); // the code of "scroll to the left end"
    }, Qt::QueuedConnection);
    g.viewport()->update();
    g.SetCellDataCallback([this](GridNotify* record) { AnswerCellData(record); });
}

void CDlgENOBGrid::AnswerCellData(GridNotify* record)
{
    if ((record->mask & GVIF_TEXT) == 0)
        return;
    const std::size_t count = values_.Count();
    if (count == 0 || record->row < 0 || record->row >= static_cast<std::int64_t>(count / kValuesPerRow + 1))
        return;
    if (record->column == 0) {
        record->text = QString::number(record->row + 1);
        return;
    }
    const std::int64_t index = std::int64_t {record->row} * kValuesPerRow + record->column - 1;
    const auto value = index >= 0 ? values_.At(static_cast<std::size_t>(index)) : std::nullopt;
    record->text = value ? QString::number(*value) : QString();
}

void CDlgENOBGrid::AppendValue(std::int32_t value, int /*channel*/)
{
    lastAddMs_.store(clock_.nowMs());
    ShowCount(values_.Append(value));
}

void CDlgENOBGrid::AppendValues(std::span<const LiveSample> samples)
{
    if (samples.empty())
        return;
    lastAddMs_.store(clock_.nowMs());
    ShowCount(values_.AppendValues(samples));
}

void CDlgENOBGrid::ShowCount(std::size_t count)
{
    // Only the count: the next refresh shows the new rows.
    grid_->SetRowCountNoUpdate(static_cast<std::int32_t>(std::min<std::size_t>(count / kValuesPerRow + 1, INT32_MAX)));
}

void CDlgENOBGrid::ClearValues()
{
    values_.Clear();
    grid_->SetRowCount(1);
}

void CDlgENOBGrid::FitColumns()
{
    grid_->setGeometry(0, 2, width(), std::max(height() - 2, 0));
    // The client width from the grid's own geometry: a hidden window learns
    // its viewport's size only once it is shown.
    int w = grid_->contentsRect().width();
    if (grid_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        w -= grid_->verticalScrollBar()->sizeHint().width();
    // A grid too narrow to give each column a pixel would lose the columns'
    // proportions for good: it keeps them until it is wider again.
    if (w < grid_->GetColumns().GetCount())
        return;
    CGridHeaderSections& sections = grid_->GetHeader().GetSections();
    const int s = sections.GetWidth();
    if (s <= 0)
        return;
    const float fw = static_cast<float>(w);
    const float fs = static_cast<float>(s);
    // Widths read first: each change re-lays out the header.
    std::vector<int> widths;
    for (int i = 0; i < sections.GetCount(); ++i)
        widths.push_back(sections.GetItem(i)->GetWidth());
    for (int i = 0; i < static_cast<int>(widths.size()) && i < grid_->GetColumns().GetCount(); ++i)
        grid_->GetColumn(i)->SetWidth(static_cast<int>(static_cast<float>(widths[static_cast<std::size_t>(i)]) * fw / fs));
    FitFont();
    grid_->viewport()->update();
}

QFont CDlgENOBGrid::PageFont(bool condensed)
{
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kFontPoints);
    // A face of its own where the system has one (no squeezed copy).
    if (condensed)
        font.setStretch(QFont::SemiCondensed);
    return font;
}

bool CDlgENOBGrid::WidestTextsFit(const QFont& font) const
{
    const QFontMetrics metrics(font);
    const CVirtualGrid& g = grid_->Grid();
    return metrics.horizontalAdvance(kWidestRowNumber) <= g.CellTextRoom(0)
        && metrics.horizontalAdvance(kWidestValue) <= g.CellTextRoom(1);
}

void CDlgENOBGrid::FitFont()
{
    // The page's small font with narrow margins: the widest value and a
    // six-digit row number fit their columns at the window's opening size.
    CVirtualGrid& g = grid_->Grid();
    if (g.GetTextLeftIndent() != kTextIndent)
        g.SetTextIndents(kTextIndent, kTextIndent, g.GetTextTopIndent());
    QFont font = PageFont(false);
    if (!WidestTextsFit(font))
        font = PageFont(true);
    // The text sits in the middle of its row.
    const int top = std::max((g.GetRows().GetHeight() - g.GetGridLineWidth() - QFontMetrics(font).height()) / 2, 0);
    if (top != g.GetTextTopIndent())
        g.SetTextIndents(kTextIndent, kTextIndent, top);
    if (font != g.GetFont()) {
        g.SetFont(font);
        grid_->setFont(font);
    }
}

void CDlgENOBGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitColumns();
}

void CDlgENOBGrid::OnRefreshTick()
{
    ++ticks_;
    if (ticks_ < kRefreshEvery || !timer_.isActive())
        return;
    const std::int64_t last = lastAddMs_.load();
    // Left alone after two seconds without a value; the counter is kept, so
    // the next value is shown at the next tick.
    if (last != kNoValueYet && clock_.nowMs() - last > kIdleMs)
        return;
    grid_->UpdateAll();
    CVirtualGrid& logic = grid_->Grid();
    QMetaObject::invokeMethod(grid_, [&logic] { logic.VertScroll(GridScrollCode::Bottom); }, Qt::QueuedConnection);
    ticks_ = 0;
}

std::optional<QString> CDlgENOBGrid::ExportValues(const EnobFigures& figures)
{
    platform::FileRequest request;
    request.filter = QStringLiteral("Excel File(*.xls);;All Files(*.*)");
    request.extension = QStringLiteral("xls");
    const auto name = dialogs_.saveFileName(this, request);
    if (!name)
        return std::nullopt;
    const std::vector<std::int32_t> values = values_.Snapshot();
    std::string reason;
    if (!WriteGridExport(name->toStdString(), values, figures, &reason))
        return QString::fromStdString(reason);
    return QString();
}

} // namespace qm::viewer
