#pragma once
// The whole bench program with its real forms, an emulated USB adapter, a
// virtual clock and scripted dialogs, started in a temporary program folder
// (optionally holding a copy of the shipped chip definitions).
#include "bench/core/bench_state.h"
#include "bench/panels/adc_panel.h"
#include "bench/app/bench_application.h"
#include "bench/main_window/main_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/forms/qm_up.h"
#include "bench/step_tables/switch_channel_form.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/qt/dialog_service.h"
#include "platform/usb/emulated_adapter.h"
#include "tests/support/callback_event_pump.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

#include <QAction>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qm::bench::testing_support {

class EmulatedAdapterFactory final : public BenchFormFactory {
public:
    explicit EmulatedAdapterFactory(platform::UsbBackend& backend) : backend_(backend) {}
    std::unique_ptr<TQm_UP> QmUp(BenchContext& c, BenchForms&) override
    {
        return std::make_unique<TQm_UP>(c, backend_);
    }

private:
    platform::UsbBackend& backend_;
};

inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void putFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class EmulatedBenchApp : public ::testing::Test {
protected:
    void TearDown() override
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The shipped INCLUDE folder, copied under the given name.
    void copyShippedDefinitions(const std::string& folderName = "INCLUDE")
    {
        std::filesystem::copy(QM_SHIPPED_INCLUDE_DIR, folder.file(folderName),
                              std::filesystem::copy_options::recursive);
    }
    BenchApplication& start()
    {
        app = std::make_unique<BenchApplication>(BenchServices{clock, pump, dialogs, folder.folder()},
                                                 std::make_unique<EmulatedAdapterFactory>(backend));
        app->Start();
        return *app;
    }
    // Starts, connects the emulated bulk adapter by "USB Scan" and switches to
    // the Special link, whose chip-byte frames reach every address of the
    // emulated chip. Callers check HasFatalFailure() after it.
    void startConnectedOnSpecialLink()
    {
        start();
        backend.plugBulk(0, qm::platform::EmulatedCandidate::bulkAdapter());
        menu("USBScan")->trigger();
        ASSERT_TRUE(chip().UsbDev.Opened);
        chip().InterfaceKind = kLinkSpecial;
    }
    // Starts with the shipped chip definitions and connects the emulated
    // bulk adapter by "USB Scan": the start-up's QM7200 link. Callers check
    // HasFatalFailure() after it.
    void startConnectedOnQm7200Link()
    {
        copyShippedDefinitions();
        start();
        backend.plugBulk(0, qm::platform::EmulatedCandidate::bulkAdapter());
        menu("USBScan")->trigger();
        ASSERT_TRUE(chip().UsbDev.Opened);
        ASSERT_EQ(chip().InterfaceKind, kLinkQm7200);
    }
    // Closes the main window as the user would (settings and step file written).
    void closeMain() { app->mainPanel().close(); }
    void restart()
    {
        closeMain();
        app.reset();
        start();
    }

    // An export the user aims at `path` while a file may grow to `room` bytes
    // at most (0: no limit).
    struct UnwritableExport {
        std::filesystem::path path;
        rlim_t room;
        const char* why; // what the message must say besides the file's name
    };
    // Answers the save dialog and runs the command; it must end in one
    // message box, which names the file and says why. Returns its text.
    std::string refusedExportMessage(const UnwritableExport& target, const std::function<void()>& command)
    {
        using Kind = platform::ScriptedDialogService::Kind;
        const int messages = dialogs.count(Kind::Message);
        dialogs.queueSaveFile(QString::fromStdString(target.path.string()));
        {
            std::optional<qm::test::FileSizeLimit> disk;
            if (target.room != 0)
                disk.emplace(target.room);
            command();
        }
        EXPECT_EQ(dialogs.count(Kind::Message), messages + 1);
        if (dialogs.calls().empty() || dialogs.calls().back().kind != Kind::Message)
            return {};
        const std::string said = dialogs.calls().back().message.text.toStdString();
        EXPECT_NE(said.find(target.path.string()), std::string::npos) << said;
        EXPECT_NE(said.find(target.why), std::string::npos) << said;
        return said;
    }

    std::filesystem::path settingsPath() const { return folder.file("QmADC.cfg"); }
    std::filesystem::path stepPath() const { return folder.file("StepADC.txt"); }
    BenchState& state() { return app->context().state; }
    STND& chip() { return state().ChipState; }
    ChipDefinition& definition() { return state().Definition; }
    BenchForms& forms() { return app->forms(); }
    TMainPanel& main() { return app->mainPanel(); }
    TADCForm& adc() { return *forms().ADCForm; }
    QAction* menu(const char* name) { return main().MenuItem(QString::fromLatin1(name)); }

    qm::test::TempDir folder;
    platform::VirtualClock clock;
    // Counts the pumps; a test may run a handler in each, as a user would click.
    qm::test::CallbackEventPump pump;
    platform::ScriptedDialogService dialogs;
    platform::EmulatedUsbBackend backend;
    std::unique_ptr<BenchApplication> app;
};

} // namespace qm::bench::testing_support
