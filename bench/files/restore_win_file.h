#pragma once
// The window placement file: where each remembered form was, how big, in which
// window state and whether it was shown. Plain records and text, no windows:
// TRestoreWin reads and applies them to the forms.
#include "bench/core/screen_fit.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bench {

inline constexpr char kPlacementVersion[] = "1.10";
inline constexpr char kDefaultPlacementExt[] = "wst";
inline constexpr int kMaxPlacements = 40;
inline constexpr int kPlacementFieldWidth = 5;

enum class PlacementState { Normal, Minimized, Maximized };

// The file's state code: 0 normal, 1 maximized, 2 minimized. An unknown code
// reads as normal.
int PlacementStateCode(PlacementState state);
PlacementState PlacementStateFromCode(int code);

struct PlacementEntry {
    std::string Name;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    PlacementState WindowState = PlacementState::Normal;
    bool Visible = false;
    bool operator==(const PlacementEntry&) const = default;
};

// The entries of one run: at most 40, looked up by form name.
class PlacementList {
public:
    const std::vector<PlacementEntry>& entries() const { return entries_; }
    // The first entry of that name, or null.
    const PlacementEntry* find(std::string_view name) const;
    // Updates the entry of the same name, or adds one while fewer than 40
    // exist. False when the list is full and the name is new.
    bool store(const PlacementEntry& entry);
    // Adds an entry as read from the file (names may repeat there).
    bool append(const PlacementEntry& entry);
    void clear() { entries_.clear(); }

private:
    std::vector<PlacementEntry> entries_;
};

// The file's lines: version, count, then name and six fields per entry.
// A value wider than its field is written after one blank so that it still
// reads back as a number of its own.
std::vector<std::string> FormatPlacementLines(const std::vector<PlacementEntry>& entries);

// The entries a file's lines hold. Nothing for a wrong version line; a read
// error ends the reading and keeps the entries before it; the count is
// limited to 40. `whole` tells whether the lines were a placement file read
// to its last counted entry (false for a wrong version line or a read error).
std::vector<PlacementEntry> ParsePlacementLines(const std::vector<std::string>& lines, bool* whole = nullptr);

// The six numbers of an entry line; nothing when the line holds no such six.
std::optional<std::array<std::int32_t, 6>> ParsePlacementNumbers(std::string_view line);

// Program folder + program name without its extension + "." + extension.
std::filesystem::path PlacementFilePath(const std::filesystem::path& folder, const std::string& programName,
    const std::string& extName);

// Writes the file with CR LF line ends; on failure the old file stays.
bool SavePlacementFile(const std::filesystem::path& file, const std::vector<PlacementEntry>& entries,
    std::string* errorText = nullptr);
// Nothing when the file is missing, unreadable or of another version.
// Nothing for a missing or unreadable file; errorText then says why, unless
// the file is simply not there yet. `whole` is false when a file was there
// but was not read whole as a placement file.
std::vector<PlacementEntry> LoadPlacementFile(const std::filesystem::path& file, std::string* errorText = nullptr,
    bool* whole = nullptr);

// A sizeable normal window pulled back onto the screen: no wider or taller
// than the screen, and a left or top edge more than 20 pixels short of the
// far side moved so the window ends at the screen's edge.
WindowRect ClampPlacementToScreen(WindowRect rect, int screenWidth, int screenHeight);

} // namespace qm::bench
