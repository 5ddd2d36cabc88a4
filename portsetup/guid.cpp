/*
 * Converts GUIDs between the struct and the braced 38-character text form. parseGuid walks a
 * template of that form: braces and dashes must match exactly, and every other position must be a
 * hex digit.
 */
#include "portsetup/guid.h"

#include <cstdio>
#include <cstring>

namespace corvanta {

bool operator==(const Guid& a, const Guid& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3
        && std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

std::string formatGuid(const Guid& g)
{
    char text[40];
    // 38 characters plus the terminator fit the 40-byte buffer.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        static_cast<unsigned>(g.data1), static_cast<unsigned>(g.data2), static_cast<unsigned>(g.data3),
        g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<Guid> parseGuid(std::string_view text)
{
    static constexpr std::string_view kShape = "{00000000-0000-0000-0000-000000000000}";
    if (text.size() != kShape.size())
        return std::nullopt;
    std::uint8_t bytes[16] = {};
    int nibble = 0;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] != '0') {
            if (text[i] != kShape[i])
                return std::nullopt;
            continue;
        }
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return std::nullopt;
        // Two digits make a byte, high nibble first, filling bytes in text order.
        bytes[nibble / 2] = static_cast<std::uint8_t>((bytes[nibble / 2] << 4) | digit);
        ++nibble;
    }
    Guid g{};
    // "{12345678-9ABC-DEF0-...}" gives data1 0x12345678, data2 0x9ABC and data3 0xDEF0; data4
    // takes the last eight bytes as written.
    g.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(g.data4, bytes + 8, 8);
    return g;
}

} // namespace corvanta
