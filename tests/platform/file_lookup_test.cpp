#include "platform/file_lookup.h"

#include "tests/support/temp_dir.h"

#include <ostream>
#include <gtest/gtest.h>

#include <fstream>

namespace qm::platform {
namespace {

namespace fs = std::filesystem;

// A program folder as users fill it: names in mixed case, written by other
// files with '\' and another case.
class FileLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every name mixes case, so each expected result shows the stored spelling and not the one
        // asked for.
        makeFile("INCLUDE/QmSel.INC");
        makeFile("INCLUDE/qm7206.def");
        makeFile("INCLUDE/Sub/Deep.txt");
        makeFile("Notes.TXT");
        // A folder with no file in it, so that "Empty\\" tests a name that ends in a separator.
        fs::create_directory(dir.file("Empty"));
    }

    void makeFile(const std::string& relative)
    {
        const fs::path path = dir.file(relative);
        fs::create_directories(path.parent_path());
        // The file holds its own relative name; the tests compare only paths, never contents.
        std::ofstream(path) << relative;
    }

    std::string found(const std::string& name)
    {
        const auto path = findFileIgnoringCase(dir.folder(), name);
        return path ? path->lexically_relative(dir.path()).string() : "<none>";
    }

    test::TempDir dir;
};

struct LookupCase {
    const char* name;
    const char* expected; // relative to the folder, "<none>" when not found
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << "\"" << c.name << "\""; }

class FileLookupCases : public FileLookup, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(FileLookupCases, Finds)
{
    EXPECT_EQ(found(GetParam().name), GetParam().expected) << GetParam().name;
}

// Asked names use '\' and any case, while expected results keep '/' and the stored case.
// "qm7206.de" and a trailing space show that only case is ignored, not length or blanks.
INSTANTIATE_TEST_SUITE_P(Names, FileLookupCases,
    ::testing::Values(LookupCase{"INCLUDE\\qm7206.def", "INCLUDE/qm7206.def"},
        LookupCase{"include\\QM7206.DEF", "INCLUDE/qm7206.def"}, LookupCase{"Include/qmsel.inc", "INCLUDE/QmSel.INC"},
        LookupCase{"INCLUDE\\sub\\DEEP.TXT", "INCLUDE/Sub/Deep.txt"}, LookupCase{"notes.txt", "Notes.TXT"},
        LookupCase{".\\INCLUDE\\\\qm7206.def", "INCLUDE/qm7206.def"}, LookupCase{"\\Notes.TXT", "Notes.TXT"},
        LookupCase{"INCLUDE\\missing.def", "<none>"}, LookupCase{"INCLUDE", "<none>"}, // a folder is no file
        LookupCase{"Empty\\", "<none>"}, LookupCase{"", "<none>"}, LookupCase{"\\", "<none>"},
        LookupCase{"Notes.TXT\\x", "<none>"}, // a file is no folder
        LookupCase{"INCLUDE\\qm7206.de", "<none>"}, LookupCase{"INCLUDE\\qm7206.def ", "<none>"}));

TEST_F(FileLookup, ExactNameWinsOverOtherCases)
{
    // Adds a folder "include" beside "INCLUDE", so each case-insensitive name now matches two
    // folders and two files.
    makeFile("include/QMSEL.INC");
    EXPECT_EQ(found("INCLUDE/QmSel.INC"), "INCLUDE/QmSel.INC");
    // The exact spelling is taken even though "INCLUDE" comes before "include" in byte order.
    EXPECT_EQ(found("include/QMSEL.INC"), "include/QMSEL.INC");
    // Neither exact: the first in byte order.
    EXPECT_EQ(found("Include/qmsel.inc"), "INCLUDE/QmSel.INC");
}

TEST_F(FileLookup, TriesEveryMatchingFolderBeforeGivingUp)
{
    // The exact folder "include" lacks the file; its "INCLUDE" twin has it.
    fs::create_directory(dir.file("include"));
    // The lookup has to back out of the exact but empty "include" and go on to "INCLUDE".
    EXPECT_EQ(found("include\\qm7206.def"), "INCLUDE/qm7206.def");
}

TEST_F(FileLookup, NonAsciiBytesMustMatchExactly)
{
    // Only the ASCII extension differs in case here; the non-ASCII bytes of the name are asked for
    // exactly as stored.
    makeFile("INCLUDE/\xE6\xB8\xAC\xE8\xA9\xA6.def");
    EXPECT_EQ(found("include\\\xE6\xB8\xAC\xE8\xA9\xA6.DEF"), "INCLUDE/\xE6\xB8\xAC\xE8\xA9\xA6.def");
    // One changed non-ASCII byte is enough for the lookup to fail, even though every ASCII part
    // matches.
    EXPECT_EQ(found("include\\\xE6\xB8\xAC\xE8\xA9\xA7.def"), "<none>");
}

TEST_F(FileLookup, FollowsLinksToFilesAndFolders)
{
    fs::create_directory_symlink(dir.file("INCLUDE"), dir.file("Linked"));
    fs::create_symlink(dir.file("Notes.TXT"), dir.file("INCLUDE/note-link"));
    // The found path keeps the link's own name, "Linked", and not its target's.
    EXPECT_EQ(found("linked\\QM7206.def"), "Linked/qm7206.def");
    EXPECT_EQ(found("include\\NOTE-LINK"), "INCLUDE/note-link");
}

TEST_F(FileLookup, AMissingFolderFindsNothing)
{
    // A start folder that does not exist gives no value.
    EXPECT_FALSE(findFileIgnoringCase(dir.file("absent"), "Notes.TXT").has_value());
}

TEST_F(FileLookup, EntryLookupAcceptsFoldersAndDanglingLinks)
{
    fs::create_symlink(dir.file("gone"), dir.file("Dangling"));
    // findEntryIgnoringCase accepts a folder and a link whose target is missing, while
    // findFileIgnoringCase rejects the same dangling link.
    EXPECT_EQ(findEntryIgnoringCase(dir.folder(), "include").value(), dir.path() / "INCLUDE");
    EXPECT_EQ(findEntryIgnoringCase(dir.folder(), "DANGLING").value(), dir.path() / "Dangling");
    EXPECT_FALSE(findFileIgnoringCase(dir.folder(), "DANGLING").has_value());
}

} // namespace
} // namespace qm::platform
