/*
 * Checks the number text helpers in one table. It covers StrToNumber's base suffixes and signs,
 * the plain decimal, hexadecimal and binary converters, padded hexadecimal and decimal output,
 * hexadecimal text of a 32-bit value, CharKind and RamViewSize. Each helper is wrapped to return a
 * string, so a case is just a label, a lambda and the expected text.
 */
#include "bench/core/number_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace qm::bench;

// Every helper's result as text, so that one table holds them all.
std::string strToNumber(std::string_view text)
{
    // A failed conversion returns 'false' without showing value, so only accepted texts expose
    // what was written.
    std::int32_t value = -999;
    if (!StrToNumber(text, value))
        return "false";
    return "true " + std::to_string(value);
}
// DecStrToInt returns 0 for text it refuses, such as '1-2', an empty string or a leading '+'. It
// reads -2147483648 exactly.
std::string dec(std::string_view text) { return std::to_string(DecStrToInt(text)); }
// Either letter case is accepted. FFFFFFFF prints as 4294967295, so the result is not a signed
// 32-bit value.
std::string hex(std::string_view text) { return std::to_string(HexStrToInt(text)); }
std::string bin(std::string_view text) { return std::to_string(BinStrToInt(text)); }
// IntToHexPad pads with zeros to at least the given digits and never cuts. 0x1234 at 2 digits
// stays 1234, and 0 at 0 digits still gives one digit.
std::string hexPad(std::uint16_t value, int digits) { return IntToHexPad(value, digits); }
std::string decPad(std::uint16_t value, int digits) { return IntToDecPad(value, digits); }
std::string hexText(std::uint32_t value)
{
    // Seeded with 'stale', so the expected '0' for value 0 shows that IntToHexText replaces the
    // string rather than appending to it.
    std::string text = "stale";
    IntToHexText(value, text);
    return text;
}

struct Case {
    const char* what;
    // Called only inside the loop, after SCOPED_TRACE has named the case.
    std::function<std::string()> actual;
    std::string expected;
};

TEST(NumberText, ConvertsTextAndNumbersBothWays)
{
    // A trailing B or D selects binary or decimal and H selects hexadecimal, in either case. A
    // letter A-F with no suffix makes the text hexadecimal, as 1A5 = 1*256 + 10*16 + 5 = 421.
    // '12B' passes the suffix check, but the binary converter refuses the digit 2 and returns 0.
    const Case cases[] = {
        // Base suffixes, sign, and a hexadecimal letter without suffix.
        {"StrToNumber 1010B", [] { return strToNumber("1010B"); }, "true 10"},
        {"StrToNumber 1010b", [] { return strToNumber("1010b"); }, "true 10"},
        {"StrToNumber 0FFH", [] { return strToNumber("0FFH"); }, "true 255"},
        {"StrToNumber 0ffh", [] { return strToNumber("0ffh"); }, "true 255"},
        {"StrToNumber 1A5", [] { return strToNumber("1A5"); }, "true 421"},
        {"StrToNumber -12", [] { return strToNumber("-12"); }, "true -12"},
        {"StrToNumber +12", [] { return strToNumber("+12"); }, "true 12"},
        {"StrToNumber 12D", [] { return strToNumber("12D"); }, "true 12"},
        {"StrToNumber 42", [] { return strToNumber("42"); }, "true 42"},
        // A hexadecimal number must begin with a digit.
        {"StrToNumber FFH", [] { return strToNumber("FFH"); }, "false"},
        // Two marks: a hexadecimal letter and the binary or decimal suffix.
        {"StrToNumber 1AB", [] { return strToNumber("1AB"); }, "false"},
        {"StrToNumber 1AD", [] { return strToNumber("1AD"); }, "false"},
        {"StrToNumber -5H", [] { return strToNumber("-5H"); }, "false"},
        {"StrToNumber empty", [] { return strToNumber(""); }, "false"},
        {"StrToNumber 1G", [] { return strToNumber("1G"); }, "false"},
        {"StrToNumber 1 2", [] { return strToNumber("1 2"); }, "false"},
        // Accepted, but the converter refuses the digits: value 0.
        {"StrToNumber -", [] { return strToNumber("-"); }, "true 0"},
        {"StrToNumber 12B", [] { return strToNumber("12B"); }, "true 0"},
        {"StrToNumber 1-2", [] { return strToNumber("1-2"); }, "false"},

        {"DecStrToInt 1-2", [] { return dec("1-2"); }, "0"},
        {"DecStrToInt -2147483648", [] { return dec("-2147483648"); }, "-2147483648"},
        {"DecStrToInt empty", [] { return dec(""); }, "0"},
        {"DecStrToInt +5", [] { return dec("+5"); }, "0"},
        {"HexStrToInt 1G", [] { return hex("1G"); }, "0"},
        {"HexStrToInt aBcD", [] { return hex("aBcD"); }, "43981"},
        {"HexStrToInt FFFFFFFF", [] { return hex("FFFFFFFF"); }, "4294967295"},
        {"HexStrToInt empty", [] { return hex(""); }, "0"},
        {"BinStrToInt 1012", [] { return bin("1012"); }, "0"},
        {"BinStrToInt 1101", [] { return bin("1101"); }, "13"},

        {"IntToHexPad 0x1A,4", [] { return hexPad(0x1A, 4); }, "001A"},
        {"IntToHexPad 0x1234,2 is not cut", [] { return hexPad(0x1234, 2); }, "1234"},
        {"IntToHexPad 0,2", [] { return hexPad(0, 2); }, "00"},
        {"IntToHexPad 0,0 keeps one digit", [] { return hexPad(0, 0); }, "0"},
        {"IntToHexPad 0xABCD,3 upper case", [] { return hexPad(0xabcd, 3); }, "ABCD"},
        {"IntToDecPad 7,3", [] { return decPad(7, 3); }, "007"},
        {"IntToDecPad 65535,2", [] { return decPad(65535, 2); }, "65535"},
        {"IntToHexText 0", [] { return hexText(0); }, "0"},
        {"IntToHexText max", [] { return hexText(0xFFFFFFFFu); }, "FFFFFFFF"},
        {"IntToHexText 0x00A0", [] { return hexText(0xA0); }, "A0"},

        {"CharKind 7", [] { return std::to_string(CharKind('7')); }, "0"},
        {"CharKind z", [] { return std::to_string(CharKind('z')); }, "1"},
        {"CharKind -", [] { return std::to_string(CharKind('-')); }, "2"},
        {"RamViewSize", [] { return std::to_string(RamViewSize()); }, "512"},
    };
    // Each lambda runs under a trace naming its case, so a failure reports which row differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual(), c.expected);
    }
}

} // namespace
