/*
 * Tests the TQm_UP form against an emulated USB backend, with a recording host, owned chip-link
 * definitions and a recording ADC sink wired in. The fixture starts with no USB handle, and each
 * test plugs a bulk adapter before connecting. The tests cover the timer turning on again after
 * each tick, the hand-over to the host as "USBClient", the shutdown frame and device close, ADC
 * results reaching the sink or the panel, and reads and writes passing through the definitions or
 * the loaded chip definition.
 */
#include "bench/forms/qm_up.h"

#include "tests/bench/link/chip_link_fixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace qm::bench::test {
namespace {

class QmUpTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order. context needs clock, pump and status, and up
    // needs context and usb, so those members must stay declared above their users.
    QmUpTest() : context(clock, pump, status), up(context, usb), host(context.state)
    {
        // No handle is open until a test plugs an adapter and calls USBConnect.
        context.state.ChipState.UsbDev.Handle = kNoHandle;
        up.setHost(&host);
        up.setDefinitions(&definitions);
        up.setAdcSink(&adc);
    }

    platform::VirtualClock clock;
    platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context;
    platform::EmulatedUsbBackend usb;
    TQm_UP up;
    RecordingHost host;
    OwnedChipLinkDefinitions definitions;
    RecordingAdcSink adc;
};

TEST_F(QmUpTest, FormCreateStartsTheHundredMillisecondTimer)
{
    EXPECT_FALSE(up.timerActive());
    up.FormCreate();
    EXPECT_TRUE(up.timerActive());
    up.Timer1Timer();
    EXPECT_TRUE(up.timerActive()); // on again after the tick
}

TEST_F(QmUpTest, TickOfATimerNeverStartedLeavesItOff)
{
    // A tick still counts one check tick, but it does not switch on a timer that FormCreate never
    // started.
    up.Timer1Timer();
    EXPECT_FALSE(up.timerActive());
    EXPECT_EQ(up.ticker().checkTicks(), 1u);
    up.ResetCheckTicks();
    EXPECT_EQ(up.ticker().checkTicks(), 0u);
}

TEST_F(QmUpTest, UsbScanConnectsAndHandsOverToTheMainWindow)
{
    usb.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
    up.USBConnect();
    EXPECT_EQ(status.statusText(0), "USB On Line");
    EXPECT_EQ(host.calls, std::vector<std::string>{"USBClient"});
    // The wire is cleared so that only the frame sent by ShutdownAdapter is compared.
    usb.clearWire();
    up.ShutdownAdapter();
    EXPECT_EQ(usb.commandFrames(), (std::vector<std::vector<std::uint8_t>>{{0xF9, 0x01, 0xFF, 0xFF}}));
    EXPECT_FALSE(context.state.ChipState.UsbDev.Opened);
    EXPECT_EQ(usb.openDevices(), 0);
}

TEST_F(QmUpTest, ContinuousReadingReachesTheAdcSinkThroughTheTimer)
{
    usb.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
    up.USBConnect();
    context.state.ChipState.InterfaceKind = kLinkQm7200;
    context.state.Acq.AdcContinuous = true;
    context.state.Acq.AdcDivisor = 16;
    // Channel 2's scripted reply, read with AdcDivisor 16, must reach the sink through the tick as
    // the single text "16".
    usb.chip().adcResults[2] = {0x00, 0x01, 0x00};
    up.Timer1Timer();
    EXPECT_EQ(adc.results, std::vector<std::string>{"16"});
}

TEST_F(QmUpTest, SingleReadingRefreshesTheAdcPanel)
{
    usb.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
    up.USBConnect();
    context.state.ChipState.InterfaceKind = kLinkQm7200;
    EXPECT_TRUE(up.SingleAdcReading());
    EXPECT_EQ(adc.refreshes, 1);
    EXPECT_TRUE(adc.results.empty()); // the panel draws the result itself
}

TEST_F(QmUpTest, WithoutAnotherSourceTheLoadedChipDefinitionIsUsed)
{
    // With no definitions source set, TQm_UP falls back to context.state.Definition, whose ADCOL
    // field sits at 0x33.
    up.setDefinitions(nullptr);
    context.state.Definition.ProductName = "52R40";
    context.state.Definition.field(AdcField::ADCOL) = {0x33, 8, 0, 0, 1};
    usb.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
    up.USBConnect();
    usb.clearWire();
    context.state.ChipState.InterfaceKind = kLinkSpecial;
    ASSERT_TRUE(up.ReadBytes(0x1A5, 1));
    EXPECT_EQ(usb.commandFrames().at(0), (std::vector<std::uint8_t>{0xBE, 0xC0, 0xA5, 0x01, 0x01}));
    usb.chip().adcResults[2] = {0x01, 0x02, 0x03};
    ASSERT_EQ(up.ReadAdcData(2, 0), 0);
    // The last scripted byte, 0x03, lands in the ADCOL field and is also readable from the image
    // at that field's address.
    EXPECT_EQ(context.state.Definition.field(AdcField::ADCOL).Value, 0x03);
    EXPECT_EQ(up.GetImage(0x33), 0x03);
}

TEST_F(QmUpTest, WriteByteRefreshesTheHostPanels)
{
    usb.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
    up.USBConnect();
    context.state.ChipState.InterfaceKind = kLinkSpecial;
    definitions.ProductName = "52R40";
    // Clearing the calls drops the "USBClient" from connecting, so only the write's "Refresh" is
    // compared.
    host.calls.clear();
    EXPECT_TRUE(up.WriteByte(0x20, 0x42));
    EXPECT_EQ(up.GetImage(0x20), 0x42);
    EXPECT_EQ(host.calls, std::vector<std::string>{"Refresh"});
}

} // namespace
} // namespace qm::bench::test
