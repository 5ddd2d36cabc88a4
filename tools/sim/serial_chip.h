#pragma once
// A QM720x chip's end of the RS232 link, over the emulated chip's memory and
// converter: answers the 55 handshake with AA, a read frame [C0 A H n] with n
// memory bytes and a write frame [40 A H n data...] with AA. While bit 1 of
// register 240 (the stream bit) is set, the converter streams: the count
// query 81 answers how many bytes of records wait (at most 255), and [82 n]
// sends n of them, three bytes a record, low byte first. Clearing the bit
// drops what was not fetched.
#include "platform/usb/emulated_chip.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qm::tools {

class SerialChip {
public:
    static constexpr std::uint16_t kStreamRegister = 240;
    static constexpr std::uint8_t kStreamBit = 0x02;
    static constexpr int kMaxRecordsWaiting = 85; // 255 bytes: what the count byte can announce

    // Bytes in from the link; returns what the chip sends back.
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes);

    // Memory and converter: conversion k reads chip.adcWave(k); without a
    // wave the count query goes unanswered.
    platform::EmulatedChip chip;

    // Records made fresh at each count query while streaming, up to
    // kMaxRecordsWaiting waiting (a simulator running in real time sets it
    // from its conversion rate before each feed).
    int recordsPerPoll = 10;

    // Faults to try the link with.
    // The first `refusedHandshakes` handshakes are answered with 55, not AA.
    int refusedHandshakes = 0;
    // Read frames get no answer.
    bool silentToReads = false;
    // Read frames get only this many bytes (when not negative).
    int shortReply = -1;
    // Byte that acknowledges a write frame.
    std::uint8_t writeAck = 0xAA;
    // The chip has gone (unplugged, powered off): nothing is answered, and
    // the bytes that still arrive are only counted.
    bool vanished = false;
    std::size_t bytesWhileVanished = 0;

    int handshakes = 0;
    // Read and write frames as received (handshake bytes not included).
    std::vector<std::vector<std::uint8_t>> frames;
    // Records fetched with [82 n] since the stream bit was last set.
    std::uint64_t recordsSent = 0;

    // Whether the stream bit is set.
    bool streamingNow() const;

private:
    void countQuery(std::vector<std::uint8_t>& reply);

    std::vector<std::uint8_t> pending_;
    std::vector<std::uint8_t> stream_;
    bool wasStreaming_ = false;
};

} // namespace qm::tools
