#pragma once
// The pieces the one file replace is made of, shared by the rename of a new
// file into place (text_file.cpp) and the rewrite of a file that has several
// names (linked_file_rewrite.cpp). Not for other callers: they use
// writeFileAtomically.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace qm::platform::detail {

void setError(std::string* errorText, const std::string& text);
std::string errnoText(const std::string& what, int err);

// Every byte, through short writes and interruptions; false with errno set.
bool writeAll(int fd, std::string_view bytes);
bool pwriteAll(int fd, std::string_view bytes, off_t at);
// Bytes [from, to) of one file to the same place in another.
bool copyRange(int fromFd, int toFd, off_t from, off_t to);

// Makes a rename, link or removal in the folder durable.
void syncFolder(const std::filesystem::path& folder);

// Files the replace makes beside its target are hidden and named
// ".NAME<marker>XXXXXX", the six letters mkstemp's.
inline constexpr std::string_view kTempMarker = ".tmp-";   // new contents, of no use once a run died
inline constexpr std::string_view kKeepMarker = ".keep-";  // a whole copy of the old contents
inline constexpr std::size_t kRandomLength = 6;
bool isHiddenName(std::string_view name, std::string_view marker);
// The NAME of ".NAME<marker>XXXXXX"; only for names isHiddenName accepts.
std::string targetNameOf(std::string_view hiddenName, std::string_view marker);

// A new file ".NAME.tmp-XXXXXX" in `folder`, created exclusively (nothing
// planted there is followed or reused), with the given mode and, where the
// system permits, the given owner (`owner` null: this process's).
struct HiddenFile {
    int fd = -1;
    std::string name;
};
std::optional<HiddenFile> createTemporaryBeside(const std::filesystem::path& folder, const std::string& fileName,
    mode_t mode, const struct stat* owner, int& err);

} // namespace qm::platform::detail
