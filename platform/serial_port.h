#pragma once
// Serial ports as the bench program uses them: opened by a "COMn" name through
// a resolver, exclusive, raw, with the line settings, modem lines, input-queue
// count and line-error word it needs. Reads and writes never block past their
// deadline.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qm::platform {

enum class Parity : std::uint8_t { None = 0, Odd = 1, Even = 2 };

struct SerialSettings {
    int baud = 9600;
    int dataBits = 8;          // 5..8
    Parity parity = Parity::None;
    int stopBits = 1;          // 1 or 2
};

// Bits of the line-error word, with the values the bench program's status
// texts were designed around.
enum LineError : std::uint32_t {
    kLineErrorRxOverflow = 0x0001,
    kLineErrorOverrun = 0x0002,
    kLineErrorParity = 0x0004,
    kLineErrorFrame = 0x0008,
    kLineErrorBreak = 0x0010,
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Applies the line settings; false when a value is out of range, the
    // driver refuses them, or what it reports back differs from the request.
    virtual bool configure(const SerialSettings& settings) = 0;
    // The settings the driver reports now (nothing when it cannot tell), so
    // a caller can show the rate actually in force or restore earlier ones.
    virtual std::optional<SerialSettings> currentSettings() { return std::nullopt; }
    virtual bool setDtr(bool on) = 0;
    virtual bool setRts(bool on) = 0;
    // Bytes written before the deadline, or -1 on a port error. A timeout of
    // 0 writes what the output queue takes at once.
    virtual int write(const std::uint8_t* data, std::size_t size, int timeoutMs) = 0;
    // Reads until `size` bytes came or the deadline passed; returns the bytes
    // read (0 when nothing came), or -1 on a port error (also when the device
    // went away). A timeout of 0 takes only what is queued now.
    virtual int read(std::uint8_t* data, std::size_t size, int timeoutMs) = 0;
    // Bytes waiting in the input queue, or -1 on a port error.
    virtual int bytesQueued() = 0;
    // The line errors seen since the last call (LineError bits), then cleared.
    virtual std::uint32_t takeLineErrors() = 0;
    // Drop whatever waits in the input and output queues.
    virtual void purge() = 0;
    // The system handle (file descriptor), for records that keep a handle.
    virtual int handle() const = 0;
    // True once the port reported an error or the device hung up: it will not
    // carry bytes again, and whoever keeps it should open the device afresh.
    virtual bool failed() { return false; }
};

// Maps a port name to a device path: "<program folder>/ports/COMn" when that
// exists (normally a symlink the user made to /dev/ttyUSB0 and the like),
// otherwise /dev/ttyS<n-1>. Names other than COM1..COM255 give an empty path.
std::string resolveSerialPortName(const std::string& programFolder, const std::string& portName);

// Why a device could not be opened, where the caller words it differently.
enum class SerialOpenFailure : std::uint8_t {
    None,
    InUse, // another program holds the device (it is busy or its lock is taken)
    Other,
};

// Opens a device path exclusively in raw mode; null with errorText (and
// failure) set on failure.
std::shared_ptr<SerialPort> openSerialDevice(const std::string& devicePath, std::string* errorText = nullptr,
                                             SerialOpenFailure* failure = nullptr);

} // namespace qm::platform
