/*
 * Backs the helpers declared in fuzz_support.h. WriteScratchFile creates one folder for the whole
 * process on its first call, under TMPDIR when it is set and not empty, else /dev/shm when that is
 * a directory, else /tmp. The folder is removed with its contents when the process exits normally.
 * Each call truncates and rewrites the named file there. JoinLines puts the line end after every
 * line, the last one included, so an empty list gives empty text.
 */
#include "fuzz/fuzz_support.h"

#include <fstream>
#include <system_error>

#include <unistd.h>

namespace qm::fuzz {

namespace {

class ScratchFolder {
public:
    ScratchFolder()
    {
        // Memory-backed when there is such a folder: one file is written per run.
        const char* base = std::getenv("TMPDIR");
        std::error_code ec;
        const std::string folder = base && *base ? base : std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        std::string pattern = folder + "/qm-fuzz-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the created folder's
        // name; without a folder no file can be written, so failure aborts.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("fuzz: mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace

std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

std::filesystem::path WriteScratchFile(const std::string& name, std::string_view bytes)
{
    // Built on the first call only, so every scratch file of the process shares one folder.
    static ScratchFolder folder;
    const auto file = folder.path() / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed final flush count as a failure too.
    out.close();
    if (!out) {
        std::perror("fuzz: scratch file");
        std::abort();
    }
    return file;
}

} // namespace qm::fuzz
