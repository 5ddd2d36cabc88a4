/*
 * Converts the RAM panel's image, existence mask and cell notes to and from the 2048 lines of a
 * ".ram" file. FormatRamFile emits 512 byte lines, then three note lines per address; ParseRamFile
 * checks the line count and every flag and colour line, and leaves byte texts unparsed so
 * RamFileByte turns them into bytes once the caller's mask is known.
 */
#include "bench/files/ram_image_file.h"

#include "bench/core/number_text.h"
#include "platform/text_file.h"

#include <cerrno>
#include <cstdlib>

namespace qm::bench {

namespace {

std::string flagField(bool flag)
{
    // Each flag field begins with a blank: a marked cell without hint gives " 1 0".
    return flag ? " 1" : " 0";
}

// Reads whitespace-separated integers from one line; false when fewer than
// wanted are there or one is not a number.
bool readIntegers(const std::string& line, std::int64_t* values, int wanted)
{
    const char* p = line.c_str();
    for (int i = 0; i < wanted; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            return false;
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(p, &end, 10);
        // After a number only a blank, tab or the end may follow, so "12x" is refused rather than
        // read as 12; text beyond the wanted count is ignored.
        if (end == p || errno == ERANGE || (*end != '\0' && *end != ' ' && *end != '\t'))
            return false;
        values[i] = v;
        p = end;
    }
    return true;
}

bool fail(std::string* errorText, std::string text)
{
    if (errorText)
        *errorText = std::move(text);
    return false;
}

} // namespace

std::vector<std::string> FormatRamFile(const RamImageBytes& image, const RamImageBytes& mask, const RamCellNotes& notes)
{
    std::vector<std::string> lines;
    lines.reserve(kRamFileLineCount);
    for (int a = 0; a < kRamFileAddressCount; ++a) {
        const auto i = static_cast<std::size_t>(a);
        // Only the first 512 image bytes are written; a mask of 0 gives "-" whatever the byte
        // holds.
        lines.push_back(mask[i] != 0 ? IntToHexPad(image[i], 2) : std::string("-"));
    }
    for (int a = 0; a < kRamFileAddressCount; ++a) {
        const RamCellNote& note = notes[static_cast<std::size_t>(a)];
        lines.push_back(flagField(note.Mark) + flagField(note.Hint));
        lines.push_back(std::to_string(note.MarkColor));
        lines.push_back(note.HintText);
    }
    return lines;
}

std::optional<RamFileContents> ParseRamFile(const std::vector<std::string>& lines, std::string* errorText)
{
    if (lines.size() < static_cast<std::size_t>(kRamFileLineCount)) {
        fail(errorText, "the file ends after line " + std::to_string(lines.size()) + " of "
                            + std::to_string(kRamFileLineCount));
        return std::nullopt;
    }
    RamFileContents contents;
    for (int a = 0; a < kRamFileAddressCount; ++a)
        contents.ByteTexts[static_cast<std::size_t>(a)] = lines[static_cast<std::size_t>(a)];
    for (int a = 0; a < kRamFileAddressCount; ++a) {
        const std::size_t first = static_cast<std::size_t>(kRamFileAddressCount + a * 3);
        std::int64_t flags[2] = {0, 0};
        std::int64_t color = 0;
        if (!readIntegers(lines[first], flags, 2)) {
            fail(errorText, "line " + std::to_string(first + 1) + " holds no mark and hint flags");
            return std::nullopt;
        }
        // Read as 64-bit and refused outside int32 so the cast below cannot narrow it.
        if (!readIntegers(lines[first + 1], &color, 1) || color < INT32_MIN || color > INT32_MAX) {
            fail(errorText, "line " + std::to_string(first + 2) + " holds no colour");
            return std::nullopt;
        }
        RamCellNote& note = contents.Notes[static_cast<std::size_t>(a)];
        // Only 1 sets a flag; 0, 2 or -1 all read as unset.
        note.Mark = flags[0] == 1;
        note.Hint = flags[1] == 1;
        note.MarkColor = static_cast<std::int32_t>(color);
        note.HintText = lines[first + 2];
    }
    return contents;
}

std::uint8_t RamFileByte(const std::string& text, std::uint8_t mask)
{
    // The parsed value is cut to its low byte; with mask 0 the text is not parsed at all.
    return mask != 0 ? static_cast<std::uint8_t>(HexStrToInt(text) & 0xFF) : 0;
}

bool SaveRamFile(const std::filesystem::path& path, const RamImageBytes& image, const RamImageBytes& mask,
                 const RamCellNotes& notes, std::string* errorText)
{
    return platform::writeTextLines(path, FormatRamFile(image, mask, notes), platform::kCrLf, errorText);
}

std::optional<RamFileContents> LoadRamFile(const std::filesystem::path& path, std::string* errorText)
{
    const auto lines = platform::readTextLines(path, errorText);
    if (!lines)
        return std::nullopt;
    return ParseRamFile(*lines, errorText);
}

} // namespace qm::bench
