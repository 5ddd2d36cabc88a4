#pragma once
// Reads and writes chip bytes over the link kind the chip state selects
// (RS232 serial port, Special adapter frames, QM7200 adapter commands),
// keeps the 1024-byte image in step with the chip and refreshes the panels
// after every register write. Plain class: TQm_UP calls it, tests drive it
// with the emulated adapter and a serial peer in virtual time.
#include "bench/core/bench_context.h"
#include "bench/link/chip_link_host.h"
#include "bench/link/chip_link_services.h"
#include "bench/link/usb_transport.h"

#include <cstdint>

namespace qm::bench {

inline constexpr char kStatusUsbOnLine[] = "USB On Line";
inline constexpr char kStatusUsbNotConnected[] = "USB not Connect !!!";
inline constexpr char kStatusParityFail[] = "Parity Fail";
inline constexpr char kStatusOtherErr[] = "Other Err";
inline constexpr char kStatusDataEmpty[] = "Data Empty";

class ChipLink {
public:
    ChipLink(BenchContext& context, UsbTransport& usb, ChipLinkDefinitions& definitions);

    void setHost(ChipLinkHost* host) { host_ = host; }
    void setAnalysis(AnalysisChartHook* analysis) { analysis_ = analysis; }

    std::uint8_t GetImage(int address, int device = 0) const;
    void SetImage(int address, std::uint8_t value, int device = 0);
    void UpdateByte(int address, std::uint8_t value, int device = 0);
    // Write, read back, store the read-back byte. False when nothing was stored.
    bool WriteByte(int address, std::uint8_t value, int device = 0);
    bool ReadBytes(std::uint16_t address, std::uint16_t count, int device = 0);
    bool WriteBytes(std::uint16_t address, std::uint16_t count, int device = 0);

    // Re-find the adapter and show the outcome in status panel 0.
    void CheckUsb();
    // Find and identify the adapter; on success the host's USBClient follows.
    bool USBConnect();

private:
    // The commands on the turn they were given.
    bool readBytes(const LinkTurn& turn, std::uint16_t address, std::uint16_t count);
    bool writeBytes(const LinkTurn& turn, std::uint16_t address, std::uint16_t count);
    bool readRs232(const LinkTurn& turn, std::uint16_t address, std::uint16_t count);
    bool writeRs232(const LinkTurn& turn, std::uint16_t address, std::uint16_t count);
    bool rs232Handshake(const LinkTurn& turn);
    int waitForQueued(int count, std::int64_t ms);
    void noteLineErrors(bool reportOthers);
    bool readSpecial(const LinkTurn& turn, std::uint16_t address, std::uint16_t count);
    bool writeSpecial(const LinkTurn& turn, std::uint16_t address, std::uint16_t count);
    void fillQm7200RegisterFrame(std::uint16_t reg, std::uint8_t direction, std::uint8_t width);
    bool readQm7200(const LinkTurn& turn, std::uint16_t reg);
    bool writeQm7200(const LinkTurn& turn, std::uint16_t reg);
    bool qmCommandMode(const LinkTurn& turn, bool enter);
    bool writeByteQm7200(const LinkTurn& turn, int address, std::uint8_t value);
    bool portOpen() const;
    // As portOpen, and the command is told when there is no port.
    bool portOpenFor(const LinkTurn& turn) const;
    bool productTakesLowAddress() const;
    void setStatus(int panel, const char* text);

    BenchContext& context_;
    BenchState& state_;
    UsbTransport& usb_;
    ChipLinkDefinitions& definitions_;
    ChipLinkHost* host_ = nullptr;
    AnalysisChartHook* analysis_ = nullptr;
};

} // namespace qm::bench
