#pragma once
// The program folder: where the executable lives, and where the programs keep
// every file they read and write. Code that needs it takes it as a parameter,
// so that tests hand in a temporary folder instead.
#include <string>

namespace qm::platform {

// The folder of the running executable, with a trailing '/'. Falls back to
// the current folder when the executable's path cannot be read.
std::string programFolder();

// The folder part of a file path, with a trailing '/' ("./" for a bare name).
std::string folderOfPath(const std::string& filePath);

} // namespace qm::platform
