#pragma once
// The texts the ADC panel shows for its fields and for the conversion result,
// kept apart from the window so that they are checked without one.
#include "bench/core/chip_definition.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qm::bench {

// The conversion result as the image holds it: 24-bit signed when ADCOH is
// defined (a negative value comes from the result bytes' own copies), else
// the 16-bit unsigned value of ADCOM and ADCOL.
std::int32_t AdcResultValue(const ChipDefinition& definition, const std::array<std::uint8_t, 1024>& image);

// The result line: the result divided by the output-bits divisor (truncated
// toward zero), in hexadecimal (mode 0, two's complement for a negative
// quotient) or signed decimal (mode 1). Nothing for another mode: the line is
// left as it is. A divisor of 0 (no output-bits choice applied yet) counts
// as 1, so the result shows unscaled instead of failing.
std::optional<std::string> AdcResultText(std::int32_t result, std::int32_t divisor, int outMode);

std::string DcOffsetText(int value); // DCSET, values above 15 as 15
std::string LdoText(int value);      // LDO, values above 3 as 0
std::string OsrText(int value);      // OSR, values above 3 as 0
std::string PgaGainText(const ChipDefinition& definition, int value);  // "x " + gain
std::string AdgnGainText(const ChipDefinition& definition, int value); // "ADGN = " + gain
std::string FrbText(int value);      // "FRb = 1/2" for 1
std::string InoscText(int value);    // "Internal" for 1
std::string RefosText(int value);    // "1.5V" for 1

} // namespace qm::bench
