#pragma once
// One line of a chip list or chip definition file split into fields, with the
// definition reader's running state. Tokens are stored from slot 4 on; the
// reader numbers them from 1, so token k is slot k + 3.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::bench {

constexpr int kLineTextMax = 160;
constexpr int kFirstTokenSlot = 4;
constexpr int kLastSlot = 32;
constexpr int kMaxLineFields = kLastSlot - kFirstTokenSlot + 1; // 29

// The chip definition reader's running state for one load. -1 stands for
// "none" where an index is kept.
struct DefinitionReaderState {
    std::int32_t LastNumber = 0;         // the number parsed last; stands in for unreadable fields
    std::uint16_t Section = 0;           // 0 before the first section keyword
    std::array<std::int32_t, 4> BitPageCounts{}; // bit registers read for pages 0..3
    std::int32_t ByteCount = 0;          // byte registers read
    std::int32_t WordCount = 0;          // word registers read
    std::int32_t BitTarget = -1;         // list index that description lines go to
    std::int32_t ByteTarget = -1;
    std::int32_t WordTarget = -1;
    std::int32_t BitDescriptionLines = 0; // description lines taken since BitTarget was chosen
    bool AdcSectionMet = false;
};

struct ParsedLine {
    std::string Text; // at most kLineTextMax characters
    std::array<std::uint8_t, kLastSlot + 1> Start{};  // 1-based; 0 = absent; index 0 unused
    std::array<std::uint8_t, kLastSlot + 1> Length{};
    std::uint8_t CommentStart = 0;  // 1-based position of the first '"' or ';'; 0 = none
    std::uint8_t CommentLength = 0; // from that character to the end of the cut line
    DefinitionReaderState Reader;
};

void ClearLineRec(ParsedLine& line);
// Slots outside 1..32 are ignored.
void SetLineField(ParsedLine& line, int slot, int start, int length);
// The number of consecutive present fields from slot 4 on: 0 to 29.
int LineFieldCount(const ParsedLine& line);
// The field's characters; empty when the slot is absent or out of the text.
void GetLineField(const ParsedLine& line, int slot, std::string& text);
std::string GetLineField(const ParsedLine& line, int slot);

// Token k (from 1) of the line; empty when the line has fewer tokens.
std::string LineToken(const ParsedLine& line, int k);
bool HasLineToken(const ParsedLine& line, int k);
bool HasComment(const ParsedLine& line);

// Cuts the text to kLineTextMax characters, upper-cases ASCII letters (other
// bytes are kept), notes the comment mark and splits the part before it at
// blanks and tabs. The reader's state is left as it was. Tokens past the
// 29th are dropped.
void CutLIPara(std::string_view rawText, ParsedLine& line);

} // namespace qm::bench
