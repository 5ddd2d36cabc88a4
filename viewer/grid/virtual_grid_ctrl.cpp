#include "viewer/grid/virtual_grid_ctrl.h"

#include "viewer/grid/grid_painter.h"

#include <QAbstractSlider>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalBlocker>

namespace qm::viewer {

namespace {

// Maps a scroll bar action to the grid's scroll request code.
bool ToScrollCode(int action, GridScrollCode& code)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = GridScrollCode::LineUp; return true;
    case QAbstractSlider::SliderSingleStepAdd: code = GridScrollCode::LineDown; return true;
    case QAbstractSlider::SliderPageStepSub: code = GridScrollCode::PageUp; return true;
    case QAbstractSlider::SliderPageStepAdd: code = GridScrollCode::PageDown; return true;
    case QAbstractSlider::SliderMove: code = GridScrollCode::ThumbTrack; return true;
    case QAbstractSlider::SliderToMinimum: code = GridScrollCode::Top; return true;
    case QAbstractSlider::SliderToMaximum: code = GridScrollCode::Bottom; return true;
    default: return false;
    }
}

void MirrorBar(QScrollBar* bar, const GridScrollBar& state, int singleStep)
{
    const QSignalBlocker block(bar);
    bar->setRange(state.min, state.MaxPos());
    bar->setPageStep(std::max(state.page, 1));
    bar->setSingleStep(singleStep);
    bar->setValue(state.pos);
    bar->setEnabled(state.enabled);
}

} // namespace

CVirtualGridCtrl::CVirtualGridCtrl(QWidget* parent, std::uint32_t controlId)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setFont(grid_.GetFont());
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, &CVirtualGridCtrl::OnHorzAction);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &CVirtualGridCtrl::OnVertAction);
    grid_.AttachWindow(this, this, controlId);
    SyncClientRect();
    grid_.UpdateAll();
}

CVirtualGridCtrl::~CVirtualGridCtrl()
{
    grid_.DetachWindow();
}

void CVirtualGridCtrl::SyncClientRect()
{
    const QRect r = viewport()->rect();
    grid_.SetClientRect({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
}

void CVirtualGridCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    SyncClientRect();
}

void CVirtualGridCtrl::scrollContentsBy(int, int)
{
    // Positions are the grid's own; the bars only mirror them.
}

void CVirtualGridCtrl::InvalidateAll()
{
    viewport()->update();
}

void CVirtualGridCtrl::InvalidateRect(const GridRect& rect)
{
    viewport()->update(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

void CVirtualGridCtrl::ScrollBarsChanged()
{
    // Showing or hiding a bar resizes the viewport, which updates the grid
    // and lands here again; mirror once more after such a round.
    if (syncing_) {
        resyncPending_ = true;
        return;
    }
    syncing_ = true;
    for (int round = 0; round < 3; ++round) {
        resyncPending_ = false;
        const GridScrollBar& h = grid_.HorzScrollBar();
        const GridScrollBar& v = grid_.VertScrollBar();
        MirrorBar(horizontalScrollBar(), h, grid_.GetHorzLineStep());
        MirrorBar(verticalScrollBar(), v, 1);
        const auto hPolicy = h.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        const auto vPolicy = v.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (horizontalScrollBarPolicy() != hPolicy)
            setHorizontalScrollBarPolicy(hPolicy);
        if (verticalScrollBarPolicy() != vPolicy)
            setVerticalScrollBarPolicy(vPolicy);
        if (!resyncPending_)
            break;
    }
    syncing_ = false;
}

void CVirtualGridCtrl::OnHorzAction(int action)
{
    GridScrollCode code;
    if (!ToScrollCode(action, code))
        return;
    grid_.HorzScroll(code, horizontalScrollBar()->sliderPosition());
    horizontalScrollBar()->setSliderPosition(grid_.HorzScrollBar().pos);
}

void CVirtualGridCtrl::OnVertAction(int action)
{
    GridScrollCode code;
    if (!ToScrollCode(action, code))
        return;
    grid_.VertScroll(code, verticalScrollBar()->sliderPosition());
    verticalScrollBar()->setSliderPosition(grid_.VertScrollBar().pos);
}

void CVirtualGridCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    CGridPainter(grid_, painter, palette()).Paint(event->rect(), hasFocus(), isEnabled());
}

} // namespace qm::viewer
