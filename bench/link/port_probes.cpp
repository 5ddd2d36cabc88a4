/*
 * Opens and identifies the serial ports for the chip link and the three instruments. The chip link
 * port is cached per COM index in chipLinkPorts_, with a bit in PortOpenMask; it is reopened only
 * when missing or failed, and reconfigured on every selection. Each instrument probe keeps a port
 * already identified and not failed. Otherwise it opens the chosen port into its record, sets 9600
 * baud with 8 data bits, runs an identifying exchange and keeps the port only on a matching reply.
 * open() resets heldElsewhere_ and OpenPort sets it when the port is in use, which notFound adds
 * to the message.
 */
#include "bench/link/port_probes.h"

#include "bench/core/bench_state.h"
#include "bench/instruments/instrument_protocols.h"
#include "platform/serial_port.h"

#include <array>

namespace qm::bench {

namespace {

// Baud rates by list index, 0 = 300 through 9 = 115200.
constexpr std::array<std::int32_t, 10> kBaudRates{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr std::int32_t kInstrumentBaud = 9600;
constexpr std::uint16_t kByteSize = 8;
// Stop-bit codes stored in the records, while the port settings themselves are given 1 or 2.
constexpr std::uint16_t kOneStopBit = 0;
constexpr std::uint16_t kTwoStopBits = 2;
constexpr std::uint8_t kStx = 0x02;
// The address whose word the chamber is asked for during its probe.
constexpr std::uint16_t kChamberProbeAddress = 16;
// The calibrator needs a moment after the query before its echo is read.
constexpr double kFlukeSettleSeconds = 0.5;
// The identity must be longer than this to be believed.
constexpr std::size_t kPowerIdentityMinLength = 8;
const std::string kPowerMaker = "HEWLETT-PACKARD";

// 9600 baud, 8 data bits and no parity, with the given stop-bit count.
platform::SerialSettings InstrumentSettings(int stopBits)
{
    platform::SerialSettings settings;
    settings.baud = kInstrumentBaud;
    settings.dataBits = kByteSize;
    settings.parity = platform::Parity::None;
    settings.stopBits = stopBits;
    return settings;
}

// Whatever the instrument sent before it was asked anything is not its answer.
void DropWaitingInput(platform::SerialPort& port)
{
    // Pending line errors are cleared too, and draining stops at the first read that returns
    // nothing.
    port.takeLineErrors();
    std::array<std::uint8_t, 256> sink{};
    for (int queued = port.bytesQueued(); queued > 0; queued = port.bytesQueued()) {
        if (port.read(sink.data(), sink.size(), 0) <= 0)
            break;
    }
}

// An identified instrument keeps its port, unless the device hung up or
// failed since: then the port is closed and the probe runs again.
bool keptOpen(DevcRS232& record)
{
    // A record never opened goes straight to a new probe.
    if (!record.Opened)
        return false;
    if (record.Port && !record.Port->failed())
        return true;
    record.Opened = false;
    return false;
}

PortReport Report(int panel, std::string status, bool ok, std::string message = {})
{
    PortReport report;
    report.panel = panel;
    report.status = std::move(status);
    report.message = std::move(message);
    report.ok = ok;
    return report;
}

} // namespace

// Index 0 is COM1; a negative index gives an empty name.
std::string PortNameOfIndex(int index)
{
    return index >= 0 ? "COM" + std::to_string(index + 1) : std::string();
}

// Indices outside the list give baud 0.
std::int32_t BaudRateOfIndex(int index)
{
    return index >= 0 && index < static_cast<int>(kBaudRates.size()) ? kBaudRates[static_cast<std::size_t>(index)] : 0;
}

// List index 1 is even and 2 is odd, coded 2 and 1; anything else means no parity (0).
std::uint16_t ParityCodeOfIndex(int index)
{
    switch (index) {
    case 1:
        return 2; // even
    case 2:
        return 1; // odd
    default:
        return 0;
    }
}

std::string ParityTextOfIndex(int index)
{
    switch (index) {
    case 1:
        return "EVEN";
    case 2:
        return "ODD";
    default:
        return "None";
    }
}

// An unresolvable name returns null without touching heldElsewhere_. Otherwise the flag records
// whether the open failed because the port was in use.
std::shared_ptr<platform::SerialPort> PortProbes::OpenPort(const std::string& portName)
{
    const std::string path = platform::resolveSerialPortName(context_.programFolder, portName);
    if (path.empty())
        return nullptr;
    platform::SerialOpenFailure failure = platform::SerialOpenFailure::None;
    std::shared_ptr<platform::SerialPort> port = platform::openSerialDevice(path, nullptr, &failure);
    heldElsewhere_ = failure == platform::SerialOpenFailure::InUse;
    return port;
}

std::shared_ptr<platform::SerialPort> PortProbes::open(const std::string& portName)
{
    heldElsewhere_ = false;
    return OpenPort(portName);
}

std::string PortProbes::notFound(const std::string& text, const std::string& portName) const
{
    // The ports are opened exclusively: a port another program has open
    // cannot be ours, and only saying so tells it from a missing one. Short,
    // so that the longest instrument's text fits its third of the status bar.
    return heldElsewhere_ ? text + " (" + portName + " in use)" : text;
}

// Drops this record's reference to the port; the caller sets Opened.
void PortProbes::closeRecord(DevcRS232& record)
{
    record.Port.reset();
    record.Handle = 0;
}

// The name is recorded even when the open fails, so the failure text can show it.
bool PortProbes::openInto(DevcRS232& record, int comIndex)
{
    record.PortName = PortNameOfIndex(comIndex);
    closeRecord(record);
    std::shared_ptr<platform::SerialPort> port = open(record.PortName);
    if (!port)
        return false;
    record.Port = std::move(port);
    record.Handle = record.Port->handle();
    return true;
}

// Stores the chosen settings in the chip link record, then reuses the cached port for this index
// when its mask bit is set and it has not failed, and opens a new one otherwise. Indices of 32 or
// more have no mask bit and are reopened on every selection.
PortReport PortProbes::SelectChipLinkPort(int comIndex, int baudIndex, int parityIndex)
{
    STND& chip = context_.state.ChipState;
    DevcRS232& link = chip.ChipLink;
    chip.ComIndex = comIndex;
    link.PortName = PortNameOfIndex(comIndex);
    link.Parity = ParityCodeOfIndex(parityIndex);
    link.BaudRate = BaudRateOfIndex(baudIndex);
    link.StopBits = kOneStopBit;
    link.ByteSize = kByteSize;

    // For example, index 3 uses bit 0x08.
    const bool maskable = comIndex >= 0 && comIndex < 32;
    const std::uint32_t bit = maskable ? (1u << comIndex) : 0u;
    auto known = chipLinkPorts_.find(comIndex);
    // A port whose device hung up or failed carries nothing any more: the
    // device (perhaps plugged in again) is opened afresh.
    if (known != chipLinkPorts_.end() && known->second->failed()) {
        chipLinkPorts_.erase(known);
        known = chipLinkPorts_.end();
        PortOpenMask &= ~bit;
    }
    if (!maskable || !(PortOpenMask & bit) || known == chipLinkPorts_.end()) {
        heldElsewhere_ = false;
        // A negative index opens nothing and fails.
        std::shared_ptr<platform::SerialPort> port = comIndex >= 0 ? open(link.PortName) : nullptr;
        if (!port) {
            // The port chosen before is not the one shown any more: the link
            // has none, and every command on it fails at once and says so.
            link.Port.reset();
            link.Handle = kNoHandle;
            link.Opened = false;
            return Report(0, notFound("Uart  not  found", link.PortName), false);
        }
        // Replaces any cached entry for this index.
        known = chipLinkPorts_.insert_or_assign(comIndex, std::move(port)).first;
        PortOpenMask |= bit;
    }
    // The link record shares the cached port rather than taking it over.
    link.Port = known->second;
    link.Handle = link.Port->handle();
    link.Opened = true;

    platform::SerialSettings settings = link.Port->currentSettings().value_or(platform::SerialSettings{});
    settings.baud = link.BaudRate;
    settings.dataBits = kByteSize;
    // The stored parity code (0 none, 1 odd, 2 even) is cast straight to platform::Parity.
    settings.parity = static_cast<platform::Parity>(link.Parity);
    settings.stopBits = 1;
    link.Port->configure(settings);
    // The text shows what the driver took, which is what the link runs at.
    const std::optional<platform::SerialSettings> now = link.Port->currentSettings();
    const int shownBaud = now ? now->baud : link.BaudRate;
    return Report(0,
        "RS232 " + link.PortName + " , Baud = " + std::to_string(shownBaud) + ", Pariyt = " +
            ParityTextOfIndex(parityIndex),
        true);
}

// The calibrator is sent the query text and a carriage return, given 0.5 s, and accepted only if
// the line read back starts with the same text. A failed probe closes the port.
PortReport PortProbes::SelectFluke(int comIndex)
{
    DevcRS232& record = context_.state.FlukePort;
    if (keptOpen(record))
        return Report(1, "Fluke 已經設定", true);
    if (!openInto(record, comIndex)) {
        record.Opened = false;
        closeRecord(record);
        return Report(1, notFound("Fluke Uart  not  found", record.PortName), false);
    }
    platform::SerialPort& port = *record.Port;
    port.configure(InstrumentSettings(1));
    DropWaitingInput(port);

    InstrumentProtocols protocols(context_);
    protocols.SendText(record, "*OPT");
    protocols.SendText(record, "\r");
    context_.waits.WaitDays(secondsToDays(kFlukeSettleSeconds));
    const int length = protocols.ReadLine(record);
    // The calibrator echoes what it was sent.
    if (length != 0 && protocols.LineText(length).starts_with("*OPT")) {
        record.Opened = true;
        record.BaudRate = kInstrumentBaud;
        record.ByteSize = kByteSize;
        record.Parity = 0;
        record.StopBits = kOneStopBit;
        return Report(1, "Successful Select Fluke In " + record.PortName, true);
    }
    record.Opened = false;
    closeRecord(record);
    return Report(1, "Fail Select Fluke " + record.PortName, false, "此通道連接的不是Fluke5500A!!");
}

PortReport PortProbes::SelectPower(int comIndex)
{
    DevcRS232& record = context_.state.PowerPort;
    if (keptOpen(record))
        return Report(1, "Power Supply 已經設定", true);
    if (!openInto(record, comIndex)) {
        record.Opened = false;
        closeRecord(record);
        return Report(1, notFound("Power Supply Uart  not  found", record.PortName), false);
    }
    platform::SerialPort& port = *record.Port;
    // The supply runs with two stop bits. DTR is held low while old input is drained and raised
    // afterwards.
    port.configure(InstrumentSettings(2));
    port.setDtr(false);
    DropWaitingInput(port);
    port.setDtr(true);

    // Remote mode is written straight to the port with a 1000 ms timeout, before the query routine
    // takes over.
    static const std::string kRemote = "SYST:REM\r\n";
    port.write(reinterpret_cast<const std::uint8_t*>(kRemote.data()), kRemote.size(), 1000);

    InstrumentProtocols protocols(context_);
    std::string ignored;
    // A safe output state before anything else is asked of the supply.
    for (const char* command : {"VOLT 0.0", "CURR 0.0", "OUTP OFF"})
        protocols.SendQuery(record, command, ignored);
    std::string identity;
    const bool answered = protocols.SendQuery(record, "*IDN?", identity);
    // Accepted only when the identity answer is longer than 8 characters and begins with the
    // expected maker text.
    if (answered && identity.size() > kPowerIdentityMinLength && identity.starts_with(kPowerMaker)) {
        record.Opened = true;
        record.BaudRate = kInstrumentBaud;
        record.ByteSize = kByteSize;
        record.Parity = 0;
        record.StopBits = kTwoStopBits;
        return Report(1, "Successful Select Power Supply In " + record.PortName, true);
    }
    record.Opened = false;
    closeRecord(record);
    return Report(1, "Fail Select Power Supply " + record.PortName, false, "此通道連接的不是Power Supply!!");
}

// Asks for one word at the probe address. The reply in the shared serial receive buffer must start
// with STX and hold 'O' and 'K' at offsets 7 and 8.
PortReport PortProbes::SelectChamber(int comIndex)
{
    DevcRS232& record = context_.state.ChamberPort;
    if (keptOpen(record))
        return Report(1, "Chamber 已經設定", true);
    if (!openInto(record, comIndex)) {
        record.Opened = false;
        closeRecord(record);
        return Report(1, notFound("Chamber Uart  not  found", record.PortName), false);
    }
    platform::SerialPort& port = *record.Port;
    const std::optional<platform::SerialSettings> previous = port.currentSettings();
    port.configure(InstrumentSettings(1));

    InstrumentProtocols protocols(context_);
    const bool answered = protocols.ReadChamberWords(kChamberProbeAddress, 1);
    const auto& reply = context_.state.Serial.RxBuffer;
    if (answered && reply[0] == kStx && reply[7] == 'O' && reply[8] == 'K') {
        record.Opened = true;
        record.BaudRate = kInstrumentBaud;
        record.ByteSize = kByteSize;
        record.Parity = 0;
        record.StopBits = kOneStopBit;
        return Report(1, "Successful Select Chamber In " + record.PortName, true);
    }
    // On failure the port's earlier settings are restored before it is closed. Opened is already
    // false here, since keptOpen returned false.
    if (previous)
        port.configure(*previous);
    closeRecord(record);
    return Report(1, "Fail Select Chamber " + record.PortName, false, "此通道連接的不是溫控廂!!");
}

} // namespace qm::bench
