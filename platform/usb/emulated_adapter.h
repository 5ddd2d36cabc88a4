#pragma once
// The USB adapter in-process, for tests: candidates plugged at bulk numbers
// or HID indices, each answering the adapter handshake, identity query and
// set-up frames and passing chip frames to one emulated chip. Every frame on
// the wire is logged, and faults can be injected per command frame.
#include "platform/usb/emulated_chip.h"
#include "platform/usb/usb_device.h"

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qm::platform {

struct EmulatedCandidate {
    bool hid = false;
    std::uint16_t vendorId = kBulkVendorId;
    std::uint16_t productId = kBulkProductId;
    std::uint16_t version = 0; // HID version number, bulk device release
    std::uint8_t pipe0Endpoint = 0x82; // IN
    std::uint8_t pipe1Endpoint = 0x02; // OUT
    std::uint16_t handshakeWord = 0xFFFF;
    std::string identity = "Dalvenor";
    std::string firmwareName = std::string("ENOB7200", 8);
    std::uint16_t inputReportLength = 65;
    std::uint16_t outputReportLength = 65;
    bool queriesFail = false; // descriptor, pipe table or attribute query refused

    static EmulatedCandidate bulkAdapter() { return {}; }
    static EmulatedCandidate hidAdapter()
    {
        EmulatedCandidate c;
        c.hid = true;
        c.vendorId = kHidVendorId;
        c.productId = kHidProductId;
        c.version = kHidVersion;
        return c;
    }
};

enum class TransferFault {
    None,
    FailWrite,  // the write of this frame fails
    LateWrite,  // the write of this frame misses its deadline
    FailRead,   // the frame goes out, reading its reply fails
    LateRead,   // the reply comes after the read's deadline
    ShortRead,  // the reply is cut to half the bytes asked (bulk)
    NoReply,    // the frame goes out, nothing comes back
};

struct WireTransfer {
    std::intptr_t handle = 0;
    bool write = true;
    bool hid = false;
    int pipe = 0;
    std::vector<std::uint8_t> bytes; // as on the wire (HID: report id first)
    bool ok = true;
};

class EmulatedUsbBackend final : public UsbBackend {
public:
    EmulatedUsbBackend() : self_(std::make_shared<EmulatedUsbBackend*>(this)) {}
    // Devices still held elsewhere (an adapter record, say) go dead with it.
    ~EmulatedUsbBackend() override { *self_ = nullptr; }
    EmulatedUsbBackend(const EmulatedUsbBackend&) = delete;
    EmulatedUsbBackend& operator=(const EmulatedUsbBackend&) = delete;

    void plugBulk(int number, EmulatedCandidate candidate);
    void plugHid(int index, EmulatedCandidate candidate);
    void unplugAll();

    std::shared_ptr<UsbDevice> openBulk(int number) override;
    std::shared_ptr<UsbDevice> openHid(int index) override;

    EmulatedChip& chip() { return chip_; }

    // Chooses a fault for each command frame (HID: the bytes after the id).
    std::function<TransferFault(std::span<const std::uint8_t> frame)> faultFor;

    // Every write and read, in order.
    const std::vector<WireTransfer>& wire() const { return wire_; }
    void clearWire() { wire_.clear(); }
    // The command frames written, HID report id removed, bulk as sent.
    std::vector<std::vector<std::uint8_t>> commandFrames() const;

    int bulkOpenTries() const { return bulkTries_; }
    int hidOpenTries() const { return hidTries_; }
    int openCount() const { return opens_; }
    int closeCount() const { return closes_; }
    int openDevices() const { return opens_ - closes_; }

private:
    friend class EmulatedUsbDevice;
    std::vector<std::uint8_t> respond(const EmulatedCandidate& candidate,
                                      std::span<const std::uint8_t> frame);

    std::shared_ptr<EmulatedUsbBackend*> self_;
    EmulatedChip chip_;
    std::map<int, EmulatedCandidate> bulk_;
    std::map<int, EmulatedCandidate> hid_;
    std::vector<WireTransfer> wire_;
    int bulkTries_ = 0;
    int hidTries_ = 0;
    int opens_ = 0;
    int closes_ = 0;
    std::intptr_t nextHandle_ = 100;
};

} // namespace qm::platform
