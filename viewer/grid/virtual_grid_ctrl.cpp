/*
 * Puts a CVirtualGrid into a Qt scroll area. Qt's key, mouse, focus, resize and scroll-bar events
 * become grid calls. The grid calls back through IGridView to repaint, mirror its scroll state,
 * take focus, show the title tip and draw the resize line. The grid owns the scroll positions; the
 * Qt bars only display them and have their signals blocked while they are set. Painting hands the
 * viewport's dirty rect to CGridPainter.
 */
#include "viewer/grid/virtual_grid_ctrl.h"

#include "viewer/grid/grid_painter.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalBlocker>

namespace qm::viewer {

namespace {

// Maps a scroll bar action to the grid's scroll request code.
bool ToScrollCode(int action, GridScrollCode& code)
{
    // Only the listed actions map to a code; any other, such as no action, returns false and the
    // caller ignores it.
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
    // Blocking signals keeps these setters from feeding back into the scroll area as if the user
    // had scrolled.
    const QSignalBlocker block(bar);
    bar->setRange(state.min, state.MaxPos());
    // A page of 0 is shown as 1.
    bar->setPageStep(std::max(state.page, 1));
    bar->setSingleStep(singleStep);
    bar->setValue(state.pos);
    bar->setEnabled(state.enabled);
}

} // namespace

CVirtualGridCtrl::CVirtualGridCtrl(QWidget* parent, std::uint32_t controlId)
    : QAbstractScrollArea(parent), tip_(viewport())
{
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button held, which UpdateCursor and the tip hiding in
    // mouseMoveEvent need.
    viewport()->setMouseTracking(true);
    setFont(grid_.GetFont());
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, &CVirtualGridCtrl::OnHorzAction);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &CVirtualGridCtrl::OnVertAction);
    // The window is attached before the client rect is set, because SetClientRect's update does
    // nothing while no view is attached. UpdateAll runs again because SetClientRect skips all work
    // when the rect is unchanged.
    grid_.AttachWindow(this, this, controlId);
    SyncClientRect();
    grid_.UpdateAll();
}

CVirtualGridCtrl::~CVirtualGridCtrl()
{
    // Detaching drops the grid's pointer to this widget before the widget's own parts are torn
    // down.
    grid_.DetachWindow();
}

void CVirtualGridCtrl::SyncClientRect()
{
    const QRect r = viewport()->rect();
    // The grid's rect uses exclusive right and bottom edges. A 300 by 200 viewport at 0,0 gives
    // right 300 and bottom 200, where QRect::right() would say 299.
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
        // A nested call only marks a pending round; the outer loop then mirrors again.
        resyncPending_ = true;
        return;
    }
    syncing_ = true;
    // At most 3 rounds, so bars that keep showing and hiding each other cannot loop forever.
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
    // Otherwise the tip would stay over content that scrolls away.
    tip_.Hide();
    // Qt has already moved sliderPosition for the action, and that becomes the track position. The
    // grid's own position is then written back over Qt's.
    grid_.HorzScroll(code, horizontalScrollBar()->sliderPosition());
    horizontalScrollBar()->setSliderPosition(grid_.HorzScrollBar().pos);
}

void CVirtualGridCtrl::OnVertAction(int action)
{
    GridScrollCode code;
    if (!ToScrollCode(action, code))
        return;
    tip_.Hide();
    grid_.VertScroll(code, verticalScrollBar()->sliderPosition());
    verticalScrollBar()->setSliderPosition(grid_.VertScrollBar().pos);
}

void CVirtualGridCtrl::paintEvent(QPaintEvent* event)
{
    // Qt paints every widget into a back buffer and shows it in one piece:
    // that is the grid's double buffering, nothing of our own is needed.
    QPainter painter(viewport());
    CGridPainter(grid_, painter, palette()).Paint(event->rect(), hasFocus(), isEnabled());
    if (dragLineX_ >= 0) {
        // XOR with white inverts the pixels under the line, so it shows on any cell colour, drawn
        // after the cells.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawLine(dragLineX_, dragLineTop_, dragLineX_, viewport()->height());
    }
}

bool CVirtualGridCtrl::TakeFocus()
{
    if (!hasFocus() && isVisible())
        setFocus(Qt::MouseFocusReason);
    return isEnabled();
}

void CVirtualGridCtrl::DrawDragLine(int x, int top)
{
    // Drawing at the shown x again erases the line, as an XOR line would.
    dragLineX_ = dragLineX_ == x ? -1 : x;
    dragLineTop_ = top;
    // The whole viewport repaints, since the line spans its full height.
    viewport()->update();
}

void CVirtualGridCtrl::keyPressEvent(QKeyEvent* event)
{
    GridKey key = GridKey::Other;
    switch (event->key()) {
    case Qt::Key_Left: key = GridKey::Left; break;
    case Qt::Key_Right: key = GridKey::Right; break;
    case Qt::Key_Up: key = GridKey::Up; break;
    case Qt::Key_Down: key = GridKey::Down; break;
    case Qt::Key_PageUp: key = GridKey::PageUp; break;
    case Qt::Key_PageDown: key = GridKey::PageDown; break;
    case Qt::Key_Home: key = GridKey::Home; break;
    case Qt::Key_End: key = GridKey::End; break;
    default: break;
    }
    // Alt reaches SysKeyDown whatever the key, before any move is tried.
    if (event->modifiers() & Qt::AltModifier)
        grid_.SysKeyDown();
    // The event is accepted only when the grid took the key; ignored events go on to the parent
    // widget.
    if (key != GridKey::Other && grid_.KeyDown(key, (event->modifiers() & Qt::ControlModifier) != 0)) {
        event->accept();
        return;
    }
    // Tab, Enter and Escape stay with the dialog.
    event->ignore();
}

void CVirtualGridCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        grid_.LButtonDown(p.x(), p.y());
    else if (event->button() == Qt::RightButton)
        grid_.RButtonDown(p.x(), p.y());
    // The cursor is checked after the grid handled the press, so it follows any state the press
    // changed.
    UpdateCursor(p);
}

void CVirtualGridCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        grid_.LButtonDblClk(p.x(), p.y());
}

void CVirtualGridCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        grid_.LButtonUp(p.x(), p.y());
    UpdateCursor(p);
}

void CVirtualGridCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The tip is hidden before the grid sees the move. Show refuses while the tip is up, so a new
    // cell's tip can only appear once this one is gone.
    if (tip_.isVisible() && !tip_.InHover(p.x(), p.y()))
        tip_.Hide();
    grid_.MouseMove(p.x(), p.y());
    UpdateCursor(p);
}

void CVirtualGridCtrl::UpdateCursor(const QPoint& p)
{
    if (grid_.WantsSizingCursor(p.x(), p.y()))
        viewport()->setCursor(Qt::SizeHorCursor);
    else
        viewport()->unsetCursor();
}

void CVirtualGridCtrl::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    tip_.Hide();
}

void CVirtualGridCtrl::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Only the focused cell repaints, and only when there are rows to hold it.
    if (grid_.GetRowCount() > 0)
        grid_.InvalidateFocus();
}

void CVirtualGridCtrl::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (grid_.GetRowCount() > 0)
        grid_.InvalidateFocus();
}

} // namespace qm::viewer
