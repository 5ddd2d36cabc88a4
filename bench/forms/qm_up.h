#pragma once
// TQm_UP, the hidden "uP Center" form that owns the chip link, the chip's
// memory image operations, the adapter's command set and the 100 ms timer.
// The work is done by plain classes (UsbTransport, ChipLink, Qm7200Commands,
// ChipLinkTimer); this form holds them and the QTimer.
#include "bench/core/bench_context.h"
#include "bench/link/chip_link.h"
#include "bench/link/chip_link_host.h"
#include "bench/link/chip_link_services.h"
#include "bench/link/chip_link_timer.h"
#include "bench/link/qm7200_commands.h"
#include "bench/link/usb_transport.h"
#include "platform/usb/usb_device.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace qm::bench {

class TQm_UP : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerIntervalMs = 100;

    // Uses the system's USB adapters (found on the first scan) and the
    // chip definition held in the bench state.
    explicit TQm_UP(BenchContext& context, QWidget* parent = nullptr);
    // With a given adapter backend (tests: the emulated adapter).
    TQm_UP(BenchContext& context, platform::UsbBackend& backend, QWidget* parent = nullptr);
    ~TQm_UP() override;

    void setHost(ChipLinkHost* host);
    // Another source of the product name and ADC fields; null restores the bench state's.
    void setDefinitions(ChipLinkDefinitions* definitions);
    void setAdcSink(AdcResultSink* sink);
    void setAnalysis(AnalysisChartHook* analysis);

    // Creation handler: switches on the chip link's 100 ms timer.
    void FormCreate();
    // Resets the tick counter of the 5-minute adapter check.
    void ResetCheckTicks();
    // "USB Scan": find, identify and open the adapter; on success calls host USBClient.
    void USBConnect();
    // At exit: when the adapter is open, send [F9 01 FF FF] and close it.
    void ShutdownAdapter();

    // Chip image and link.
    std::uint8_t GetImage(int address, int device = 0) const { return link_->GetImage(address, device); }
    void SetImage(int address, std::uint8_t value, int device = 0) { link_->SetImage(address, value, device); }
    void UpdateByte(int address, std::uint8_t value, int device = 0) { link_->UpdateByte(address, value, device); }
    bool WriteByte(int address, std::uint8_t value, int device = 0) { return link_->WriteByte(address, value, device); }
    bool ReadBytes(std::uint16_t address, std::uint16_t count, int device = 0)
    {
        return link_->ReadBytes(address, count, device);
    }
    bool WriteBytes(std::uint16_t address, std::uint16_t count, int device = 0)
    {
        return link_->WriteBytes(address, count, device);
    }
    void CheckUsb() { link_->CheckUsb(); }
    void Timer1Timer();

    // The adapter's command set.
    bool OnAdapterLink() { return commands_->OnAdapterLink(); }
    bool EnterCmdMode() { return commands_->EnterCmdMode(); }
    bool LeaveCmdMode() { return commands_->LeaveCmdMode(); }
    std::uint8_t WaitAdcReady(std::int32_t ms) { return commands_->WaitAdcReady(ms); }
    bool SendModeCommand(std::uint8_t mode, int device = 0) { return commands_->SendModeCommand(mode, device); }
    std::uint8_t ReadAdcStream(int device = 0) { return commands_->ReadAdcStream(device); }
    std::uint8_t ReadAdcData(std::uint8_t code, std::uint8_t value, int device = 0)
    {
        return commands_->ReadAdcData(code, value, device);
    }
    bool ReadAdapterStatus(std::uint8_t& a, std::uint8_t& b, std::uint8_t& c)
    {
        return commands_->ReadAdapterStatus(a, b, c);
    }
    bool ReadFirmwareName(std::string& text) { return commands_->ReadFirmwareName(text); }
    void ResetTarget() { commands_->ResetTarget(); }
    void CloseUsb() { commands_->CloseUsb(); }
    // The ADC panel's one-shot reading; the panel is refreshed through the ADC sink.
    bool SingleAdcReading() { return commands_->SingleAdcReading(adcSink_); }

    bool timerActive() const { return timer1_.isActive(); }
    UsbTransport& transport() { return *transport_; }
    ChipLinkTimer& ticker() { return *ticker_; }

protected:
    BenchContext& context_;
    ChipLinkHost* host_ = nullptr;

private:
    class BackendSlot;
    class DefinitionsSlot;
    void build();

    std::unique_ptr<BackendSlot> backend_;
    std::unique_ptr<DefinitionsSlot> definitions_;
    std::unique_ptr<UsbTransport> transport_;
    std::unique_ptr<ChipLink> link_;
    std::unique_ptr<Qm7200Commands> commands_;
    std::unique_ptr<ChipLinkTimer> ticker_;
    AdcResultSink* adcSink_ = nullptr;
    QTimer timer1_;
};

} // namespace qm::bench
