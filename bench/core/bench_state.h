#pragma once
// Everything the bench program keeps program-wide, in one object the
// application owns and hands to every form, so that each test starts fresh.
#include "bench/core/chip_definition.h"
#include "bench/core/bench_limits.h"
#include "bench/core/chip_state.h"
#include "bench/core/settings_record.h"
#include "bench/core/link_busy.h"
#include "platform/zero_pages.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qm::bench {

constexpr int kUsbBufSize = 260;
constexpr int kUsbTransferSize = 64;
constexpr int kSerialScratchSize = 513;

// Scratch of the RS232 link and the instrument protocols; one operation at a time.
struct SerialScratch {
    std::uint32_t BytesWritten = 0;
    std::uint32_t BytesRead = 0;
    std::uint32_t ErrorWord = 0;   // line errors of the last error query
    std::uint32_t InQueue = 0;     // bytes waiting in the input queue at that query
    std::array<std::uint8_t, kSerialScratchSize> TxBuffer{};
    std::array<std::uint8_t, kSerialScratchSize> RxBuffer{};
    std::array<std::uint8_t, kSerialScratchSize> MeterReply{};
};

// Acquisition globals shared by the chip link, the ADC panel and the measurements.
struct Acquisition {
    std::int32_t SampleCount = 0;
    std::int32_t ShiftDivisor = 0;   // 2^(24 - ResolutionBits)
    std::int32_t ResolutionBits = 0; // 8 to 24 once a resolution is chosen
    bool AdcContinuous = false;
    std::int32_t AdcDivisor = 0; // 0 until settings are applied: never divide by it then
    bool ChartLive = false;
    std::array<std::uint8_t, 6> ScaleRegSet{}; // registers 60..64 and 48
    std::array<std::uint8_t, 6> DmmRegSet{};
    std::array<std::uint8_t, 3> AdcStage{};
};

struct BenchState {
    STND ChipState;
    std::array<std::uint8_t, kUsbBufSize> UsbBuf{};
    std::uint8_t Handshake = 0;
    SerialScratch Serial;
    Acquisition Acq;
    DevcRS232 ChamberPort;
    DevcRS232 FlukePort;
    DevcRS232 PowerPort;
    std::array<DevcRS232, kMeterCount> MeterPorts;
    // What the chip definition file tells the program; every load overwrites it.
    ChipDefinition Definition;
    // The settings file's record; groups of forms not built yet stay here.
    QmSettings Settings;
    // Held by every wait that handles events; link commands are refused meanwhile.
    LinkBusy Busy;
    // Signed conversion codes of the last capture, before the resolution shift.
    platform::ZeroPagesVector<double> RawCodes = platform::ZeroPagesVector<double>(kMaxSamples);
};

} // namespace qm::bench
