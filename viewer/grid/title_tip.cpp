/*
 * Draws a frameless tool-tip window over a grid cell whose text is cut off, showing the whole
 * text. Show measures the text with one blank on each side and places the window at the cell's
 * top-left in global coordinates. It sizes the window to that text plus a one-pixel frame, which
 * paintEvent then draws around the text. The hover area saved in Show stays until Hide clears it.
 */
#include "viewer/grid/title_tip.h"

#include <QFontMetrics>
#include <QPainter>

namespace qm::viewer {

namespace {

QString Padded(const QString& text)
{
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

} // namespace

CTitleTip::CTitleTip(QWidget* grid)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), grid_(grid)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
}

bool CTitleTip::IsClipped(const GridRect& rect, const QString& text, const QFont& font)
{
    // Example: left 10, right 100, padded text 95 pixels wide: 105 > 100, so the text is clipped.
    return rect.left + QFontMetrics(font).horizontalAdvance(Padded(text)) > rect.right;
}

bool CTitleTip::Show(const GridRect& rect, const QString& text, const GridRect& hover, const QFont& font)
{
    if (rect.IsEmpty() || isVisible())
        return false;
    // One pixel more to the right and below, so the rect's own edge counts.
    hover_ = hover;
    hover_.right += 1;
    hover_.bottom += 1;
    if (!IsClipped(rect, text, font))
        return false;
    text_ = Padded(text);
    setFont(font);
    const QPoint topLeft = grid_ ? grid_->mapToGlobal(QPoint(rect.left, rect.top)) : QPoint(rect.left, rect.top);
    // The 2 extra pixels hold the one-pixel frame paintEvent draws on each side.
    setGeometry(topLeft.x(), topLeft.y(), QFontMetrics(font).horizontalAdvance(text_) + 2, rect.Height());
    show();
    raise();
    return true;
}

void CTitleTip::Hide()
{
    hover_ = {};
    hide();
}

void CTitleTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

} // namespace qm::viewer
