/*
 * Exercises the text file layer: splitting bytes into lines, reading whole files up to a size
 * limit, and replacing files through a temporary beside the target. Each TextFiles test gets its
 * own TempDir. It creates fixture files with put and checks results byte for byte with bytesOf,
 * and after writes it checks with entries that only the expected names remain. The write tests
 * cover kept modes, symlinks followed to their targets, hard links left shared, refused FIFOs and
 * read-only files, and failures that keep the old contents. ProducedFiles repeats the main cases
 * for writeFileAtomicallyBy, where a caller's producer fills the temporary itself.
 */
#include "platform/text_file.h"

#include "tests/support/fifo_peer.h"
#include "tests/support/temp_dir.h"

#include <ostream>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::platform {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// One table row: the raw input bytes and the lines splitTextLines must return, with line ends and
// a leading byte-order mark removed.
struct SplitCase {
    std::string text;
    Lines lines;
};
// Lets gtest show a failing row by its input text alone, escaped by PrintToString so control bytes
// and a NUL stay visible.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class SplitTextLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextLinesTest, Splits)
{
    EXPECT_EQ(splitTextLines(GetParam().text), GetParam().lines);
}

// A final line end adds no empty line, so "a\r\nb\r\n" and "a\r\nb" both give two lines, while
// "\r\n" gives one empty line and "\n\n" gives two. CR followed by LF counts as one end, but LF
// followed by CR counts as two, with an empty line between. Bytes after the last line end form a
// line of their own. The NUL row uses the std::string(pointer, length) constructor with lengths 10
// and 8, so the bytes after the NUL stay in the data.
INSTANTIATE_TEST_SUITE_P(Cases, SplitTextLinesTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\nb\r\n", {"a", "b"}},
        SplitCase{"a\r\nb", {"a", "b"}}, SplitCase{"a\nb\n", {"a", "b"}}, SplitCase{"a\rb\r", {"a", "b"}},
        SplitCase{"a\r\n\r\nb", {"a", "", "b"}}, SplitCase{"\r\n", {""}}, SplitCase{"\n\n", {"", ""}},
        SplitCase{"a\n\rb", {"a", "", "b"}},                    // LF then a lone CR
        SplitCase{"a\r\r\nb", {"a", "", "b"}},                  // lone CR then CR LF
        SplitCase{"x\r", {"x"}},                                // CR at the very end
        SplitCase{"\xEF\xBB\xBFQM720x\r\n", {"QM720x"}},        // byte-order mark dropped
        SplitCase{"\xEF\xBB\xBF", {}},
        SplitCase{"a\xEF\xBB\xBF\r\n", {"a\xEF\xBB\xBF"}},      // only at the start
        SplitCase{"\xEF\xBBQ", {"\xEF\xBBQ"}},                  // a partial mark is data
        SplitCase{std::string("n\0ul\tl\xA4\xA4\r\n", 10), {std::string("n\0ul\tl\xA4\xA4", 8)}},
        SplitCase{"\xE6\xBA\xAB\xE6\x8E\xA7\r\n\x1A", {"\xE6\xBA\xAB\xE6\x8E\xA7", "\x1A"}}));

// Fixture with a fresh folder per test and byte-exact helpers for putting and reading files;
// ProducedFiles builds on it.
class TextFiles : public ::testing::Test {
protected:
    // Reads in binary mode so CR bytes come back unchanged; a file that cannot be opened yields an
    // empty string.
    std::string bytesOf(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Writes the bytes exactly, in binary mode, replacing any earlier contents; the unnamed stream
    // closes and flushes at the end of the statement.
    void put(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Every entry of the folder, to see that no temporary file stays behind.
    std::vector<std::string> entries()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        // Sorted so tests can compare against a fixed list, since directory_iterator order is
        // unspecified.
        std::sort(names.begin(), names.end());
        return names;
    }

    // One folder per test, since each TEST_F constructs a new fixture.
    test::TempDir dir;
};

TEST_F(TextFiles, ReadsLinesWithAnyLineEnd)
{
    // One file mixes a byte-order mark, CR LF, LF, an empty CR LF line and a final lone CR; the
    // mark is dropped and four lines come back.
    put(dir.file("QmADC.cfg"), "\xEF\xBB\xBFQM720x ENOB V1.3\r\n1\n\r\n2\r");
    const auto lines = readTextLines(dir.file("QmADC.cfg"));
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (Lines{"QM720x ENOB V1.3", "1", "", "2"}));
}

TEST_F(TextFiles, ReadingAMissingFileOrAFolderFails)
{
    std::string error;
    // When an error string is passed, the failure text must name the missing file.
    EXPECT_FALSE(readTextLines(dir.file("none.txt"), &error).has_value());
    EXPECT_NE(error.find("none.txt"), std::string::npos) << error;
    // A folder path also fails at the byte level, here with no error string requested.
    EXPECT_FALSE(readFileBytes(dir.path()).has_value());
}

TEST_F(TextFiles, WritesEveryLineWithTheGivenEnd)
{
    // kCrLf follows every line, the last one too, and empty lines still get their end.
    ASSERT_TRUE(writeTextLines(dir.file("crlf.txt"), {"a", "", "\xE6\xBA\xAB"}, kCrLf));
    EXPECT_EQ(bytesOf(dir.file("crlf.txt")), "a\r\n\r\n\xE6\xBA\xAB\r\n");
    ASSERT_TRUE(writeTextLines(dir.file("lf.txt"), {"a", "b"}, kLf));
    EXPECT_EQ(bytesOf(dir.file("lf.txt")), "a\nb\n");
    // No lines give a zero-byte file, not a lone line end.
    ASSERT_TRUE(writeTextLines(dir.file("empty.txt"), {}, kCrLf));
    EXPECT_EQ(bytesOf(dir.file("empty.txt")), "");
}

TEST_F(TextFiles, WhatIsWrittenReadsBackTheSame)
{
    // A NUL, high bytes, surrounding spaces and a trailing empty line all survive a write with
    // kCrLf and a read back, since the reader splits on line ends only.
    const Lines lines{"QM720x ENOB V1.3", std::string("\0\xFF\x80", 3), "  spaced  ", ""};
    ASSERT_TRUE(writeTextLines(dir.file("round.txt"), lines, kCrLf));
    EXPECT_EQ(readTextLines(dir.file("round.txt")).value(), lines);
}

TEST_F(TextFiles, ReplacesAnOldFileWholeAndKeepsItsMode)
{
    // A 100000-byte old file shows that the new content replaces it whole, with no old bytes left
    // past the short new text.
    put(dir.file("StepADC.txt"), std::string(100000, 'x'));
    ::chmod(dir.file("StepADC.txt").c_str(), 0640);
    ASSERT_TRUE(writeTextLines(dir.file("StepADC.txt"), {"short"}, kCrLf));
    EXPECT_EQ(bytesOf(dir.file("StepADC.txt")), "short\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("StepADC.txt").c_str(), &st), 0);
    // The 07777 mask keeps the permission bits plus setuid, setgid and sticky, and drops the file
    // type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only the target remains, so the temporary used for the write is gone.
    EXPECT_EQ(entries(), std::vector<std::string>{"StepADC.txt"});
}

TEST_F(TextFiles, ANewFileIsNotPrivate)
{
    ASSERT_TRUE(writeFileAtomically(dir.file("new.csv"), "1, 2\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("new.csv").c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and put straight back. For a mask of
    // 022 the expected mode is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST_F(TextFiles, FailureLeavesTheOldContentsAndNoTemporaryFile)
{
    // A folder stands where the file should go: the final rename fails.
    fs::create_directory(dir.file("QmTEMPA.CSV"));
    // A file inside the folder shows that the failed write touched nothing under it.
    put(dir.file("QmTEMPA.CSV") / "inside", "kept");
    std::string error;
    EXPECT_FALSE(writeTextLines(dir.file("QmTEMPA.CSV"), {"1, 2"}, kCrLf, &error));
    EXPECT_NE(error.find("QmTEMPA.CSV"), std::string::npos) << error;
    EXPECT_EQ(bytesOf(dir.file("QmTEMPA.CSV") / "inside"), "kept");
    // No temporary is left beside the folder after the failure.
    EXPECT_EQ(entries(), std::vector<std::string>{"QmTEMPA.CSV"});
}

TEST_F(TextFiles, WritingIntoAMissingFolderFails)
{
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir.file("TEMP") / "QmTMP-0.CSV", "x", &error));
    EXPECT_FALSE(error.empty());
    // The write does not create missing parent folders.
    EXPECT_FALSE(fs::exists(dir.file("TEMP")));
}

TEST_F(TextFiles, WritingThroughALinkKeepsTheLink)
{
    fs::create_directory(dir.file("real"));
    put(dir.file("real/QmADC.cfg"), "old\r\n");
    // This link stores an absolute target path; the next test covers relative ones.
    fs::create_symlink(dir.file("real/QmADC.cfg"), dir.file("QmADC.cfg"));
    ASSERT_TRUE(writeTextLines(dir.file("QmADC.cfg"), {"new"}, kCrLf));
    // The link is not replaced by a regular file; the new bytes reach the file it points to.
    EXPECT_TRUE(fs::is_symlink(dir.file("QmADC.cfg")));
    EXPECT_EQ(bytesOf(dir.file("real/QmADC.cfg")), "new\r\n");
}

TEST_F(TextFiles, WritingThroughARelativeLinkKeepsTheLinkAndWritesItsTarget)
{
    // Links as a user makes them, relative to the link's own folder (never
    // to the program's working folder).
    struct Case {
        const char* link;
        const char* target;      // as stored in the link
        const char* targetFile;  // where that is, from dir
        bool targetExists;
    };
    // The second row resolves ../ from sub, which works only relative to the link's folder. The
    // third row's target does not exist yet, so the write must create it.
    const Case cases[] = {
        {"QmADC.cfg", "real/QmADC.cfg", "real/QmADC.cfg", true},
        {"sub/StepADC.txt", "../real/StepADC.txt", "real/StepADC.txt", true},
        {"QmTEMPA.CSV", "real/QmTEMPA.CSV", "real/QmTEMPA.CSV", false}, // not written yet
    };
    fs::create_directory(dir.file("real"));
    fs::create_directory(dir.file("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        if (c.targetExists)
            put(dir.file(c.targetFile), "old\r\n");
        // The link stores the target text exactly as given, so relative rows stay relative.
        fs::create_symlink(c.target, dir.file(c.link));
        std::string error;
        ASSERT_TRUE(writeTextLines(dir.file(c.link), {"new"}, kCrLf, &error)) << error;
        EXPECT_TRUE(fs::is_symlink(dir.file(c.link)));
        // The stored target text is unchanged, not rewritten to an absolute path.
        EXPECT_EQ(fs::read_symlink(dir.file(c.link)), c.target);
        EXPECT_EQ(bytesOf(dir.file(c.targetFile)), "new\r\n");
    }
    // Links that lead round in a circle name no file, and stay as they are.
    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    std::string error;
    EXPECT_FALSE(writeTextLines(dir.file("loop-a"), {"new"}, kCrLf, &error));
    EXPECT_NE(error.find("loop-a"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(dir.file("loop-a")));
    // Top-level names only: the links, the two folders and the loop pair, with no temporary left
    // by any write, the failed one included.
    EXPECT_EQ(entries(), (std::vector<std::string>{"QmADC.cfg", "QmTEMPA.CSV", "loop-a", "loop-b", "real", "sub"}));
}

TEST_F(TextFiles, AFifoIsNeverOpened)
{
    // A FIFO nobody writes to (or reads from) would block an ordinary open
    // for ever; the peer lets such an open through and tells of it.
    std::string error;
    {
        // On the writer side the peer waits to write, so a read-open of the FIFO would be let
        // through and recorded by opened().
        test::FifoPeer peer(dir.file("QmADC.cfg"), test::FifoPeer::Side::Writer);
        ASSERT_TRUE(peer.created());
        EXPECT_FALSE(readTextLines(dir.file("QmADC.cfg"), &error).has_value());
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        // The refusal is made without opening the node.
        EXPECT_FALSE(peer.opened());
    }
    // The first peer was destroyed at the end of the block above; this reader-side peer would let
    // a write-open through.
    test::FifoPeer peer(dir.file("QmADC.csv"), test::FifoPeer::Side::Reader);
    ASSERT_TRUE(peer.created());
    error.clear();
    // The error text must name the file, followed by the refusal reason.
    EXPECT_FALSE(writeFileAtomically(dir.file("QmADC.csv"), "1, 2\r\n", &error));
    EXPECT_NE(error.find("QmADC.csv is not a regular file"), std::string::npos) << error;
    // The FIFO is not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(dir.file("QmADC.csv")));
    EXPECT_FALSE(peer.opened());
}

TEST_F(TextFiles, OnlyFilesWithinTheLimitAreRead)
{
    // A sparse file just over the limit costs no disk space.
    std::string error;
    put(dir.file("StepADC.txt"), "");
    // resize_file extends the empty file to one byte past kMaxTextFileSize.
    fs::resize_file(dir.file("StepADC.txt"), kMaxTextFileSize + 1);
    EXPECT_FALSE(readFileBytes(dir.file("StepADC.txt"), &error).has_value());
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;

    // A file of exactly kMaxTextFileSize is accepted, so the limit is inclusive.
    fs::resize_file(dir.file("StepADC.txt"), kMaxTextFileSize);
    EXPECT_EQ(readFileBytes(dir.file("StepADC.txt")).value().size(), kMaxTextFileSize);
    // The third argument sets a lower limit for one call, so the same file now fails against 100
    // bytes.
    EXPECT_FALSE(readFileBytes(dir.file("StepADC.txt"), &error, 100).has_value());
}

TEST_F(TextFiles, AReadOnlyFileIsKept)
{
    put(dir.file("QmADC.cfg"), "old\r\n");
    ::chmod(dir.file("QmADC.cfg").c_str(), 0444);
    std::string error;
    EXPECT_FALSE(writeTextLines(dir.file("QmADC.cfg"), {"new"}, kCrLf, &error));
    // isReadOnlyRefusal lets callers tell this refusal apart from other write errors, such as the
    // disk-full text checked below.
    EXPECT_TRUE(isReadOnlyRefusal(error)) << error;
    EXPECT_NE(error.find("QmADC.cfg"), std::string::npos) << error;
    EXPECT_EQ(bytesOf(dir.file("QmADC.cfg")), "old\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"QmADC.cfg"});
    EXPECT_FALSE(isReadOnlyRefusal("Cannot write x: No space left on device"));
}

TEST_F(TextFiles, AHardLinkedFileStaysShared)
{
    put(dir.file("QmADC.cfg"), std::string(5000, 'x'));
    // backup.cfg now shares the inode of QmADC.cfg.
    fs::create_hard_link(dir.file("QmADC.cfg"), dir.file("backup.cfg"));
    ASSERT_TRUE(writeTextLines(dir.file("QmADC.cfg"), {"new"}, kCrLf));
    EXPECT_EQ(bytesOf(dir.file("QmADC.cfg")), "new\r\n");
    EXPECT_EQ(bytesOf(dir.file("backup.cfg")), "new\r\n");
    // A write that swapped a new file in under the name would leave backup.cfg with the old bytes
    // and a link count of 1. Here both names keep sharing one file.
    EXPECT_EQ(fs::hard_link_count(dir.file("QmADC.cfg")), 2u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"QmADC.cfg", "backup.cfg"}));
}

TEST_F(TextFiles, StaleTemporaryFilesOfOurPatternAreRemoved)
{
    // Puts a file and moves its modification time back by the given number of seconds, as if it
    // had been left that long ago.
    const auto age = [&](const char* name, int seconds) {
        put(dir.file(name), "partial");
        const auto when = fs::last_write_time(dir.file(name)) - std::chrono::seconds(seconds);
        fs::last_write_time(dir.file(name), when);
    };
    // Removed names are hidden, end in .tmp- plus six letters or digits, are regular files and are
    // old enough. Ages of 3600 and 120 seconds qualify; an age of 0 does not.
    age(".QmADC.cfg.tmp-a1B2c3", 3600);   // left by a killed run
    age(".StepADC.txt.tmp-Zz9900", 120);  // also
    age(".QmADC.cfg.tmp-q1w2e3", 0);      // a write in progress
    age("QmADC.cfg.tmp-a1B2c3", 3600);    // not hidden: not ours
    age(".QmADC.cfg.tmp-a1B2", 3600);     // too short
    age(".QmADC.cfg.tmp-a1B2c!", 3600);   // not mkstemp's letters
    age("QmADC.cfg", 3600);
    // A folder that matches the name pattern is kept, because only regular files count.
    fs::create_directory(dir.file(".x.tmp-abcdef"));
    // The link points at QmADC.cfg. The link survives and QmADC.cfg keeps its bytes, which shows
    // links are neither removed nor followed.
    fs::create_symlink(dir.file("QmADC.cfg"), dir.file(".y.tmp-abcdef"));

    // The return value counts removed files: only the first two aged names.
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path()), 2);
    EXPECT_EQ(entries(), (std::vector<std::string>{".QmADC.cfg.tmp-a1B2", ".QmADC.cfg.tmp-a1B2c!",
                             ".QmADC.cfg.tmp-q1w2e3", ".x.tmp-abcdef", ".y.tmp-abcdef", "QmADC.cfg",
                             "QmADC.cfg.tmp-a1B2c3"}));
    EXPECT_EQ(bytesOf(dir.file("QmADC.cfg")), "partial");
}

TEST_F(TextFiles, AStaleTemporaryOfAnotherUserIsLeftAlone)
{
    put(dir.file(".QmADC.cfg.tmp-a1B2c3"), "theirs");
    fs::last_write_time(dir.file(".QmADC.cfg.tmp-a1B2c3"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Any uid other than the test's own. chown to it works only with privilege, so otherwise the
    // test is skipped.
    const uid_t other = ::geteuid() + 4242;
    if (::chown(dir.file(".QmADC.cfg.tmp-a1B2c3").c_str(), other, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "only a privileged user can hand a file to another owner";
    // An old temporary of the pattern that another user owns is not removed.
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path()), 0);
    EXPECT_EQ(bytesOf(dir.file(".QmADC.cfg.tmp-a1B2c3")), "theirs");
}

// A library that writes only to a file it opens by name: it is given a
// temporary beside the target, whose contents then take the target's place.
class ProducedFiles : public TextFiles {
protected:
    // Returns a producer that records the temporary path it gets and writes bytes into it. bytes
    // is captured by copy, and this is captured so the paths land in given.
    FileProducer writing(const std::string& bytes)
    {
        return [this, bytes](const fs::path& temporary, std::string&) {
            given.push_back(temporary);
            std::ofstream(temporary, std::ios::binary | std::ios::trunc) << bytes;
            return true;
        };
    }

    // Each temporary path handed to a producer, in call order; empty when no producer ran.
    std::vector<fs::path> given;
};

TEST_F(ProducedFiles, ReplaceTheFileWholeKeepingItsMode)
{
    put(dir.file("QmRAM.xlsx"), std::string(100000, 'x'));
    ::chmod(dir.file("QmRAM.xlsx").c_str(), 0640);
    std::string error;
    ASSERT_TRUE(writeFileAtomicallyBy(dir.file("QmRAM.xlsx"), writing("PK-new"), &error)) << error;
    EXPECT_EQ(bytesOf(dir.file("QmRAM.xlsx")), "PK-new");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("QmRAM.xlsx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(given.size(), 1u);
    // The temporary sits in the target's folder. Its name is a leading dot, the target name and
    // .tmp-, which is the pattern removeStaleTemporaryFiles looks for.
    EXPECT_EQ(given[0].parent_path(), dir.path());
    EXPECT_EQ(given[0].filename().string().rfind(".QmRAM.xlsx.tmp-", 0), 0u) << given[0];
    EXPECT_EQ(entries(), std::vector<std::string>{"QmRAM.xlsx"});
}

TEST_F(ProducedFiles, AFailedProducerLeavesTheOldFileAndNoTemporary)
{
    put(dir.file("QmRAM.xlsx"), "old");
    // Writes part of a file and then reports failure with its own reason.
    const FileProducer halfway = [](const fs::path& temporary, std::string& why) {
        std::ofstream(temporary, std::ios::binary | std::ios::trunc) << "PK-cut";
        why = "the disk is full";
        return false;
    };
    std::string error;
    EXPECT_FALSE(writeFileAtomicallyBy(dir.file("QmRAM.xlsx"), halfway, &error));
    EXPECT_NE(error.find("QmRAM.xlsx"), std::string::npos) << error;
    // The returned error names the target and carries the producer's reason.
    EXPECT_NE(error.find("the disk is full"), std::string::npos) << error;
    EXPECT_EQ(bytesOf(dir.file("QmRAM.xlsx")), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"QmRAM.xlsx"});

    // Nor is a new file left behind.
    EXPECT_FALSE(writeFileAtomicallyBy(dir.file("new.xlsx"), halfway, &error));
    // A failed producer for a target that did not exist leaves no new file and no temporary.
    EXPECT_EQ(entries(), std::vector<std::string>{"QmRAM.xlsx"});
}

TEST_F(ProducedFiles, ARefusedTargetIsNeverProduced)
{
    test::FifoPeer peer(dir.file("fifo.xlsx"), test::FifoPeer::Side::Reader);
    ASSERT_TRUE(peer.created());
    put(dir.file("kept.xlsx"), "old");
    ::chmod(dir.file("kept.xlsx").c_str(), 0444);
    for (const char* name : {"fifo.xlsx", "kept.xlsx"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(writeFileAtomicallyBy(dir.file(name), writing("PK"), &error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    // The FIFO and read-only checks come before any producer call, so given stays empty and the
    // FIFO is never opened.
    EXPECT_TRUE(given.empty());
    EXPECT_FALSE(peer.opened());
    EXPECT_EQ(bytesOf(dir.file("kept.xlsx")), "old");
}

TEST_F(ProducedFiles, AHardLinkedFileStaysShared)
{
    put(dir.file("QmRAM.xlsx"), std::string(5000, 'x'));
    fs::create_hard_link(dir.file("QmRAM.xlsx"), dir.file("backup.xlsx"));
    ASSERT_TRUE(writeFileAtomicallyBy(dir.file("QmRAM.xlsx"), writing("PK-new")));
    // The producer writes a temporary, yet its contents reach the shared inode, so backup.xlsx
    // shows the same bytes.
    EXPECT_EQ(bytesOf(dir.file("backup.xlsx")), "PK-new");
    EXPECT_EQ(fs::hard_link_count(dir.file("QmRAM.xlsx")), 2u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"QmRAM.xlsx", "backup.xlsx"}));
}

} // namespace
} // namespace qm::platform
