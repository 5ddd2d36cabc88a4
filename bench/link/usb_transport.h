#pragma once
// Moves 64-byte command frames between UsbBuf and the USB adapter, finds the
// adapter (bulk devices first, then HID) and checks its handshake and
// identity. Any failed transfer closes the adapter at once; the caller sees
// false and the next search finds it again. Every USB frame leaves through
// UsbWrite, which takes the command's turn on the link (see link_busy.h).
#include "bench/core/chip_state.h"
#include "bench/core/link_busy.h"
#include "platform/usb/usb_device.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qm::bench {

struct BenchState;

enum class TransferMode : std::uint8_t { Bulk = 0, Hid = 1 };

constexpr char kAdapterIdentity[] = "Dalvenor";
constexpr std::uint16_t kHandshakeReply = 0xFFFF;
inline constexpr char kStatusNoAdapter[] = "No USB adapter: command not sent";
// The adapter's own converter commands, asked for on the serial link.
inline constexpr char kStatusAdapterLinkOnly[] = "Only on the USB adapter's link: command not sent";
// Commands the QM7200 link alone has, asked for on another link.
inline constexpr char kStatusQm7200LinkOnly[] = "Only on the QM7200 link: command not sent";
// A register write at an address the QM7200 link has no register for.
inline constexpr char kStatusNoQm7200Register[] = "No such register on the QM7200 link: command not sent";

class UsbTransport {
public:
    UsbTransport(BenchState& state, platform::UsbBackend& backend);

    // Bulk device "Qmusb-<n>"; null when the name is not of that form or nothing is there.
    std::shared_ptr<platform::UsbDevice> OpenUsbDevice(const std::string& name);
    bool GetUsbDescriptor(Devc& dev);
    bool GetUsbPipeInfo(Devc& dev, int pipe);
    // Nothing is sent on a refused turn (the adapter stays as it is), nor
    // to an adapter that is not open (the user is told).
    bool UsbWrite(const LinkTurn& turn, Devc& dev, int length);
    bool UsbRead(const LinkTurn& turn, Devc& dev, int length);
    bool UsbAdapterCommand(const LinkTurn& turn, Devc& dev, std::uint8_t sub, std::uint16_t& word);
    bool CheckUsbIdentity(const LinkTurn& turn, Devc& dev);
    bool FindUsbDevice(const LinkTurn& turn, Devc& dev);
    void CloseUsbDevice(Devc& dev);

    // Reply bytes the last successful UsbRead put into UsbBuf (HID: the
    // report without its id, at most 64). Callers that use more reply bytes
    // than came treat the reply as failed instead of reading stale bytes.
    int lastReadCount() const { return lastReadCount_; }
    bool replyHas(int bytes) const { return lastReadCount_ >= bytes; }

    TransferMode transferMode() const { return mode_; }
    const platform::HidAttributes& hidAttributes() const { return hid_; }
    std::uint32_t bulkControlWord() const { return controlWord_; }

    // The link for a command (refused while a wait handles events).
    LinkTurn take(LinkAsker asker = LinkAsker::User);

    BenchState& state() { return state_; }

private:
    // The turn is granted and the adapter open; told to the user otherwise.
    bool readyFor(const LinkTurn& turn, Devc& dev);
    bool tryBulkCandidate(const LinkTurn& turn, Devc& dev, int number);
    bool tryHidCandidate(const LinkTurn& turn, Devc& dev, int index);
    bool finishConnection(const LinkTurn& turn, Devc& dev, int number, bool hid);
    bool setUpPair(const LinkTurn& turn, Devc& dev);
    void adopt(Devc& dev, std::shared_ptr<platform::UsbDevice> device);

    BenchState& state_;
    platform::UsbBackend& backend_;
    TransferMode mode_ = TransferMode::Bulk;
    platform::HidAttributes hid_;
    std::uint32_t controlWord_ = 0;
    int lastReadCount_ = 0;
};

} // namespace qm::bench
