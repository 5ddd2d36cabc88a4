#pragma once
// The files the close writes back (settings, step file, window placement).
// One that start-up could not read as its kind (another program's file, a
// later version, a name that leads to some other file) is not simply written
// over: its content is first kept under the same name with ".old" added, one
// copy, which a later such close replaces.
#include <filesystem>
#include <functional>
#include <string>

namespace qm::bench {

// "QmADC.cfg" -> "QmADC.cfg.old", beside the name the program uses.
std::filesystem::path OldContentPath(const std::filesystem::path& path);

// What one closing write has to tell. Texts name the file without its folder.
struct ClosingWrite {
    std::string problem; // why the file was not written; empty when it was
    std::string kept;    // the copy kept before it was written over
};

// Writes the file through `write` (its own writer, which says why it
// failed). With `keepOld`, its present content is kept first; when that
// cannot be done the file is left as it is. Nothing is kept of a missing or
// empty file, nor of one that is no regular file (the writer refuses that).
ClosingWrite WriteAtClose(const std::filesystem::path& path, bool keepOld,
    const std::function<bool(std::string* problem)>& write);

} // namespace qm::bench
