/*
 * Routes one command frame by its first byte: BE frames read or write the flat memory array, C4
 * frames run the QM7200 commands, whose state lives in public fields that tests set and inspect.
 * The buffered-results command either copies the test's record bytes or, with adcWave set, builds
 * fresh records in streamReport, advancing the shared conversion counter so that successive
 * reports continue one sequence.
 */
#include "platform/usb/emulated_chip.h"

#include <algorithm>

namespace qm::platform {

std::vector<std::uint8_t> EmulatedChip::handle(std::span<const std::uint8_t> frame)
{
    if (frame.empty())
        return {};
    if (frame[0] == 0xBE)
        return chipBytes(frame);
    if (frame[0] == 0xC4)
        return qm7200(frame);
    return {};
}

std::vector<std::uint8_t> EmulatedChip::chipBytes(std::span<const std::uint8_t> frame)
{
    // Data starts at offset 5, so anything shorter than a full header gets the single byte EE.
    if (frame.size() < 5)
        return {0xEE};
    const std::uint8_t b1 = frame[1];
    const bool read = (b1 & 0x80) != 0;
    // Bit 6 marks the chips that take the address low byte only; otherwise
    // bits 2..6 carry address bits 8..12.
    std::size_t address = frame[2];
    // Example: b1 = 0x0C and frame[2] = 0x10 give (0x0C & 0x7C) >> 2 = 3, so the address is 0x310
    // = 784.
    if ((b1 & 0x40) == 0)
        address |= static_cast<std::size_t>((b1 & 0x7C) >> 2) << 8;
    const std::size_t count = frame[3];
    if (read) {
        std::vector<std::uint8_t> reply(count);
        // Addresses wrap modulo kMemorySize, so an address over 1023 or a run past the end folds
        // back to the start; a count of 0 gives an empty reply.
        for (std::size_t k = 0; k < count; ++k)
            reply[k] = memory[(address + k) % kMemorySize];
        return reply;
    }
    // Writing stops at the frame's end even when the count asks for more, and the reply is still
    // kOk.
    for (std::size_t k = 0; k < count && 5 + k < frame.size(); ++k)
        memory[(address + k) % kMemorySize] = frame[5 + k];
    return {kOk};
}

std::vector<std::uint8_t> EmulatedChip::qm7200(std::span<const std::uint8_t> frame)
{
    // Bytes past the frame's end read as 0, so a truncated frame acts as if zero-padded.
    auto at = [&](std::size_t i) -> std::uint8_t { return i < frame.size() ? frame[i] : 0; };
    std::vector<std::uint8_t> reply(4, 0);
    switch (at(1)) {
    case 0x05: // command mode on (05) or off (00)
        commandMode = at(2) == 0x05;
        reply[0] = kOk;
        return reply;
    case 0x00: { // register read (01) or write (00), width in bits
        // Any index byte maps onto the 16 registers, e.g. 0x13 selects register 3.
        const std::size_t reg = at(2) % registers.size();
        // Command mode is checked before registerStatus, so outside command mode kRefused wins.
        if (!commandMode) {
            reply[0] = kRefused;
            return reply;
        }
        if (registerStatus != kOk) {
            reply[0] = registerStatus;
            return reply;
        }
        // Width in bits becomes 1 to 3 bytes: 24 gives 3, 16 gives 2, 0 or 4 gives 1, 32 is cut to
        // 3.
        const std::size_t bytes = std::clamp<std::size_t>(at(4) / 8, 1, 3);
        // Only 01 reads; every other value writes.
        if (at(3) == 0x01) {
            reply[0] = kOk;
            for (std::size_t k = 0; k < bytes; ++k)
                reply[1 + k] = registers[reg][k];
        } else {
            for (std::size_t k = 0; k < bytes; ++k)
                registers[reg][k] = at(5 + k);
            reply[0] = kOk;
        }
        return reply;
    }
    case 0x06: // ready poll
        ++readyPolls;
        // The queue gives one reply per poll until it is empty.
        if (!readyReplies.empty()) {
            reply[0] = readyReplies.front();
            readyReplies.pop_front();
        } else {
            reply[0] = readyDefault;
        }
        return reply;
    case 0x03:
        conversionMode = at(2);
        reply[0] = kOk;
        return reply;
    case 0x04: {
        if (adcWave)
            return streamReport();
        std::vector<std::uint8_t> report(64, 0);
        // streamRecords is not consumed, so each report repeats the same bytes; with 100 bytes
        // queued, the count is 63 and the rest never appear.
        const std::size_t n = std::min<std::size_t>(streamRecords.size(), 63);
        report[0] = static_cast<std::uint8_t>(n);
        std::copy_n(streamRecords.begin(), n, report.begin() + 1);
        return report;
    }
    case 0x02: { // one ADC result for a read code
        if (adcStatus != kOk) {
            reply[0] = adcStatus;
            return reply;
        }
        // An unknown read code still answers kOk with three zero bytes.
        const auto it = adcResults.find(at(2));
        reply[0] = kOk;
        if (it != adcResults.end())
            std::copy(it->second.begin(), it->second.end(), reply.begin() + 1);
        return reply;
    }
    default:
        reply[0] = kRefused;
        return reply;
    }
}

std::vector<std::uint8_t> EmulatedChip::streamReport()
{
    std::vector<std::uint8_t> report(64, 0);
    // 21 records of 3 bytes fill the 63 bytes after the count byte.
    const int room = std::clamp(recordsPerReport, 0, 21);
    const bool pairs = conversionMode == 7 || conversionMode == 8;
    const bool temperature = conversionMode == 3;
    const bool single = conversionMode == 1 || conversionMode == 2;
    // Other modes send an all-zero report and leave conversions unchanged.
    if (!pairs && !temperature && !single)
        return report;
    // Pairs round down to even: 21 becomes 20 units, made by 10 conversions.
    int units = pairs ? room - room % 2 : room;
    std::size_t at = 1;
    auto put24 = [&](std::uint32_t v) {
        report[at++] = static_cast<std::uint8_t>(v >> 16);
        report[at++] = static_cast<std::uint8_t>(v >> 8);
        report[at++] = static_cast<std::uint8_t>(v);
    };
    // The 16-bit value fills the first two bytes of a 3-byte record, and the third byte is 0.
    auto put16 = [&](std::uint16_t v) { put24(static_cast<std::uint32_t>(v) << 8); };
    auto temperatureOf = [this](std::uint64_t k) { return temperatureWave ? temperatureWave(k) : std::uint16_t{0}; };
    for (int u = 0; u < units; pairs ? u += 2 : ++u) {
        const std::uint64_t k = conversions++;
        if (temperature) {
            put16(temperatureOf(k));
            continue;
        }
        // Masking keeps 24 bits, so -1 goes out as FF FF FF.
        put24(static_cast<std::uint32_t>(adcWave(k)) & 0xFFFFFF);
        if (pairs)
            put16(temperatureOf(k));
    }
    // The count byte holds units, not conversions: 20 in pair mode for 10 conversions.
    report[0] = static_cast<std::uint8_t>(units);
    return report;
}

} // namespace qm::platform
