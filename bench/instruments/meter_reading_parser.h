#pragma once
// Turns a meter's 22-byte reply into its reading, and its flag bytes into the
// unit text shown beside the reading.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace qm::bench {

// A reply whose exponent position holds no digit: the reading cannot be
// scaled, so the caller's run ends with this error's message.
class MeterReadingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MeterReading {
    double value = 0.0;
    // Short reply or a display text that is no number.
    bool error = false;
    std::uint8_t flagA = 0;
    std::uint8_t flagB = 0;
};

// Offsets into a reply.
constexpr int kMeterFlagA = 4;
constexpr int kMeterFlagB = 5;
constexpr int kMeterDisplayFirst = 8; // sign position
constexpr int kMeterDisplayLast = 15;
constexpr int kMeterExponentSign = 17;
constexpr int kMeterExponentDigit = 18;

// A reply shorter than 22 bytes reads 0 with the error flag set (flags 0).
// A display whose first digit position is no digit (overload) reads 0
// without error. Throws MeterReadingError when the exponent is no digit.
MeterReading ParseMeterReply(std::span<const std::uint8_t> reply);

// "AC ", "DC ", "V", "F", "D", "℃", "℉", "Ω" for bits 0..7 of flag byte A,
// then "A", "Hz", "%", "dB" for bits 1, 2, 3, 5 of flag byte B (UTF-8).
std::string MeterUnitText(std::uint8_t flagA, std::uint8_t flagB);

} // namespace qm::bench
