#pragma once
// Text to number and back, as every part of the bench program reads and shows
// register values. Results are always C-locale, upper-case hexadecimal.
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::bench {

std::int32_t DecStrToInt(std::string_view text);
std::uint32_t HexStrToInt(std::string_view text);
std::uint32_t BinStrToInt(std::string_view text);
// Number with an optional sign or a base suffix B, D or H; false when malformed.
bool StrToNumber(std::string_view text, std::int32_t& value);
// 0 digit, 1 letter A-Z or a-z, 2 anything else.
int CharKind(char c);
void IntToHexPad(std::uint16_t value, int digits, std::string& text);
void IntToDecPad(std::uint16_t value, int digits, std::string& text);
void IntToHexText(std::uint32_t value, std::string& text);
constexpr int RamViewSize() { return 512; }

// Convenience forms returning the text.
std::string IntToHexPad(std::uint16_t value, int digits);
std::string IntToDecPad(std::uint16_t value, int digits);

} // namespace qm::bench
