#pragma once
// Finds files that users' own files name, such as "INCLUDE\qm7206.def": the
// name may use '\' or '/' between folders and any letter case, while the
// files on disk keep whatever case they were given.
#include <filesystem>
#include <optional>
#include <string_view>

namespace qm::platform {

// The existing file (not a folder) under `folder` whose path matches `name`
// component by component, ignoring ASCII letter case. An exact match of a
// component is preferred; among other matches the first in byte order wins.
// "." components are skipped; empty names give nothing.
std::optional<std::filesystem::path> findFileIgnoringCase(const std::filesystem::path& folder, std::string_view name);

// The same for any directory entry: file, folder, device, or a symbolic link
// even when its target is missing.
std::optional<std::filesystem::path> findEntryIgnoringCase(const std::filesystem::path& folder, std::string_view name);

} // namespace qm::platform
