#pragma once
// Moving a form between a free window and a child window of the main window's
// document area without moving or resizing it. A child's place is the place of
// the frame around it, which is the form's size plus the frame's title bar and
// borders; a free window's place is its own geometry. A child always opens
// where it can be seen: its frame is kept inside the visible document area.
#include <QRect>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace qm::bench {

// The frame that holds the form in a document area, or null.
QMdiSubWindow* HostingFrame(const QWidget* form);
// Makes the form a child of the area (a frame is made on the first call) and
// shows it in front. An existing frame keeps its place; a new one stands where
// the free form stood, with the form's size inside it. Either is moved just
// enough to lie inside the area's visible part (top-left first when it is
// larger) while the area is on the screen. Returns the frame's place.
QRect ShowAsChild(QMdiArea* area, QWidget* form);
// Takes the form out of its frame as a hidden free window at the frame's
// position, keeping the size it had inside the frame; the frame is deleted.
// Does nothing for a free window.
void ReleaseToFreeWindow(QWidget* form);

} // namespace qm::bench
