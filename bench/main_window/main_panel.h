#pragma once
// TMainPanel, the bench program's main window: the frame of every panel, the
// menu bar, the status bar every part of the program reports through, the
// follow-up after a USB connection, and shut-down.
#include "bench/core/bench_context.h"
#include "bench/forms/bench_forms.h"
#include "bench/link/chip_link_host.h"
#include "bench/main_window/measurement_forms.h"

#include <QMainWindow>
#include <QRect>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMdiArea;
class QMenu;
class QProgressBar;

namespace qm::platform {
class StatusBarPanels;
} // namespace qm::platform

namespace qm::bench {

class AdapterControl;
struct QmSettings;
class TRestoreWin;

// Slots of the child placement table.
enum ChildSlot : int {
    kSlotRam = 1,
    kSlotRegister = 2,
    kSlotAdc = 3,
    kSlotOption = 6,
    kSlotAnalysis = 7,
    kSlotTemperature = 8,
    kSlotFluke = 9,
    kSlotPower = 11,
    kSlotCount = 14,
};

class TMainPanel : public QMainWindow, public ChipLinkHost, public StatusSink {
    Q_OBJECT
public:
    TMainPanel(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
    ~TMainPanel() override;

    // The folder FormCreate notes as the program folder (with a trailing
    // separator); the executable's folder when none was set.
    void SetProgramFolder(const std::string& folder) { programFolder_ = folder; }
    // The chip link form as the main window drives it.
    void SetAdapterControl(AdapterControl* adapter) { adapter_ = adapter; }
    // The measurement forms as the main window drives them.
    void SetMeasurementForms(MeasurementForms* forms) { measurement_ = forms; }

    virtual void FormCreate();
    // Start-up, once, after every form exists.
    virtual void FormActivate();
    // The main window closes: settings written, children hidden, lists freed.
    virtual void FormClose();
    // At exit: close the chip link port and shut the adapter down.
    virtual void FormDestroy();

    // Shows a form as a child window at its remembered place, or turns it
    // back into a hidden free window (its own close handler runs).
    void ShowChild(QWidget* form, int slot, bool show);
    QRect ChildPlace(int slot) const;

    // Reads the settings file (writing the defaults first when it is
    // missing) and applies it: the stored choices, the QM7200 link and the
    // chosen chip's definition. True when it was applied; a file whose first
    // line is not the version text applies nothing.
    virtual bool LoadConfig(const std::string& fileName);
    // Writes every choice to the settings file, replacing it whole; a file
    // that cannot be written is reported and the old one stays. The content
    // of a file LoadConfig could not read is kept first (closing_write.h).
    virtual void SaveConfig(const std::string& fileName);

    // ChipLinkHost
    void USBClient() override;
    void RefreshPanelsFromImage() override;

    // StatusSink
    void setStatusText(int panel, const std::string& text) override;
    std::string statusText(int panel) const override;
    void paintNow() override;
    platform::StatusBarPanels* StatusBar1() const { return statusBar_; }
    // The progress gauge above the status bar, shown by the measurement runs.
    QProgressBar* Gauge1() const;
    QMdiArea* MdiArea() const { return mdiArea_; }
    // The window placement component; exists from FormCreate on.
    TRestoreWin* RestoreWin1() const { return restoreWin_.get(); }

    // Menu items by name (e.g. "USBScan", "Memu_File"); null when unknown.
    QAction* MenuItem(const QString& name) const;
    // Every chip definition load first hides the chip-dependent items, then
    // shows those its section keywords name (e.g. "#FLUKE").
    void HideMenusAtChipLoad();
    void ShowMenusForKeyword(const std::string& keyword);

    // Menu commands.
    void SaveFluke1Click();
    void SaveReg1Click();
    void SavePower1Click();
    void DownLoadFluke1Click();
    void DownloadReg1Click();
    void DownloadPower1Click();
    void SMenu_OptionClick();
    void SMenu_RAMClick();
    void SMenu_REGClick();
    void SMenu_ADCClick();
    void USBScanClick();
    void Menu_ReadRAMClick();
    void Menu_ReadAdcClick();
    void RegistClick();
    void Fluke1Click();
    void Power1Click();

signals:
    // The main window has closed; the program ends.
    void mainClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void hideEveryChild();
    void placeForms();
    // The settings record takes what the forms hold.
    void collectFormSettings(QmSettings& settings) const;
    // Problems with the program's files at start-up go to status panel 0,
    // after any an earlier file put there; the main window shows them when
    // it comes up.
    void reportFileProblem(const std::string& problem);
    // The measurement form's window; null while it is not created.
    QWidget* measurementWindow(MeasurementForm form) const;
    // What a closing write has to tell goes to the close report; `failed`
    // leads a failure's text.
    void noteClosingWrite(const ClosingWrite& write, const std::string& failed);
    // Tells the close report: one box while the window is still on screen,
    // or, for a close a termination signal asked for (no box may hold that
    // up), the standard error.
    void tellCloseReport(bool signalled);

    BenchContext& context_;
    BenchForms& forms_;
    StatusSink* previousStatus_ = nullptr;
    AdapterControl* adapter_ = nullptr;
    MeasurementForms* measurement_ = nullptr;
    std::string programFolder_;
    QMdiArea* mdiArea_ = nullptr;
    platform::StatusBarPanels* statusBar_ = nullptr;
    std::array<QRect, kSlotCount> placements_{};
    bool closed_ = false;
    bool closing_ = false; // the close is writing the program's files
    bool settingsLeftUnread_ = false; // the settings file was there but not read as one
    std::vector<std::string> closeReport_;
    bool destroyed_ = false;
    std::unique_ptr<TRestoreWin> restoreWin_;
};

} // namespace qm::bench
