/*
 * A shared fixture for chip-link tests. A virtual clock, a callback event pump and a null status
 * sink feed one BenchContext. The UsbTransport runs over the emulated backend, and both the
 * ChipLink and the Qm7200Commands share that transport and the owned definitions. Recording
 * doubles stand in for the host, the ADC result sink and the analysis hook, keeping every call and
 * value they see. Tests call connect first, then run commands and inspect frames(), optionally
 * injecting transfer faults with failFramesStartingWith.
 */
#pragma once
// A bench run with the emulated USB adapter and a virtual clock: the chip
// link, the adapter command set and a host that records what it was asked.
#include "bench/core/bench_context.h"
#include "bench/core/bench_state.h"
#include "bench/link/chip_link.h"
#include "bench/link/chip_link_timer.h"
#include "bench/link/qm7200_commands.h"
#include "bench/link/usb_transport.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/usb/emulated_adapter.h"
#include "tests/support/callback_event_pump.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qm::bench::test {

using Bytes = std::vector<std::uint8_t>;

class RecordingHost final : public ChipLinkHost {
public:
    // Keeps a reference to the state, which must outlive the host. In the fixture, `context` is
    // declared before `host`.
    explicit RecordingHost(const BenchState& state) : state_(state) {}
    void USBClient() override { calls.push_back("USBClient"); }
    void RefreshPanelsFromImage() override
    {
        calls.push_back("Refresh");
        // Copies the register image at the moment of the refresh, so a test can check what the
        // panels were shown each time.
        imagesAtRefresh.push_back(state_.ChipState.RegImage);
    }
    std::vector<std::string> calls;
    std::vector<std::array<std::uint8_t, kImageSize>> imagesAtRefresh;

private:
    const BenchState& state_;
};

class RecordingAdcSink final : public AdcResultSink {
public:
    void showAdcResult(const std::string& text) override { results.push_back(text); }
    void refreshAdcPanel() override { ++refreshes; }
    std::vector<std::string> results;
    int refreshes = 0;
};

class RecordingAnalysis final : public AnalysisChartHook {
public:
    int comFunChoice() const override { return choice; }
    int sampleCount() const override { return samples; }
    void ChartFun(int count) override { charted.push_back(count); }
    // The values returned to the link are set by the test. The `charted` counts record every
    // ChartFun call in order.
    int choice = -1;
    int samples = 0;
    std::vector<int> charted;
};

class ChipLinkFixture : public ::testing::Test {
protected:
    // Members are initialised in declaration order, not in the order of this list. So clock, pump
    // and status exist before `context`, `usb` before `transport`, and `definitions` before `link`
    // and `commands`.
    ChipLinkFixture()
        : context(clock, pump, status), transport(context.state, usb), link(context, transport, definitions),
          commands(context, transport, definitions), host(context.state)
    {
        link.setHost(&host);
        link.setAnalysis(&analysis);
        // Both handles start at kNoHandle, so nothing counts as open until connect succeeds.
        context.state.ChipState.UsbDev.Handle = kNoHandle;
        context.state.ChipState.ChipLink.Handle = kNoHandle;
    }

    BenchState& state() { return context.state; }
    Devc& dev() { return context.state.ChipState.UsbDev; }
    platform::EmulatedChip& chip() { return usb.chip(); }

    // Plugs an adapter in and connects it, then forgets the connection frames.
    void connect(bool hid = false, std::uint16_t kind = kLinkSpecial)
    {
        if (hid)
            usb.plugHid(0, platform::EmulatedCandidate::hidAdapter());
        else
            usb.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
        // Each test gets the adapter on slot 0. An ASSERT failing here returns only from this
        // helper.
        ASSERT_TRUE(transport.FindUsbDevice(transport.take(), dev()));
        state().ChipState.InterfaceKind = kind;
        // The wire is cleared after connecting, so frames() shows only what the test itself
        // caused.
        usb.clearWire();
    }

    // Command frames written since the last clearWire, each cut to `n` bytes
    // when it is longer (HID reports carry the frame in their first bytes).
    std::vector<Bytes> frames(std::size_t n = 0) const
    {
        auto all = usb.commandFrames();
        // With n == 0 the frames come back whole. Otherwise only frames longer than n are cut, and
        // shorter ones stay as they are.
        if (n != 0)
            for (auto& f : all)
                if (f.size() > n)
                    f.resize(n);
        return all;
    }

    void failFramesStartingWith(Bytes prefix, platform::TransferFault fault)
    {
        // Replaces any earlier fault rule. Every frame starting with `prefix` gets `fault`, and
        // all others pass. The prefix is captured by value, so the rule outlives this call.
        usb.faultFor = [prefix, fault](std::span<const std::uint8_t> frame) {
            if (frame.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), frame.begin()))
                return fault;
            return platform::TransferFault::None;
        };
    }

    platform::VirtualClock clock;
    qm::test::CallbackEventPump pump;
    NullStatusSink status;
    BenchContext context;
    platform::EmulatedUsbBackend usb;
    UsbTransport transport;
    OwnedChipLinkDefinitions definitions;
    ChipLink link;
    Qm7200Commands commands;
    RecordingHost host;
    RecordingAnalysis analysis;
};

} // namespace qm::bench::test
