/*
 * Tests HidrawBackend against plain folders and files under a TempDir. It covers enumerating
 * hidraw nodes, opening them by index, and reading a device's release number from a sysfs-like
 * tree. The backend takes two folder paths, and these tests give the same folder for both.
 */
#include "platform/usb/hidraw_backend.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qm::platform {
namespace {

namespace fs = std::filesystem;

TEST(HidrawBackend, NoDevicesEnumerateNothing)
{
    test::TempDir dir;
    HidrawBackend backend(dir.path().string(), dir.path().string());
    EXPECT_TRUE(backend.deviceNames().empty());
    for (int i : {0, 1, 127})
        EXPECT_EQ(backend.openHid(i), nullptr);
    EXPECT_EQ(backend.openBulk(0), nullptr);

    // A folder that does not exist gives an empty list rather than an error.
    HidrawBackend missing((dir.path() / "gone").string(), (dir.path() / "gone").string());
    EXPECT_TRUE(missing.deviceNames().empty());
    EXPECT_EQ(missing.openHid(0), nullptr);
}

TEST(HidrawBackend, NodesAreNumberedInNumericOrder)
{
    test::TempDir dir;
    // Only hidraw followed by digits alone counts, so hidrawx, hidraw, tty0 and hidraw3a are
    // skipped.
    for (const char* name : {"hidraw2", "hidrawx", "hidraw", "tty0", "hidraw3a"})
        std::ofstream(dir.file(name)) << "";
    // Nodes 0 and 10 cannot be opened (folders), so only index 1 opens: the
    // second node in number order, not in the order of the names.
    fs::create_directory(dir.file("hidraw0"));
    fs::create_directory(dir.file("hidraw10"));
    HidrawBackend backend(dir.path().string(), dir.path().string());
    // Sorted by number, so 2 comes before 10, which plain name order would reverse.
    EXPECT_EQ(backend.deviceNames(), (std::vector<std::string>{"hidraw0", "hidraw2", "hidraw10"}));
    EXPECT_EQ(backend.openHid(0), nullptr);
    EXPECT_EQ(backend.openHid(2), nullptr);
    // Index 3 is past the three listed nodes.
    EXPECT_EQ(backend.openHid(3), nullptr);
    const auto device = backend.openHid(1);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isHid());
    // A plain file is no HID device: it has no attributes and gives no report.
    HidAttributes a;
    EXPECT_FALSE(device->hidAttributes(a));
    std::uint8_t buffer[65] = {};
    EXPECT_EQ(device->read(0, buffer, sizeof buffer, 10), -1);
}

TEST(HidrawBackend, VersionComesFromTheUsbDeviceAboveTheNode)
{
    test::TempDir dir;
    const fs::path usbDevice = dir.path() / "devices" / "usb1" / "1-1";
    const fs::path hidDevice = usbDevice / "1-1:1.0" / "0003:04D8:2008.0001";
    fs::create_directories(hidDevice);
    // bcdDevice sits two folders above the HID device folder and is read as hexadecimal, so 0727
    // gives 0x0727.
    std::ofstream(usbDevice / "bcdDevice") << "0727\n";
    const fs::path classDir = dir.path() / "class";
    fs::create_directories(classDir / "hidraw4");
    // The class node's device link leads to the HID device folder, where the lookup for the
    // release starts.
    fs::create_directory_symlink(hidDevice, classDir / "hidraw4" / "device");
    EXPECT_EQ(hidrawReleaseFromSysfs(classDir.string(), "hidraw4"), 0x0727);
    // A node that does not exist gives 0.
    EXPECT_EQ(hidrawReleaseFromSysfs(classDir.string(), "hidraw5"), 0);
}

} // namespace
} // namespace qm::platform
