#pragma once
// The main settings file as start-up and close use it for now. The full file
// (every group of choices) is written by the settings work that replaces these
// two functions; until then only the version line is written and checked.
#include <string>

namespace qm::bench {

inline constexpr const char* kVersionLine = "QM720x ENOB V1.3";

// True when the file's first line is exactly the version line (a trailing CR
// and a UTF-8 byte-order mark are not part of the line). False for a missing
// or unreadable file.
bool ReadMainConfigVersion(const std::string& fileName);

// Writes the default file (the version line, CR LF) only when none exists:
// this partial writer must never replace a user's full settings file. False
// when the file was missing and could not be written.
bool WriteMainConfigIfMissing(const std::string& fileName);

} // namespace qm::bench
