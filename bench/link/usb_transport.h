#pragma once
// Moves 64-byte command frames between UsbBuf and the USB adapter, finds the
// adapter (bulk devices first, then HID) and checks its handshake and
// identity. Any failed transfer closes the adapter at once; the caller sees
// false and the next search finds it again.
#include "bench/core/bench_state.h"
#include "platform/usb/usb_device.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qm::bench {

enum class TransferMode : std::uint8_t { Bulk = 0, Hid = 1 };

constexpr char kAdapterIdentity[] = "Dalvenor";
constexpr std::uint16_t kHandshakeReply = 0xFFFF;

class UsbTransport {
public:
    UsbTransport(BenchState& state, platform::UsbBackend& backend);

    // Bulk device "Qmusb-<n>"; null when the name is not of that form or nothing is there.
    std::shared_ptr<platform::UsbDevice> OpenUsbDevice(const std::string& name);
    bool GetUsbDescriptor(Devc& dev);
    bool GetUsbPipeInfo(Devc& dev, int pipe);
    bool UsbWrite(Devc& dev, int length);
    bool UsbRead(Devc& dev, int length);
    bool UsbAdapterCommand(Devc& dev, std::uint8_t sub, std::uint16_t& word);
    bool CheckUsbIdentity(Devc& dev);
    bool FindUsbDevice(Devc& dev);
    void CloseUsbDevice(Devc& dev);

    // Reply bytes the last successful UsbRead put into UsbBuf (HID: the
    // report without its id, at most 64). Callers that use more reply bytes
    // than came treat the reply as failed instead of reading stale bytes.
    int lastReadCount() const { return lastReadCount_; }
    bool replyHas(int bytes) const { return lastReadCount_ >= bytes; }

    TransferMode transferMode() const { return mode_; }
    const platform::HidAttributes& hidAttributes() const { return hid_; }
    std::uint32_t bulkControlWord() const { return controlWord_; }

    // While a wait handles events the link is busy (LinkBusy): a handler
    // that starts another link command meanwhile would build its frame in
    // the one shared buffer. True, and the refusal reported, when that is so:
    // the caller then sends nothing.
    bool commandsBlocked() { return state_.Busy.refuse(); }

    BenchState& state() { return state_; }

private:
    bool tryBulkCandidate(Devc& dev, int number);
    bool tryHidCandidate(Devc& dev, int index);
    bool finishConnection(Devc& dev, int number, bool hid);
    bool setUpPair(Devc& dev);
    void adopt(Devc& dev, std::shared_ptr<platform::UsbDevice> device);

    BenchState& state_;
    platform::UsbBackend& backend_;
    TransferMode mode_ = TransferMode::Bulk;
    platform::HidAttributes hid_;
    std::uint32_t controlWord_ = 0;
    int lastReadCount_ = 0;
};

} // namespace qm::bench
