/*
 * Stands in for USB hardware. The backend keeps plugged bulk and HID candidates by number or index
 * and gives each successful open a new EmulatedUsbDevice with its own handle. A device's write
 * logs a WireTransfer in the backend's wire_ list, asks faultFor which fault to act out, and
 * stores the reply from respond(). The next read gives that reply back once, so every read must
 * follow its own write. Devices reach the backend through a shared slot holding a raw pointer and
 * check the slot for null before each use.
 */
#include "platform/usb/emulated_adapter.h"

#include "platform/usb/usb_frames.h"

#include <algorithm>

namespace qm::platform {

class EmulatedUsbDevice final : public UsbDevice {
public:
    // The candidate is kept by value, so replugging the same number later does not change a device
    // that is already open.
    EmulatedUsbDevice(std::shared_ptr<EmulatedUsbBackend*> backend, EmulatedCandidate candidate,
                      std::intptr_t handle)
        : backend_(std::move(backend)), candidate_(std::move(candidate)), handle_(handle)
    {
    }
    // Closing here counts at most one close, because close() returns early once closed_ is set.
    ~EmulatedUsbDevice() override { close(); }

    std::intptr_t handle() const override { return handle_; }
    bool isHid() const override { return candidate_.hid; }

    bool deviceDescriptor(DescriptorBuffer& out) override
    {
        if (closed_ || candidate_.hid || candidate_.queriesFail)
            return false;
        // Standard 18-byte USB device descriptor: length, type 1, USB 2.00 as 0x00 0x02, vendor
        // class 0xFF, 64-byte packets. Words are little-endian, so vendorId 0x1234 gives d[8]=0x34
        // and d[9]=0x12. Byte 17 is one configuration.
        std::uint8_t d[18] = {18, 1, 0x00, 0x02, 0xFF, 0, 0, 64};
        d[8] = static_cast<std::uint8_t>(candidate_.vendorId & 0xFF);
        d[9] = static_cast<std::uint8_t>(candidate_.vendorId >> 8);
        d[10] = static_cast<std::uint8_t>(candidate_.productId & 0xFF);
        d[11] = static_cast<std::uint8_t>(candidate_.productId >> 8);
        d[12] = static_cast<std::uint8_t>(candidate_.version & 0xFF);
        d[13] = static_cast<std::uint8_t>(candidate_.version >> 8);
        d[17] = 1;
        out = packDeviceDescriptor(d, sizeof d);
        return true;
    }

    bool pipeTable(PipeTableBuffer& out) override
    {
        if (closed_ || candidate_.hid || candidate_.queriesFail)
            return false;
        // One pipe per candidate endpoint, built only for bulk candidates; HID ones have no pipe
        // table.
        PipeEntry in{64, candidate_.pipe0Endpoint, 0, 2, 1, 4096, 0};
        PipeEntry outPipe{64, candidate_.pipe1Endpoint, 0, 2, 2, 4096, 0};
        out = packPipeTable(0, {in, outPipe});
        return true;
    }

    bool hidAttributes(HidAttributes& out) override
    {
        if (closed_ || !candidate_.hid || candidate_.queriesFail)
            return false;
        out.inputReportLength = candidate_.inputReportLength;
        out.outputReportLength = candidate_.outputReportLength;
        out.vendorId = candidate_.vendorId;
        out.productId = candidate_.productId;
        out.versionNumber = candidate_.version;
        return true;
    }

    // A write is logged even when it fails, so commandFrames also lists frames that were refused.
    bool write(int pipe, const std::uint8_t* data, std::size_t size, int /*timeoutMs*/) override
    {
        if (*backend_ == nullptr)
            return false;
        EmulatedUsbBackend& backend = **backend_;
        WireTransfer t{handle_, true, candidate_.hid, pipe, std::vector<std::uint8_t>(data, data + size), true};
        if (closed_) {
            t.ok = false;
            backend.wire_.push_back(std::move(t));
            return false;
        }
        std::span<const std::uint8_t> frame(t.bytes);
        // A HID write begins with a report byte; faultFor and respond see only the bytes after it.
        if (candidate_.hid && !frame.empty())
            frame = frame.subspan(1);
        const TransferFault fault = backend.faultFor ? backend.faultFor(frame) : TransferFault::None;
        pendingFault_ = fault;
        // Each write drops any reply that was never read, so only the latest write's reply can be
        // read.
        pending_.clear();
        hasReply_ = false;
        if (fault == TransferFault::FailWrite || fault == TransferFault::LateWrite) {
            t.ok = false;
            backend.wire_.push_back(std::move(t));
            return false;
        }
        pending_ = backend.respond(candidate_, frame);
        // NoReply lets the write succeed but gives the next read nothing.
        hasReply_ = fault != TransferFault::NoReply;
        backend.wire_.push_back(std::move(t));
        return true;
    }

    int read(int pipe, std::uint8_t* data, std::size_t capacity, int /*timeoutMs*/) override
    {
        if (*backend_ == nullptr)
            return -1;
        EmulatedUsbBackend& backend = **backend_;
        WireTransfer t{handle_, false, candidate_.hid, pipe, {}, false};
        // The fault and the reply flag are used up here, so a second read after one write returns
        // -1.
        const TransferFault fault = pendingFault_;
        pendingFault_ = TransferFault::None;
        const bool have = hasReply_ && !closed_;
        hasReply_ = false;
        // Nothing to read, a refused read and a late reply all end at the deadline.
        if (!have || fault == TransferFault::FailRead || fault == TransferFault::LateRead) {
            backend.wire_.push_back(std::move(t));
            return -1;
        }
        std::vector<std::uint8_t> bytes;
        // A HID reply is padded to 64 bytes and passed through normaliseHidInput. The result is
        // then cut or padded to the candidate's input report length.
        if (candidate_.hid) {
            std::vector<std::uint8_t> reply = pending_;
            reply.resize(64, 0);
            bytes = normaliseHidInput(reply.data(), reply.size(), false);
            bytes.resize(candidate_.inputReportLength, 0);
        } else {
            bytes = pending_;
            // A short bulk reply is padded with zeros up to the smaller of capacity and 64. With
            // an 8-byte reply, capacity 512 gives 64 bytes, while capacity 4 leaves 8 bytes, of
            // which 4 are copied. ShortRead then halves it, turning 64 into 32.
            if (bytes.size() < capacity && bytes.size() < 64)
                bytes.resize(std::min<std::size_t>(capacity, 64), 0);
            if (fault == TransferFault::ShortRead)
                bytes.resize(std::min(bytes.size(), capacity) / 2);
        }
        const std::size_t n = std::min(bytes.size(), capacity);
        std::copy_n(bytes.begin(), n, data);
        t.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        t.ok = true;
        backend.wire_.push_back(std::move(t));
        return static_cast<int>(n);
    }

    void close() override
    {
        if (closed_)
            return;
        closed_ = true;
        if (*backend_ != nullptr)
            ++(*backend_)->closes_;
    }

private:
    std::shared_ptr<EmulatedUsbBackend*> backend_;
    EmulatedCandidate candidate_;
    std::intptr_t handle_;
    bool closed_ = false;
    std::vector<std::uint8_t> pending_;
    bool hasReply_ = false;
    TransferFault pendingFault_ = TransferFault::None;
};

// Plugging the same number twice replaces the first candidate; hid is forced, so callers need not
// set it.
void EmulatedUsbBackend::plugBulk(int number, EmulatedCandidate candidate)
{
    candidate.hid = false;
    bulk_[number] = std::move(candidate);
}

void EmulatedUsbBackend::plugHid(int index, EmulatedCandidate candidate)
{
    candidate.hid = true;
    hid_[index] = std::move(candidate);
}

void EmulatedUsbBackend::unplugAll()
{
    bulk_.clear();
    hid_.clear();
}

std::shared_ptr<UsbDevice> EmulatedUsbBackend::openBulk(int number)
{
    // bulkTries_ counts every attempt, while opens_ counts only those that found a candidate.
    ++bulkTries_;
    const auto it = bulk_.find(number);
    if (it == bulk_.end())
        return nullptr;
    ++opens_;
    return std::make_shared<EmulatedUsbDevice>(self_, it->second, nextHandle_++);
}

std::shared_ptr<UsbDevice> EmulatedUsbBackend::openHid(int index)
{
    ++hidTries_;
    const auto it = hid_.find(index);
    if (it == hid_.end())
        return nullptr;
    ++opens_;
    return std::make_shared<EmulatedUsbDevice>(self_, it->second, nextHandle_++);
}

std::vector<std::vector<std::uint8_t>> EmulatedUsbBackend::commandFrames() const
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto& t : wire_) {
        if (!t.write)
            continue;
        // The first byte of a HID write is dropped so that HID frames compare equal to bulk ones.
        if (t.hid && !t.bytes.empty())
            frames.emplace_back(t.bytes.begin() + 1, t.bytes.end());
        else
            frames.push_back(t.bytes);
    }
    return frames;
}

std::vector<std::uint8_t> EmulatedUsbBackend::respond(const EmulatedCandidate& candidate,
                                                      std::span<const std::uint8_t> frame)
{
    // Bytes past the end of the frame read as 0, so short frames can still be matched.
    auto at = [&](std::size_t i) -> std::uint8_t { return i < frame.size() ? frame[i] : 0; };
    switch (at(0)) {
    case 0xF9: {
        std::vector<std::uint8_t> reply(8, 0);
        const std::uint8_t sub = at(1);
        if (sub == 0xAC) {
            for (std::size_t k = 0; k < 8 && k < candidate.identity.size(); ++k)
                reply[k] = static_cast<std::uint8_t>(candidate.identity[k]);
        } else if (sub == 0x02) {
            reply[0] = static_cast<std::uint8_t>(candidate.handshakeWord & 0xFF);
            reply[1] = static_cast<std::uint8_t>(candidate.handshakeWord >> 8);
        } else if (sub == 0x05) {
            for (std::size_t k = 0; k < 8 && k < candidate.firmwareName.size(); ++k)
                reply[k] = static_cast<std::uint8_t>(candidate.firmwareName[k]);
        } else {
            // Connection steps: the word comes back one higher, so callers
            // can see which reply they passed on.
            const auto word = static_cast<std::uint16_t>((at(2) | (at(3) << 8)) + 1);
            reply[0] = static_cast<std::uint8_t>(word & 0xFF);
            reply[1] = static_cast<std::uint8_t>(word >> 8);
        }
        return reply;
    }
    case 0xC5: {
        // A 64-byte reply that repeats the command byte and echoes frame byte 2.
        std::vector<std::uint8_t> reply(64, 0);
        reply[0] = 0xC5;
        reply[1] = at(2);
        return reply;
    }
    case 0xB5: {
        // Sub-command 0x07 adds three fixed bytes after kOk; any other sub-command gets kOk alone.
        if (at(1) == 0x07)
            return {EmulatedChip::kOk, 0x11, 0x22, 0x33};
        return {EmulatedChip::kOk};
    }
    default:
        // Every other command byte goes to the emulated chip.
        return chip_.handle(frame);
    }
}

} // namespace qm::platform
