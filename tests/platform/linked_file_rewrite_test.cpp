/*
 * Tests writeFileAtomically and writeFileAtomicallyBy on a file that has a second hard link, and
 * the start-up helpers restoreInterruptedSaves and removeStaleTemporaryFiles that clear up after
 * an interrupted write. The LinkedFiles fixture keeps the old contents under two names of one
 * file. expectBothHold checks that both names show the same bytes, that the link count is still
 * two and that no other entry lies in the folder. Full-disk cases run the write under
 * test::FileSizeLimit and expect the old contents to remain. Kill cases end the write in a child
 * at its first call of a given system call, then run the start-up helpers and expect the old or
 * the new contents. LeftCopies plants a ".keep-" copy by hand to check what
 * restoreInterruptedSaves says and does.
 */
#include "platform/linked_file_rewrite.h"
#include "platform/text_file.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/syscall_in_child.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace qm::platform {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// QmADC.cfg with a second name, as a user keeps a backup by `ln`.
class LinkedFiles : public ::testing::Test {
protected:
    // Sets 1000 'o' bytes as the default old contents; the parameterized tests call keep again
    // with their own size.
    void SetUp() override { keep(std::string(1000, 'o')); }

    void keep(const std::string& old)
    {
        oldBytes = old;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
        // The link is made only once. Later calls truncate and rewrite the same inode, so both
        // names change together.
        if (!fs::exists(other))
            fs::create_hard_link(file, other);
    }

    static std::string bytesOf(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    Names entries() const
    {
        Names names;
        // Directory order is unspecified, so the names are sorted before they are compared.
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Both names show `bytes`, still one file, and nothing lies beside them.
    void expectBothHold(const std::string& bytes, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(bytesOf(file).size(), bytes.size());
        // Uses == instead of EXPECT_EQ so that a failure does not print thousands of bytes.
        EXPECT_TRUE(bytesOf(file) == bytes) << "the file holds neither contents whole";
        // A count of two shows that the write kept the same inode instead of giving one name a new
        // file.
        EXPECT_EQ(fs::hard_link_count(file), 2u);
        EXPECT_TRUE(bytesOf(other) == bytes);
        // No temporary file or kept copy may remain beside the two names.
        EXPECT_EQ(entries(), (Names{"QmADC.cfg", "backup.cfg"}));
    }

    test::TempDir dir;
    fs::path file = dir.file("QmADC.cfg");
    fs::path other = dir.file("backup.cfg");
    std::string oldBytes;
};

struct FullDiskCase {
    const char* what;
    std::size_t oldSize;
    std::size_t newSize;
    // Byte limit passed to test::FileSizeLimit while the write runs.
    rlim_t room;
    bool produced; // through a library that writes its own file
};
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.what; }

class LinkedFilesOnAFullDisk : public LinkedFiles, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(LinkedFilesOnAFullDisk, AreLeftAsTheyWere)
{
    const FullDiskCase& c = GetParam();
    keep(std::string(c.oldSize, 'o'));
    const std::string contents(c.newSize, 'n');
    std::string error;
    bool written = true;
    {
        // The limit ends with this block, before any checks run.
        test::FileSizeLimit disk(c.room);
        written = c.produced
            ? writeFileAtomicallyBy(file, [&](const fs::path& temporary, std::string&) {
                  // Writes at most c.room bytes, so in the producer case only 61440 of the 120000
                  // bytes are written.
                  std::ofstream(temporary, std::ios::binary | std::ios::trunc) << contents.substr(0, c.room);
                  return true; // a library that does not notice the short write
              }, &error)
            : writeFileAtomically(file, contents, &error);
    }
    if (c.produced) {
        // What the library made is all the target can get.
        ASSERT_TRUE(written) << error;
        // The caller cannot tell a short result from a whole one, so the cut bytes are what both
        // names must show.
        expectBothHold(contents.substr(0, c.room), "produced");
        return;
    }
    EXPECT_FALSE(written);
    // The error names the target file. It must not say "kept in", the text restoreInterruptedSaves
    // gives when it has to leave a copy beside a file.
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_EQ(error.find("kept in"), std::string::npos) << error;
    expectBothHold(oldBytes, c.what);
}

// The first three cases differ in whether there is room for a copy of the 20000 old bytes (61440
// bytes of room: yes; 8192: no) and in whether the new contents are longer or shorter than the old
// ones.
INSTANTIATE_TEST_SUITE_P(Cases, LinkedFilesOnAFullDisk,
    ::testing::Values(
        // The seen fault: 61440 bytes of new records over a curve of 20000.
        FullDiskCase{"room for the copy, not for the new contents", 20000, 120000, 61440, false},
        FullDiskCase{"not even room for the copy", 20000, 120000, 8192, false},
        FullDiskCase{"shorter new contents, no room for the copy", 20000, 100, 8192, false},
        FullDiskCase{"a producer on a disk that fills", 20000, 120000, 61440, true}),
    [](const auto& info) { return std::to_string(info.index); });

struct KillCase {
    long call;
    const char* name;
    std::size_t newSize;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name << " with " << c.newSize << " bytes"; }

class LinkedFilesKilled : public LinkedFiles, public ::testing::WithParamInterface<KillCase> {};

// A run killed at any step of the rewrite leaves the old contents, or a
// copy of them that the next start puts back; or, killed after the step
// that completes the write, the new contents.
TEST_P(LinkedFilesKilled, KeepTheOldContentsOrTheNew)
{
    const KillCase& c = GetParam();
    const std::string contents(c.newSize, 'n');
    // The child exits with 0 when writeFileAtomically returned true and with 1 otherwise.
    const test::ChildEnd end = test::killAtFirstCall(c.call, [&] { return writeFileAtomically(file, contents) ? 0 : 1; });
    QM_SKIP_WITHOUT_FILTER(end);
    // Not killed means the write never made that call, so it must have run to the end.
    if (!end.killedAtCall) {
        EXPECT_EQ(end.exitCode, 0);
        expectBothHold(contents, "the write went through");
        return;
    }
    const std::string left = bytesOf(file);
    const Names said = restoreInterruptedSaves(dir.path());
    // If the kill left the old bytes in place, nothing is put back and nothing is said; otherwise
    // exactly one message reports the undo.
    EXPECT_EQ(said.size(), left == oldBytes ? 0u : 1u) << ::testing::PrintToString(said);
    for (const std::string& text : said)
        EXPECT_NE(text.find("was undone"), std::string::npos) << text;
    // Clears the temporaries the killed write left, so expectBothHold can require that only the
    // two names remain.
    removeStaleTemporaryFiles(dir.path(), 0);
    expectBothHold(oldBytes, "killed, then the next start");
}

// 100 and 5000 new bytes are shorter and longer than the 1000 old ones, so pwrite and ftruncate
// are each killed once on each side of the old size.
INSTANTIATE_TEST_SUITE_P(Cases, LinkedFilesKilled,
    ::testing::Values(KillCase{SYS_fsync, "fsync", 100}, KillCase{SYS_link, "link", 100},
        KillCase{SYS_fallocate, "fallocate", 5000}, KillCase{SYS_pwrite64, "pwrite", 100},
        KillCase{SYS_pwrite64, "pwrite", 5000}, KillCase{SYS_ftruncate, "ftruncate", 100},
        KillCase{SYS_ftruncate, "ftruncate", 5000}),
    [](const auto& info) { return std::string(info.param.name) + "_" + std::to_string(info.param.newSize); });

TEST_F(LinkedFiles, AKillAfterTheCutIsUndoneToo)
{
    // The seen fault: new bytes followed by the old tail.
    const test::ChildEnd end = test::killAtFirstCall(SYS_ftruncate, [&] { return writeFileAtomically(file, "new") ? 0 : 1; });
    QM_SKIP_WITHOUT_FILTER(end);
    // Writing 3 bytes over 1000 old ones must shorten the file, so the ftruncate call is always
    // reached.
    ASSERT_TRUE(end.killedAtCall);
    // At the kill the new bytes are already in place, so the file holds neither the old contents
    // nor the new.
    EXPECT_EQ(bytesOf(file).substr(0, 3), "new");
    EXPECT_EQ(restoreInterruptedSaves(dir.path()).size(), 1u);
    expectBothHold(oldBytes, "restored");
}

TEST_F(LinkedFiles, WithoutReservationThePartPastTheOldEndGoesFirst)
{
    // A file system without fallocate: the new contents past the old end
    // take the room before the old contents change.
    const std::string contents(120000, 'n');
    const auto writeOn = [&](rlim_t room) {
        // Every fallocate in the child fails with EOPNOTSUPP, so the write cannot reserve room
        // ahead of time.
        return test::failEveryCall(SYS_fallocate, EOPNOTSUPP, [&] {
            std::optional<test::FileSizeLimit> disk;
            // A room of 0 means no limit is set at all.
            if (room != 0)
                disk.emplace(room);
            return writeFileAtomically(file, contents) ? 0 : 1;
        });
    };
    const test::ChildEnd full = writeOn(61440);
    QM_SKIP_WITHOUT_FILTER(full);
    // 120000 bytes do not fit in 61440 bytes of room; the write fails and the old bytes stay as
    // they were.
    EXPECT_EQ(full.exitCode, 1);
    expectBothHold(oldBytes, "full disk");
    // The same write without a limit then succeeds in a new child.
    EXPECT_EQ(writeOn(0).exitCode, 0);
    expectBothHold(contents, "room enough");
}

TEST_F(LinkedFiles, AFileWithOneNameIsStillRenamedIntoPlace)
{
    fs::remove(other);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_TRUE(writeFileAtomically(file, "new"));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // With a single name the write makes a new file and renames it over the old one, so the inode
    // number changes.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(bytesOf(file), "new");
}

// What a killed rewrite left, as the next start finds it.
struct LeftCopyCase {
    const char* what;
    const char* fileBytes; // null: the file is gone
    mode_t fileMode;
    bool putBack;          // the copy went into the file
    const char* saying;    // what the text says; null: no text
};
void PrintTo(const LeftCopyCase& c, std::ostream* os) { *os << c.what; }

class LeftCopies : public LinkedFiles, public ::testing::WithParamInterface<LeftCopyCase> {};

TEST_P(LeftCopies, ArePutBackOrKeptAndSaid)
{
    const LeftCopyCase& c = GetParam();
    // The name has the form the rewrite leaves: a dot, the file's name, ".keep-" and a suffix.
    const fs::path copy = dir.file(".QmADC.cfg.keep-a1B2c3");
    std::ofstream(copy, std::ios::binary) << "the settings before";
    if (c.fileBytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.fileBytes;
        ::chmod(file.c_str(), c.fileMode);
    } else {
        fs::remove(file);
    }
    // The start's removal of temporaries leaves copies alone.
    fs::last_write_time(copy, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path(), 0), 0);

    const Names said = restoreInterruptedSaves(dir.path());
    if (c.saying) {
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(file.string()), std::string::npos) << said[0];
        EXPECT_NE(said[0].find(c.saying), std::string::npos) << said[0];
    } else {
        EXPECT_TRUE(said.empty()) << said[0];
    }
    // The copy is removed exactly when it was put back; otherwise it stays, and the message names
    // it.
    EXPECT_EQ(fs::exists(copy), !c.putBack);
    if (c.putBack) {
        EXPECT_EQ(bytesOf(file), "the settings before");
        EXPECT_EQ(bytesOf(other), "the settings before");
    } else {
        EXPECT_NE(said[0].find(copy.string()), std::string::npos) << said[0];
        EXPECT_EQ(bytesOf(copy), "the settings before");
    }
}

// In "killed before it changed" the file already holds the copy's bytes, so the copy goes without
// a message. In the read-only case the 0444 file is left alone and the copy is kept.
INSTANTIATE_TEST_SUITE_P(Cases, LeftCopies,
    ::testing::Values(LeftCopyCase{"torn", "new bytes and an old tail", 0644, true, "was undone"},
        LeftCopyCase{"killed before it changed", "the settings before", 0644, true, nullptr},
        LeftCopyCase{"file gone", nullptr, 0644, false, "kept in"},
        LeftCopyCase{"made read-only since", "torn", 0444, false, "read-only"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(LinkedFiles, ACopyIsPutBackOnlyIntoARegularFileOfItsName)
{
    const fs::path copy = dir.file(".QmADC.cfg.keep-a1B2c3");
    std::ofstream(copy, std::ios::binary) << "the settings before";
    fs::remove(file);
    fs::create_symlink(other, file); // planted since: never followed
    const Names said = restoreInterruptedSaves(dir.path());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("not a regular file"), std::string::npos) << said[0];
    // The link's target keeps its bytes, so the copy was not written through the link.
    EXPECT_EQ(bytesOf(other), oldBytes);
    EXPECT_TRUE(fs::exists(copy));
}

} // namespace
} // namespace qm::platform
