#pragma once
// The two HID calls the transport is written against, over a UsbBackend:
// find the HID device at an index, and query its report lengths and ids.
#include "platform/usb/usb_device.h"

#include <array>
#include <cstdint>
#include <memory>

namespace qm::platform {

// `found` is set exactly when a HID device exists (and opened) at the index.
std::shared_ptr<UsbDevice> Hid_GetDeviceH(UsbBackend& backend, std::uint8_t& found, int index);

// True with both report lengths and the vendor id, product id and version
// number filled; `buffer` is scratch the caller does not read.
bool Hid_Get_att(UsbDevice* device, std::uint16_t& inputReportLength, std::uint16_t& outputReportLength,
                 std::array<std::uint16_t, 3>& attributes, std::uint8_t* buffer = nullptr);

} // namespace qm::platform
