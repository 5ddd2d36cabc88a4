#pragma once
// Byte frames of the bench instruments: the chamber controller's write and
// read requests with the words of its replies, and the meters' request.
#include <cstdint>
#include <span>
#include <vector>

namespace qm::bench {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kDle = 0x10;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

// The chamber controller takes at most four words per write, and counts
// travel as two decimal digits.
constexpr int kChamberMaxWriteWords = 4;
constexpr int kChamberMaxReadWords = 99;

// STX "01WSD," nn "," AAAA ("," VVVV)... CR LF; values are 16-bit two's
// complement, so -400 travels as FE70. Empty when more than four values.
std::vector<std::uint8_t> BuildChamberWriteFrame(std::uint16_t address, std::span<const std::int32_t> values);
// STX "01RSD," nn "," AAAA CR LF (16 bytes). Empty for a count outside 0..99.
std::vector<std::uint8_t> BuildChamberReadFrame(std::uint16_t address, int count);
// Length of the controller's answer to a read of `count` words, CR LF included.
constexpr int ChamberReadReplyLength(int count) { return 5 * count + 11; }
// True when a write reply starts with STX and has "OK" at bytes 7 and 8.
bool ChamberWriteAccepted(std::span<const std::uint8_t> reply);
// Word `index` (from 0) of a read reply: the four hexadecimal digits at
// bytes 10 + 5 * index; 0 when the reply is too short to hold it.
std::uint16_t ChamberReplyWord(std::span<const std::uint8_t> reply, int index);

constexpr int kMeterRequestLength = 8;
constexpr int kMeterReplyLength = 22;
// DLE STX 00 00 00 00 DLE ETX.
std::vector<std::uint8_t> BuildMeterRequest();
// True when the two bytes `first`, `second` follow each other in `bytes`.
bool ContainsPair(std::span<const std::uint8_t> bytes, std::uint8_t first, std::uint8_t second);

} // namespace qm::bench
