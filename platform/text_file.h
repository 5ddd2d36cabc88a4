#pragma once
// Text files as the programs keep them: bytes, not decoded characters. Reading
// accepts CR LF, LF and lone CR line ends and drops a UTF-8 byte-order mark;
// every other byte is kept as it is. Only regular files up to kMaxTextFileSize
// are read, so a device, a FIFO or a huge file cannot stall or exhaust the
// program. Writing replaces a file only once the new contents are safely on
// disk, so a crash or a full disk never leaves a truncated file in place of
// the old one, and a file the user made read-only is never replaced.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLf = "\n";

// Far above any file the programs read (the largest real ones are a few
// hundred kilobytes).
inline constexpr std::size_t kMaxTextFileSize = 16u * 1024u * 1024u;

// Splits text into lines. A line end after the last line does not start
// another line, so "a\r\nb\r\n" and "a\r\nb" both give {"a", "b"}.
std::vector<std::string> splitTextLines(std::string_view text);

// The whole file as bytes; nothing when it cannot be read, is not a regular
// file or is larger than maxSize (errorText then says which).
std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::string* errorText = nullptr,
    std::size_t maxSize = kMaxTextFileSize);

// The file's lines; nothing when it cannot be read.
std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& path, std::string* errorText = nullptr);

// Replaces (or creates) the file with exactly these bytes. Only a regular
// file or a new name is written: a FIFO, a device or a folder under the name
// is refused without being opened. On failure the old file is left as it
// was, no temporary file remains, and errorText says why.
// The new contents go to a temporary file next to the target, created
// exclusively under a random name ".NAME.tmp-XXXXXX", then renamed over it;
// the replaced file's mode is kept, and its owner and group where the system
// permits. A file with more than one hard link is rewritten in place so that
// every name keeps seeing it, with a copy of its old contents kept beside it
// until the rewrite is complete (platform/linked_file_rewrite.h). A read-only
// file is refused (isReadOnlyRefusal tells this failure from others).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string* errorText = nullptr);

// For libraries that only write to a file they open by name: `produce`
// writes the whole file under the name it is given (a temporary beside the
// target) and says why when it fails; the result then takes the target's
// place as writeFileAtomically's does, with the same refusals and guarantees.
using FileProducer = std::function<bool(const std::filesystem::path& temporary, std::string& why)>;
bool writeFileAtomicallyBy(const std::filesystem::path& path, const FileProducer& produce,
    std::string* errorText = nullptr);

// True when errorText came from writeFileAtomically refusing a read-only file.
bool isReadOnlyRefusal(std::string_view errorText);

// Removes the temporary files of writeFileAtomically that a killed run left in
// `folder`: regular files of that name pattern, owned by this user and older
// than `minimumAge` (so a write in progress elsewhere is not disturbed).
// Returns how many were removed. The copies of old contents a killed rewrite
// of a hard-linked file left are no temporaries: restoreInterruptedSaves.
int removeStaleTemporaryFiles(const std::filesystem::path& folder, int minimumAgeSeconds = 60);

// Writes every line followed by lineEnd (kCrLf or kLf), atomically as above.
bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines, std::string_view lineEnd,
    std::string* errorText = nullptr);

} // namespace qm::platform
