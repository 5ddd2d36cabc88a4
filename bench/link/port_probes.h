#pragma once
// Opening the serial ports the options form offers: the chip link's port
// with its baud rate and parity, and the three instrument ports, each
// identified by one exchange with the instrument before it is kept. Plain
// logic on the port records of the bench state; the form shows the texts.
#include "bench/core/bench_context.h"
#include "bench/core/chip_state.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qm::platform {
class SerialPort;
} // namespace qm::platform

namespace qm::bench {

// The lists offer COM1..COM16 (indexes 0..15); index i names "COM" i + 1.
constexpr int kPortListSize = 16;
std::string PortNameOfIndex(int index);
// TXBaud index 0..9; 0 for any other index (no selection).
std::int32_t BaudRateOfIndex(int index);
// TXParity index 0 none, 1 even, 2 odd as the port record's code 0, 2, 1.
std::uint16_t ParityCodeOfIndex(int index);
// "None", "EVEN" or "ODD" for the TXParity index.
std::string ParityTextOfIndex(int index);

// What one chip-link change or probe leaves for the user: the status bar
// panel and its text, and for a port that opened but did not identify the
// text of a message box (empty: no box).
struct PortReport {
    int panel = 0;
    std::string status;
    std::string message;
    bool ok = false;
};

class PortProbes {
public:
    explicit PortProbes(BenchContext& context) : context_(context) {}
    virtual ~PortProbes() = default;
    PortProbes(const PortProbes&) = delete;
    PortProbes& operator=(const PortProbes&) = delete;

    // Chooses port `comIndex` for the chip link with the given baud and
    // parity indexes: opens it unless it was opened before, applies the line
    // settings and reports the rate the port reads back (panel 0).
    PortReport SelectChipLinkPort(int comIndex, int baudIndex, int parityIndex);

    // The instrument probes on list index `comIndex` (panel 1). An
    // identified instrument keeps its port for the run; another click only
    // says it is set. A port that does not identify is closed again.
    PortReport SelectFluke(int comIndex);
    PortReport SelectPower(int comIndex);
    PortReport SelectChamber(int comIndex);

    // Bit i: the chip-link port of list index i is open.
    std::uint32_t PortOpenMask = 0;

protected:
    // Opens "COMn" through the program folder's port names; null when the
    // port cannot be opened (and heldElsewhere() then tells whether another
    // program holds it). Tests put simulated instruments behind it.
    virtual std::shared_ptr<platform::SerialPort> OpenPort(const std::string& portName);
    bool heldElsewhere() const { return heldElsewhere_; }

private:
    bool openInto(DevcRS232& record, int comIndex);
    std::shared_ptr<platform::SerialPort> open(const std::string& portName);
    // "Uart  not  found" texts, with the reason when another program holds the port.
    std::string notFound(const std::string& text, const std::string& portName) const;
    static void closeRecord(DevcRS232& record);

    BenchContext& context_;
    // One open port per chip-link list index, so that choosing an earlier
    // port again works on that port and not on the last one opened.
    std::map<int, std::shared_ptr<platform::SerialPort>> chipLinkPorts_;
    bool heldElsewhere_ = false;
};

} // namespace qm::bench
