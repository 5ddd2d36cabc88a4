/*
 * Stores and reads back the fields of a parsed definition line as 1-based start and length bytes
 * into its text; a start of 0 marks an absent slot.
 */
#include "bench/core/parsed_line.h"

namespace qm::bench {

void ClearLineRec(ParsedLine& line)
{
    line = ParsedLine{};
}

void SetLineField(ParsedLine& line, int slot, int start, int length)
{
    if (slot < 1 || slot > kLastSlot)
        return;
    // Both values are kept as bytes; a line of at most kLineTextMax (160) characters keeps them
    // within 255.
    line.Start[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(start);
    line.Length[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(length);
}

int LineFieldCount(const ParsedLine& line)
{
    int count = 0;
    // Counting stops at the first absent slot, so a gap hides every later field: with slots 4, 5
    // and 7 present the count is 2.
    for (int slot = kFirstTokenSlot; slot <= kLastSlot && line.Start[static_cast<std::size_t>(slot)] != 0; ++slot)
        ++count;
    return count;
}

void GetLineField(const ParsedLine& line, int slot, std::string& text)
{
    text.clear();
    if (slot < 1 || slot > kLastSlot)
        return;
    const std::size_t start = line.Start[static_cast<std::size_t>(slot)];
    if (start == 0 || start > line.Text.size())
        return;
    // substr stops at the end of the text, so a field running past it is shortened rather than
    // failing.
    text = line.Text.substr(start - 1, line.Length[static_cast<std::size_t>(slot)]);
}

std::string GetLineField(const ParsedLine& line, int slot)
{
    std::string text;
    GetLineField(line, slot, text);
    return text;
}

} // namespace qm::bench
