/*
 * Converts UTF-8 text to Big5 one character at a time. ASCII bytes are copied, and each other
 * sequence is measured by its lead byte, checked for continuation bytes, and handed alone to an
 * iconv descriptor opened once per call. Anything iconv refuses or cannot finish becomes '?', so
 * one bad character never stops the rest of the text.
 */
#include "platform/big5_text.h"

#include <algorithm>
#include <iconv.h>

namespace qm::platform {

namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead)
{
    // The bytes 0xC0, 0xC1 and 0xF5 to 0xFF never lead a UTF-8 sequence, and continuation bytes
    // 0x80 to 0xBF fall through to 1, so each of them is handled as one stray byte.
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

class Converter {
public:
    Converter() : cd_(iconv_open("BIG5", "UTF-8")) {}
    ~Converter()
    {
        if (usable())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // One character (or stray byte) in Big5; empty when it has no code.
    std::string one(std::string_view character)
    {
        char out[8];
        char* in = const_cast<char*>(character.data());
        std::size_t inLeft = character.size();
        char* to = out;
        std::size_t outLeft = sizeof out;
        // Resets the shift state, so a failure on the previous character leaves nothing pending
        // for this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // A partly converted character (inLeft not zero) also counts as a failure, so the whole
        // character becomes a single '?'.
        if (iconv(cd_, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return {};
        return std::string(out, static_cast<std::size_t>(to - out));
    }

private:
    iconv_t cd_;
};

} // namespace

std::string Utf8ToBig5(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    Converter converter;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Clamped to the bytes left: a lead 0xE4 with only one continuation byte after it is tried
        // as 2 bytes, fails in iconv, and both bytes become one '?'.
        std::size_t length = std::min(sequenceLength(lead), utf8.size() - i);
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
                length = 1; // a broken sequence: only its first byte is dropped
                break;
            }
        }
        // If iconv_open failed, every non-ASCII character becomes '?'.
        const std::string big5 = converter.usable() ? converter.one(utf8.substr(i, length)) : std::string();
        out += big5.empty() ? std::string("?") : big5;
        i += length;
    }
    return out;
}

} // namespace qm::platform
