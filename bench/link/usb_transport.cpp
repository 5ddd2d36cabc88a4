/*
 * Moves bytes between the state's UsbBuf and the adapter, as bulk pipe transfers or HID reports,
 * and finds and connects the adapter. Every transfer needs a link turn from the shared busy state,
 * and readyFor also needs an open device. Any failed write or read closes the device record, so
 * later calls find no adapter until FindUsbDevice connects again. FindUsbDevice keeps an adapter
 * that still passes the identity check; otherwise it tries bulk device numbers, then HID indexes,
 * each needing a matching descriptor and a handshake before finishConnection sends the set-up
 * commands. The mode the accepted candidate sets decides the transfer form from then on.
 */
#include "bench/link/usb_transport.h"

#include "bench/core/bench_state.h"
#include "platform/usb/hid_access.h"
#include "platform/usb/usb_frames.h"

#include <algorithm>
#include <cstring>

namespace qm::bench {

namespace {

// Indexes into dev.Pipes: pipe 0 is read from and pipe 1 is written to.
constexpr int kPipeIn = 0;
constexpr int kPipeOut = 1;
// Byte offsets of the vendor and product words in a USB device descriptor.
constexpr std::size_t kVendorOffset = 8;
constexpr std::size_t kProductOffset = 10;

// Bit 0x80 of a USB endpoint address marks an IN endpoint.
bool isIn(const PipeInfo& p) { return (p.EndpointAddress & 0x80) != 0; }

} // namespace

UsbTransport::UsbTransport(BenchState& state, platform::UsbBackend& backend) : state_(state), backend_(backend) {}

LinkTurn UsbTransport::take(LinkAsker asker)
{
    return state_.Busy.take(asker);
}

// Accepts only "Qmusb-" followed by one or two decimal digits below kBulkDeviceCount: "Qmusb-7"
// opens bulk device 7, while "Qmusb-", "Qmusb-123" and "Qmusb-1a" give null.
std::shared_ptr<platform::UsbDevice> UsbTransport::OpenUsbDevice(const std::string& name)
{
    static const std::string prefix = "Qmusb-";
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 2)
        return nullptr;
    int number = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9')
            return nullptr;
        number = number * 10 + (c - '0');
    }
    if (number >= platform::kBulkDeviceCount)
        return nullptr;
    return backend_.openBulk(number);
}

bool UsbTransport::GetUsbDescriptor(Devc& dev)
{
    if (!dev.Device)
        return false;
    platform::DescriptorBuffer buffer{};
    if (!dev.Device->deviceDescriptor(buffer))
        return false;
    std::copy(buffer.begin(), buffer.end(), dev.DeviceDescriptor.begin());
    return true;
}

// Copies one entry of the device's pipe table into dev.Pipes; a pipe index outside dev.Pipes gives
// false.
bool UsbTransport::GetUsbPipeInfo(Devc& dev, int pipe)
{
    if (!dev.Device || pipe < 0 || pipe >= static_cast<int>(dev.Pipes.size()))
        return false;
    platform::PipeTableBuffer table{};
    if (!dev.Device->pipeTable(table))
        return false;
    const platform::PipeEntry e = platform::unpackPipeEntry(table, static_cast<std::size_t>(pipe));
    PipeInfo& p = dev.Pipes[static_cast<std::size_t>(pipe)];
    p.MaximumPacketSize = e.maximumPacketSize;
    p.EndpointAddress = e.endpointAddress;
    p.Interval = e.interval;
    p.PipeType = e.pipeType;
    p.PipeHandle = e.pipeHandle;
    p.MaximumTransferSize = e.maximumTransferSize;
    p.PipeFlags = e.pipeFlags;
    return true;
}

bool UsbTransport::readyFor(const LinkTurn& turn, Devc& dev)
{
    // Refused, not failed: the adapter stays as it is.
    if (!turn)
        return false;
    // Without a device the user is told kStatusNoAdapter and the record is cleared.
    if (dev.Device && isOpenHandle(dev.Handle))
        return true;
    turn.tell(kStatusNoAdapter);
    CloseUsbDevice(dev);
    return false;
}

// In HID mode the buffer's first kUsbTransferSize bytes are packed into an output report, whatever
// `length` is. In bulk mode `length` is clamped to 0..kUsbBufSize and written to pipe 1, but only
// when that is an OUT endpoint with a non-zero address; otherwise the write fails and the device
// is closed.
bool UsbTransport::UsbWrite(const LinkTurn& turn, Devc& dev, int length)
{
    if (!readyFor(turn, dev))
        return false;
    bool ok = false;
    if (mode_ == TransferMode::Hid) {
        const auto report = platform::packHidOutputReport(state_.UsbBuf.data(), kUsbTransferSize,
                                                          hid_.outputReportLength);
        ok = !report.empty() && dev.Device->write(0, report.data(), report.size(), platform::kTransferTimeoutMs);
    } else if (!isIn(dev.Pipes[kPipeOut]) && dev.Pipes[kPipeOut].EndpointAddress != 0) {
        controlWord_ = kPipeOut;
        const auto n = static_cast<std::size_t>(std::clamp(length, 0, kUsbBufSize));
        ok = dev.Device->write(kPipeOut, state_.UsbBuf.data(), n, platform::kTransferTimeoutMs);
    }
    if (!ok)
        CloseUsbDevice(dev);
    return ok;
}

bool UsbTransport::UsbRead(const LinkTurn& turn, Devc& dev, int length)
{
    // Reset first, so a refused or failed read leaves a count of 0.
    lastReadCount_ = 0;
    if (!readyFor(turn, dev))
        return false;
    bool ok = false;
    if (mode_ == TransferMode::Hid) {
        std::vector<std::uint8_t> report(std::max<std::size_t>(hid_.inputReportLength, 1), 0);
        const int n = dev.Device->read(0, report.data(), report.size(), platform::kTransferTimeoutMs);
        if (n >= 1) {
            // The report's first byte is not copied: a 9-byte report puts 8 bytes at UsbBuf[0..7].
            const int got = std::min(n - 1, kUsbTransferSize);
            std::copy_n(report.begin() + 1, got, state_.UsbBuf.begin());
            lastReadCount_ = got;
            ok = true;
        }
    } else if (isIn(dev.Pipes[kPipeIn])) {
        controlWord_ = kPipeIn;
        const auto n = static_cast<std::size_t>(std::clamp(length, 0, kUsbBufSize));
        const int got = dev.Device->read(kPipeIn, state_.UsbBuf.data(), n, platform::kTransferTimeoutMs);
        // A bulk read of zero bytes still counts as success.
        if (got >= 0) {
            lastReadCount_ = got;
            ok = true;
        }
    }
    if (!ok)
        CloseUsbDevice(dev);
    return ok;
}

// Sends F9, `sub` and `word` low byte first, then reads `word` back from reply bytes 0 and 1, low
// first: a reply of 34 12 gives 0x1234. `word` changes only on success.
bool UsbTransport::UsbAdapterCommand(const LinkTurn& turn, Devc& dev, std::uint8_t sub, std::uint16_t& word)
{
    if (!turn)
        return false;
    auto& buf = state_.UsbBuf;
    buf[0] = 0xF9;
    buf[1] = sub;
    buf[2] = static_cast<std::uint8_t>(word & 0xFF);
    buf[3] = static_cast<std::uint8_t>(word >> 8);
    if (!UsbWrite(turn, dev, 4) || !UsbRead(turn, dev, 8) || !replyHas(2))
        return false;
    word = static_cast<std::uint16_t>(buf[0] + 256 * buf[1]);
    return true;
}

// Needs dev.Opened, and the eight reply bytes must equal kAdapterIdentity.
bool UsbTransport::CheckUsbIdentity(const LinkTurn& turn, Devc& dev)
{
    if (!turn || !dev.Opened)
        return false;
    auto& buf = state_.UsbBuf;
    buf[0] = 0xF9;
    buf[1] = 0xAC;
    if (!UsbWrite(turn, dev, 2) || !UsbRead(turn, dev, 8) || !replyHas(8))
        return false;
    return std::memcmp(buf.data(), kAdapterIdentity, 8) == 0;
}

void UsbTransport::adopt(Devc& dev, std::shared_ptr<platform::UsbDevice> device)
{
    dev.Device = std::move(device);
    dev.Handle = dev.Device ? dev.Device->handle() : kNoHandle;
}

// Two C5 FF requests differing only in their third byte (01, then 00); the 64-byte replies are not
// inspected.
bool UsbTransport::setUpPair(const LinkTurn& turn, Devc& dev)
{
    auto& buf = state_.UsbBuf;
    const std::uint8_t first[4] = {0xC5, 0xFF, 0x01, 0x00};
    std::copy(std::begin(first), std::end(first), buf.begin());
    if (!UsbWrite(turn, dev, 4) || !UsbRead(turn, dev, 64))
        return false;
    const std::uint8_t second[4] = {0xC5, 0xFF, 0x00, 0x00};
    std::copy(std::begin(second), std::end(second), buf.begin());
    return UsbWrite(turn, dev, 4) && UsbRead(turn, dev, 64);
}

bool UsbTransport::finishConnection(const LinkTurn& turn, Devc& dev, int number, bool hid)
{
    // Set before the commands, so that a failed transfer, which closes the device, clears it again
    // for the check below.
    dev.Opened = true;
    std::uint16_t word = static_cast<std::uint16_t>(number);
    // Each command's result is ignored, and `word` carries over: the reply to sub-command 1
    // becomes the input of sub-command 4.
    UsbAdapterCommand(turn, dev, 1, word);
    UsbAdapterCommand(turn, dev, 4, word);
    if (hid)
        UsbAdapterCommand(turn, dev, 6, word);
    // A set-up transfer that failed has closed the adapter: that is no connection.
    return setUpPair(turn, dev) && dev.Opened;
}

bool UsbTransport::tryBulkCandidate(const LinkTurn& turn, Devc& dev, int number)
{
    // Bulk mode is set before the handshake so that UsbAdapterCommand goes through the pipes.
    mode_ = TransferMode::Bulk;
    dev.DeviceName = "Qmusb-" + std::to_string(number);
    adopt(dev, OpenUsbDevice(dev.DeviceName));
    if (isOpenHandle(dev.Handle) && GetUsbDescriptor(dev)) {
        platform::DescriptorBuffer d{};
        std::copy(dev.DeviceDescriptor.begin(), dev.DeviceDescriptor.end(), d.begin());
        if (platform::descriptorWord(d, kVendorOffset) == platform::kBulkVendorId
            && platform::descriptorWord(d, kProductOffset) == platform::kBulkProductId
            && GetUsbPipeInfo(dev, 0) && GetUsbPipeInfo(dev, 1)) {
            std::uint16_t word = 0;
            if (UsbAdapterCommand(turn, dev, 2, word) && word == kHandshakeReply)
                return true;
        }
    }
    CloseUsbDevice(dev);
    return false;
}

bool UsbTransport::tryHidCandidate(const LinkTurn& turn, Devc& dev, int index)
{
    std::uint8_t found = 0;
    auto device = platform::Hid_GetDeviceH(backend_, found, index);
    adopt(dev, device);
    std::uint16_t inLen = 0;
    std::uint16_t outLen = 0;
    std::array<std::uint16_t, 3> attributes{};
    std::uint8_t scratch[256];
    if (found != 0 && isOpenHandle(dev.Handle)
        && platform::Hid_Get_att(dev.Device.get(), inLen, outLen, attributes, scratch)) {
        // The report lengths are stored before the ID check, and HID mode is set only after the
        // vendor, product and version match.
        hid_ = {inLen, outLen, attributes[0], attributes[1], attributes[2]};
        if (attributes[0] == platform::kHidVendorId && attributes[1] == platform::kHidProductId
            && attributes[2] == platform::kHidVersion) {
            mode_ = TransferMode::Hid;
            std::uint16_t word = 0;
            if (UsbAdapterCommand(turn, dev, 2, word) && word == kHandshakeReply)
                return true;
        }
    }
    CloseUsbDevice(dev);
    return false;
}

bool UsbTransport::FindUsbDevice(const LinkTurn& turn, Devc& dev)
{
    // A refused search leaves the adapter as it is.
    if (!turn)
        return false;
    // A failed identity transfer closes the device and clears Opened, so the search below still
    // runs. A device that answers with a wrong identity stays Opened, and the search returns
    // false.
    if (isOpenHandle(dev.Handle) && CheckUsbIdentity(turn, dev))
        return true;
    if (dev.Opened)
        return false;
    for (int n = 0; n < platform::kBulkDeviceCount; ++n)
        if (tryBulkCandidate(turn, dev, n))
            return finishConnection(turn, dev, n, false);
    for (int i = 0; i < platform::kHidDeviceCount; ++i)
        if (tryHidCandidate(turn, dev, i))
            return finishConnection(turn, dev, i, true);
    return false;
}

void UsbTransport::CloseUsbDevice(Devc& dev)
{
    if (isOpenHandle(dev.Handle) && dev.Device)
        dev.Device->close();
    dev.Device.reset();
    dev.Handle = kNoHandle;
    dev.DeviceName.clear();
    // Clears descriptor bytes 8 to 13, which hold the vendor and product words; the pipe entries
    // are left as they are.
    for (std::size_t k = 8; k < 14; ++k)
        dev.DeviceDescriptor[k] = 0;
    dev.Opened = false;
}

} // namespace qm::bench
