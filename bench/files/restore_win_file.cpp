/*
 * Reads and writes the window placement file and keeps the run's list of entries. Each entry is a
 * name line followed by six numbers in 5-character right-aligned fields; parsing tries
 * blank-separated numbers first and falls back to fixed columns. Loading reports through `whole`
 * whether an existing file was read to its last counted entry, and ClampPlacementToScreen pulls a
 * restored rectangle back onto the screen.
 */
#include "bench/files/restore_win_file.h"

#include <algorithm>

#include "platform/text_file.h"

#include <array>
#include <charconv>

namespace qm::bench {

namespace {

// Pixels a window's left or top must stay inside the far edge, and must reach past the near one.
constexpr int kEdgeMargin = 20;

std::optional<std::int32_t> ParseInt(std::string_view text)
{
    // Outer blanks are trimmed first since fields are right-aligned; an empty text, trailing
    // non-digits or a value outside int32 give nothing.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::string Field(std::int32_t value)
{
    std::string text = std::to_string(value);
    // Right-aligns to five: 42 gives "   42"; a five-character value such as -1234 or 12345 gets
    // one leading blank instead, so fields never touch.
    if (text.size() < static_cast<std::size_t>(kPlacementFieldWidth))
        return std::string(kPlacementFieldWidth - text.size(), ' ') + text;
    return " " + text;
}

} // namespace

int PlacementStateCode(PlacementState state)
{
    switch (state) {
    case PlacementState::Maximized: return 1;
    case PlacementState::Minimized: return 2;
    case PlacementState::Normal: break;
    }
    return 0;
}

PlacementState PlacementStateFromCode(int code)
{
    switch (code) {
    case 1: return PlacementState::Maximized;
    case 2: return PlacementState::Minimized;
    default: return PlacementState::Normal;
    }
}

const PlacementEntry* PlacementList::find(std::string_view name) const
{
    for (const auto& e : entries_)
        if (e.Name == name)
            return &e;
    return nullptr;
}

bool PlacementList::store(const PlacementEntry& entry)
{
    for (auto& e : entries_) {
        if (e.Name == entry.Name) {
            e = entry;
            return true;
        }
    }
    return append(entry);
}

bool PlacementList::append(const PlacementEntry& entry)
{
    if (static_cast<int>(entries_.size()) >= kMaxPlacements)
        return false;
    entries_.push_back(entry);
    return true;
}

std::vector<std::string> FormatPlacementLines(const std::vector<PlacementEntry>& entries)
{
    std::vector<std::string> lines{kPlacementVersion, std::to_string(entries.size())};
    for (const auto& e : entries) {
        lines.push_back(e.Name);
        lines.push_back(Field(e.Left) + Field(e.Top) + Field(e.Width) + Field(e.Height)
            + Field(PlacementStateCode(e.WindowState)) + Field(e.Visible ? 1 : 0));
    }
    return lines;
}

std::optional<std::array<std::int32_t, 6>> ParsePlacementNumbers(std::string_view line)
{
    std::array<std::int32_t, 6> values{};
    // Blank-separated numbers: every line this program writes.
    std::size_t count = 0;
    bool ok = true;
    std::size_t pos = 0;
    while (ok) {
        pos = line.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos)
            break;
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        const auto value = ParseInt(line.substr(pos, end - pos));
        // A token that is not an int32, or a seventh number, ends the split as failed.
        if (!value || count == values.size())
            ok = false;
        else
            values[count++] = *value;
        pos = end;
    }
    if (ok && count == values.size())
        return values;
    // Fixed fields of five, where a wide value touches the one before it.
    if (line.size() != values.size() * kPlacementFieldWidth)
        return std::nullopt;
    // The fallback needs exactly 30 characters; each 5-character slice is trimmed and parsed, so
    // first slices "  100" and "-1234" give 100 and -1234.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto value = ParseInt(line.substr(i * kPlacementFieldWidth, kPlacementFieldWidth));
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    return values;
}

std::vector<PlacementEntry> ParsePlacementLines(const std::vector<std::string>& lines, bool* whole)
{
    std::vector<PlacementEntry> entries;
    bool unused = false;
    // `complete` refers to the caller's flag or a local, so every early return below leaves it
    // false.
    bool& complete = whole ? *whole : unused;
    complete = false;
    if (lines.size() < 2 || lines[0] != kPlacementVersion)
        return entries;
    const auto count = ParseInt(lines[1]);
    // A negative or unparsable count gives nothing; one above 40 reads only the first 40 entries.
    if (!count || *count < 0)
        return entries;
    const int wanted = std::min(*count, kMaxPlacements);
    for (int i = 0; i < wanted; ++i) {
        const std::size_t nameLine = 2 + 2 * static_cast<std::size_t>(i);
        if (nameLine + 1 >= lines.size())
            return entries;
        const auto numbers = ParsePlacementNumbers(lines[nameLine + 1]);
        if (!numbers)
            return entries;
        const auto& n = *numbers;
        entries.push_back({lines[nameLine], n[0], n[1], n[2], n[3], PlacementStateFromCode(n[4]), n[5] == 1});
    }
    complete = true;
    return entries;
}

std::filesystem::path PlacementFilePath(const std::filesystem::path& folder, const std::string& programName,
    const std::string& extName)
{
    // "QmADC.exe" with an empty extName gives folder / "QmADC.wst"; only the last extension is
    // dropped.
    const std::string stem = std::filesystem::path(programName).stem().string();
    return folder / (stem + "." + (extName.empty() ? std::string(kDefaultPlacementExt) : extName));
}

bool SavePlacementFile(const std::filesystem::path& file, const std::vector<PlacementEntry>& entries,
    std::string* errorText)
{
    return platform::writeTextLines(file, FormatPlacementLines(entries), platform::kCrLf, errorText);
}

std::vector<PlacementEntry> LoadPlacementFile(const std::filesystem::path& file, std::string* errorText, bool* whole)
{
    if (whole)
        *whole = true;
    std::error_code ec;
    // symlink_status counts a link whose target is gone as present, so it goes on to the read and
    // fails there instead of passing as missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        return {};
    const auto lines = platform::readTextLines(file, errorText);
    if (!lines) {
        if (whole)
            *whole = false;
        return {};
    }
    // An empty file holds nothing to lose.
    if (lines->empty())
        return {};
    return ParsePlacementLines(*lines, whole);
}

WindowRect ClampPlacementToScreen(WindowRect rect, int screenWidth, int screenHeight)
{
    if (rect.Width > screenWidth)
        rect.Width = screenWidth;
    if (rect.Height > screenHeight)
        rect.Height = screenHeight;
    // On a 1920-wide screen, Left 1910 with Width 500 becomes 1420, so the window ends at the
    // right edge.
    if (rect.Left > screenWidth - kEdgeMargin)
        rect.Left = screenWidth - rect.Width;
    if (rect.Top > screenHeight - kEdgeMargin)
        rect.Top = screenHeight - rect.Height;
    // Nor may it lie wholly left of or above the screen, or have no size.
    if (rect.Left + rect.Width < kEdgeMargin)
        rect.Left = 0;
    if (rect.Top + rect.Height < kEdgeMargin)
        rect.Top = 0;
    rect.Width = std::max(rect.Width, 0);
    rect.Height = std::max(rect.Height, 0);
    return rect;
}

} // namespace qm::bench
