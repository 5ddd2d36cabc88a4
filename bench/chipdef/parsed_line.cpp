/*
 * Splits one text line into fields, stored as 1-based start and length pairs into ParsedLine.Text,
 * and reads them back. The definition reader's state rides in the same record, and CutLIPara
 * carries it from line to line.
 */
#include "bench/chipdef/parsed_line.h"

namespace qm::bench {

void ClearLineRec(ParsedLine& line)
{
    // This also clears Reader; CutLIPara saves and restores it around the call.
    line = ParsedLine{};
}

void SetLineField(ParsedLine& line, int slot, int start, int length)
{
    if (slot < 1 || slot > kLastSlot)
        return;
    // Start and length are stored in a byte each; lines are cut to 160 characters, so both fit.
    line.Start[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(start);
    line.Length[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(length);
}

int LineFieldCount(const ParsedLine& line)
{
    int count = 0;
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
    // A start past the text gives an empty field, and substr shortens a length that reaches past
    // the end.
    if (start == 0 || start > line.Text.size())
        return;
    text = line.Text.substr(start - 1, line.Length[static_cast<std::size_t>(slot)]);
}

std::string GetLineField(const ParsedLine& line, int slot)
{
    std::string text;
    GetLineField(line, slot, text);
    return text;
}

std::string LineToken(const ParsedLine& line, int k)
{
    if (k < 1 || k > kMaxLineFields)
        return {};
    return GetLineField(line, k + kFirstTokenSlot - 1);
}

bool HasLineToken(const ParsedLine& line, int k)
{
    if (k < 1 || k > kMaxLineFields)
        return false;
    return line.Start[static_cast<std::size_t>(k + kFirstTokenSlot - 1)] != 0;
}

bool HasComment(const ParsedLine& line)
{
    return line.CommentStart != 0;
}

void CutLIPara(std::string_view rawText, ParsedLine& line)
{
    // The reader state is saved first; otherwise ClearLineRec would reset the section and counters
    // on every line.
    const DefinitionReaderState keep = line.Reader;
    ClearLineRec(line);
    line.Reader = keep;

    line.Text.assign(rawText.substr(0, kLineTextMax));
    for (char& c : line.Text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    const std::size_t length = line.Text.size();
    std::size_t dataEnd = length;
    for (std::size_t i = 0; i < length; ++i) {
        // Only the first '"' or ';' counts. For "0x20 CTRL ; main" the comment starts at 11 with
        // length 6, and the tokens are "0X20" (start 1, length 4) and "CTRL" (start 6, length 4).
        if (line.Text[i] == '"' || line.Text[i] == ';') {
            dataEnd = i;
            line.CommentStart = static_cast<std::uint8_t>(i + 1);
            line.CommentLength = static_cast<std::uint8_t>(length - i);
            break;
        }
    }

    int slot = kFirstTokenSlot;
    std::size_t i = 0;
    // Fields fill slots 4 through 32; tokens beyond those 29 are not stored.
    while (i < dataEnd && slot <= kLastSlot) {
        while (i < dataEnd && (line.Text[i] == ' ' || line.Text[i] == '\t'))
            ++i;
        if (i >= dataEnd)
            break;
        const std::size_t begin = i;
        while (i < dataEnd && line.Text[i] != ' ' && line.Text[i] != '\t')
            ++i;
        SetLineField(line, slot++, static_cast<int>(begin + 1), static_cast<int>(i - begin));
    }
}

} // namespace qm::bench
