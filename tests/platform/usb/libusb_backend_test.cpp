/*
 * Tests LibusbBackend against the machine's real USB bus and tests its helpers on hand-built
 * libusb descriptors. The bus test counts bulk adapters directly through libusb and expects the
 * backend to agree, so it passes with or without an adapter attached. The other tests check the id
 * match, serialising a device descriptor into wire bytes, and building a pipe table from an
 * interface's endpoints.
 */
#include "platform/usb/libusb_backend.h"

#include <gtest/gtest.h>
#include <libusb.h>

namespace qm::platform {
namespace {

// The bulk adapters on this machine, counted without the backend.
int bulkAdaptersSeenDirectly(bool& usable)
{
    // usable reports whether libusb could start at all; without it nothing is counted.
    libusb_context* context = nullptr;
    usable = libusb_init(&context) == 0;
    if (!usable)
        return 0;
    libusb_device** list = nullptr;
    // n is negative on error; then the loop does not run and count stays 0.
    const ssize_t n = libusb_get_device_list(context, &list);
    int count = 0;
    for (ssize_t k = 0; k < n; ++k) {
        libusb_device_descriptor d{};
        // Only the bulk adapter's vendor and product pair counts, the same pair isBulkAdapter
        // accepts below.
        if (libusb_get_device_descriptor(list[k], &d) == 0 && d.idVendor == 0x0547 && d.idProduct == 0x1004)
            ++count;
    }
    // The second argument 1 also drops the list's references to the devices.
    if (list != nullptr)
        libusb_free_device_list(list, 1);
    libusb_exit(context);
    return count;
}

TEST(LibusbBackend, CountsExactlyTheBulkAdaptersAttached)
{
    bool usable = false;
    const int seen = bulkAdaptersSeenDirectly(usable);
    LibusbBackend backend;
    // available() must match whether libusb_init succeeded here.
    EXPECT_EQ(backend.available(), usable);
    // Other USB devices (hubs, keyboards) are not counted; on a machine
    // without an adapter the count is 0.
    const int attached = backend.countBulkAdapters();
    EXPECT_EQ(attached, seen);
    // Past the last attached adapter (all of them on a machine without one)
    // every number opens nothing, and so do numbers out of range.
    for (int n = attached; n < kBulkDeviceCount; ++n)
        EXPECT_EQ(backend.openBulk(n), nullptr) << n;
    EXPECT_EQ(backend.openBulk(-1), nullptr);
    // This backend opens no HID devices.
    EXPECT_EQ(backend.openHid(0), nullptr);
}

TEST(LibusbBackend, OnlyTheBulkAdaptersIdsMakeAnAdapter)
{
    struct Case {
        std::uint16_t vendor, product;
        bool adapter;
    };
    // Rejected are near misses in either id, the two ids swapped, another device's pair, and
    // zeros.
    const Case cases[] = {{0x0547, 0x1004, true}, {0x0547, 0x1005, false}, {0x0548, 0x1004, false},
        {0x04D8, 0x2008, false}, {0x1004, 0x0547, false}, {0, 0, false}};
    for (const Case& c : cases) {
        libusb_device_descriptor d{};
        d.idVendor = c.vendor;
        d.idProduct = c.product;
        EXPECT_EQ(isBulkAdapter(d), c.adapter) << std::hex << c.vendor << ":" << c.product;
    }
}

TEST(LibusbBackend, DeviceDescriptorIsSerialisedInWireOrder)
{
    libusb_device_descriptor d{};
    d.bLength = 18;
    d.bDescriptorType = 1;
    d.bcdUSB = 0x0200;
    d.bMaxPacketSize0 = 64;
    d.idVendor = 0x0547;
    d.idProduct = 0x1004;
    d.bcdDevice = 0x0103;
    d.bNumConfigurations = 1;
    const auto raw = serialiseDeviceDescriptor(d);
    ASSERT_EQ(raw.size(), 18u);
    // Words are read low byte first at their standard offsets, as the descriptor stores them.
    const auto buffer = packDeviceDescriptor(raw.data(), raw.size());
    EXPECT_EQ(buffer[0], 18);
    EXPECT_EQ(descriptorWord(buffer, 2), 0x0200);
    EXPECT_EQ(buffer[7], 64);
    EXPECT_EQ(descriptorWord(buffer, 8), 0x0547);
    EXPECT_EQ(descriptorWord(buffer, 10), 0x1004);
    EXPECT_EQ(descriptorWord(buffer, 12), 0x0103);
    EXPECT_EQ(buffer[17], 1);
}

TEST(LibusbBackend, PipesFollowTheInterfaceEndpoints)
{
    libusb_endpoint_descriptor endpoints[2]{};
    endpoints[0].bEndpointAddress = 0x82;
    endpoints[0].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    endpoints[0].wMaxPacketSize = 64;
    endpoints[1].bEndpointAddress = 0x02;
    endpoints[1].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    endpoints[1].wMaxPacketSize = 512;
    endpoints[1].bInterval = 3;
    libusb_interface_descriptor alt{};
    alt.bNumEndpoints = 2;
    alt.endpoint = endpoints;
    const auto pipes = pipesOfInterface(alt);
    ASSERT_EQ(pipes.size(), 2u);
    const auto table = packPipeTable(0, pipes);
    // Pipe numbers follow the endpoint order in the interface, whatever the direction.
    EXPECT_EQ(unpackPipeEntry(table, 0).endpointAddress, 0x82); // pipe 0: IN
    EXPECT_EQ(unpackPipeEntry(table, 1).endpointAddress, 0x02); // pipe 1: OUT
    EXPECT_EQ(unpackPipeEntry(table, 1).maximumPacketSize, 512);
    EXPECT_EQ(unpackPipeEntry(table, 1).interval, 3);
    // The pipe type is expected as 2, the value of LIBUSB_TRANSFER_TYPE_BULK.
    EXPECT_EQ(unpackPipeEntry(table, 0).pipeType, 2u);
}

} // namespace
} // namespace qm::platform
