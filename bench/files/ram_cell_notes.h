#pragma once
// What the RAM panel keeps beside each address of the image: a colour mark
// and a hint text. Colours are kept as the stored colour value (red in the
// low byte, then green, then blue), the form the ".ram" files hold.
#include <array>
#include <cstdint>
#include <string>

namespace qm::bench {

struct RamCellNote {
    bool Mark = false;
    std::int32_t MarkColor = 0;
    bool Hint = false;
    std::string HintText;
};

constexpr int kRamNoteCount = 1024;
using RamCellNotes = std::array<RamCellNote, kRamNoteCount>;

constexpr std::int32_t RamColorValue(int red, int green, int blue)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}
constexpr int RamColorRed(std::int32_t value) { return value & 0xFF; }
constexpr int RamColorGreen(std::int32_t value) { return (value >> 8) & 0xFF; }
constexpr int RamColorBlue(std::int32_t value) { return (value >> 16) & 0xFF; }

} // namespace qm::bench
