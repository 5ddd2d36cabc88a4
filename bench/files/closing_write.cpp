/*
 * Writes a file back at close through the caller's writer. With keepOld, an existing non-empty
 * regular file is first read whole and written atomically to its ".old" name; when that read or
 * copy fails the writer never runs and the file stays as it was.
 */
#include "bench/files/closing_write.h"

#include "platform/text_file.h"

#include <sys/stat.h>

namespace qm::bench {

std::filesystem::path OldContentPath(const std::filesystem::path& path)
{
    std::filesystem::path old = path;
    old += ".old";
    return old;
}

ClosingWrite WriteAtClose(const std::filesystem::path& path, bool keepOld,
    const std::function<bool(std::string* problem)>& write)
{
    ClosingWrite result;
    const std::string name = path.filename().string();
    struct stat st {};
    // A failed stat counts as no file: nothing is kept and the writer runs.
    if (keepOld && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const std::filesystem::path old = OldContentPath(path);
        const std::string oldName = old.filename().string();
        std::string why;
        const auto bytes = platform::readFileBytes(path, &why);
        if (!bytes || !platform::writeFileAtomically(old, *bytes, &why)) {
            result.problem = name + " was left as it is: its content could not be kept in " + oldName + " (" + why + ")";
            return result;
        }
        result.kept = name + " could not be read at start; its old content is kept in " + oldName;
    }
    std::string problem;
    if (!write(&problem))
        result.problem = problem.empty() ? "cannot write " + name : problem;
    return result;
}

} // namespace qm::bench
