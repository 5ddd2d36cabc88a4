/*
 * Start-up read of a file kept beside the program: a missing file is written from currentText and
 * then read back from disk, while one that cannot be written hands its intended text straight to
 * the reader. ProblemLine joins the file's own problem and its text problems for the status bar.
 */
#include "bench/files/load_or_create_file.h"

#include "platform/text_file.h"

#include <system_error>

namespace qm::bench {

LoadOrCreateResult LoadOrCreateFile(const std::filesystem::path& path, const std::function<std::string()>& currentText,
    const std::function<void(std::string_view)>& read)
{
    LoadOrCreateResult result;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        const std::string text = currentText();
        if (!platform::writeFileAtomically(path, text, &result.problem)) {
            if (result.problem.empty())
                result.problem = "cannot write " + path.string();
            result.read = true;
            read(text);
            return result;
        }
        result.created = true;
    }
    std::string error;
    const auto bytes = platform::readFileBytes(path, &error);
    if (!bytes) {
        result.problem = "cannot read " + path.string() + ": " + error;
        return result;
    }
    result.read = true;
    read(*bytes);
    return result;
}

std::string ProblemLine(const LoadOrCreateResult& file, const std::vector<std::string>& textProblems)
{
    std::string line = file.problem;
    for (const std::string& problem : textProblems)
        line += (line.empty() ? "" : "; ") + problem;
    return line;
}

} // namespace qm::bench
