// The capture against the emulated adapter through the bench's own chip link.
#include "bench/capture/adc_capture_link.h"

#include "bench/link/chip_link_definitions.h"
#include "bench/forms/qm_up.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/usb/emulated_adapter.h"

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

class CaptureOverEmulatedAdapter : public ::testing::Test {
protected:
    CaptureOverEmulatedAdapter()
        : context(clock, pump, status), transport(context.state, usb), definitions(context.state.Definition),
          link(context, transport, definitions), commands(context, transport, definitions),
          captureLink(context.state, link, commands, transport), capture(context, captureLink, view)
    {
        auto& s = context.state;
        s.ChipState.UsbDev.Handle = kNoHandle;
        s.ChipState.ChipLink.Handle = kNoHandle;
        usb.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
        EXPECT_TRUE(transport.FindUsbDevice(transport.take(), s.ChipState.UsbDev));
        s.ChipState.InterfaceKind = kLinkQm7200;
        s.Acq.ShiftDivisor = 4;
        usb.clearWire();
    }

    platform::VirtualClock clock;
    platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context;
    platform::EmulatedUsbBackend usb;
    UsbTransport transport;
    ChipDefinitionLinkFields definitions;
    ChipLink link;
    Qm7200Commands commands;
    ChipLinkCaptureLink captureLink;
    AdcCaptureView view;
    AdcCapture capture;
};

TEST_F(CaptureOverEmulatedAdapter, SingleReadingsKeepTheResultAfterThirteenDropped)
{
    struct Case {
        std::uint8_t ch;
        std::uint8_t code;
    } cases[] = {{0, 2}, {1, 4}};
    for (const auto& c : cases) {
        context.state.Definition.field(AdcField::CH).Value = c.ch;
        usb.chip().adcResults[c.code] = {0xFF, 0xFF, 0xFB};
        context.state.Acq.SampleCount = 3;
        capture.options.FastRead = false;
        capture.Stopped = false;
        capture.KeptCount = 0;
        ASSERT_TRUE(capture.ReadADCALL());
        EXPECT_EQ(capture.KeptCount, 3);
        EXPECT_EQ(context.state.RawCodes[0], -5);
        EXPECT_EQ(context.state.RawCodes[2], -5);
        EXPECT_DOUBLE_EQ(capture.SampleMean, -1.0);
        EXPECT_FALSE(context.state.Acq.ChartLive);
        EXPECT_FALSE(usb.chip().commandMode) << "command mode left after the capture";
        usb.chip().adcResults.clear();
    }
}

TEST_F(CaptureOverEmulatedAdapter, PairCaptureFailsWhenTheAdapterGoesAway)
{
    context.state.Acq.SampleCount = 8;
    usb.faultFor = [](std::span<const std::uint8_t> frame) {
        return frame.size() >= 2 && frame[0] == 0xC4 && frame[1] == 0x04 ? platform::TransferFault::FailRead
                                                                          : platform::TransferFault::None;
    };
    capture.Stopped = false;
    EXPECT_FALSE(capture.ReadADCSH());
    EXPECT_FALSE(capture.Stopped);
    EXPECT_FALSE(context.state.Acq.ChartLive);
    EXPECT_EQ(capture.KeptCount, 0);
}

// The analysis form's way: the uP Center form carries the operations.
TEST(CaptureThroughQmUp, SingleReadingsOverTheFormsLink)
{
    platform::VirtualClock clock;
    platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context(clock, pump, status);
    platform::EmulatedUsbBackend usb;
    TQm_UP qmUp(context, usb);
    auto& s = context.state;
    s.ChipState.UsbDev.Handle = kNoHandle;
    s.ChipState.ChipLink.Handle = kNoHandle;
    usb.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
    ASSERT_TRUE(qmUp.transport().FindUsbDevice(qmUp.transport().take(), s.ChipState.UsbDev));
    s.ChipState.InterfaceKind = kLinkQm7200;
    s.Acq.ShiftDivisor = 1;
    s.Acq.SampleCount = 2;
    usb.chip().adcResults[2] = {0x00, 0x01, 0x02};

    QmUpCaptureLink captureLink(s, qmUp, qmUp, qmUp.transport());
    AdcCaptureView view;
    AdcCapture capture(context, captureLink, view);
    capture.options.FastRead = false;
    capture.Stopped = false;
    ASSERT_TRUE(capture.ReadADCALL());
    EXPECT_EQ(capture.KeptCount, 2);
    EXPECT_EQ(s.RawCodes[1], 0x0102);
}

} // namespace
} // namespace qm::bench
