#pragma once
// Bulk adapters through libusb: "Qmusb-n" is the n-th device with the bulk
// adapter's ids in bus/address order. The device descriptor and the pipe
// table (endpoints of interface 0) are handed back in the bulk driver's
// layouts; pipe numbers address entries of that table.
#include "platform/usb/usb_device.h"
#include "platform/usb/usb_frames.h"

#include <cstdint>
#include <memory>
#include <vector>

struct libusb_context;
struct libusb_device_descriptor;
struct libusb_interface_descriptor;

namespace qm::platform {

class LibusbBackend final : public UsbBackend {
public:
    LibusbBackend();
    ~LibusbBackend() override;
    LibusbBackend(const LibusbBackend&) = delete;
    LibusbBackend& operator=(const LibusbBackend&) = delete;

    // False when libusb could not start (no USB support here): every open
    // then finds nothing.
    bool available() const { return context_ != nullptr; }
    // Bulk adapters attached now.
    int countBulkAdapters();

    std::shared_ptr<UsbDevice> openBulk(int number) override;
    std::shared_ptr<UsbDevice> openHid(int) override { return nullptr; }

private:
    // Shared with the open devices, so libusb stays up until the last closes.
    std::shared_ptr<libusb_context> context_;
};

// Whether a device with this descriptor is a bulk adapter (by its ids).
bool isBulkAdapter(const libusb_device_descriptor& d);
// The 18 bytes of a standard device descriptor from libusb's parsed form.
std::vector<std::uint8_t> serialiseDeviceDescriptor(const libusb_device_descriptor& d);
// Pipe entries of one interface setting's endpoints, in descriptor order.
std::vector<PipeEntry> pipesOfInterface(const libusb_interface_descriptor& alt);

} // namespace qm::platform
