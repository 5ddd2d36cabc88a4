#pragma once
// An emulated chip behind the emulated adapter: 1024 bytes of register and
// data memory reached by the chip-byte frames, and the QM7200 command family
// (command mode, registers, ready polling, conversion mode, ADC results).
// Replies are what the adapter hands back for one command frame.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <vector>

namespace qm::platform {

class EmulatedChip {
public:
    static constexpr std::size_t kMemorySize = 1024;
    static constexpr std::uint8_t kOk = 0xFA;
    static constexpr std::uint8_t kRefused = 0xEE; // QM7200 command outside command mode

    // The reply to one BE (chip bytes) or C4 (QM7200) frame; empty when the
    // frame is none of those.
    std::vector<std::uint8_t> handle(std::span<const std::uint8_t> frame);

    std::array<std::uint8_t, kMemorySize> memory{};
    // QM7200 registers 0..15, stored first byte first as they travel.
    std::array<std::array<std::uint8_t, 3>, 16> registers{};
    bool commandMode = false;
    std::uint8_t conversionMode = 0;
    // Reply byte 0 to the ready poll: the queue is used first, then readyDefault.
    std::deque<std::uint8_t> readyReplies;
    std::uint8_t readyDefault = 0;
    int readyPolls = 0;
    // ADC results by read code: three bytes, high first (code 6: two used).
    std::map<std::uint8_t, std::array<std::uint8_t, 3>> adcResults;
    // First reply byte of an ADC read, instead of FA, while set.
    std::uint8_t adcStatus = kOk;
    // Records of the buffered-results report (C4 04).
    std::vector<std::uint8_t> streamRecords;
    // When set, QM7200 register commands answer this instead of FA.
    std::uint8_t registerStatus = kOk;

private:
    std::vector<std::uint8_t> chipBytes(std::span<const std::uint8_t> frame);
    std::vector<std::uint8_t> qm7200(std::span<const std::uint8_t> frame);
};

} // namespace qm::platform
