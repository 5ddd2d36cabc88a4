/*
 * Adapts a UsbBackend to the two HID calls: one opens the device at an index and flags whether it
 * is HID, the other copies its attributes into out-parameters.
 */
#include "platform/usb/hid_access.h"

namespace qm::platform {

std::shared_ptr<UsbDevice> Hid_GetDeviceH(UsbBackend& backend, std::uint8_t& found, int index)
{
    found = 0;
    // Indices outside 0..127 never reach the backend.
    if (index < 0 || index >= kHidDeviceCount)
        return nullptr;
    auto device = backend.openHid(index);
    // A device that is not HID is still returned, with found left at 0.
    if (device != nullptr && device->isHid())
        found = 1;
    return device;
}

bool Hid_Get_att(UsbDevice* device, std::uint16_t& inputReportLength, std::uint16_t& outputReportLength,
                 std::array<std::uint16_t, 3>& attributes, std::uint8_t* /*buffer*/)
{
    if (device == nullptr)
        return false;
    HidAttributes a;
    if (!device->hidAttributes(a))
        return false;
    inputReportLength = a.inputReportLength;
    outputReportLength = a.outputReportLength;
    attributes = {a.vendorId, a.productId, a.versionNumber};
    return true;
}

} // namespace qm::platform
