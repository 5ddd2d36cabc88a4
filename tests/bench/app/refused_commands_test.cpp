// Commands asked for while another one waits, through the real windows with
// the emulated adapter on the QM7200 link: the busy link refuses them, they
// leave nothing changed, the status bar says the link was busy, and the
// command that waits goes on with its adapter and all its frames.
#include "bench/analysis/analysis_form.h"
#include "bench/temperature/temperature_test_form.h"

#include "bench/panels/adc_panel.h"
#include "bench/forms/qm_up.h"
#include "bench/analysis/sample_grid.h"
#include "platform/qt/status_bar_panels.h"
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qm::bench {
namespace {

using testing_support::EmulatedBenchApp;
using Frame = std::vector<std::uint8_t>;

constexpr int kPoints256 = 3;
constexpr int kScale24 = 16;

class RefusedCommandsTest : public EmulatedBenchApp {
protected:
    void SetUp() override
    {
        startConnectedOnQm7200Link();
        if (HasFatalFailure())
            return;
        menu("Menu_ReadAdc")->trigger();
        menu("Regist")->trigger();
        ASSERT_FALSE(tmp().isHidden());
        choose(anx().NPointIndex, kPoints256);
        choose(anx().TXScale, kScale24);
        backend.chip().adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(k % 7); };
        pump.handler = [this] { clock.advance(3); };
    }

    TAnxADC& anx() { return *forms().AnxADC; }
    TTMP& tmp() { return *forms().TMP; }
    std::string status(int panel) { return main().statusText(panel); }
    static void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Runs `act` once, at the given pump of the capture that "Catch ADC" starts.
    void duringCapture(int atPump, const std::function<void()>& act)
    {
        int pumps = 0;
        pump.handler = [&] {
            clock.advance(3);
            if (++pumps == atPump)
                act();
        };
        anx().CatchADC->click();
        pump.handler = [this] { clock.advance(3); };
    }
    // Runs `act` at every pump of "Download Reg" (three register lines).
    void duringDownloadReg(const std::function<void()>& act)
    {
        testing_support::putFileBytes(folder.file("Register.txt"), "  20\r\n   1\r\n   2\r\n");
        pump.handler = act;
        menu("DownloadReg1")->trigger();
        pump.handler = [this] { clock.advance(3); };
    }
    std::vector<Frame> framesSince(std::size_t first) const
    {
        const auto all = backend.commandFrames();
        return std::vector<Frame>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end());
    }
    void expectCaptureComplete()
    {
        EXPECT_TRUE(chip().UsbDev.Opened);
        EXPECT_EQ(anx().KeptCount(), 256);
        EXPECT_EQ(status(2), "Read Compelete");
        EXPECT_TRUE(anx().Stopped());
    }
};

TEST_F(RefusedCommandsTest, ARunStartedDuringACaptureIsRefusedAndTheCaptureKeepsItsAdapter)
{
    const std::pair<const char*, QPushButton*> starts[] = {{"T-Test", tmp().TTest}, {"T-Begin", tmp().TBg}};
    for (const auto& [name, button] : starts) {
        SCOPED_TRACE(name);
        const std::size_t first = backend.commandFrames().size();
        std::string said;
        duringCapture(3, [&, button = button] {
            button->click();
            said = status(0);
        });
        EXPECT_EQ(said, kStatusLinkBusy);
        expectCaptureComplete();
        EXPECT_FALSE(tmp().Run().Running());
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(std::filesystem::exists(folder.file("QmTEMPA.CSV"))) << "no run ended";
        // Only the capture's own frames went out: no sign-off, no search.
        for (const Frame& f : framesSince(first))
            EXPECT_EQ(f.at(0), 0xC4);
    }
}

// "Catch ADC" inside the wait of the ADC panel's reading, which polls the
// converter until it is ready.
TEST_F(RefusedCommandsTest, ACaptureStartedDuringAnotherWaitIsRefusedWithLinkBusy)
{
    anx().CatchADC->click(); // figures of a first capture, to be kept
    const std::string enob = anx().TXENOB->text().toStdString();
    const ResultSlotArray slotsBefore = chip().ResultSlots;
    ASSERT_FALSE(enob.empty());
    backend.chip().readyReplies = {0x01, 0x01, 0x01, 0x00};
    anx().MemoryF->SetSampleText(0, QStringLiteral("kept"));
    std::string said;
    bool menusEnabled = false;
    pump.handler = [&] {
        clock.advance(1);
        if (!said.empty())
            return;
        anx().CatchADC->click();
        said = status(0);
        menusEnabled = menu("Menu_ReadAdc")->isEnabled() && anx().SaveData->isEnabled();
    };
    const std::size_t first = backend.commandFrames().size();
    adc().BADCRead->click();
    EXPECT_EQ(said, kStatusLinkBusy);
    EXPECT_TRUE(menusEnabled) << "a refused start disables nothing";
    EXPECT_TRUE(anx().Stopped());
    EXPECT_EQ(anx().KeptCount(), 256);
    EXPECT_EQ(anx().GridCellText(0).toStdString(), "kept");
    EXPECT_EQ(anx().TXENOB->text().toStdString(), enob);
    for (int slot = ResultSlotArray::kFirst; slot <= ResultSlotArray::kLast; ++slot)
        EXPECT_EQ(chip().ResultSlots[slot], slotsBefore[slot]) << slot;
    EXPECT_EQ(status(2), "Read Compelete") << "of the first capture";
    EXPECT_FALSE(main().StatusBar1()->gaugeVisible());
    for (const Frame& f : framesSince(first))
        EXPECT_NE(f.at(1), 0x04) << "no stream report was asked for";

    // Once the wait is over the same click captures.
    pump.handler = [this] { clock.advance(3); };
    anx().CatchADC->click();
    expectCaptureComplete();
}

TEST_F(RefusedCommandsTest, ReadRamDuringDownloadRegSaysTheLinkWasBusyAndReadsNothing)
{
    chip().RegImage.fill(0x5A);
    backend.clearWire();
    std::vector<std::string> said;
    duringDownloadReg([&] {
        menu("Menu_ReadRAM")->trigger();
        said.push_back(status(0));
    });
    ASSERT_FALSE(said.empty());
    for (const std::string& text : said)
        EXPECT_EQ(text, kStatusLinkBusy);
    EXPECT_TRUE(backend.commandFrames().empty());
    EXPECT_EQ(chip().RegImage[0], 0x5A);
    EXPECT_EQ(chip().RegImage[2], 0x5A);
}

TEST_F(RefusedCommandsTest, AContinuousReadingClickDuringACaptureLeavesThePanelAsItWas)
{
    TADCForm& panel = adc();
    std::string said;
    duringCapture(3, [&] {
        panel.BRDADC->click();
        said = status(0);
    });
    EXPECT_EQ(said, kStatusLinkBusy);
    expectCaptureComplete();
    EXPECT_FALSE(state().Acq.AdcContinuous);
    EXPECT_EQ(panel.BRDADC->text().toStdString(), "STOP");
    // The ticks that follow send nothing to a converter out of command mode.
    backend.clearWire();
    for (int t = 0; t < 3; ++t)
        forms().QmUp->Timer1Timer();
    EXPECT_TRUE(backend.commandFrames().empty());
}

TEST_F(RefusedCommandsTest, AStopClickDuringAnotherWaitKeepsTheReadingOn)
{
    TADCForm& panel = adc();
    panel.BRDADC->click();
    ASSERT_TRUE(state().Acq.AdcContinuous);
    std::vector<std::string> said;
    duringDownloadReg([&] {
        panel.BRDADC->click();
        said.push_back(status(0));
    });
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), kStatusLinkBusy);
    EXPECT_TRUE(state().Acq.AdcContinuous);
    EXPECT_EQ(panel.BRDADC->text().toStdString(), "Reading");
    EXPECT_TRUE(backend.chip().commandMode);
}

// The timer's reading and its five-minute adapter check are the program's
// own work: refused during a wait, they say nothing, and the check that fell
// due runs on the first tick after the wait.
TEST_F(RefusedCommandsTest, BackgroundWorkRefusedDuringAWaitSaysNothingAndCatchesUp)
{
    TADCForm& panel = adc();
    for (std::uint32_t t = 1; t < kUsbCheckTicks; ++t)
        forms().QmUp->Timer1Timer();
    ASSERT_EQ(forms().QmUp->ticker().checkTicks(), kUsbCheckTicks - 1);
    backend.chip().adcResults[2] = {0x00, 0x00, 0x07};
    panel.BRDADC->click();
    ASSERT_TRUE(state().Acq.AdcContinuous);
    panel.TXADC->setText(QStringLiteral("before"));
    backend.clearWire();
    std::vector<std::string> said;
    duringDownloadReg([&] {
        const std::string progress = status(0);
        forms().QmUp->Timer1Timer();
        said.push_back(status(0) == progress ? "unchanged" : status(0));
    });
    ASSERT_FALSE(said.empty());
    for (const std::string& text : said)
        EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(backend.commandFrames().empty());
    EXPECT_EQ(panel.TXADC->text().toStdString(), "before");

    main().setStatusText(0, "");
    forms().QmUp->Timer1Timer();
    EXPECT_EQ(status(0), kStatusUsbOnLine) << "the check that fell due";
    EXPECT_EQ(forms().QmUp->ticker().checkTicks(), 0u);
    EXPECT_NE(panel.TXADC->text().toStdString(), "before");
}

} // namespace
} // namespace qm::bench
