#pragma once
// HID adapters through Linux hidraw: the index-th /dev/hidrawN (in number
// order), identity from the kernel's raw-info and report-descriptor queries,
// the version number from the USB parent's bcdDevice in sysfs.
#include "platform/usb/usb_device.h"

#include <string>
#include <vector>

namespace qm::platform {

class HidrawBackend final : public UsbBackend {
public:
    // Folders to look in; tests point them at empty or missing folders.
    explicit HidrawBackend(std::string devFolder = "/dev", std::string sysClassFolder = "/sys/class/hidraw");

    std::shared_ptr<UsbDevice> openBulk(int) override { return nullptr; }
    std::shared_ptr<UsbDevice> openHid(int index) override;

    // The hidraw node names in number order ("hidraw0", "hidraw2", ...).
    std::vector<std::string> deviceNames() const;

private:
    std::string devFolder_;
    std::string sysClassFolder_;
};

// The bcdDevice of the USB device above a hidraw node's sysfs entry, read as
// hexadecimal; 0 when it cannot be found.
std::uint16_t hidrawReleaseFromSysfs(const std::string& sysClassFolder, const std::string& nodeName);

} // namespace qm::platform
