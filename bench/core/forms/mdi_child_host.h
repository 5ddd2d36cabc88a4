#pragma once
// Moving a form between a free window and a child window of the main window's
// document area without moving or resizing it. A child's place is the place of
// the frame around it; a free window's place is its own geometry, and a form
// leaving the area takes the frame's place with it.
#include <QRect>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace qm::bench {

// The frame that holds the form in a document area, or null.
QMdiSubWindow* HostingFrame(const QWidget* form);
// Where the form is now: its frame's geometry when it is a child, else its own.
QRect CurrentPlace(const QWidget* form);
// Makes the form a child of the area at the given place (a frame is made on
// the first call) and shows it in front.
void ShowAsChild(QMdiArea* area, QWidget* form, const QRect& place);
// Takes the form out of its frame as a hidden free window at the frame's
// place; the frame is deleted. Does nothing for a free window.
void ReleaseToFreeWindow(QWidget* form);

} // namespace qm::bench
