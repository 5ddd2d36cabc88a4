#pragma once
// The adapter's own command set beside chip-byte reads and writes: QM7200
// command mode, ready polling, conversion mode, ADC results, target reset,
// adapter status, firmware name and shut-down.
#include "bench/core/bench_context.h"
#include "bench/link/chip_link_services.h"
#include "bench/link/usb_transport.h"

#include <cstdint>
#include <string>

namespace qm::bench {

constexpr std::uint8_t kAdcReadFailed = 0xFF;

// Read code of the converter channel the CH field selects: 2 for channel 0,
// 4 for channel 1 (and for any other value, the chip having two channels).
std::uint8_t adcReadCode(std::uint8_t channelValue);

class Qm7200Commands {
public:
    Qm7200Commands(BenchContext& context, UsbTransport& usb, ChipLinkDefinitions& definitions);

    // The converter commands below go through the adapter: on a link kind
    // that does not use it they send nothing and say so.
    // True when the chosen link goes through the adapter; otherwise the user
    // is told (a command asked for in a wait is refused as busy) and false.
    bool OnAdapterLink();
    bool EnterCmdMode();
    bool LeaveCmdMode();
    // 0 once the converter reports ready within `ms`; otherwise the last
    // reply byte, or non-zero when a poll failed.
    std::uint8_t WaitAdcReady(std::int32_t ms);
    bool SendModeCommand(std::uint8_t mode, int device = 0);
    // Records in the 64-byte reply now in UsbBuf; 0 when a transfer failed.
    std::uint8_t ReadAdcStream(int device = 0);
    // 0 after a good reading, FF when a transfer failed, else the reply's first byte.
    std::uint8_t ReadAdcData(std::uint8_t code, std::uint8_t value, int device = 0);
    bool ReadAdapterStatus(std::uint8_t& a, std::uint8_t& b, std::uint8_t& c);
    bool ReadFirmwareName(std::string& text);
    void ResetTarget();
    // Signs off and closes the adapter; a refused sign-off leaves it open.
    void CloseUsb();

    // The ADC panel's read button: one conversion shown on the panel.
    // True when a reading was stored.
    bool SingleAdcReading(AdcResultSink* panel);

private:
    bool onAdapterLink(const LinkTurn& turn);
    bool shortCommand(const LinkTurn& turn, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, int readLength);
    bool commandMode(const LinkTurn& turn, bool enter);
    std::uint8_t waitAdcReady(const LinkTurn& turn, std::int32_t ms);
    std::uint8_t readAdcData(const LinkTurn& turn, std::uint8_t code, std::uint8_t value);

    BenchContext& context_;
    BenchState& state_;
    UsbTransport& usb_;
    ChipLinkDefinitions& definitions_;
};

} // namespace qm::bench
