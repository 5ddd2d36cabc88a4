#pragma once
// The capture's link operations carried out by the bench's chip link, its
// adapter command set and the USB transport on the chip state's adapter:
// either the plain classes (ChipLinkCaptureLink) or the uP Center form that
// holds them (QmUpCaptureLink, for the analysis form).
#include "bench/core/bench_state.h"
#include "bench/link/chip_link.h"
#include "bench/link/chip_link_services.h"
#include "bench/link/qm7200_commands.h"
#include "bench/link/usb_transport.h"
#include "bench/capture/adc_capture.h"

#include <algorithm>

namespace qm::bench {

class TQm_UP;

template <class Link, class Commands>
class BasicCaptureLink final : public AdcCaptureLink {
public:
    BasicCaptureLink(BenchState& state, Link& link, Commands& commands, UsbTransport& usb,
                     AdcResultSink* adcPanel = nullptr)
        : state_(state), link_(link), commands_(commands), usb_(usb), adcPanel_(adcPanel)
    {
    }

    bool ReadBytes(std::uint16_t address, std::uint16_t count) override { return link_.ReadBytes(address, count); }
    bool WriteBytes(std::uint16_t address, std::uint16_t count) override { return link_.WriteBytes(address, count); }
    std::uint8_t GetImage(int address) override { return link_.GetImage(address); }
    void SetImage(int address, std::uint8_t value) override { link_.SetImage(address, value); }
    bool WriteByte(int address, std::uint8_t value) override { return link_.WriteByte(address, value); }
    bool EnterCmdMode() override { return commands_.EnterCmdMode(); }
    bool LeaveCmdMode() override { return commands_.LeaveCmdMode(); }
    bool SendModeCommand(std::uint8_t mode) override { return commands_.SendModeCommand(mode); }
    std::uint8_t ReadAdcStream() override { return commands_.ReadAdcStream(); }
    std::uint8_t WaitAdcReady(std::int32_t ms) override { return commands_.WaitAdcReady(ms); }
    std::uint8_t ReadAdcData(std::uint8_t code, std::uint8_t value) override
    {
        return commands_.ReadAdcData(code, value);
    }
    bool UsbWrite(int length) override { return usb_.UsbWrite(usb_.take(), state_.ChipState.UsbDev, length); }
    // A reply shorter than asked would leave older buffer bytes to be decoded.
    bool UsbRead(int length) override
    {
        return usb_.UsbRead(usb_.take(), state_.ChipState.UsbDev, length) && usb_.replyHas(std::min(length, 64));
    }
    bool AdapterOpen() override
    {
        const Devc& dev = state_.ChipState.UsbDev;
        return dev.Opened && isOpenHandle(dev.Handle);
    }
    void DataUpdate() override
    {
        if (adcPanel_ != nullptr)
            adcPanel_->refreshAdcPanel();
    }

private:
    BenchState& state_;
    Link& link_;
    Commands& commands_;
    UsbTransport& usb_;
    AdcResultSink* adcPanel_;
};

using ChipLinkCaptureLink = BasicCaptureLink<ChipLink, Qm7200Commands>;
// BasicCaptureLink<TQm_UP, TQm_UP>(state, qmUp, qmUp, qmUp.transport(), adcPanel)
using QmUpCaptureLink = BasicCaptureLink<TQm_UP, TQm_UP>;

} // namespace qm::bench
