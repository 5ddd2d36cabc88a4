#include "bench/core/forms/mdi_child_host.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace qm::bench {

QMdiSubWindow* HostingFrame(const QWidget* form)
{
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

QRect CurrentPlace(const QWidget* form)
{
    if (const QMdiSubWindow* frame = HostingFrame(form))
        return frame->geometry();
    return form->geometry();
}

void ShowAsChild(QMdiArea* area, QWidget* form, const QRect& place)
{
    QMdiSubWindow* frame = HostingFrame(form);
    if (!frame) {
        frame = new QMdiSubWindow;
        // The frame goes with the form's closing; the form itself is kept.
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        frame->setWidget(form);
        area->addSubWindow(frame);
    }
    frame->setGeometry(place);
    form->show();
    frame->show();
    // The area may place a newly shown frame by itself; the place wins.
    frame->setGeometry(place);
    frame->raise();
    area->setActiveSubWindow(frame);
}

void ReleaseToFreeWindow(QWidget* form)
{
    QMdiSubWindow* frame = HostingFrame(form);
    if (!frame)
        return;
    const QRect place = frame->geometry();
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
