#include "viewer/plot/data_show.h"

#include <QApplication>

#include <algorithm>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimerEvent>

namespace qm::viewer {

namespace {
constexpr int kRefreshMs = 10;
}

CDataShow::CDataShow(QWidget* parent)
    : QWidget(parent), view_(std::make_unique<PlotView>()),
      captureFlag_(std::make_shared<std::atomic<bool>>(false))
{
    // Every paint covers the whole window from its own image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    std::lock_guard lock(mutex_);
    view_->SetDpi(logicalDpiX(), logicalDpiY());
    view_->SetClientSize(width(), height());
}

CDataShow::~CDataShow() = default;

void CDataShow::AddPoint(std::uint32_t time, float value)
{
    std::lock_guard lock(mutex_);
    view_->AddPoint(time, value);
}

void CDataShow::ClearData()
{
    std::lock_guard lock(mutex_);
    view_->ClearData();
}

void CDataShow::SetRange(double low, double high, std::string_view axis)
{
    std::lock_guard lock(mutex_);
    view_->SetRange(low, high, axis);
}

void CDataShow::SetAxisLabel(const QString& text, std::string_view axis)
{
    std::lock_guard lock(mutex_);
    if (axis == "x")
        xTitle_ = text;
    else if (axis == "y")
        yTitle_ = text;
}

void CDataShow::SetAreaMode()
{
    std::lock_guard lock(mutex_);
    view_->SetAreaMode();
}

void CDataShow::SetZoomMode()
{
    std::lock_guard lock(mutex_);
    view_->SetZoomMode();
}

void CDataShow::SetHandMode()
{
    std::lock_guard lock(mutex_);
    view_->SetHandMode();
}

int CDataShow::UndoZoom()
{
    std::lock_guard lock(mutex_);
    return view_->UndoZoom();
}

void CDataShow::AutoSize()
{
    std::lock_guard lock(mutex_);
    view_->AutoSize();
}

void CDataShow::SetTimeStrip(bool on)
{
    std::lock_guard lock(mutex_);
    view_->SetTimeStrip(on);
}

void CDataShow::StartRefresh()
{
    if (refreshTimer_ == 0)
        refreshTimer_ = startTimer(kRefreshMs);
}

void CDataShow::TakeFrame(int width, int height)
{
    // Only the copy of what the frame shows is made under the lock.
    std::lock_guard lock(mutex_);
    PlotRenderer::TakeFrame(*view_, width, height, frame_, reduction_);
}

QImage CDataShow::RenderFrame()
{
    TakeFrame(std::max(width(), 1), std::max(height(), 1));
    canvas_.Paint(renderer_, frame_, image_, xTitle_, yTitle_, font());
    return image_.copy();
}

void CDataShow::paintEvent(QPaintEvent* event)
{
    TakeFrame(width(), height());
    QPainter painter(this);
    // Qt paints widgets into their window's own off-screen image and shows
    // it in one go, so the 10 ms refresh does not flicker; the frame is
    // built straight in that image where it can be.
    if (canvas_.PaintOnto(renderer_, frame_, painter, event->region(), xTitle_, yTitle_, font()))
        return;
    painter.fillRect(rect(), Qt::black);
    renderer_.Draw(frame_, painter, xTitle_, yTitle_, font());
}

bool CDataShow::event(QEvent* event)
{
    // Shown, hidden or moved, the window image may hold other pixels where
    // the last frame was.
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move)
        canvas_.ForgetShown();
    return QWidget::event(event);
}

void CDataShow::resizeEvent(QResizeEvent* event)
{
    canvas_.ForgetShown();
    std::lock_guard lock(mutex_);
    view_->SetClientSize(event->size().width(), event->size().height());
}

void CDataShow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == refreshTimer_)
        update();
    else
        QWidget::timerEvent(event);
}

void CDataShow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    {
        std::lock_guard lock(mutex_);
        if (view_->mode() != PlotMode::Hand) {
            QWidget* under = QApplication::widgetAt(mapToGlobal(pos));
            if (under != this) {
                view_->SetCrossLine(0, 0);
                if (QWidget::mouseGrabber() == this)
                    releaseMouse();
                captureFlag_->store(true);
                return;
            }
            if (captureFlag_->load() && QWidget::mouseGrabber() != this)
                grabMouse();
            if (!view_->TrackCrossLine(pos.x(), pos.y()))
                return;
        }
        view_->MouseMoved(pos.x(), pos.y());
    }
    QWidget::mouseMoveEvent(event);
}

void CDataShow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (onClick_)
            onClick_();
        std::lock_guard lock(mutex_);
        const QPoint pos = event->position().toPoint();
        view_->LeftButtonDown(pos.x(), pos.y());
    }
    QWidget::mousePressEvent(event);
}

void CDataShow::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    bool repaint = false;
    {
        std::lock_guard lock(mutex_);
        if (event->button() == Qt::LeftButton)
            repaint = view_->LeftButtonUp(pos.x(), pos.y());
        else if (event->button() == Qt::RightButton)
            repaint = view_->UndoZoom() != 0;
    }
    if (repaint)
        update();
    QWidget::mouseReleaseEvent(event);
}

void CDataShow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is not a new press: the producer
    // hears of the double click once, from its first press, and no mode
    // starts a gesture on it. A right double click does nothing either.
    event->accept();
}

} // namespace qm::viewer
