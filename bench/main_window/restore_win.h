#pragma once
// TRestoreWin: remembers where the program's forms were, writes the placement
// file when the main window closes and applies it once, at the main window's
// first activation. The file format lives in restore_win_file.h; this class
// reads and sets the geometry of the QWidgets it is given.
#include "bench/files/closing_write.h"
#include "bench/files/restore_win_file.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm::bench {

// One form the component looks after. Only forms that keep their designed
// position are placed; only sizeable ones get their stored size back.
struct PlacedForm {
    PlacedForm(QWidget* form, bool designedPosition = true, bool sizeable = true, std::string name = {})
        : Form(form), DesignedPosition(designedPosition), Sizeable(sizeable), Name(std::move(name))
    {
    }
    QPointer<QWidget> Form;
    bool DesignedPosition = true;
    bool Sizeable = true;
    // The name in the file; the form's object name when empty.
    std::string Name;
};

class TRestoreWin {
public:
    // The placement file is programFolder / (program name without its
    // extension + "." + ExtName).
    TRestoreWin(std::filesystem::path programFolder, std::string programName);

    bool Enabled = true;
    bool AutoShow = true;
    const std::string& ExtName() const { return extName_; }
    // An empty text gives "wst" again.
    void SetExtName(const std::string& ext);
    std::filesystem::path FileName() const;

    // The forms of the application, in the order they are saved and applied.
    void SetForms(std::vector<PlacedForm> forms) { forms_ = std::move(forms); }
    // The screen size to keep forms on; the primary screen's when unset.
    void SetScreenSize(std::optional<QSize> size) { screenSize_ = size; }

    // The main window closed; `hiddenOrFreed` is false when its own close
    // handling kept it open. Saves while Enabled.
    void CloseHook(bool hiddenOrFreed);
    // The main window was activated: the first time, while Enabled, loads the
    // file and applies it to every form. Runs only once.
    void ActivateHook();

    // Skipped when the file cannot be written (the old one stays);
    // LastSaveProblem then says why. A file the first activation could not
    // read as a placement file has its content kept first (see
    // closing_write.h); LastSave tells that too.
    void SavePlacements();
    const std::string& LastSaveProblem() const { return lastSave_.problem; }
    const ClosingWrite& LastSave() const { return lastSave_; }
    // Why the file could not be read at the first activation (empty when it
    // was read or did not exist).
    const std::string& LoadProblem() const { return loadProblem_; }
    void LoadPlacements();
    bool ApplyPlacement(const PlacedForm& form);
    void ClampToScreen(const PlacedForm& form);

    const PlacementList& Placements() const { return placements_; }

private:
    QSize screenSize() const;

    std::filesystem::path folder_;
    std::string programName_;
    std::string extName_ = kDefaultPlacementExt;
    std::vector<PlacedForm> forms_;
    std::optional<QSize> screenSize_;
    PlacementList placements_;
    bool firstActivation_ = true;
    bool leftUnread_ = false; // the file was there but not read whole
    ClosingWrite lastSave_;
    std::string loadProblem_;
};

} // namespace qm::bench
