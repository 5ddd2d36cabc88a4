#include "bench/forms/mdi_child_host.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <algorithm>

namespace qm::bench {

namespace {

// Moves the place so that it lies inside an area of the given size; a place
// larger than the area shows its top-left part.
QRect keepInside(QRect place, QSize area)
{
    const int left = std::max(0, std::min(place.x(), area.width() - place.width()));
    const int top = std::max(0, std::min(place.y(), area.height() - place.height()));
    place.moveTo(left, top);
    return place;
}

} // namespace

QMdiSubWindow* HostingFrame(const QWidget* form)
{
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

QRect ShowAsChild(QMdiArea* area, QWidget* form)
{
    QMdiSubWindow* frame = HostingFrame(form);
    QRect place;
    if (frame) {
        place = frame->geometry();
    } else {
        const QRect free = form->geometry();
        frame = new QMdiSubWindow;
        // The frame goes with the form's closing; the form itself is kept.
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        frame->setWidget(form);
        area->addSubWindow(frame);
        // The frame's margins are its title bar and borders.
        place = QRect(free.topLeft(), free.size().grownBy(frame->contentsMargins()));
    }
    // A hidden area has no size of its own yet: only a shown one bounds the place.
    if (area->isVisible())
        place = keepInside(place, area->viewport()->size());
    frame->setGeometry(place);
    form->show();
    frame->show();
    // The area may place a newly shown frame by itself; the place wins.
    frame->setGeometry(place);
    frame->raise();
    area->setActiveSubWindow(frame);
    return frame->geometry();
}

void ReleaseToFreeWindow(QWidget* form)
{
    QMdiSubWindow* frame = HostingFrame(form);
    if (!frame)
        return;
    const QRect place(frame->pos(), frame->size().shrunkBy(frame->contentsMargins()));
    form->hide();
    frame->setWidget(nullptr); // gives the form back with no parent
    if (form->parentWidget())
        form->setParent(nullptr);
    form->setWindowFlags(Qt::Window);
    form->setGeometry(place);
    if (QMdiArea* area = frame->mdiArea())
        area->removeSubWindow(frame);
    frame->hide();
    frame->deleteLater();
}

} // namespace qm::bench
