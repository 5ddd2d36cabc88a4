/*
 * Sets the wait cursor and, when a status bar exists, writes and paints the panel text at once;
 * the destructor restores the cursor.
 */
#include "bench/forms/busy_cue.h"

#include <QCursor>
#include <QGuiApplication>

namespace qm::bench {

BusyCue::BusyCue(BenchContext& context, int panel, const std::string& text)
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (context.status != nullptr) {
        context.status->setStatusText(panel, text);
        context.status->paintNow();
    }
}

BusyCue::~BusyCue() { QGuiApplication::restoreOverrideCursor(); }

} // namespace qm::bench
