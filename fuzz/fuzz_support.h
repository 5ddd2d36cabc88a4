#pragma once
// Small helpers the fuzz targets share: a check that names what failed before
// aborting (so the crash report says which rule broke), joining lines back
// into a file's text, and one scratch file per process for readers that only
// take a path.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

// For two texts: also prints both, so that a round-trip failure shows what
// was written and what came back.
#define FUZZ_CHECK_TEXT_EQ(expected, actual)                                                   \
    do {                                                                                       \
        const std::string fuzzExpected_(expected);                                             \
        const std::string fuzzActual_(actual);                                                 \
        if (fuzzExpected_ != fuzzActual_) {                                                    \
            std::fprintf(stderr, "fuzz check failed: %s == %s (%s:%d)\n  expected \"%s\"\n  actual   \"%s\"\n", \
                #expected, #actual, __FILE__, __LINE__, fuzzExpected_.c_str(), fuzzActual_.c_str()); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace qm::fuzz {

// The text a writer puts on disk for these lines.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd);

// A file of the given name in a folder of this process's own, removed when
// the process ends; each call replaces its bytes.
std::filesystem::path WriteScratchFile(const std::string& name, std::string_view bytes);

} // namespace qm::fuzz
