/*
 * Joins the two real paths behind one UsbBackend: bulk numbers go to the libusb backend and HID
 * indices to the hidraw backend, both built with their defaults.
 */
#include "platform/usb/hidraw_backend.h"
#include "platform/usb/libusb_backend.h"

namespace qm::platform {

namespace {

class SystemUsbBackend final : public UsbBackend {
public:
    std::shared_ptr<UsbDevice> openBulk(int number) override { return bulk_.openBulk(number); }
    std::shared_ptr<UsbDevice> openHid(int index) override { return hid_.openHid(index); }

private:
    LibusbBackend bulk_;
    HidrawBackend hid_;
};

} // namespace

std::unique_ptr<UsbBackend> makeSystemUsbBackend() { return std::make_unique<SystemUsbBackend>(); }

} // namespace qm::platform
