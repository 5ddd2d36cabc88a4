#pragma once
// An emulated chip behind the emulated adapter: 1024 bytes of register and
// data memory reached by the chip-byte frames, and the QM7200 command family
// (command mode, registers, ready polling, conversion mode, ADC results).
// Replies are what the adapter hands back for one command frame.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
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
    // Records of the buffered-results report (C4 04), used while no wave is set.
    std::vector<std::uint8_t> streamRecords;
    // The converter as the streaming modes deliver it: conversion k gives
    // adcWave(k) (24-bit) and temperatureWave(k) (16-bit). With adcWave set,
    // each C4 04 report carries recordsPerReport fresh records in the form
    // the conversion mode asks for: modes 1 and 2 one 24-bit ADC record each,
    // mode 3 one 16-bit temperature record each (third byte 0), modes 7 and 8
    // ADC and temperature units in pairs; other modes report nothing.
    std::function<std::int32_t(std::uint64_t)> adcWave;
    std::function<std::uint16_t(std::uint64_t)> temperatureWave;
    int recordsPerReport = 21;
    std::uint64_t conversions = 0;
    // When set, QM7200 register commands answer this instead of FA.
    std::uint8_t registerStatus = kOk;

private:
    std::vector<std::uint8_t> chipBytes(std::span<const std::uint8_t> frame);
    std::vector<std::uint8_t> qm7200(std::span<const std::uint8_t> frame);
    std::vector<std::uint8_t> streamReport();
};

} // namespace qm::platform
