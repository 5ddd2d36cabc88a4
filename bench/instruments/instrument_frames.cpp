/*
 * Assembles the ASCII frames for the chamber controller and the fixed meter request, and picks
 * words out of chamber replies. Both chamber frames share the header written by appendHeader: STX,
 * the command text, a two-digit decimal count, a comma and a four-digit hex address. Write frames
 * add comma-separated hex words, and both kinds end in CR LF.
 */
#include "bench/instruments/instrument_frames.h"

#include "bench/core/number_text.h"

#include <string>

namespace qm::bench {

namespace {

void appendText(std::vector<std::uint8_t>& frame, const char* text)
{
    for (; *text != '\0'; ++text)
        frame.push_back(static_cast<std::uint8_t>(*text));
}

void appendHexWord(std::vector<std::uint8_t>& frame, std::uint16_t value)
{
    appendText(frame, IntToHexPad(value, 4).c_str());
}

void appendHeader(std::vector<std::uint8_t>& frame, const char* command, int count, std::uint16_t address)
{
    frame.push_back(kStx);
    appendText(frame, command);
    // Callers keep the count within 0..99, so it always fits the two padded digits.
    appendText(frame, IntToDecPad(static_cast<std::uint16_t>(count), 2).c_str());
    frame.push_back(',');
    appendHexWord(frame, address);
}

} // namespace

std::vector<std::uint8_t> BuildChamberWriteFrame(std::uint16_t address, std::span<const std::int32_t> values)
{
    if (values.size() > static_cast<std::size_t>(kChamberMaxWriteWords))
        return {};
    std::vector<std::uint8_t> frame;
    appendHeader(frame, "01WSD,", static_cast<int>(values.size()), address);
    for (const std::int32_t value : values) {
        frame.push_back(',');
        // The cast keeps the low 16 bits, so -1 travels as FFFF and 70000 as 1170.
        appendHexWord(frame, static_cast<std::uint16_t>(value));
    }
    frame.push_back(kCr);
    frame.push_back(kLf);
    return frame;
}

std::vector<std::uint8_t> BuildChamberReadFrame(std::uint16_t address, int count)
{
    // A negative count or one above 99 gives an empty frame instead of a count that would not fit
    // two digits.
    if (count < 0 || count > kChamberMaxReadWords)
        return {};
    std::vector<std::uint8_t> frame;
    appendHeader(frame, "01RSD,", count, address);
    frame.push_back(kCr);
    frame.push_back(kLf);
    return frame;
}

bool ChamberWriteAccepted(std::span<const std::uint8_t> reply)
{
    // The size is tested first, so reply[8] is always in range.
    return reply.size() >= 9 && reply[0] == kStx && reply[7] == 'O' && reply[8] == 'K';
}

std::uint16_t ChamberReplyWord(std::span<const std::uint8_t> reply, int index)
{
    if (index < 0)
        return 0;
    // Reply words start at byte 10 and take five bytes each, four hex digits plus a separator.
    // Word 2 therefore spans bytes 20 to 23, and needs a reply of at least 24 bytes.
    const std::size_t first = 10 + 5 * static_cast<std::size_t>(index);
    if (reply.size() < first + 4)
        return 0;
    const std::string digits(reply.begin() + static_cast<std::ptrdiff_t>(first),
                             reply.begin() + static_cast<std::ptrdiff_t>(first + 4));
    return static_cast<std::uint16_t>(HexStrToInt(digits));
}

std::vector<std::uint8_t> BuildMeterRequest()
{
    return {kDle, kStx, 0x00, 0x00, 0x00, 0x00, kDle, kEtx};
}

bool ContainsPair(std::span<const std::uint8_t> bytes, std::uint8_t first, std::uint8_t second)
{
    // The test is written as i + 1 < size so an empty span cannot underflow; it simply returns
    // false.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == first && bytes[i + 1] == second)
            return true;
    }
    return false;
}

} // namespace qm::bench
