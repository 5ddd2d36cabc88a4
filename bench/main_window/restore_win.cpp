/*
 * Remembers each registered form's place, size, window state and visibility in a placement file,
 * and gives them back on the next run. The first ActivateHook reads the file into placements_ and
 * applies an entry to each form whose name matches one. CloseHook, run when a form is hidden or
 * freed, gathers every form's current geometry into that same store and writes the whole file
 * back. Sizeable forms are fitted to the available screen both when restored and again after their
 * state is set.
 */
#include "bench/main_window/restore_win.h"

#include <QGuiApplication>
#include <QScreen>

namespace qm::bench {

namespace {

PlacementState StateOf(const QWidget& w)
{
    const Qt::WindowStates s = w.windowState();
    // Minimized is tested first, so a window carrying both flags is saved as minimized.
    if (s & Qt::WindowMinimized)
        return PlacementState::Minimized;
    if (s & Qt::WindowMaximized)
        return PlacementState::Maximized;
    return PlacementState::Normal;
}

Qt::WindowStates QtState(PlacementState state)
{
    switch (state) {
    case PlacementState::Minimized: return Qt::WindowMinimized;
    case PlacementState::Maximized: return Qt::WindowMaximized;
    case PlacementState::Normal: break;
    }
    return Qt::WindowNoState;
}

std::string NameOf(const PlacedForm& placed)
{
    if (!placed.Name.empty())
        return placed.Name;
    // With no explicit Name the form's objectName is used; an empty result makes SavePlacements
    // skip the form.
    return placed.Form ? placed.Form->objectName().toStdString() : std::string();
}

} // namespace

TRestoreWin::TRestoreWin(std::filesystem::path programFolder, std::string programName)
    : folder_(std::move(programFolder)), programName_(std::move(programName))
{
}

void TRestoreWin::SetExtName(const std::string& ext) { extName_ = ext.empty() ? kDefaultPlacementExt : ext; }

std::filesystem::path TRestoreWin::FileName() const { return PlacementFilePath(folder_, programName_, extName_); }

void TRestoreWin::CloseHook(bool hiddenOrFreed)
{
    if (hiddenOrFreed && Enabled)
        SavePlacements();
}

void TRestoreWin::ActivateHook()
{
    // The flag is cleared before Enabled is checked, so a first activation while disabled means
    // the file is never loaded in this run.
    if (!firstActivation_)
        return;
    firstActivation_ = false;
    if (!Enabled)
        return;
    LoadPlacements();
    for (const auto& form : forms_)
        ApplyPlacement(form);
}

void TRestoreWin::SavePlacements()
{
    for (const auto& placed : forms_) {
        const QWidget* w = placed.Form.data();
        PlacementEntry e;
        e.Name = NameOf(placed);
        if (!w || e.Name.empty())
            continue;
        e.WindowState = StateOf(*w);
        e.Visible = w->isVisible();
        // A maximized or minimized form keeps the size it comes back to.
        const QRect normal = w->normalGeometry();
        // An invalid normalGeometry falls back to the current geometry.
        if (e.WindowState != PlacementState::Normal && normal.isValid()) {
            e.Left = normal.x();
            e.Top = normal.y();
            e.Width = normal.width();
            e.Height = normal.height();
        } else {
            e.Left = w->x();
            e.Top = w->y();
            e.Width = w->width();
            e.Height = w->height();
        }
        placements_.store(e);
    }
    // leftUnread_ goes with the write so WriteAtClose can treat a file that was not read whole
    // differently; after a write that reports no problem the flag is cleared and later saves write
    // plainly.
    lastSave_ = WriteAtClose(FileName(), leftUnread_,
        [this](std::string* problem) { return SavePlacementFile(FileName(), placements_.entries(), problem); });
    if (lastSave_.problem.empty())
        leftUnread_ = false; // the file is the program's own now
}

void TRestoreWin::LoadPlacements()
{
    loadProblem_.clear();
    bool whole = true;
    const auto entries = LoadPlacementFile(FileName(), &loadProblem_, &whole);
    // True when LoadPlacementFile reports the file was not read whole, even if some entries came
    // back.
    leftUnread_ = !whole;
    for (const auto& e : entries)
        placements_.append(e);
}

bool TRestoreWin::ApplyPlacement(const PlacedForm& placed)
{
    QWidget* w = placed.Form.data();
    // Returns false, touching nothing, for a freed form, one without a designed position, or one
    // with no stored entry.
    if (!w || !placed.DesignedPosition)
        return false;
    const PlacementEntry* found = placements_.find(NameOf(placed));
    if (!found)
        return false;
    // Whatever the state, the remembered place of a sizeable form is fitted
    // to the screen before the form gets it: a maximized form still keeps (and allocates for) its
    // normal size, and the fitted place is what the close writes back.
    PlacementEntry e = *found;
    if (const QSize screen = screenSize(); placed.Sizeable && !screen.isEmpty()) {
        const WindowRect fitted
            = ClampPlacementToScreen({e.Left, e.Top, e.Width, e.Height}, screen.width(), screen.height());
        e.Left = fitted.Left;
        e.Top = fitted.Top;
        e.Width = fitted.Width;
        e.Height = fitted.Height;
        // The fitted rectangle replaces the stored entry, so the next save writes the fitted place
        // rather than the file's.
        placements_.store(e);
    }
    w->move(e.Left, e.Top);
    if (placed.Sizeable)
        w->resize(e.Width, e.Height);
    w->setWindowState(QtState(e.WindowState));
    // A second fit that only acts when the form ended in the Normal state.
    ClampToScreen(placed);
    if (AutoShow && e.Visible)
        w->show();
    return true;
}

void TRestoreWin::ClampToScreen(const PlacedForm& placed)
{
    QWidget* w = placed.Form.data();
    if (!w || !placed.Sizeable || StateOf(*w) != PlacementState::Normal)
        return;
    const QSize screen = screenSize();
    if (screen.isEmpty())
        return; // no screen to keep the form on
    const WindowRect before{w->x(), w->y(), w->width(), w->height()};
    const WindowRect after = ClampPlacementToScreen(before, screen.width(), screen.height());
    if (after == before)
        return;
    w->move(after.Left, after.Top);
    w->resize(after.Width, after.Height);
}

QSize TRestoreWin::screenSize() const
{
    // A set screenSize_ overrides the primary screen; with neither, the size is empty and no
    // fitting happens.
    if (screenSize_)
        return *screenSize_;
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return s->availableGeometry().size();
    return {};
}

} // namespace qm::bench
