#pragma once
// A file with more than one name (hard links) cannot be replaced by renaming
// a new file over it: the other names would keep the old contents. It is
// rewritten where it lies instead, made as safe as the rename:
//
// 1. A whole copy of the old contents is written beside it, synced, and only
//    then named ".NAME.keep-XXXXXX", so that name always means a complete
//    copy. A disk too full for the copy refuses the write at this point.
// 2. Room for the new contents is reserved before the first byte changes
//    (fallocate; where the file system cannot reserve, the part past the old
//    end is written first, which takes the room the same way). A full disk
//    then leaves the file as it was.
// 3. The new contents are written, the file cut to their size and synced.
//    Should that fail all the same, the copy is put back.
// 4. Removing the copy completes the write.
//
// A run killed before step 4 leaves the copy; restoreInterruptedSaves puts
// it back, so the file holds what it held before the unfinished write.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qm::platform {

// Writes bytes [from, to) of the new contents at the same place in `fd`.
using ContentsWriter = std::function<bool(int fd, off_t from, off_t to)>;

// Rewrites `path`, a regular file with several names, with `newSize` bytes
// that `write` supplies, as above. `requested` is the name for messages.
bool rewriteLinkedFile(const std::filesystem::path& path, const std::filesystem::path& requested, off_t newSize,
    const ContentsWriter& write, std::string* errorText);

// Puts back every copy a killed write left in `folder` (regular files of the
// ".NAME.keep-XXXXXX" pattern, owned by this user) into the file NAME beside
// it, in place, so every name of that file sees it, and removes the copy.
// A copy that cannot be put back (NAME is gone, is no regular file, is
// read-only, the disk is full) is kept. Returns one text per copy that put
// a file back or was kept, for the user; a copy equal to its file goes
// without a word.
std::vector<std::string> restoreInterruptedSaves(const std::filesystem::path& folder);

} // namespace qm::platform
