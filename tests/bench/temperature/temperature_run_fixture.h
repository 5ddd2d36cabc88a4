#pragma once
// The whole bench program for temperature runs: the real forms in a
// temporary program folder whose ports/COMn links lead to pseudo-terminals
// with a simulated chamber, calibrator and power supply behind them, the
// emulated USB adapter on the Special link, virtual time, scripted dialogs,
// and an event pump a test can act in (as a user clicking during a run).
// Unless a test asks for the real analysis form, its services are replaced
// by a scripted capture that fills the result slots with known figures.
#include "bench/app/bench_application.h"
#include "bench/core/bench_state.h"
#include "bench/main_window/main_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/forms/qm_up.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "bench/temperature/temperature_test_form.h"
#include "platform/clock.h"
#include "platform/qt/dialog_service.h"
#include "platform/qt/string_grid.h"
#include "platform/serial_port.h"
#include "platform/usb/emulated_adapter.h"
#include "tests/bench/link/port_probes_fixture.h"
#include "tests/support/callback_event_pump.h"
#include "tests/support/sim_instrument_peers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qm::bench::testing_support {

// A chamber whose present temperature follows a script per set point: each
// read of the present value takes the next reading, the last one stays.
class ScriptedChamber final : public test::SimInstrument {
public:
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes) override
    {
        const std::string text(bytes.begin(), bytes.end());
        for (const std::string& refused : refusedWrites) {
            if (text.find(refused) != std::string::npos) {
                inner.frames.push_back(text.substr(1, text.size() - 3));
                return {0x02, '0', '1', 'W', 'S', 'D', ',', 'N', 'G', '\r', '\n'};
            }
        }
        if (text.find("01RSD,02,0001") != std::string::npos) {
            readTimes.push_back(clock ? clock->nowMs() : 0);
            auto& script = readings[inner.words[0x0102]];
            if (!script.empty()) {
                inner.words[0x0001] = static_cast<std::uint16_t>(script.front());
                if (script.size() > 1)
                    script.pop_front();
            }
            if (!readAnswer.empty()) {
                inner.frames.push_back(text.substr(1, text.size() - 3));
                std::vector<std::uint8_t> reply{0x02};
                reply.insert(reply.end(), readAnswer.begin(), readAnswer.end());
                return reply;
            }
        }
        return inner.feed(bytes);
    }
    // Frames other than the reads of the present value, in order.
    std::vector<std::string> commandFrames() const
    {
        std::vector<std::string> out;
        for (const std::string& f : inner.frames)
            if (f.rfind("01RSD,02,0001", 0) != 0)
                out.push_back(f);
        return out;
    }
    int presentValueReads() const { return static_cast<int>(inner.frames.size() - commandFrames().size()); }

    test::SimChamberController inner;
    // Set point (tenths, as the word holds it) to the readings it gives.
    std::map<std::uint16_t, std::deque<int>> readings;
    // When set, reads of the present value are answered with STX and this.
    std::string readAnswer;
    // Write frames holding one of these texts are refused.
    std::vector<std::string> refusedWrites;
    platform::Clock* clock = nullptr;
    std::vector<std::int64_t> readTimes;
};

// An instrument whose every write is noted with the time it came.
class TimedInstrument final : public test::SimInstrument {
public:
    TimedInstrument(test::SimInstrument& inner, platform::Clock& clock) : inner_(inner), clock_(clock) {}
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes) override
    {
        writeTimes.push_back(clock_.nowMs());
        return inner_.feed(bytes);
    }
    std::vector<std::int64_t> writeTimes;

private:
    test::SimInstrument& inner_;
    platform::Clock& clock_;
};

// Records the analysis services a run calls; each capture fills the result
// slots with figures that tell the capture's number, each slot its own value.
// Its trigger wait lets events run, as the form's does.
class ScriptedAnalysis final : public TemperatureRunAnalysis {
public:
    explicit ScriptedAnalysis(BenchState& state) : state_(state) {}
    void ClrTMP() override
    {
        calls.push_back("ClrTMP");
        if (clock)
            clrTimes.push_back(clock->nowMs());
    }
    bool TMPTRIGER(int device) override
    {
        calls.push_back("TMPTRIGER " + std::to_string(device));
        return true;
    }
    void WaitTRIGER(int seconds) override
    {
        calls.push_back("WaitTRIGER " + std::to_string(seconds));
        if (pump)
            pump->processEvents();
    }
    bool CatchACDCOM(const std::string& refVolt) override { return capture("CatchACDCOM " + refVolt); }
    bool CatchACDCOMSH(const std::string& refVolt) override { return capture("CatchACDCOMSH " + refVolt); }
    int KeptCount() const override { return 40; }
    int SpikeThreshold() const override { return 500; }
    std::string GridCellText(int index) const override { return std::to_string(index - 20); }
    std::vector<double> AdcChannelSamples() const override { return adcSamples; }
    std::vector<double> TempChannelSamples() const override { return tempSamples; }
    void SetRefVoltText(const std::string& text) override { refVolt = text; }
    void SetCaptureButtonEnabled(bool enabled) override { captureButtonEnabled = enabled; }

    std::vector<std::string> calls;
    std::vector<double> adcSamples;
    std::vector<double> tempSamples;
    platform::Clock* clock = nullptr;
    platform::EventPump* pump = nullptr;
    std::vector<std::int64_t> clrTimes;
    std::string refVolt;
    bool captureButtonEnabled = true;
    int captures = 0;
    std::function<void(int capture)> afterCapture;

private:
    bool capture(const std::string& call)
    {
        calls.push_back(call);
        ++captures;
        ResultSlotArray& out = state_.ChipState.ResultSlots;
        const double c = captures;
        out[4] = c * 1.5;
        out[6] = c * 10;
        out[7] = c * 2;
        out[8] = 15 + c / 4;
        out[9] = c * 3;
        out[10] = c / 2;
        out[11] = 12 + c / 4;
        // The temperature channel: slot s of capture c holds s * 10 + c.
        for (int s = 12; s <= 19; ++s)
            out[s] = s == 13 ? 0 : s * 10 + c;
        if (afterCapture)
            afterCapture(captures);
        return true;
    }
    BenchState& state_;
};

class EmulatedAdapter final : public BenchFormFactory {
public:
    explicit EmulatedAdapter(platform::UsbBackend& backend) : backend_(backend) {}
    std::unique_ptr<TQm_UP> QmUp(BenchContext& c, BenchForms&) override { return std::make_unique<TQm_UP>(c, backend_); }

private:
    platform::UsbBackend& backend_;
};

inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TemperatureRunTest : public ::testing::Test {
protected:
    static constexpr int kFlukeCom = 3;
    static constexpr int kPowerCom = 4;
    static constexpr int kChamberCom = 5;

    void SetUp() override
    {
        chamber.clock = &clock;
        ports.link(kFlukeCom, &calibrator);
        ports.link(kPowerCom, &timedPower);
        ports.link(kChamberCom, &chamber);
        app = std::make_unique<BenchApplication>(BenchServices{clock, pump, dialogs, ports.programFolder()},
            std::make_unique<EmulatedAdapter>(backend));
        app->Start();
        if (scriptAnalysis) {
            auto scripted = std::make_unique<ScriptedAnalysis>(state());
            analysis = scripted.get();
            analysis->clock = &clock;
            analysis->pump = &pump;
            tmp().UseRunServices(nullptr, std::move(scripted));
        }

        // The user connects the adapter and picks the instrument ports.
        backend.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
        menu("USBScan")->trigger();
        ASSERT_TRUE(state().ChipState.UsbDev.Opened);
        state().ChipState.InterfaceKind = kLinkSpecial;
        TOption& option = *app->forms().Option;
        option.UsePortProbes(std::make_unique<SimPortProbes>(app->context(), ports));
        option.FlukeCOM->setCurrentIndex(kFlukeCom - 1);
        option.FlukeSelect->click();
        if (selectPowerSupply) {
            option.PowerCOM->setCurrentIndex(kPowerCom - 1);
            option.PowerSelect->click();
        }
        option.ChamberCOM->setCurrentIndex(kChamberCom - 1);
        option.ChamberSelect->click();
        ASSERT_TRUE(state().FlukePort.Opened && state().PowerPort.Opened == selectPowerSupply
            && state().ChamberPort.Opened);
        calibrator.lines.clear();
        power.commands.clear();
        chamber.inner.frames.clear();
        messagesBefore = dialogs.count(platform::ScriptedDialogService::Kind::Message);

        menu("Regist")->trigger();
        definePlanAndSteps();
    }
    void TearDown() override
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Two temperatures (25 and 35 degrees), three steps, stable for a minute.
    void definePlanAndSteps()
    {
        tmp().ETempCount->setText("2");
        tmp().ETMPBG->setText("25.0");
        tmp().ETMPScale->setText("10.0");
        tmp().TMPCNTSET->click();
        tmp().Edit2->setText("1");
        tmp().EModenum->setText("5");
        tmp().EModenumEnter();
        platform::StringGrid& reg = *tmp().RegChg;
        reg.SetCells(1, 0, "40");
        const char* values[] = {"11", "22", "33"};
        const char* delays[] = {"3", "", "1"};
        const char* refs[] = {"2.5", "1.2", "3.3"};
        for (int k = 1; k <= 3; ++k) {
            reg.SetCells(1, k, values[k - 1]);
            reg.SetCells(11, k, delays[k - 1]);
            reg.SetCells(12, k, refs[k - 1]);
        }
        platform::StringGrid& fluke = *app->forms().FLUKE->FlukeGd;
        fluke.SetCells(1, 1, "1");
        fluke.SetCells(2, 1, "OUT 100 mV ,0 Hz");
        fluke.SetCells(1, 2, "0");
        fluke.SetCells(2, 2, "not a step");
        fluke.SetCells(1, 3, "3");
        fluke.SetCells(2, 3, "STBY");
        platform::StringGrid& supply = *app->forms().FPower->PowerGd;
        supply.SetCells(1, 1, "1");
        supply.SetCells(2, 1, "VOLT 1.0");
        supply.SetCells(1, 2, "2");
        supply.SetCells(2, 2, "outp off");
    }

    // A meter answering " 1.0000 " DC V on meter port 0; the program opens
    // none itself, so the test puts it there.
    void connectMeter0()
    {
        meterLine = std::make_unique<tools::PtyPair>();
        DevcRS232& port = state().MeterPorts[0];
        port.Port = std::make_shared<test::SyncedInstrumentPort>(
            platform::openSerialDevice(meterLine->slavePath()), *meterLine, meter);
        port.Opened = port.Port != nullptr;
    }

    // A user acts once, at the first event pump while status panel 1 shows
    // `status` (every pump first lets `pumpMs` pass). Tells, after the run,
    // whether the moment came.
    std::shared_ptr<bool> actOnceWhile(std::string status, std::function<void()> act, std::int64_t pumpMs = 0)
    {
        auto acted = std::make_shared<bool>(false);
        pump.handler = [this, acted, status = std::move(status), act = std::move(act), pumpMs] {
            clock.advance(pumpMs);
            if (*acted || app->mainPanel().statusText(1) != status)
                return;
            *acted = true;
            act();
        };
        return acted;
    }

    // At the run's first event pump the user opens "Option" -> "Setup", does
    // `act` there and closes it. Tells, after the run, whether the moment came.
    std::shared_ptr<bool> inSetupAtFirstWait(std::function<void()> act)
    {
        auto opened = std::make_shared<bool>(false);
        pump.handler = [this, opened, act = std::move(act)] {
            if (*opened || !tmp().Run().Running())
                return;
            *opened = true;
            TOption& option = *app->forms().Option;
            QTimer::singleShot(0, &option, [&option, act] {
                act();
                option.BtClose->click();
            });
            menu("SMenu_Option")->trigger();
        };
        return opened;
    }

    BenchState& state() { return app->context().state; }
    TTMP& tmp() { return *app->forms().TMP; }
    QAction* menu(const char* name) { return app->mainPanel().MenuItem(QString::fromLatin1(name)); }
    std::string file(const std::string& name) const { return fileBytes(ports.folder.path() / name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(ports.folder.path() / name); }
    std::vector<platform::ScriptedDialogService::Call> newMessages() const
    {
        std::vector<platform::ScriptedDialogService::Call> out;
        int seen = 0;
        for (const auto& call : dialogs.calls()) {
            if (call.kind != platform::ScriptedDialogService::Kind::Message)
                continue;
            if (seen++ >= messagesBefore)
                out.push_back(call);
        }
        return out;
    }
    // The state every end of a run leaves.
    void expectClosed()
    {
        EXPECT_FALSE(tmp().Run().Running());
        EXPECT_TRUE(tmp().TBg->isEnabled());
        EXPECT_TRUE(tmp().TTest->isEnabled());
        EXPECT_TRUE(tmp().RegChg->isEnabled());
        EXPECT_TRUE(tmp().Edit2->isEnabled());
        EXPECT_TRUE(app->forms().FLUKE->FlukeGd->isEnabled());
        EXPECT_TRUE(exists("QmTEMPA.CSV"));
        ASSERT_FALSE(calibrator.lines.empty());
        EXPECT_EQ(calibrator.lines.back(), "STBY") << "the calibrator goes to standby last";
        const auto frames = chamber.commandFrames();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back(), "01WSD,01,0101,0004") << "the chamber is stopped";
    }

    platform::VirtualClock clock;
    test::CallbackEventPump pump;
    platform::ScriptedDialogService dialogs;
    platform::EmulatedUsbBackend backend;
    SimPortBench ports;
    test::SimCalibrator calibrator;
    test::SimPowerSupply power;
    TimedInstrument timedPower{power, clock};
    test::SimMeter meter;
    std::unique_ptr<tools::PtyPair> meterLine;
    ScriptedChamber chamber;
    std::unique_ptr<BenchApplication> app;
    // Cleared (before SetUp) by tests that run the real analysis form.
    bool scriptAnalysis = true;
    // Cleared (before SetUp) by tests whose user never selects the supply.
    bool selectPowerSupply = true;
    ScriptedAnalysis* analysis = nullptr;
    int messagesBefore = 0;
};

} // namespace qm::bench::testing_support
