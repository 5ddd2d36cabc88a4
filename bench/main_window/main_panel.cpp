/*
 * The bench's main window: it builds its menus from the item tables below, hosts the panels as
 * children of an MDI area above a status bar, and runs the start-up steps (FormCreate, then
 * FormActivate) and the closing steps (closeEvent, then FormClose). While it exists it is the
 * context's status sink, and it hands that role back on destruction if it still holds it.
 * Chip-dependent menu items start hidden and are shown one section keyword at a time. Problems
 * from the writes made at close are gathered in closeReport_ and told once, on stderr or in one
 * warning box.
 */
#include "bench/main_window/main_panel.h"

#include "bench/core/bench_state.h"
#include "bench/main_window/adapter_control.h"
#include "bench/panels/adc_panel.h"
#include "bench/forms/hex_keypad.h"
#include "bench/forms/mdi_child_host.h"
#include "bench/main_window/options_form.h"
#include "bench/forms/qm_base.h"
#include "bench/forms/qm_up.h"
#include "bench/panels/ram_panel.h"
#include "bench/link/read_ram.h"
#include "bench/panels/register_panel.h"
#include "bench/main_window/restore_win.h"
#include "bench/core/screen_fit.h"
#include "bench/files/closing_write.h"
#include "bench/files/settings_file_apply.h"
#include "bench/files/step_table_files.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "platform/qt/dialog_service.h"
#include "platform/qt/quiet_setters.h"
#include "platform/qt/status_bar_panels.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include <unistd.h>

namespace qm::bench {

namespace {

// USBClient appends kChipCaptionJoin and the chip's name to this caption.
const QString kMainCaption = QStringLiteral("QM720x ENOB V1.3");
const QString kChipCaptionJoin = QStringLiteral(" ---- Now Chip is  ");
// The placement file is named after the program: "Qm7206HID.wst".
constexpr char kPlacementProgramName[] = "Qm7206HID";

// Always items are never hidden here; ChipDependent items are hidden by HideMenusAtChipLoad and
// shown only when ShowMenusForKeyword gets their keyword.
enum class Visibility { Always, ChipDependent };

// One menu action: name becomes the QAction's objectName that MenuItem looks up, caption is UTF-8
// text, and handler is the member connected to triggered.
struct MenuItemSpec {
    const char* name;
    const char* caption;
    Visibility visibility;
    const char* keyword; // section keyword that shows a chip-dependent item
    void (TMainPanel::*handler)();
};

// The File sub-menu, the Option sub-menu, then the items of the menu bar.
constexpr MenuItemSpec kFileItems[] = {
    {"SaveFluke1", "Save Fluke", Visibility::ChipDependent, "#FLUKE", &TMainPanel::SaveFluke1Click},
    {"SaveReg1", "Save Reg", Visibility::ChipDependent, "#REGISTERTEST", &TMainPanel::SaveReg1Click},
    {"SavePower1", "Save Power", Visibility::ChipDependent, "#POWER", &TMainPanel::SavePower1Click},
    {"DownLoadFluke1", "DownLoad Fluke", Visibility::ChipDependent, "#FLUKE", &TMainPanel::DownLoadFluke1Click},
    {"DownloadReg1", "Download Reg", Visibility::ChipDependent, "#REGISTERTEST", &TMainPanel::DownloadReg1Click},
    {"DownloadPower1", "Download Power", Visibility::ChipDependent, "#POWER", &TMainPanel::DownloadPower1Click},
};
// Every Option item is Always and has no keyword, so forEachChipDependent leaves this table out.
constexpr MenuItemSpec kOptionItems[] = {
    {"SMenu_Option", "Setup", Visibility::Always, nullptr, &TMainPanel::SMenu_OptionClick},
    {"SMenu_RAM", "RAM Panel", Visibility::Always, nullptr, &TMainPanel::SMenu_RAMClick},
    {"SMenu_REG", "REG Panel", Visibility::Always, nullptr, &TMainPanel::SMenu_REGClick},
    {"SMenu_ADC", "ADC Panel", Visibility::Always, nullptr, &TMainPanel::SMenu_ADCClick},
};
// These actions go straight onto the menu bar, after the File and Option menus.
constexpr MenuItemSpec kBarItems[] = {
    {"USBScan", "USB Scan", Visibility::Always, nullptr, &TMainPanel::USBScanClick},
    {"Menu_ReadRAM", "Read RAM", Visibility::Always, nullptr, &TMainPanel::Menu_ReadRAMClick},
    {"Menu_ReadAdc", "ENOB Test", Visibility::ChipDependent, "#ENOB", &TMainPanel::Menu_ReadAdcClick},
    {"Regist", "連續讀取", Visibility::ChipDependent, "#CONTINUE", &TMainPanel::RegistClick},
    {"Fluke1", "Fluke", Visibility::ChipDependent, "#FLUKE", &TMainPanel::Fluke1Click},
    {"Power1", "Power", Visibility::ChipDependent, "#POWER", &TMainPanel::Power1Click},
};
// This keyword also shows the File menu itself; any other keyword can show File items while the
// File menu stays hidden.
constexpr const char* kFileMenuKeyword = "#REGISTERTEST";

// Visits the File items, then the bar items: the only tables that hold ChipDependent entries.
template <class F>
void forEachChipDependent(F&& f)
{
    for (const MenuItemSpec& spec : kFileItems)
        f(spec);
    for (const MenuItemSpec& spec : kBarItems)
        f(spec);
}

} // namespace

// The menus are built here, so every name in the tables can be found by MenuItem from then on.
TMainPanel::TMainPanel(BenchContext& context, BenchForms& forms, QWidget* parent)
    : QMainWindow(parent), context_(context), forms_(forms)
{
    setObjectName(QStringLiteral("MainPanel"));
    // The previous sink is saved so the destructor can restore it.
    previousStatus_ = context_.status;
    context_.status = this;

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mdiArea_ = new QMdiArea(central);
    mdiArea_->setObjectName(QStringLiteral("ClientArea"));
    column->addWidget(mdiArea_, 1);
    statusBar_ = new platform::StatusBarPanels(central);
    column->addWidget(statusBar_);
    setCentralWidget(central);

    buildMenus();
    resize(1024, 720);
}

TMainPanel::~TMainPanel()
{
    // Restored only if no later window took the status role meanwhile; a later owner keeps it.
    if (context_.status == this)
        context_.status = previousStatus_;
}

void TMainPanel::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Each action is parented to the window, so findChildren in MenuItem finds it by name
    // whichever menu holds it.
    auto addItem = [this](QWidget* owner, const MenuItemSpec& spec) {
        auto* action = new QAction(QString::fromUtf8(spec.caption), this);
        action->setObjectName(QString::fromUtf8(spec.name));
        connect(action, &QAction::triggered, this, spec.handler);
        owner->addAction(action);
    };

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    // The File menu's own action is named so that the hide and show methods can toggle the whole
    // menu through MenuItem.
    file->menuAction()->setObjectName(QStringLiteral("Memu_File"));
    for (const MenuItemSpec& spec : kFileItems)
        addItem(file, spec);

    QMenu* option = bar->addMenu(QStringLiteral("Option"));
    option->menuAction()->setObjectName(QStringLiteral("Menu_Option"));
    for (const MenuItemSpec& spec : kOptionItems)
        addItem(option, spec);

    for (const MenuItemSpec& spec : kBarItems)
        addItem(bar, spec);
}

// Returns the first descendant action with this objectName, or null. The hide and show methods use
// the result without a check, so they rely on every name they pass having been created by
// buildMenus.
QAction* TMainPanel::MenuItem(const QString& name) const
{
    const auto actions = findChildren<QAction*>(name);
    return actions.isEmpty() ? nullptr : actions.front();
}

// Hides the File menu and every ChipDependent item; Always items keep their state.
void TMainPanel::HideMenusAtChipLoad()
{
    MenuItem(QStringLiteral("Memu_File"))->setVisible(false);
    forEachChipDependent([this](const MenuItemSpec& spec) {
        if (spec.visibility == Visibility::ChipDependent)
            MenuItem(QString::fromUtf8(spec.name))->setVisible(false);
    });
}

// Only shows, never hides, so items stay visible across calls. For example "#FLUKE" shows Save
// Fluke, DownLoad Fluke and Fluke, but not the File menu that holds the first two.
void TMainPanel::ShowMenusForKeyword(const std::string& keyword)
{
    if (keyword == kFileMenuKeyword)
        MenuItem(QStringLiteral("Memu_File"))->setVisible(true);
    forEachChipDependent([&](const MenuItemSpec& spec) {
        // Always items have a null keyword; comparing a std::string with a null pointer is
        // undefined, so that case is skipped first.
        if (spec.keyword && keyword == spec.keyword)
            MenuItem(QString::fromUtf8(spec.name))->setVisible(true);
    });
}

QProgressBar* TMainPanel::Gauge1() const
{
    return statusBar_->gauge();
}

// Must run before FormActivate: that step uses the program folder and the placement object set up
// here.
void TMainPanel::FormCreate()
{
    // 1. The program folder: every file of the program is addressed from it.
    if (programFolder_.empty())
        programFolder_ = platform::programFolder();
    // File names are appended to this string directly, so it serves as a path prefix.
    context_.programFolder = programFolder_;
    // Until this exists, placeForms and the placement steps in FormActivate and closeEvent do
    // nothing.
    restoreWin_ = std::make_unique<TRestoreWin>(programFolder_, kPlacementProgramName);

    // 2. Keep the window on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QRect g = geometry();
        // Only the available width and height go to the fit, not the origin of the available area.
        const WindowRect fitted =
            FitRectToScreen({g.x(), g.y(), g.width(), g.height()}, available.width(), available.height());
        setGeometry(fitted.Left, fitted.Top, fitted.Width, fitted.Height);
    }

    // 3. Gauge hidden until a run shows it; panels 0 and 1 a third of the bar each.
    statusBar_->setGaugeVisible(false);
    statusBar_->setPanelWidth(0, width() / 3);
    statusBar_->setPanelWidth(1, width() / 3);

    // 4. Both chip links closed.
    STND& chip = context_.state.ChipState;
    // Marking both handles as kNoHandle lets FormDestroy's isOpenHandle checks skip a link that
    // was never opened.
    chip.ChipLink.Handle = kNoHandle;
    chip.ChipLink.Opened = false;
    chip.UsbDev.Handle = kNoHandle;
    chip.UsbDev.Opened = false;

    setWindowTitle(kMainCaption);

    // Restart the 5-minute adapter check. At start-up the chip link form does
    // not exist yet; it then starts its count at 0 by itself.
    if (adapter_)
        adapter_->ResetCheckTicks();
}

// Forms that do not exist are skipped by ShowChild, so this is harmless before the measurement
// forms are made.
void TMainPanel::hideEveryChild()
{
    ShowChild(forms_.ADCForm, kSlotAdc, false);
    ShowChild(forms_.QmRam, kSlotRam, false);
    ShowChild(forms_.QmReg2, kSlotRegister, false);
    ShowChild(forms_.Option, kSlotOption, false);
    ShowChild(measurementWindow(MeasurementForm::Analysis), kSlotAnalysis, false);
    ShowChild(measurementWindow(MeasurementForm::Fluke), kSlotFluke, false);
    ShowChild(measurementWindow(MeasurementForm::Power), kSlotPower, false);
    ShowChild(measurementWindow(MeasurementForm::Temperature), kSlotTemperature, false);
}

void TMainPanel::placeForms()
{
    // Nothing to do before FormCreate made the placement object.
    if (!restoreWin_)
        return;
    // Every form is remembered; only the main window, the chip link form and
    // the keypad keep their designed position (the keypad's size is fixed).
    std::vector<PlacedForm> placed{{this, true, true}, {forms_.QmUp, true, true, "Qm_UP"},
        {forms_.QmPopSelHex, true, false}};
    for (QWidget* form : std::initializer_list<QWidget*>{forms_.QmBase, forms_.Option, forms_.QmRam, forms_.QmReg2,
             forms_.ADCForm, measurementWindow(MeasurementForm::Analysis),
             measurementWindow(MeasurementForm::SwitchChannel), measurementWindow(MeasurementForm::Fluke),
             measurementWindow(MeasurementForm::Power), measurementWindow(MeasurementForm::Temperature)})
        placed.push_back({form, false, true});
    // Entries whose form is null are dropped. The list is rebuilt at activation and again at
    // close, so it matches the forms that exist at that moment.
    placed.erase(std::remove_if(placed.begin(), placed.end(), [](const PlacedForm& p) { return p.Form.isNull(); }),
        placed.end());
    restoreWin_->SetForms(std::move(placed));
}

void TMainPanel::FormActivate()
{
    // Placements first, once, before the start-up work.
    placeForms();
    if (restoreWin_) {
        // A problem loading the placements is shown in panel 0 and does not stop start-up.
        restoreWin_->ActivateHook();
        if (!restoreWin_->LoadProblem().empty())
            setStatusText(0, restoreWin_->LoadProblem());
    }
    hideEveryChild();
    // The settings file is read only after every child is hidden.
    LoadConfig(context_.programFolder + "QmADC.cfg");
    if (measurementWindow(MeasurementForm::SwitchChannel))
        reportFileProblem(measurement_->LoadSwitchChannelConfig(context_.programFolder + "StepADC.txt"));
    std::int32_t& samples = context_.state.Acq.SampleCount;
    // Any count outside 256..65536 becomes 256: 100 and 70000 both give 256, while 65536 is kept.
    if (samples < 256 || samples > 65536)
        samples = 256;
    // The sample-count list shows the count a capture takes.
    if (measurement_)
        measurement_->ShowSampleCountInUse();
}

// Returns false when the file was not applied; the forms are then left as they are.
bool TMainPanel::LoadConfig(const std::string& fileName)
{
    BenchState& state = context_.state;
    // A missing file is written from what the forms show now.
    collectFormSettings(state.Settings);
    // Applies the file into the state, then loads the chosen chip between two
    // settings of the QM7200 link: every start that applied the file runs on
    // that link, whatever the chip's definition chose.
    const ConfigStartup startup = bench::LoadConfig(fileName, state.Settings, state, state.Definition, [this] {
        // The loader runs this callback, which calls the option form's GetSELUP only when that
        // form exists.
        if (forms_.Option)
            forms_.Option->GetSELUP();
    });
    // A problem line replaces whatever panel 0 showed.
    if (const std::string problem = ProblemLine(startup.file, startup.file.content.problems); !problem.empty())
        setStatusText(0, problem);
    // The file result is told whether the version matched with no problems; the flag it gives back
    // is later passed to WriteAtClose by SaveConfig.
    settingsLeftUnread_ = startup.file.leftUnread(
        startup.file.content.versionMatched && startup.file.content.problems.empty());
    if (!startup.applied)
        return false;
    const QmSettings& settings = state.Settings;
    // Only after a successful apply are the ADC output choice, the measurement settings and the
    // locked link lists pushed to the forms.
    if (forms_.ADCForm)
        forms_.ADCForm->ApplyOutputChoice(settings.AdcOutMode, settings.AdcOutBitsIndex);
    if (measurement_)
        measurement_->ApplySettings(settings);
    if (forms_.Option)
        forms_.Option->DisableLinkLists();
    return true;
}

// Appends to panel 0: "A" followed by "B" gives "A | B"; an empty problem changes nothing.
void TMainPanel::reportFileProblem(const std::string& problem)
{
    if (problem.empty())
        return;
    const std::string before = statusText(0);
    setStatusText(0, before.empty() ? problem : before + " | " + problem);
}

// A form that does not exist leaves its settings fields as they were.
void TMainPanel::collectFormSettings(QmSettings& settings) const
{
    if (forms_.ADCForm) {
        settings.AdcOutMode = forms_.ADCForm->OutMode;
        settings.AdcOutBitsIndex = forms_.ADCForm->OutBitsIndex;
    }
    if (forms_.Option && forms_.Option->Photo)
        settings.OptoCoupler = forms_.Option->Photo->isChecked();
    if (measurement_)
        measurement_->CollectSettings(settings);
}

// Gathers the forms' current values, writes through WriteAtClose, then records the outcome for the
// report.
void TMainPanel::SaveConfig(const std::string& fileName)
{
    BenchState& state = context_.state;
    QmSettings& settings = state.Settings;
    collectFormSettings(settings);
    const ClosingWrite written = WriteAtClose(fileName, settingsLeftUnread_, [&](std::string* problem) {
        return bench::SaveConfig(fileName, settings, state, state.Definition, problem);
    });
    if (written.problem.empty())
        settingsLeftUnread_ = false; // the file is the program's own now
    noteClosingWrite(written, "The settings were not saved: ");
    // Outside a close the report is told at once; during a close, closeEvent tells everything
    // gathered in one go at the end.
    if (!closing_)
        tellCloseReport(context_.waits.closeRequested());
}

// A kept line always goes into the report; a problem becomes either a status note or a report
// line.
void TMainPanel::noteClosingWrite(const ClosingWrite& write, const std::string& failed)
{
    if (!write.kept.empty())
        closeReport_.push_back(write.kept);
    if (write.problem.empty())
        return;
    // A file the user made read-only is meant to stay: a note, no box. In a
    // folder the program may not write at all nothing is saved, which the
    // user must hear of.
    const std::string folder = programFolder_.empty() ? std::string(".") : programFolder_;
    // The read-only note applies only when the folder itself is writable to the process; otherwise
    // the refusal is reported like any other failure.
    if (platform::isReadOnlyRefusal(write.problem) && ::access(folder.c_str(), W_OK) == 0) {
        setStatusText(0, write.problem);
        return;
    }
    // For example "The settings were not saved: " followed by the problem text.
    closeReport_.push_back(failed + write.problem);
}

// Swapping the lines out empties the report first, so each line is told only once.
void TMainPanel::tellCloseReport(bool signalled)
{
    if (closeReport_.empty())
        return;
    std::vector<std::string> lines;
    lines.swap(closeReport_);
    // Without a dialog service, or during a signalled close, each line goes to stderr prefixed
    // with the program name.
    if (signalled || context_.dialogs == nullptr) {
        for (const std::string& line : lines)
            std::cerr << kPlacementProgramName << ": " << line << '\n';
        return;
    }
    platform::MessageRequest request;
    request.title = windowTitle();
    for (const std::string& line : lines)
        request.text += (request.text.isEmpty() ? QString() : QStringLiteral("\n\n")) + QString::fromStdString(line);
    request.icon = platform::MessageIcon::Warning;
    request.buttons = platform::kButtonOk;
    context_.dialogs->message(this, request);
}

// Settings, then step file, then hiding the children; the register lists are freed last.
void TMainPanel::FormClose()
{
    SaveConfig(context_.programFolder + "QmADC.cfg");
    if (measurementWindow(MeasurementForm::SwitchChannel))
        noteClosingWrite(measurement_->SaveSwitchChannelConfig(context_.programFolder + "StepADC.txt"),
            "The step file was not saved: ");
    hideEveryChild();
    // The register lists go last: the panels that show them are closed now.
    if (forms_.QmBase)
        forms_.QmBase->FreeRegisterLists();
}

void TMainPanel::FormDestroy()
{
    // destroyed_ makes any later call a no-op.
    if (destroyed_)
        return;
    destroyed_ = true;
    STND& chip = context_.state.ChipState;
    if (isOpenHandle(chip.ChipLink.Handle)) {
        // The chip link's port is released here directly; the adapter is shut down only through
        // the adapter control.
        chip.ChipLink.Port.reset();
        chip.ChipLink.Handle = kNoHandle;
        chip.ChipLink.Opened = false;
    }
    // The adapter is shut down only when its handle is open, it is marked Opened, and an adapter
    // control was given.
    if (isOpenHandle(chip.UsbDev.Handle) && chip.UsbDev.Opened && adapter_)
        adapter_->ShutdownAdapter();
}

void TMainPanel::closeEvent(QCloseEvent* event)
{
    // A close a termination signal asked for may open no box.
    const bool signalled = context_.waits.closeRequested();
    // closed_ limits the saving steps to the first close event; later events only repeat the close
    // request and accept.
    if (!closed_) {
        closed_ = true;
        // closing_ makes SaveConfig leave its report to the tellCloseReport call below.
        closing_ = true;
        FormClose();
        // Placements are gathered again before CloseHook saves them, so children made since
        // activation are included.
        placeForms();
        if (restoreWin_) {
            restoreWin_->CloseHook(true);
            noteClosingWrite(restoreWin_->LastSave(), "The window placement was not saved: ");
        }
        closing_ = false;
        // Said while the window is still there: its status bar goes with it.
        tellCloseReport(signalled);
    }
    // A capture or a run this close interrupts ends now, as on a termination
    // signal: its waits give up and it takes its closing steps, so the event
    // loop gets back the quit below and the program ends with its port freed.
    context_.waits.requestClose();
    // Every close is accepted; any problems have been told by now.
    event->accept();
    emit mainClosed();
}

void TMainPanel::ShowChild(QWidget* form, int slot, bool show)
{
    // A null form or a slot outside 0..kSlotCount-1 is ignored.
    if (!form || slot < 0 || slot >= kSlotCount)
        return;
    if (show) {
        // The place ShowAsChild returns is kept for ChildPlace.
        placements_[static_cast<std::size_t>(slot)] = ShowAsChild(mdiArea_, form);
    } else {
        // Hiding takes the form out of the MDI area before it is hidden and closed.
        ReleaseToFreeWindow(form);
        form->hide();
        form->close();
    }
}

QWidget* TMainPanel::measurementWindow(MeasurementForm form) const
{
    return measurement_ ? measurement_->Window(form) : nullptr;
}

QRect TMainPanel::ChildPlace(int slot) const
{
    // An out-of-range slot gives an empty QRect.
    return slot >= 0 && slot < kSlotCount ? placements_[static_cast<std::size_t>(slot)] : QRect();
}

void TMainPanel::USBClient()
{
    // ChennalComChange runs before the chip text is read; without an option form the chip text is
    // empty and only the separator follows the captions.
    if (forms_.Option)
        forms_.Option->ChennalComChange();
    const QString chip = forms_.Option ? forms_.Option->ChipText(context_.state.ChipState.ChipIndex) : QString();
    if (forms_.QmRam)
        forms_.QmRam->setWindowTitle(QStringLiteral("記憶體 - ") + chip);
    if (forms_.QmReg2)
        forms_.QmReg2->setWindowTitle(QStringLiteral("暫存器 - ") + chip);
    if (forms_.ADCForm)
        forms_.ADCForm->setWindowTitle(QStringLiteral("ADC - ") + chip);
    if (QWidget* analysis = measurementWindow(MeasurementForm::Analysis))
        analysis->setWindowTitle(QStringLiteral("Analyse ADC - ") + chip);
    setWindowTitle(kMainCaption + kChipCaptionJoin + chip);
    // Titles first, then every panel is redrawn from the chip image.
    RefreshPanelsFromImage();
}

void TMainPanel::RefreshPanelsFromImage()
{
    if (forms_.QmRam)
        forms_.QmRam->DataUpdate(false);
    if (forms_.QmReg2)
        forms_.QmReg2->DataUpdate(false);
    if (forms_.ADCForm)
        forms_.ADCForm->DataUpdate();
}

void TMainPanel::setStatusText(int panel, const std::string& text)
{
    statusBar_->setPanelText(panel, QString::fromStdString(text));
}

std::string TMainPanel::statusText(int panel) const
{
    return statusBar_->panelText(panel).toStdString();
}

void TMainPanel::paintNow()
{
    // Repaints the status bar at once instead of waiting for the event loop.
    statusBar_->repaint();
}

// ---- File menu: the step tables of the temperature test ----------------

namespace {

// A step file that could not be written or read is said so; a missing file
// to load is not an error (the tables are simply empty then).
void WarnStepFileProblem(QWidget* parent, platform::DialogService* dialogs, const QString& text,
    const std::string& problem)
{
    // Without a dialog service the problem is not told at all.
    if (dialogs == nullptr)
        return;
    platform::MessageRequest request;
    request.title = parent->windowTitle();
    // For example "StepX was not saved: reason", or the text alone when no reason came.
    request.text = problem.empty() ? text : text + QStringLiteral(": ") + QString::fromStdString(problem);
    request.icon = platform::MessageIcon::Warning;
    request.buttons = platform::kButtonOk;
    dialogs->message(parent, request);
}

void SaveInstrumentForm(QWidget* parent, BenchContext& context, MeasurementForms* forms, MeasurementForm form,
    const char* fileName)
{
    // A missing forms object or form window means nothing is written.
    if (forms == nullptr || forms->Window(form) == nullptr)
        return;
    std::string problem;
    if (!SaveInstrumentSteps(std::filesystem::path(context.programFolder + fileName), forms->InstrumentSteps(form),
            &problem))
        WarnStepFileProblem(parent, context.dialogs, QStringLiteral("%1 was not saved").arg(QString::fromLatin1(fileName)),
            problem);
}

void LoadInstrumentForm(QWidget* parent, BenchContext& context, MeasurementForms* forms, MeasurementForm form,
    const char* fileName, InstrumentLoadRule rule)
{
    if (forms == nullptr || forms->Window(form) == nullptr)
        return;
    // The load works on a copy; any status but Unreadable writes that copy back to the form.
    InstrumentStepTable table = forms->InstrumentSteps(form);
    std::string problem;
    if (LoadInstrumentSteps(std::filesystem::path(context.programFolder + fileName), table, rule, &problem)
        == StepFileStatus::Unreadable) {
        WarnStepFileProblem(parent, context.dialogs, QStringLiteral("%1 was not read").arg(QString::fromLatin1(fileName)),
            problem);
        return;
    }
    forms->SetInstrumentSteps(form, table);
}

} // namespace

void TMainPanel::SaveFluke1Click()
{
    SaveInstrumentForm(this, context_, measurement_, MeasurementForm::Fluke, kFlukeStepFile);
}

void TMainPanel::SavePower1Click()
{
    SaveInstrumentForm(this, context_, measurement_, MeasurementForm::Power, kPowerStepFile);
}

void TMainPanel::DownLoadFluke1Click()
{
    // Fluke tables skip empty steps, while Power tables are read line by line.
    LoadInstrumentForm(this, context_, measurement_, MeasurementForm::Fluke, kFlukeStepFile,
        InstrumentLoadRule::SkipEmptySteps);
}

void TMainPanel::DownloadPower1Click()
{
    LoadInstrumentForm(this, context_, measurement_, MeasurementForm::Power, kPowerStepFile,
        InstrumentLoadRule::LineByLine);
}

void TMainPanel::SaveReg1Click()
{
    if (!measurementWindow(MeasurementForm::Temperature))
        return;
    std::string problem;
    // Only the folder is given; SaveRegisterSteps picks the file names inside it.
    if (!SaveRegisterSteps(std::filesystem::path(context_.programFolder), measurement_->RegisterSteps(), &problem))
        WarnStepFileProblem(this, context_.dialogs, QStringLiteral("The register steps were not saved"), problem);
}

void TMainPanel::DownloadReg1Click()
{
    if (!measurementWindow(MeasurementForm::Temperature))
        return;
    // A long file keeps the windows alive: each line shows its count and
    // lets pending events run.
    const RegisterLineProgress progress = [this](int linesDone) {
        // The status text shows the running line count.
        setStatusText(0, kRegisterDownloadProgress + std::to_string(linesDone));
        // Pending events run after each line, so the windows keep redrawing during a long load.
        context_.waits.pump().processEvents();
    };
    RegisterStepTable table = measurement_->RegisterSteps();
    const RegisterLoadResult result = LoadRegisterSteps(std::filesystem::path(context_.programFolder), table, progress);
    // The table is shown and the results sized even when a file failed partway through.
    measurement_->ShowRegisterSteps(table);
    measurement_->SizeResultsToRegisterSteps();
    // If any of the three files is unreadable, a warning is shown and the done message is not.
    const bool unreadable = result.Register == StepFileStatus::Unreadable
        || result.Delay == StepFileStatus::Unreadable || result.Acm == StepFileStatus::Unreadable;
    if (unreadable) {
        WarnStepFileProblem(this, context_.dialogs, QStringLiteral("The register steps were not read whole"),
            result.ErrorText);
        return;
    }
    // Done is reported only when the Acm file loaded.
    if (result.Acm == StepFileStatus::Loaded)
        setStatusText(0, kRegisterDownloadDone);
}

void TMainPanel::Menu_ReadRAMClick()
{
    if (!forms_.QmUp)
        return;
    // Refused while another command waits ("Link busy" is shown); a read
    // the link has already explained (no adapter) keeps its reason.
    const LinkTurn turn = context_.state.Busy.take();
    // A refused turn ends the command silently here; the refusal has already been shown.
    if (!turn)
        return;
    QmUpRamReadLink link(*forms_.QmUp);
    // A short reply or a silent chip is worth saying: the image is only
    // partly fresh now.
    if (ReadRam(context_.state, link, *this) == ReadRamResult::ReadFailed && !turn.told())
        setStatusText(0, kReadRamFailedText);
}

void TMainPanel::SMenu_OptionClick()
{
    TOption* option = forms_.Option;
    if (!option)
        return;
    // Opens the setup form offset from the main window's frame corner.
    option->move(pos() + QPoint(40, 40)); // frame corners, as the user sees them
    option->ShowLinkKind();
    // The chip list is set to the current chip before the modal form opens.
    platform::setCurrentIndexQuietly(option->CbSeluP, context_.state.ChipState.ChipIndex);
    option->ShowModal();
}

void TMainPanel::SMenu_RAMClick()
{
    ShowChild(forms_.QmRam, kSlotRam, true);
}

void TMainPanel::SMenu_REGClick()
{
    ShowChild(forms_.QmReg2, kSlotRegister, true);
}

void TMainPanel::SMenu_ADCClick()
{
    ShowChild(forms_.ADCForm, kSlotAdc, true);
}

void TMainPanel::USBScanClick()
{
    // Only these four link kinds use the USB adapter.
    switch (context_.state.ChipState.InterfaceKind) {
    case kLinkSpi:
    case kLinkSpecial:
    case kLinkUart:
    case kLinkQm7200:
        if (adapter_)
            adapter_->USBConnect();
        break;
    default: // the serial and parallel kinds have no adapter to look for
        break;
    }
}

void TMainPanel::Menu_ReadAdcClick()
{
    ShowChild(measurementWindow(MeasurementForm::Analysis), kSlotAnalysis, true);
}

void TMainPanel::RegistClick()
{
    // The temperature timer is enabled before the window is shown, and only when that window
    // exists.
    if (measurementWindow(MeasurementForm::Temperature))
        measurement_->SetTemperatureTimerEnabled(true);
    ShowChild(measurementWindow(MeasurementForm::Temperature), kSlotTemperature, true);
}

void TMainPanel::Fluke1Click()
{
    ShowChild(measurementWindow(MeasurementForm::Fluke), kSlotFluke, true);
}

void TMainPanel::Power1Click()
{
    ShowChild(measurementWindow(MeasurementForm::Power), kSlotPower, true);
}

} // namespace qm::bench
