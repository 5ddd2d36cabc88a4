/*
 * Builds a BenchApplication whose form factory wraps each form in a logging subclass, all of them
 * writing to one EventLog. The Logged template adds entries for creation, FormCreate and
 * FormClose, then calls the real handler. Several overrides stop at the log entry instead, so no
 * grid fill, modal loop or file I/O runs. LoggingFactory keeps a pointer to the option form so a
 * test can hook GetSELUP. BenchAppTest owns the folder, clock, pump, dialogs and log. makeApp
 * builds the application without starting it, so a test can adjust the folder or state before
 * Start.
 */
#pragma once
// A bench application for tests: a temporary program folder, virtual time, a
// scripted dialog service, and forms that write what their handlers do into
// one shared log, so that tests can check the order of start-up and close.
#include "bench/core/bench_state.h"
#include "bench/main_window/adapter_control.h"
#include "bench/panels/adc_panel.h"
#include "bench/app/bench_application.h"
#include "bench/forms/hex_keypad.h"
#include "bench/main_window/main_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/forms/qm_base.h"
#include "bench/forms/qm_up.h"
#include "bench/panels/ram_panel.h"
#include "bench/panels/register_panel.h"
#include "bench/analysis/analysis_form.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "bench/step_tables/switch_channel_form.h"
#include "bench/temperature/temperature_test_form.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/qt/dialog_service.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm::bench::testing_support {

// Entries are kept in call order. contains compares whole strings, so a check must include any
// suffix such as " (lists gone)".
struct EventLog {
    std::vector<std::string> entries;
    void add(std::string entry) { entries.push_back(std::move(entry)); }
    bool contains(const std::string& entry) const
    {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }
};

// A child form that logs its creation, creation handler and close handler;
// the close entry notes whether the register lists still existed then.
template <class Form>
class Logged : public Form {
public:
    // The entry is added only after Form's constructor has finished, because members are
    // initialised after the base.
    Logged(EventLog& log, std::string name, BenchContext& context, BenchForms& forms)
        : Form(context, forms), log_(log), name_(std::move(name))
    {
        log_.add("create " + name_);
    }
    // Logging before the base call puts this entry ahead of anything the real handler logs.
    void FormCreate() override
    {
        log_.add(name_ + ".FormCreate");
        Form::FormCreate();
    }
    void FormClose() override
    {
        // QmBase is looked up through forms_ at close time. If it is null or its lists are freed,
        // the entry gets a suffix; for example, a close after FreeRegisterLists logs
        // "TTMP.FormClose (lists gone)".
        const bool lists = this->forms_.QmBase && this->forms_.QmBase->RegisterListsExist();
        log_.add(name_ + ".FormClose" + (lists ? "" : " (lists gone)"));
        Form::FormClose();
    }

protected:
    EventLog& log_;
    std::string name_;
};

class LoggedMainPanel final : public TMainPanel {
public:
    LoggedMainPanel(EventLog& log, BenchContext& context, BenchForms& forms) : TMainPanel(context, forms), log_(log)
    {
        log_.add("create TMainPanel");
    }
    void FormCreate() override
    {
        log_.add("TMainPanel.FormCreate");
        TMainPanel::FormCreate();
    }
    void FormActivate() override
    {
        log_.add("TMainPanel.FormActivate");
        TMainPanel::FormActivate();
    }
    void FormClose() override
    {
        log_.add("TMainPanel.FormClose");
        TMainPanel::FormClose();
    }
    void FormDestroy() override
    {
        log_.add("TMainPanel.FormDestroy");
        TMainPanel::FormDestroy();
    }

private:
    EventLog& log_;
};

// Logs before freeing, so the log shows whether each child's close came before or after the lists
// went.
class LoggedBase final : public Logged<TQm_BASE> {
public:
    using Logged::Logged;
    void FreeRegisterLists() override
    {
        log_.add("TQm_BASE.FreeRegisterLists");
        TQm_BASE::FreeRegisterLists();
    }
};

class LoggedOption final : public Logged<TOption> {
public:
    using Logged::Logged;
    // Logs the interface kind as it is at the call, runs the test's hook, and returns true.
    // TOption::GetSELUP is never called.
    bool GetSELUP() override
    {
        log_.add("TOption.GetSELUP kind=" + std::to_string(context_.state.ChipState.InterfaceKind));
        if (onGetSELUP)
            onGetSELUP(context_);
        return true;
    }
    bool ChennalComChange() override
    {
        log_.add("TOption.ChennalComChange");
        return TOption::ChennalComChange();
    }
    // Records the form's position instead of entering a modal loop, so a test never blocks here.
    void ShowModal() override
    {
        log_.add("TOption.ShowModal");
        modalPlace = pos();
    }
    // Runs inside the stubbed GetSELUP, letting a test change state as a chip load would in the
    // middle of start-up.
    std::function<void(BenchContext&)> onGetSELUP;
    QPoint modalPlace;
};

class LoggedRam final : public Logged<TQm_RAM> {
public:
    using Logged::Logged;
    // Logs only whether this was the first fill or a refresh. The grid is left untouched.
    void DataUpdate(bool firstFill) override { log_.add(std::string("TQm_RAM.DataUpdate ") + (firstFill ? "fill" : "refresh")); }
};

class LoggedReg2 final : public Logged<TQm_Reg2> {
public:
    using Logged::Logged;
    void DataUpdate(bool firstFill) override
    {
        log_.add(std::string("TQm_Reg2.DataUpdate ") + (firstFill ? "fill" : "refresh"));
    }
};

class LoggedAdc final : public Logged<TADCForm> {
public:
    using Logged::Logged;
    void DataUpdate() override { log_.add("TADCForm.DataUpdate"); }
};

class LoggedWeightCal final : public Logged<TWeightCAL> {
public:
    using Logged::Logged;
    // Logs only the file name, so entries do not depend on the temporary folder. The result is
    // whatever the test stored in loadProblem.
    std::string LoadConfig(const std::string& fileName) override
    {
        log_.add("TWeightCAL.LoadConfig " + std::filesystem::path(fileName).filename().string());
        return loadProblem;
    }
    std::string loadProblem; // what the step file's read reports
    // Writes nothing and returns a default-constructed ClosingWrite.
    ClosingWrite SaveConfig(const std::string& fileName) override
    {
        log_.add("TWeightCAL.SaveConfig " + std::filesystem::path(fileName).filename().string());
        return {};
    }
};

class LoggingFactory final : public BenchFormFactory {
public:
    explicit LoggingFactory(EventLog& log) : log_(log) {}

    std::unique_ptr<TMainPanel> MainPanel(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<LoggedMainPanel>(log_, c, f);
    }
    std::unique_ptr<TQm_BASE> QmBase(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<LoggedBase>(log_, "TQm_BASE", c, f);
    }
    // Logs the creation itself and returns the base factory's form unwrapped, so TQm_UP gets no
    // FormCreate entry.
    std::unique_ptr<TQm_UP> QmUp(BenchContext& c, BenchForms& f) override
    {
        log_.add("create TQm_UP");
        return BenchFormFactory::QmUp(c, f);
    }
    std::unique_ptr<TOption> Option(BenchContext& c, BenchForms& f) override
    {
        // Non-owning. The application owns the form, so the pointer is valid only while that
        // application lives.
        auto form = std::make_unique<LoggedOption>(log_, "TOption", c, f);
        option = form.get();
        return form;
    }
    std::unique_ptr<TQm_RAM> QmRam(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<LoggedRam>(log_, "TQm_RAM", c, f);
    }
    std::unique_ptr<TQm_Reg2> QmReg2(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<LoggedReg2>(log_, "TQm_Reg2", c, f);
    }
    std::unique_ptr<TADCForm> ADCForm(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<LoggedAdc>(log_, "TADCForm", c, f);
    }
    std::unique_ptr<TQmPopSelHex> QmPopSelHex(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<Logged<TQmPopSelHex>>(log_, "TQmPopSelHex", c, f);
    }
    std::unique_ptr<TAnxADC> AnxADC(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<Logged<TAnxADC>>(log_, "TAnxADC", c, f);
    }
    std::unique_ptr<TWeightCAL> WeightCAL(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<LoggedWeightCal>(log_, "TWeightCAL", c, f);
    }
    std::unique_ptr<TFLUKE> FLUKE(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<Logged<TFLUKE>>(log_, "TFLUKE", c, f);
    }
    std::unique_ptr<TFPower> FPower(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<Logged<TFPower>>(log_, "TFPower", c, f);
    }
    std::unique_ptr<TTMP> TMP(BenchContext& c, BenchForms& f) override
    {
        return std::make_unique<Logged<TTMP>>(log_, "TTMP", c, f);
    }

    // Null until the application has asked for its option form.
    LoggedOption* option = nullptr;

private:
    EventLog& log_;
};

// Records what the main window asks of the chip link.
class RecordingAdapter final : public AdapterControl {
public:
    // Counts calls only. Nothing reaches a device.
    void USBConnect() override { ++connects; }
    void ResetCheckTicks() override { ++resets; }
    void ShutdownAdapter() override { ++shutdowns; }
    int connects = 0;
    int resets = 0;
    int shutdowns = 0;
};

class BenchAppTest : public ::testing::Test {
protected:
    // Builds the application; tests may prepare the folder first.
    BenchApplication& makeApp()
    {
        // The raw pointer is taken before ownership moves into the application.
        auto factory = std::make_unique<LoggingFactory>(log);
        factoryView = factory.get();
        app = std::make_unique<BenchApplication>(
            BenchServices{clock, pump, dialogs, folder.folder()}, std::move(factory));
        return *app;
    }
    BenchApplication& startApp()
    {
        makeApp().Start();
        return *app;
    }
    std::string settingsPath() const { return folder.file("QmADC.cfg").string(); }
    TMainPanel& main() { return app->mainPanel(); }
    BenchForms& forms() { return app->forms(); }
    STND& chip() { return app->context().state.ChipState; }

    qm::test::TempDir folder;
    platform::VirtualClock clock;
    platform::CountingEventPump pump;
    platform::ScriptedDialogService dialogs;
    EventLog log;
    LoggingFactory* factoryView = nullptr;
    // Declared last, so it is destroyed before the clock, pump, dialogs, log and folder it refers
    // to.
    std::unique_ptr<BenchApplication> app;
};

} // namespace qm::bench::testing_support
