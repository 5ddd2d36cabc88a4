#pragma once
// Text files as the programs keep them: bytes, not decoded characters. Reading
// accepts CR LF, LF and lone CR line ends and drops a UTF-8 byte-order mark;
// every other byte is kept as it is. Writing replaces a file only once the new
// contents are safely on disk, so a crash or a full disk never leaves a
// truncated file in place of the old one.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLf = "\n";

// Splits text into lines. A line end after the last line does not start
// another line, so "a\r\nb\r\n" and "a\r\nb" both give {"a", "b"}.
std::vector<std::string> splitTextLines(std::string_view text);

// The whole file as bytes; nothing when it cannot be read.
std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::string* errorText = nullptr);

// The file's lines; nothing when it cannot be read.
std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& path, std::string* errorText = nullptr);

// Replaces (or creates) the file with exactly these bytes. On failure the old
// file is left as it was, no temporary file remains, and errorText says why.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string* errorText = nullptr);

// Writes every line followed by lineEnd (kCrLf or kLf), atomically as above.
bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines, std::string_view lineEnd,
    std::string* errorText = nullptr);

} // namespace qm::platform
