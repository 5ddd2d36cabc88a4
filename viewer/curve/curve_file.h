#pragma once
// Curve files (".ccf"): nothing but a run of 12-byte records, little-endian
// signed 32-bit channel, value and time (100-us units since the run start),
// with no header; record k starts at byte 12k.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm::viewer {

struct CurveRecord {
    std::int32_t channel = 0; // 0 to 4; playback uses its low byte only
    std::int32_t value = 0;
    std::int32_t time = 0;
    friend bool operator==(const CurveRecord&, const CurveRecord&) = default;
};

inline constexpr std::size_t kCurveRecordBytes = 12;
// The live store's capacity, so the most that "Save" ever writes; a larger
// file is no curve file of this program and is not read.
inline constexpr std::size_t kMaxCurveRecords = 131072;
inline constexpr std::size_t kMaxCurveFileBytes = kMaxCurveRecords * kCurveRecordBytes;

enum class CurveFileStatus {
    Ok,
    CannotOpen, // missing, unreadable or not a regular file
    BadSize,    // size is not a multiple of 12: the file is refused
    TooLarge,   // more than kMaxCurveFileBytes: the file is refused
    WriteError, // not a regular file, not creatable, disk full...: an existing file keeps its contents
};

// The file image of `records`.
std::string EncodeCurveRecords(std::span<const CurveRecord> records);
// The records of a file image, or nothing when its size is not a multiple of 12.
std::optional<std::vector<CurveRecord>> DecodeCurveRecords(std::string_view bytes);

// Writes the records to `path`, replacing it only once they are all on disk.
// Unless Ok, `reason` names the file and says why.
CurveFileStatus WriteCurveFile(const std::filesystem::path& path, std::span<const CurveRecord> records,
                               std::string* reason = nullptr);
// Reads the whole file into `records`; leaves `records` untouched unless Ok,
// and then `reason` names the file and says why. Only a regular file is opened.
CurveFileStatus ReadCurveFile(const std::filesystem::path& path, std::vector<CurveRecord>& records,
                              std::string* reason = nullptr);

} // namespace qm::viewer
