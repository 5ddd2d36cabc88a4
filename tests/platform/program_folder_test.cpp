/*
 * Tests programFolder and folderOfPath, which return a folder path ending in '/'.
 */
#include "platform/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qm::platform {
namespace {

TEST(ProgramFolder, IsTheFolderOfThisExecutableWithATrailingSlash)
{
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    // This test program is in that folder.
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(std::filesystem::path(folder) / self.filename(), self);
}

TEST(FolderOfPath, KeepsTheSeparator)
{
    struct Case {
        const char* path;
        const char* folder;
    };
    // A bare name gives "./", and a path ending in '/' is kept whole. Spaces and a " (deleted)"
    // suffix stay in the last part, which is dropped.
    for (const Case c : {Case{"/opt/qm/bin/Qm7206HID", "/opt/qm/bin/"}, Case{"/Qm7206HID", "/"},
             Case{"bin/Qm7206HID", "bin/"}, Case{"Qm7206HID", "./"}, Case{"/opt/qm/bin/", "/opt/qm/bin/"},
             Case{"/opt/my dir/prog (deleted)", "/opt/my dir/"}})
        EXPECT_EQ(folderOfPath(c.path), c.folder) << c.path;
}

} // namespace
} // namespace qm::platform
