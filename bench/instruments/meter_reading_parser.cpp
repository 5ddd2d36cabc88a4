/*
 * Turns a meter's fixed-length reply into a scaled number plus two flag bytes, and turns those
 * flags into unit text. ParseMeterReply gathers the display bytes without spaces and converts them
 * when the second display byte is a digit. It then scales the result by a single-digit power of
 * ten taken from the exponent bytes, and throws MeterReadingError when the exponent is not a
 * digit.
 */
#include "bench/instruments/meter_reading_parser.h"

#include "bench/instruments/instrument_frames.h"

#include <charconv>
#include <string_view>

namespace qm::bench {

namespace {

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Decimal text to double in the C locale; false unless the whole text is one
// number (a leading "+" is allowed, as a display may show it).
bool convertDecimal(std::string_view text, double& value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (const char c : text) {
        // Only what a display can show: no words such as "inf" or "nan".
        if (!(isDigit(static_cast<std::uint8_t>(c)) || c == '.' || c == '-' || c == 'e' || c == 'E'))
            return false;
    }
    double parsed = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars must consume the whole text, so "1.2.3" stops after "1.2" and is rejected.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

} // namespace

MeterReading ParseMeterReply(std::span<const std::uint8_t> reply)
{
    MeterReading reading;
    // A short reply returns value 0 with the error flag set and both flags 0, before any byte is
    // indexed.
    if (reply.size() < static_cast<std::size_t>(kMeterReplyLength)) {
        reading.error = true;
        return reading;
    }

    std::string text;
    for (int i = kMeterDisplayFirst; i <= kMeterDisplayLast; ++i) {
        if (reply[static_cast<std::size_t>(i)] != ' ')
            text.push_back(static_cast<char>(reply[static_cast<std::size_t>(i)]));
    }
    double number = 0.0;
    // Conversion is tried only when the byte after the first display position is a digit.
    // Otherwise the value stays 0 and no error is set.
    if (isDigit(reply[kMeterDisplayFirst + 1]) && !convertDecimal(text, number)) {
        reading.error = true;
        number = 0.0;
    }

    reading.flagA = reply[kMeterFlagA];
    reading.flagB = reply[kMeterFlagB];

    const std::uint8_t exponent = reply[kMeterExponentDigit];
    if (!isDigit(exponent))
        throw MeterReadingError("Meter reply exponent '" + std::string(1, static_cast<char>(exponent)) +
                                "' is not a digit");
    const int e = exponent - '0';
    const bool up = reply[kMeterExponentSign] == '+';
    // Scales by repeated multiplying or dividing: display 1.5 with exponent '3' and sign '-' gives
    // 0.0015. Any sign byte other than '+' divides.
    for (int i = 0; i < e; ++i)
        number = up ? number * 10.0 : number / 10.0;
    reading.value = number;
    return reading;
}

std::string MeterUnitText(std::uint8_t flagA, std::uint8_t flagB)
{
    static constexpr const char* kTextsA[8] = {"AC ", "DC ", "V", "F", "D", "\u2103", "\u2109", "\u03A9"};
    struct BitText {
        int bit;
        const char* text;
    };
    static constexpr BitText kTextsB[] = {{1, "A"}, {2, "Hz"}, {3, "%"}, {5, "dB"}};
    std::string unit;
    // Texts are appended in bit order, so flagA 0x06 gives "DC V". Only bits 1, 2, 3 and 5 of
    // flagB add text; its other bits add nothing.
    for (int bit = 0; bit < 8; ++bit) {
        if (flagA & (1u << bit))
            unit += kTextsA[bit];
    }
    for (const auto& entry : kTextsB) {
        if (flagB & (1u << entry.bit))
            unit += entry.text;
    }
    return unit;
}

} // namespace qm::bench
