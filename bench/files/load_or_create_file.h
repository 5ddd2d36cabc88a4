#pragma once
// The start-up read of a file the program keeps beside itself ("QmADC.cfg",
// "StepADC.txt"): a missing file is first written from the current values,
// then read like any other.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bench {

struct LoadOrCreateResult {
    bool created = false; // the file was missing and was written first
    bool read = false;    // its text reached the reader
    std::string problem;  // why it could not be written or read

    // The file was there but start-up did not take its text whole (it could
    // not be read, or `textTaken` is false): the close keeps its old content
    // before writing over it.
    bool leftUnread(bool textTaken) const { return !created && (!read || !textTaken); }
};

// When the file is missing it is written with `currentText()`; then its text
// goes to `read`. A missing file that cannot be written is read as the text it
// would have held, as if written and read back, so that start-up goes on with
// the same values either way (the problem says why). A file that exists but
// cannot be read reaches no reader.
LoadOrCreateResult LoadOrCreateFile(const std::filesystem::path& path, const std::function<std::string()>& currentText,
    const std::function<void(std::string_view)>& read);

// Everything that went wrong with such a file, on one line for the status
// bar: the file's own problem first, then what its text held.
std::string ProblemLine(const LoadOrCreateResult& file, const std::vector<std::string>& textProblems);

} // namespace qm::bench
