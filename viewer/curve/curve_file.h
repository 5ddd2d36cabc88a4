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

enum class CurveFileStatus {
    Ok,
    CannotOpen, // missing, unreadable or not creatable
    BadSize,    // size is not a multiple of 12: the file is refused
    ReadError,
    WriteError, // disk full or similar: the file is incomplete
};

// The file image of `records`.
std::string EncodeCurveRecords(std::span<const CurveRecord> records);
// The records of a file image, or nothing when its size is not a multiple of 12.
std::optional<std::vector<CurveRecord>> DecodeCurveRecords(std::string_view bytes);

// Creates or truncates `path` and writes the records.
CurveFileStatus WriteCurveFile(const std::filesystem::path& path, std::span<const CurveRecord> records);
// Reads the whole file into `records`; leaves `records` untouched unless Ok.
CurveFileStatus ReadCurveFile(const std::filesystem::path& path, std::vector<CurveRecord>& records);

} // namespace qm::viewer
