/*
 * Reaches bulk adapters through libusb. openBulk lists the devices, keeps those with the bulk
 * adapter's ids sorted by bus and then address, and opens the chosen one. It copies the device
 * descriptor and interface 0's endpoints into the bulk driver's fixed layouts, then claims
 * interface 0. LibusbDevice answers its queries from those copies and maps each transfer's pipe
 * number to an endpoint through the packed table. The backend and every device share the libusb
 * context, so libusb stays up while any of them lives.
 */
#include "platform/usb/libusb_backend.h"

#include <algorithm>
#include <libusb.h>

namespace qm::platform {

namespace {

class LibusbDevice final : public UsbDevice {
public:
    // Owns h until close; claimedInterface is -1 when the claim failed.
    LibusbDevice(std::shared_ptr<libusb_context> context, libusb_device_handle* h, std::intptr_t handleNumber,
                 DescriptorBuffer descriptor, PipeTableBuffer pipes, int claimedInterface)
        : context_(std::move(context)), h_(h), handle_(handleNumber), descriptor_(descriptor), pipes_(pipes),
          interface_(claimedInterface)
    {
    }
    ~LibusbDevice() override { close(); }

    std::intptr_t handle() const override { return handle_; }
    bool isHid() const override { return false; }
    bool deviceDescriptor(DescriptorBuffer& out) override
    {
        // After close both queries fail, though the copies are still held.
        if (h_ == nullptr)
            return false;
        out = descriptor_;
        return true;
    }
    bool pipeTable(PipeTableBuffer& out) override
    {
        if (h_ == nullptr)
            return false;
        out = pipes_;
        return true;
    }
    bool hidAttributes(HidAttributes&) override { return false; }

    bool write(int pipe, const std::uint8_t* data, std::size_t size, int timeoutMs) override
    {
        if (h_ == nullptr || pipe < 0)
            return false;
        const PipeEntry p = unpackPipeEntry(pipes_, static_cast<std::size_t>(pipe));
        // Writes go only to OUT endpoints: an address of 0 or one with bit 7 set is rejected.
        if (p.endpointAddress == 0 || (p.endpointAddress & 0x80) != 0)
            return false;
        int done = 0;
        // libusb_bulk_transfer takes a non-const buffer, hence the copy.
        std::vector<std::uint8_t> copy(data, data + size);
        const int r = libusb_bulk_transfer(h_, p.endpointAddress, copy.data(), static_cast<int>(size), &done,
                                           static_cast<unsigned>(timeoutMs));
        // A short transfer or a timeout counts as failure.
        return r == 0 && done == static_cast<int>(size);
    }

    int read(int pipe, std::uint8_t* data, std::size_t capacity, int timeoutMs) override
    {
        if (h_ == nullptr || pipe < 0)
            return -1;
        const PipeEntry p = unpackPipeEntry(pipes_, static_cast<std::size_t>(pipe));
        // Reads come only from IN endpoints, those with bit 7 set.
        if ((p.endpointAddress & 0x80) == 0)
            return -1;
        int done = 0;
        const int r = libusb_bulk_transfer(h_, p.endpointAddress, data, static_cast<int>(capacity), &done,
                                           static_cast<unsigned>(timeoutMs));
        // Returns the bytes actually received, which may be fewer than capacity.
        return r == 0 ? done : -1;
    }

    void close() override
    {
        if (h_ == nullptr)
            return;
        // The interface is released only if it was claimed, and before the handle closes.
        if (interface_ >= 0)
            libusb_release_interface(h_, interface_);
        libusb_close(h_);
        // Clearing h_ makes later calls and the destructor's close do nothing.
        h_ = nullptr;
    }

private:
    std::shared_ptr<libusb_context> context_;
    libusb_device_handle* h_;
    std::intptr_t handle_;
    DescriptorBuffer descriptor_;
    PipeTableBuffer pipes_;
    int interface_;
};

struct Found {
    // Valid only while the device list it came from is still allocated.
    libusb_device* device;
    int bus;
    int address;
};

} // namespace

bool isBulkAdapter(const libusb_device_descriptor& d)
{
    return d.idVendor == kBulkVendorId && d.idProduct == kBulkProductId;
}

std::vector<std::uint8_t> serialiseDeviceDescriptor(const libusb_device_descriptor& d)
{
    // 16-bit fields go low byte first, e.g. idVendor 0x0547 becomes 47 05.
    auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    return {d.bLength,          d.bDescriptorType, lo(d.bcdUSB),       hi(d.bcdUSB),
            d.bDeviceClass,     d.bDeviceSubClass, d.bDeviceProtocol,  d.bMaxPacketSize0,
            lo(d.idVendor),     hi(d.idVendor),    lo(d.idProduct),    hi(d.idProduct),
            lo(d.bcdDevice),    hi(d.bcdDevice),   d.iManufacturer,    d.iProduct,
            d.iSerialNumber,    d.bNumConfigurations};
}

std::vector<PipeEntry> pipesOfInterface(const libusb_interface_descriptor& alt)
{
    std::vector<PipeEntry> pipes;
    for (int k = 0; k < alt.bNumEndpoints; ++k) {
        const libusb_endpoint_descriptor& e = alt.endpoint[k];
        PipeEntry p;
        p.maximumPacketSize = e.wMaxPacketSize;
        p.endpointAddress = e.bEndpointAddress;
        p.interval = e.bInterval;
        // The low two bits of bmAttributes hold the transfer type.
        p.pipeType = e.bmAttributes & 0x03;
        // Handles count from 1 in descriptor order; the transfer size is fixed at 4096.
        p.pipeHandle = static_cast<std::uint32_t>(k + 1);
        p.maximumTransferSize = 4096;
        pipes.push_back(p);
    }
    return pipes;
}

LibusbBackend::LibusbBackend()
{
    libusb_context* context = nullptr;
    // When init fails, context_ stays null, and libusb_exit only ever runs for a started context.
    if (libusb_init(&context) == 0)
        context_.reset(context, [](libusb_context* c) { libusb_exit(c); });
}

LibusbBackend::~LibusbBackend() = default;

namespace {

// The bulk adapters attached now, in bus/address order; the list must be
// freed by the caller with libusb_free_device_list(list, 1).
std::vector<Found> bulkAdapters(libusb_context* context, libusb_device**& list)
{
    std::vector<Found> found;
    list = nullptr;
    const ssize_t n = libusb_get_device_list(context, &list);
    // An error from the listing (a negative n) skips the loop and gives an empty result.
    for (ssize_t k = 0; k < n; ++k) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[k], &d) != 0)
            continue;
        if (!isBulkAdapter(d))
            continue;
        found.push_back({list[k], libusb_get_bus_number(list[k]), libusb_get_device_address(list[k])});
    }
    // Sorting by bus, then address, keeps the numbering stable between calls while the set of
    // devices stays the same.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.bus != b.bus ? a.bus < b.bus : a.address < b.address;
    });
    return found;
}

} // namespace

int LibusbBackend::countBulkAdapters()
{
    if (context_ == nullptr)
        return 0;
    libusb_device** list = nullptr;
    const int n = static_cast<int>(bulkAdapters(context_.get(), list).size());
    if (list != nullptr)
        libusb_free_device_list(list, 1);
    return n;
}

std::shared_ptr<UsbDevice> LibusbBackend::openBulk(int number)
{
    if (context_ == nullptr || number < 0)
        return nullptr;
    libusb_device** list = nullptr;
    const auto found = bulkAdapters(context_.get(), list);
    std::shared_ptr<UsbDevice> result;
    // A number at or past the count of attached adapters yields null.
    if (static_cast<std::size_t>(number) < found.size()) {
        libusb_device* dev = found[static_cast<std::size_t>(number)].device;
        libusb_device_descriptor d{};
        libusb_device_handle* h = nullptr;
        if (libusb_get_device_descriptor(dev, &d) == 0 && libusb_open(dev, &h) == 0) {
            const auto raw = serialiseDeviceDescriptor(d);
            std::vector<PipeEntry> pipes;
            libusb_config_descriptor* config = nullptr;
            // With no active configuration or no setting for interface 0, the pipe list stays
            // empty and the device is still returned.
            if (libusb_get_active_config_descriptor(dev, &config) == 0 && config != nullptr) {
                if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0)
                    pipes = pipesOfInterface(config->interface[0].altsetting[0]);
                libusb_free_config_descriptor(config);
            }
            // Auto-detach lets the claim succeed while a kernel driver holds the interface.
            libusb_set_auto_detach_kernel_driver(h, 1);
            // A failed claim does not stop the open; the device records -1.
            const int claimed = libusb_claim_interface(h, 0) == 0 ? 0 : -1;
            // Example: bus 1, address 5 gives 0x10000 + 0x100 + 5 = 0x10105.
            const auto handleNumber = static_cast<std::intptr_t>(0x10000 + (libusb_get_bus_number(dev) << 8)
                                                                 + libusb_get_device_address(dev));
            result = std::make_shared<LibusbDevice>(context_, h, handleNumber, packDeviceDescriptor(raw.data(), raw.size()),
                                                    packPipeTable(0, pipes), claimed);
        }
    }
    // Freed whether or not a device opened; libusb_open keeps its own reference, so h stays valid.
    if (list != nullptr)
        libusb_free_device_list(list, 1);
    return result;
}

} // namespace qm::platform
