/*
 * Keeps child controls anchored to their parent's right or bottom edge. SetParent must come first:
 * it records the parent's starting size, and AddControl refuses every control until a parent is
 * set. Reposition then shifts or stretches each registered control by the change since the size
 * last recorded, and records the new size.
 */
#include "viewer/dialogs/control_pos.h"

#include <algorithm>

namespace qm::viewer {

void CControlPos::SetParent(QWidget* parent)
{
    parent_ = parent;
    if (parent_)
        initial_ = parent_->size();
    RecordSize();
}

bool CControlPos::AddControl(QWidget* control, unsigned flags)
{
    if (!parent_ || !control || control->parentWidget() != parent_)
        return false;
    entries_.push_back({control, flags});
    return true;
}

bool CControlPos::AddControl(const QString& objectName, unsigned flags)
{
    if (!parent_)
        return false;
    // Only direct children are searched; a name that matches none gives a null pointer, and the
    // overload above then returns false.
    return AddControl(parent_->findChild<QWidget*>(objectName, Qt::FindDirectChildrenOnly), flags);
}

void CControlPos::RecordSize()
{
    if (parent_)
        last_ = parent_->size();
}

void CControlPos::Reposition()
{
    if (!parent_)
        return;
    const QSize now = parent_->size();
    // Both sizes are raised to the initial size first. For example, with an initial width of 800,
    // going from 800 to 700 gives 0, 700 to 900 gives 100, and 900 back to 700 gives -100.
    const int dw = std::max(now.width(), initial_.width()) - std::max(last_.width(), initial_.width());
    const int dh = std::max(now.height(), initial_.height()) - std::max(last_.height(), initial_.height());
    for (const Entry& e : entries_) {
        // The QPointer is null once its control has been destroyed.
        if (!e.control)
            continue;
        QRect r = e.control->geometry();
        if (e.flags & kStretchHeight)
            r.setBottom(r.bottom() + dh);
        if (e.flags & kStretchWidth)
            r.setRight(r.right() + dw);
        if (e.flags & kMoveDown)
            r.translate(0, dh);
        if (e.flags & kMoveRight)
            r.translate(dw, 0);
        e.control->setGeometry(r);
    }
    RecordSize();
}

} // namespace qm::viewer
