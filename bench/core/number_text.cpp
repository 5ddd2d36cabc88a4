/*
 * Parses decimal, hexadecimal and binary text into 32-bit values, and formats 16- and 32-bit
 * values as padded upper-case or decimal text. StrToNumber sorts the text by its sign, base suffix
 * and hex letters, then hands the remaining digits to one of the three parsers. Each parser
 * returns 0 at the first character outside its base and drops the high bits silently on overflow.
 */
#include "bench/core/number_text.h"

#include <cstdio>

namespace qm::bench {

std::int32_t DecStrToInt(std::string_view text)
{
    std::uint32_t value = 0;
    bool negative = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only a leading minus is a sign here; a '+' anywhere, or a later '-', is a non-digit and
        // makes the result 0.
        if (i == 0 && c == '-') {
            negative = true;
            continue;
        }
        if (c < '0' || c > '9')
            return 0;
        value = value * 10u + static_cast<std::uint32_t>(c - '0'); // wraps like a 32-bit register
    }
    // Negates in unsigned arithmetic and then casts: "-5" gives 0u - 5 = 0xFFFFFFFB, which reads
    // back as -5; "-" alone gives 0.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::uint32_t HexStrToInt(std::string_view text)
{
    std::uint32_t value = 0;
    for (const char c : text) {
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            return 0;
        // Each digit shifts in 4 bits, so past eight digits the high ones fall off: "123456789"
        // gives 0x23456789.
        value = (value << 4) | digit;
    }
    return value;
}

std::uint32_t BinStrToInt(std::string_view text)
{
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c != '0' && c != '1')
            return 0;
        // Only the last 32 binary digits survive the shifts.
        value = (value << 1) | static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

int CharKind(char c)
{
    if (c >= '0' && c <= '9')
        return 0;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return 1;
    return 2;
}

namespace {
bool isHexLetter(char c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
} // namespace

bool StrToNumber(std::string_view text, std::int32_t& value)
{
    if (text.empty())
        return false;
    bool markDec = false, markBin = false, markHex = false;
    std::string_view digits = text;
    // Digits are skipped; any other character must be a leading sign, a final B, D or H, or a hex
    // letter after the first position, else the text is malformed. A leading hex letter, as in
    // "A5", is rejected.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (CharKind(c) == 0)
            continue;
        const bool last = i + 1 == text.size();
        if (i == 0 && (c == '-' || c == '+')) {
            markDec = true;
        } else if (last && (c == 'B' || c == 'b')) {
            markBin = true;
            digits = text.substr(0, i);
        } else if (last && (c == 'D' || c == 'd')) {
            markDec = true;
            digits = text.substr(0, i);
        } else if (last && (c == 'H' || c == 'h')) {
            markHex = true;
            digits = text.substr(0, i);
        } else if (i > 0 && isHexLetter(c)) {
            markHex = true;
        } else {
            return false;
        }
    }
    // Two marks conflict and reject the text: "1AB" sets hex from 'A' and binary from the final
    // 'B'; "-1A" sets decimal from the sign and hex from 'A'.
    if (int(markDec) + int(markBin) + int(markHex) > 1)
        return false;
    // The '+' is dropped because DecStrToInt accepts only '-'; a sign always means decimal, so
    // only that parser ever sees it.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // A lone suffix such as "H" leaves no digits, and the result is 0 with true.
    if (markBin)
        value = static_cast<std::int32_t>(BinStrToInt(digits));
    else if (markHex)
        value = static_cast<std::int32_t>(HexStrToInt(digits));
    else
        value = DecStrToInt(digits);
    return true;
}

void IntToHexPad(std::uint16_t value, int digits, std::string& text)
{
    char buf[8];
    // A 16-bit value needs at most four hex characters, so buf holds it; digits only pads and
    // never truncates: 0x1A with 4 gives "001A".
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(value));
    text = buf;
    // Comparing as int means a zero or negative digits adds no padding.
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
}

void IntToDecPad(std::uint16_t value, int digits, std::string& text)
{
    char buf[8];
    // At most five characters ("65535"), padded on the left with zeros as in the hex form.
    std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(value));
    text = buf;
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
}

void IntToHexText(std::uint32_t value, std::string& text)
{
    // At most eight hex characters, with no padding.
    char buf[12];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(value));
    text = buf;
}

std::string IntToHexPad(std::uint16_t value, int digits)
{
    std::string text;
    IntToHexPad(value, digits, text);
    return text;
}

std::string IntToDecPad(std::uint16_t value, int digits)
{
    std::string text;
    IntToDecPad(value, digits, text);
    return text;
}

} // namespace qm::bench
