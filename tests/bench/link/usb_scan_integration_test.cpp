// The main window together with the chip link form and an emulated adapter:
// "USB Scan" finds the adapter, the windows are named after the chip, and
// the adapter is shut down when the program ends.
#include "tests/bench/app/bench_app_fixture.h"

#include "platform/usb/emulated_adapter.h"

#include <QAction>
#include <QComboBox>

namespace {

using namespace qm::bench;
using namespace qm::bench::testing_support;

// Builds the chip link form on the fixture's emulated backend, so the USB traffic of the whole
// program can be watched and scripted by the test.
class EmulatedAdapterFactory final : public BenchFormFactory {
public:
    explicit EmulatedAdapterFactory(qm::platform::UsbBackend& backend) : backend_(backend) {}
    std::unique_ptr<TQm_UP> QmUp(BenchContext& c, BenchForms&) override
    {
        return std::make_unique<TQm_UP>(c, backend_);
    }

private:
    // A reference: the backend must outlive the application, which holds because the fixture
    // declares backend before app and members are destroyed in reverse order.
    qm::platform::UsbBackend& backend_;
};

class UsbScanIntegration : public testing::Test {
protected:
    void start()
    {
        // Adapters must be plugged before start() when a test needs the program to see them from
        // the beginning, as the first test does.
        app = std::make_unique<BenchApplication>(BenchServices{clock, pump, dialogs, folder.folder()},
                                                 std::make_unique<EmulatedAdapterFactory>(backend));
        app->Start();
        // The chip list is replaced with two known entries so that ChipIndex 1 names "QM7200" in
        // the expected window title.
        app->forms().Option->CbSeluP->clear();
        app->forms().Option->CbSeluP->addItems({"QM7206", "QM7200"});
    }

    qm::test::TempDir folder;
    qm::platform::VirtualClock clock;
    qm::platform::CountingEventPump pump;
    qm::platform::ScriptedDialogService dialogs;
    qm::platform::EmulatedUsbBackend backend;
    std::unique_ptr<BenchApplication> app;
};

TEST_F(UsbScanIntegration, AFoundAdapterNamesTheWindowsAfterTheChipAndIsShutDownAtExit)
{
    backend.plugBulk(0, qm::platform::EmulatedCandidate::bulkAdapter());
    start();
    ASSERT_EQ(app->context().state.ChipState.InterfaceKind, kLinkQm7200);
    // Chooses the second entry of the list filled in start().
    app->context().state.ChipState.ChipIndex = 1;
    app->mainPanel().MenuItem("USBScan")->trigger();
    EXPECT_EQ(app->mainPanel().statusText(0), "USB On Line");
    EXPECT_EQ(app->mainPanel().windowTitle(), QStringLiteral("QM720x ENOB V1.3 ---- Now Chip is  QM7200"));
    ASSERT_TRUE(app->context().state.ChipState.UsbDev.Opened);

    // Drops the scan traffic so that only frames sent while shutting down are searched.
    backend.clearWire();
    app->Shutdown();
    const auto frames = backend.commandFrames();
    const std::vector<std::uint8_t> shutdown = {0xF9, 0x01, 0xFF, 0xFF};
    // Any frame that begins with these four bytes counts, so a longer frame with the same prefix
    // also passes.
    const bool sent = std::any_of(frames.begin(), frames.end(), [&](const std::vector<std::uint8_t>& f) {
        return f.size() >= shutdown.size() && std::equal(shutdown.begin(), shutdown.end(), f.begin());
    });
    EXPECT_TRUE(sent);
    // In both tests no device may be left open once Shutdown returns.
    EXPECT_EQ(backend.openDevices(), 0);
}

TEST_F(UsbScanIntegration, WithoutAnAdapterTheCaptionsStayAsTheyAre)
{
    start();
    app->mainPanel().MenuItem("USBScan")->trigger();
    EXPECT_EQ(app->mainPanel().statusText(0), "USB not Connect !!!");
    EXPECT_EQ(app->mainPanel().windowTitle(), "QM720x ENOB V1.3");
    app->Shutdown();
    EXPECT_EQ(backend.openDevices(), 0);
}

} // namespace
