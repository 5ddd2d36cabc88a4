/*
 * Reaches HID adapters through Linux hidraw nodes. HidrawBackend lists the /dev/hidrawN names
 * sorted by N and opens the index-th one in nonblocking mode. Each HidrawDevice parses the report
 * descriptor once, at construction; that layout then gives the attribute report lengths and guides
 * how input reports are normalised. Every read and write first waits in poll for readiness or for
 * the deadline.
 */
#include "platform/usb/hidraw_backend.h"

#include "platform/usb/usb_frames.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qm::platform {

namespace fs = std::filesystem;

namespace {

using Steady = std::chrono::steady_clock;

int msLeft(Steady::time_point deadline)
{
    // Left at 0 once the deadline has passed, because a negative poll timeout would mean waiting
    // without limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool waitReady(int fd, short events, Steady::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        // After EINTR the loop polls again with the time still left, so the total wait stays
        // within the deadline.
        const int r = ::poll(&p, 1, msLeft(deadline));
        if (r > 0)
            return (p.revents & events) != 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

class HidrawDevice final : public UsbDevice {
public:
    // Any failed step in queryLayout leaves layout_ as default-constructed, and hidAttributes
    // checks layout_.valid.
    HidrawDevice(int fd, std::uint16_t release) : fd_(fd), release_(release) { queryLayout(); }
    ~HidrawDevice() override { close(); }

    std::intptr_t handle() const override { return fd_; }
    bool isHid() const override { return true; }
    // Descriptor and pipe-table queries belong to bulk devices, so HID devices refuse them.
    bool deviceDescriptor(DescriptorBuffer&) override { return false; }
    bool pipeTable(PipeTableBuffer&) override { return false; }

    bool hidAttributes(HidAttributes& out) override
    {
        if (fd_ < 0)
            return false;
        hidraw_devinfo info{};
        // Both the kernel's raw info and a valid parsed layout are needed.
        if (::ioctl(fd_, HIDIOCGRAWINFO, &info) < 0 || !layout_.valid)
            return false;
        out.vendorId = static_cast<std::uint16_t>(info.vendor);
        out.productId = static_cast<std::uint16_t>(info.product);
        out.versionNumber = release_;
        // Report lengths come from the parsed descriptor, not from the kernel info.
        out.inputReportLength = reportLengthWithId(layout_.inputBytes);
        out.outputReportLength = reportLengthWithId(layout_.outputBytes);
        return true;
    }

    bool write(int, const std::uint8_t* data, std::size_t size, int timeoutMs) override
    {
        if (fd_ < 0 || size == 0)
            return false;
        // Without numbered reports the kernel still wants the id byte 0 first.
        const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
        if (!waitReady(fd_, POLLOUT, deadline))
            return false;
        const ssize_t n = ::write(fd_, data, size);
        // A partial write counts as failure.
        return n == static_cast<ssize_t>(size);
    }

    int read(int, std::uint8_t* data, std::size_t capacity, int timeoutMs) override
    {
        if (fd_ < 0)
            return -1;
        const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
        if (!waitReady(fd_, POLLIN, deadline))
            return -1;
        std::uint8_t raw[4096];
        // One read on a hidraw node returns at most one report.
        const ssize_t n = ::read(fd_, raw, sizeof raw);
        if (n <= 0)
            return -1;
        const auto report = normaliseHidInput(raw, static_cast<std::size_t>(n), layout_.numberedReports);
        // The report is normalised using the descriptor's numbered-reports flag; bytes beyond
        // capacity are dropped, and the count copied is returned.
        const std::size_t k = std::min(report.size(), capacity);
        std::copy_n(report.begin(), k, data);
        return static_cast<int>(k);
    }

    void close() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        // Setting -1 makes a second close a no-op and makes later transfers fail.
        fd_ = -1;
    }

private:
    void queryLayout()
    {
        int size = 0;
        // The descriptor buffer holds at most HID_MAX_DESCRIPTOR_SIZE bytes, so larger sizes are
        // rejected.
        if (::ioctl(fd_, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE)
            return;
        hidraw_report_descriptor desc{};
        desc.size = static_cast<__u32>(size);
        if (::ioctl(fd_, HIDIOCGRDESC, &desc) < 0)
            return;
        layout_ = parseHidReportDescriptor(desc.value, desc.size);
    }

    int fd_;
    std::uint16_t release_;
    HidReportLayout layout_;
};

} // namespace

HidrawBackend::HidrawBackend(std::string devFolder, std::string sysClassFolder)
    : devFolder_(std::move(devFolder)), sysClassFolder_(std::move(sysClassFolder))
{
}

std::vector<std::string> HidrawBackend::deviceNames() const
{
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    // An iteration error ends the listing, so a missing folder yields no names.
    for (fs::directory_iterator it(devFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Skips names without the hidraw prefix and the bare name "hidraw".
        if (name.rfind("hidraw", 0) != 0 || name.size() == 6)
            continue;
        const std::string digits = name.substr(6);
        // Only all-digit suffixes count, so a suffix such as "1a" is skipped.
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        found.emplace_back(std::strtol(digits.c_str(), nullptr, 10), name);
    }
    // Sorting by number gives hidraw0, hidraw2, hidraw10, where string order would put hidraw10
    // second.
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& f : found)
        names.push_back(std::move(f.second));
    return names;
}

std::shared_ptr<UsbDevice> HidrawBackend::openHid(int index)
{
    // The list is rebuilt on each open, so indices shift when nodes come and go between calls.
    const auto names = deviceNames();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size())
        return nullptr;
    const std::string path = devFolder_ + "/" + names[static_cast<std::size_t>(index)];
    // Nonblocking because every transfer waits in poll first.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_shared<HidrawDevice>(fd, hidrawReleaseFromSysfs(sysClassFolder_, names[static_cast<std::size_t>(index)]));
}

std::uint16_t hidrawReleaseFromSysfs(const std::string& sysClassFolder, const std::string& nodeName)
{
    std::error_code ec;
    // canonical resolves the sysfs link to the real device path, so parent_path climbs the device
    // tree.
    fs::path dir = fs::canonical(fs::path(sysClassFolder) / nodeName / "device", ec);
    if (ec)
        return 0;
    // The HID device sits below the USB interface, which sits below the USB
    // device that carries bcdDevice.
    for (int up = 0; up < 6 && !dir.empty(); ++up) {
        std::ifstream in(dir / "bcdDevice");
        std::string text;
        if (in && (in >> text))
            return static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 16) & 0xFFFF);
        if (dir == dir.root_path())
            break;
        dir = dir.parent_path();
    }
    return 0;
}

} // namespace qm::platform
