#pragma once
// One line of a chip definition file split into fields, with the reader's
// running state. Tokens are stored from slot 4 on; the reader numbers them
// from 1, so token k is slot k + 3.
#include <array>
#include <cstdint>
#include <string>

namespace qm::bench {

constexpr int kLineTextMax = 160;
constexpr int kFirstTokenSlot = 4;
constexpr int kLastSlot = 32;

// The chip definition reader's running state, reset with every line record.
// 255, 0xFFFFF and -1 stand for "none".
struct DefinitionReaderState {
    std::int32_t a = 0;
    std::uint16_t b = 0;
    std::array<std::uint8_t, 2> c{255, 255};
    std::array<std::uint16_t, 2> d{0, 0};
    std::array<std::int32_t, 2> e{0xFFFFF, 0xFFFFF};
    std::uint8_t f = 255;
    std::int32_t g = 0;
    std::int32_t h = 0xFFFFF;
    std::array<std::uint8_t, 12> i{};
    std::int32_t j = 0;
    std::array<std::uint8_t, 3> k{};
    std::int32_t l = -1;
};

struct ParsedLine {
    std::string Text; // at most kLineTextMax characters
    std::array<std::uint8_t, kLastSlot + 1> Start{};  // 1-based; 0 = absent; index 0 unused
    std::array<std::uint8_t, kLastSlot + 1> Length{};
    DefinitionReaderState Reader;
};

void ClearLineRec(ParsedLine& line);
// Slots outside 1..32 are ignored.
void SetLineField(ParsedLine& line, int slot, int start, int length);
// Consecutive present fields from slot 4 (29 when all are present).
int LineFieldCount(const ParsedLine& line);
// The field's characters; empty when the slot is absent or out of the text.
void GetLineField(const ParsedLine& line, int slot, std::string& text);
std::string GetLineField(const ParsedLine& line, int slot);

} // namespace qm::bench
