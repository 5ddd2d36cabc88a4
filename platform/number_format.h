#pragma once
// Numbers as they go to screen and files: always with '.' as the decimal
// point and no digit grouping, whatever locale the user runs the programs in.
#include <optional>
#include <string>
#include <string_view>

namespace qm::platform {

// Fixed point with the given number of decimals (0 to 17), rounded as printf
// rounds (figures in panels and result files use 2). A value that rounds to zero is written without a minus sign.
// Non-finite values are written "nan", "inf" and "-inf".
std::string formatFixed(double value, int decimals);

// printf-style formatting in the C locale.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A decimal number with '.' as the decimal point and an optional exponent,
// sign and surrounding blanks. Nothing for anything else, including an empty
// text, "nan", "inf", hexadecimal and values out of the double range.
std::optional<double> parseDouble(std::string_view text);

} // namespace qm::platform
