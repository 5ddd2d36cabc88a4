#pragma once
// The USB adapter as the chip link reaches it, whatever carries the bytes:
// Linux hidraw (HID adapter), libusb (bulk adapter) or the in-process
// emulation the tests use. Every transfer has a deadline; a timeout is a
// failure, so no call blocks for ever.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qm::platform {

// Ids the adapter reports on each path.
constexpr std::uint16_t kBulkVendorId = 0x0547;
constexpr std::uint16_t kBulkProductId = 0x1004;
constexpr std::uint16_t kHidVendorId = 0x04D8;
constexpr std::uint16_t kHidProductId = 0x2008;
constexpr std::uint16_t kHidVersion = 0x0727;

constexpr int kBulkDeviceCount = 32;  // "Qmusb-0" .. "Qmusb-31"
constexpr int kHidDeviceCount = 128;  // HID indices 0 .. 127
constexpr int kTransferTimeoutMs = 1000;

// The bulk driver's buffers: a 148-byte device descriptor buffer and a
// 356-byte pipe table (16-byte interface header, then 20-byte pipe entries).
constexpr std::size_t kDescriptorBufferSize = 148;
constexpr std::size_t kPipeTableSize = 356;
constexpr std::size_t kPipeTableHeaderSize = 16;
constexpr std::size_t kPipeEntrySize = 20;
constexpr std::size_t kMaxPipeEntries = (kPipeTableSize - kPipeTableHeaderSize) / kPipeEntrySize;

using DescriptorBuffer = std::array<std::uint8_t, kDescriptorBufferSize>;
using PipeTableBuffer = std::array<std::uint8_t, kPipeTableSize>;

struct HidAttributes {
    std::uint16_t inputReportLength = 0;  // report id byte included
    std::uint16_t outputReportLength = 0; // report id byte included
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
};

// One open adapter (or candidate). Bulk devices answer the descriptor and
// pipe-table requests and move bytes on pipes; HID devices answer the
// attribute query and move whole reports (report id byte first).
class UsbDevice {
public:
    virtual ~UsbDevice() = default;

    // A small positive number standing for the open device.
    virtual std::intptr_t handle() const = 0;
    virtual bool isHid() const = 0;

    // Bulk: the standard device descriptor in the 148-byte layout.
    virtual bool deviceDescriptor(DescriptorBuffer& out) = 0;
    // Bulk: the pipe table in the 356-byte layout.
    virtual bool pipeTable(PipeTableBuffer& out) = 0;
    // HID: report lengths and identity.
    virtual bool hidAttributes(HidAttributes& out) = 0;

    // Bulk: `pipe` numbers the pipe table's entry; HID: ignored, `data` is one
    // whole output report. False on failure or when the deadline passed.
    virtual bool write(int pipe, const std::uint8_t* data, std::size_t size, int timeoutMs) = 0;
    // Bytes read (HID: one whole input report, report id byte first), or -1
    // on failure or when the deadline passed.
    virtual int read(int pipe, std::uint8_t* data, std::size_t capacity, int timeoutMs) = 0;

    virtual void close() = 0;
};

// Where adapter candidates come from.
class UsbBackend {
public:
    virtual ~UsbBackend() = default;
    // The n-th bulk-driver device (0..31); null when there is none.
    virtual std::shared_ptr<UsbDevice> openBulk(int number) = 0;
    // The HID device at index 0..127; null when there is none.
    virtual std::shared_ptr<UsbDevice> openHid(int index) = 0;
};

// Candidates from both real paths: libusb for bulk devices, hidraw for HID.
std::unique_ptr<UsbBackend> makeSystemUsbBackend();

} // namespace qm::platform
