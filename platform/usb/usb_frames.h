#pragma once
// Byte layouts shared by the USB backends: HID output and input reports, the
// HID report descriptor (for the report lengths), and the bulk driver's
// device descriptor and pipe table buffers.
#include "platform/usb/usb_device.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm::platform {

// An output report of report id 0 followed by the frame bytes, cut or
// zero-padded to the device's output report length (id byte included).
std::vector<std::uint8_t> packHidOutputReport(const std::uint8_t* frame, std::size_t frameSize,
                                              std::uint16_t outputReportLength);

// hidraw leaves the report id out when the device numbers no reports; the
// rest of the program always sees the id byte first.
std::vector<std::uint8_t> normaliseHidInput(const std::uint8_t* raw, std::size_t size,
                                            bool numberedReports);

// What a HID report descriptor says about the report sizes.
struct HidReportLayout {
    bool numberedReports = false;
    std::size_t inputBytes = 0;   // largest input report, id byte not counted
    std::size_t outputBytes = 0;  // largest output report, id byte not counted
    std::size_t featureBytes = 0;
    bool valid = false;           // false when the descriptor is cut short
};
HidReportLayout parseHidReportDescriptor(const std::uint8_t* data, std::size_t size);

// The report lengths as the attribute query gives them: one id byte in front
// of the largest report; 0 when the device has no such reports.
std::uint16_t reportLengthWithId(std::size_t reportBytes);

// The standard 18-byte device descriptor placed at the start of the bulk
// driver's 148-byte buffer (vendor id at 8, product id at 10, release at 12).
DescriptorBuffer packDeviceDescriptor(const std::uint8_t* standard, std::size_t size);
std::uint16_t descriptorWord(const DescriptorBuffer& buffer, std::size_t offset);

struct PipeEntry {
    std::uint16_t maximumPacketSize = 0;
    std::uint8_t endpointAddress = 0; // bit 7 set = IN
    std::uint8_t interval = 0;
    std::uint32_t pipeType = 0;       // 0 control, 1 isochronous, 2 bulk, 3 interrupt
    std::uint32_t pipeHandle = 0;
    std::uint32_t maximumTransferSize = 0;
    std::uint32_t pipeFlags = 0;
    bool operator==(const PipeEntry&) const = default;
};

// Interface header (length, interface number, alternate setting, class,
// subclass, protocol, reserved, interface handle, number of pipes) followed by
// up to 17 entries; extra entries are dropped.
PipeTableBuffer packPipeTable(std::uint8_t interfaceNumber, const std::vector<PipeEntry>& pipes);
// Entry `index` of a pipe table; a zero entry past the table's pipe count.
PipeEntry unpackPipeEntry(const PipeTableBuffer& table, std::size_t index);
std::uint32_t pipeTableCount(const PipeTableBuffer& table);

} // namespace qm::platform
