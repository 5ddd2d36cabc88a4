#pragma once
// The bench program's chip-facing records: the chip state record with its
// memory image, the USB adapter record and the serial device record.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qm::platform {
class SerialPort;
class UsbDevice;
} // namespace qm::platform

namespace qm::bench {

// Link kinds, in the order of the options form's link list.
enum InterfaceKindValue : std::uint16_t {
    kLinkRs232 = 0,
    kLinkSpi = 1,
    kLinkSpecial = 2,
    kLinkParallel = 3,
    kLinkUart = 4,
    kLinkQm7200 = 5,
};

constexpr int kImageSize = 1024;
constexpr std::int32_t kNoHandle = -1;

inline bool isOpenHandle(std::intptr_t handle) { return handle != 0 && handle != -1; }

// One pipe entry in the bulk driver's pipe-information layout (20 bytes packed).
struct PipeInfo {
    std::uint16_t MaximumPacketSize = 0;
    std::uint8_t EndpointAddress = 0; // bit 7 set = IN
    std::uint8_t Interval = 0;
    std::uint32_t PipeType = 0;
    std::uint32_t PipeHandle = 0;
    std::uint32_t MaximumTransferSize = 0;
    std::uint32_t PipeFlags = 0;
};

// The USB adapter.
struct Devc {
    std::intptr_t Handle = 0; // 0 and -1: no device
    std::string DeviceName;   // "Qmusb-<n>" for a bulk-driver device
    std::array<std::uint8_t, 148> DeviceDescriptor{}; // vid @8, pid @10, release @12 (LE)
    std::array<PipeInfo, 2> Pipes{};
    bool Opened = false;
    // The open backend device behind Handle, when there is one.
    std::shared_ptr<platform::UsbDevice> Device;
};

// One serial device: the chip's RS232 link or an instrument port.
struct DevcRS232 {
    std::intptr_t Handle = 0; // 0 or -1: closed
    std::string PortName;     // "COM1" to "COM17"
    bool Opened = false;
    std::int32_t BaudRate = 0;
    std::uint16_t ByteSize = 0;
    std::uint16_t Parity = 0;   // 0 none, 1 odd, 2 even
    std::uint16_t StopBits = 0; // 0 one, 2 two
    // The open port behind Handle, when there is one.
    std::shared_ptr<platform::SerialPort> Port;
};

// The serial link carries bytes only while a port is open on it; a port
// choice that failed leaves it without one.
inline bool serialLinkOpen(const DevcRS232& link) { return link.Opened && link.Port != nullptr; }

// The link kinds that reach the chip through the USB adapter.
inline bool linkUsesAdapter(std::uint16_t kind)
{
    return kind == kLinkSpi || kind == kLinkSpecial || kind == kLinkUart || kind == kLinkQm7200;
}

// Result slots are numbered 4 to 19 as the figures are known by.
class ResultSlotArray {
public:
    static constexpr int kFirst = 4;
    static constexpr int kLast = 19;
    double& operator[](int slot) { return slots_.at(static_cast<std::size_t>(slot - kFirst)); }
    double operator[](int slot) const { return slots_.at(static_cast<std::size_t>(slot - kFirst)); }

private:
    std::array<double, 16> slots_{};
};

// The chip state record.
struct STND {
    std::uint16_t ChipIndex = 0;
    ResultSlotArray ResultSlots;
    std::array<std::uint8_t, kImageSize> RegImage{};
    std::uint16_t InterfaceKind = kLinkRs232;
    std::int32_t BaudIndex = 0;
    std::int32_t ComIndex = 0;
    std::int32_t ParityIndex = 0;
    DevcRS232 ChipLink;
    Devc UsbDev;
};

} // namespace qm::bench
