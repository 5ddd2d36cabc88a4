#include "platform/text_file.h"

#include "tests/support/temp_dir.h"

#include <ostream>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace qm::platform {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

struct SplitCase {
    std::string text;
    Lines lines;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class SplitTextLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextLinesTest, Splits)
{
    EXPECT_EQ(splitTextLines(GetParam().text), GetParam().lines);
}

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

class TextFiles : public ::testing::Test {
protected:
    std::string bytesOf(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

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
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
};

TEST_F(TextFiles, ReadsLinesWithAnyLineEnd)
{
    put(dir.file("QmADC.cfg"), "\xEF\xBB\xBFQM720x ENOB V1.3\r\n1\n\r\n2\r");
    const auto lines = readTextLines(dir.file("QmADC.cfg"));
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (Lines{"QM720x ENOB V1.3", "1", "", "2"}));
}

TEST_F(TextFiles, ReadingAMissingFileOrAFolderFails)
{
    std::string error;
    EXPECT_FALSE(readTextLines(dir.file("none.txt"), &error).has_value());
    EXPECT_NE(error.find("none.txt"), std::string::npos) << error;
    EXPECT_FALSE(readFileBytes(dir.path()).has_value());
}

TEST_F(TextFiles, WritesEveryLineWithTheGivenEnd)
{
    ASSERT_TRUE(writeTextLines(dir.file("crlf.txt"), {"a", "", "\xE6\xBA\xAB"}, kCrLf));
    EXPECT_EQ(bytesOf(dir.file("crlf.txt")), "a\r\n\r\n\xE6\xBA\xAB\r\n");
    ASSERT_TRUE(writeTextLines(dir.file("lf.txt"), {"a", "b"}, kLf));
    EXPECT_EQ(bytesOf(dir.file("lf.txt")), "a\nb\n");
    ASSERT_TRUE(writeTextLines(dir.file("empty.txt"), {}, kCrLf));
    EXPECT_EQ(bytesOf(dir.file("empty.txt")), "");
}

TEST_F(TextFiles, WhatIsWrittenReadsBackTheSame)
{
    const Lines lines{"QM720x ENOB V1.3", std::string("\0\xFF\x80", 3), "  spaced  ", ""};
    ASSERT_TRUE(writeTextLines(dir.file("round.txt"), lines, kCrLf));
    EXPECT_EQ(readTextLines(dir.file("round.txt")).value(), lines);
}

TEST_F(TextFiles, ReplacesAnOldFileWholeAndKeepsItsMode)
{
    put(dir.file("StepADC.txt"), std::string(100000, 'x'));
    ::chmod(dir.file("StepADC.txt").c_str(), 0640);
    ASSERT_TRUE(writeTextLines(dir.file("StepADC.txt"), {"short"}, kCrLf));
    EXPECT_EQ(bytesOf(dir.file("StepADC.txt")), "short\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("StepADC.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"StepADC.txt"});
}

TEST_F(TextFiles, ANewFileIsNotPrivate)
{
    ASSERT_TRUE(writeFileAtomically(dir.file("new.csv"), "1, 2\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("new.csv").c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST_F(TextFiles, FailureLeavesTheOldContentsAndNoTemporaryFile)
{
    // A folder stands where the file should go: the final rename fails.
    fs::create_directory(dir.file("QmTEMPA.CSV"));
    put(dir.file("QmTEMPA.CSV") / "inside", "kept");
    std::string error;
    EXPECT_FALSE(writeTextLines(dir.file("QmTEMPA.CSV"), {"1, 2"}, kCrLf, &error));
    EXPECT_NE(error.find("QmTEMPA.CSV"), std::string::npos) << error;
    EXPECT_EQ(bytesOf(dir.file("QmTEMPA.CSV") / "inside"), "kept");
    EXPECT_EQ(entries(), std::vector<std::string>{"QmTEMPA.CSV"});
}

TEST_F(TextFiles, WritingIntoAMissingFolderFails)
{
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir.file("TEMP") / "QmTMP-0.CSV", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir.file("TEMP")));
}

TEST_F(TextFiles, WritingThroughALinkKeepsTheLink)
{
    fs::create_directory(dir.file("real"));
    put(dir.file("real/QmADC.cfg"), "old\r\n");
    fs::create_symlink(dir.file("real/QmADC.cfg"), dir.file("QmADC.cfg"));
    ASSERT_TRUE(writeTextLines(dir.file("QmADC.cfg"), {"new"}, kCrLf));
    EXPECT_TRUE(fs::is_symlink(dir.file("QmADC.cfg")));
    EXPECT_EQ(bytesOf(dir.file("real/QmADC.cfg")), "new\r\n");
}

TEST_F(TextFiles, OnlyRegularFilesWithinTheLimitAreRead)
{
    // A FIFO nobody writes to would block an ordinary open for ever.
    ASSERT_EQ(::mkfifo(dir.file("QmADC.cfg").c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(readTextLines(dir.file("QmADC.cfg"), &error).has_value());
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

    // A sparse file just over the limit costs no disk space.
    put(dir.file("StepADC.txt"), "");
    fs::resize_file(dir.file("StepADC.txt"), kMaxTextFileSize + 1);
    EXPECT_FALSE(readFileBytes(dir.file("StepADC.txt"), &error).has_value());
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;

    // Nor is the FIFO replaced by a write.
    EXPECT_FALSE(writeTextLines(dir.file("QmADC.cfg"), {"new"}, kCrLf, &error));
    EXPECT_TRUE(fs::is_fifo(dir.file("QmADC.cfg")));

    fs::resize_file(dir.file("StepADC.txt"), kMaxTextFileSize);
    EXPECT_EQ(readFileBytes(dir.file("StepADC.txt")).value().size(), kMaxTextFileSize);
    EXPECT_FALSE(readFileBytes(dir.file("StepADC.txt"), &error, 100).has_value());
}

TEST_F(TextFiles, AReadOnlyFileIsKept)
{
    put(dir.file("QmADC.cfg"), "old\r\n");
    ::chmod(dir.file("QmADC.cfg").c_str(), 0444);
    std::string error;
    EXPECT_FALSE(writeTextLines(dir.file("QmADC.cfg"), {"new"}, kCrLf, &error));
    EXPECT_TRUE(isReadOnlyRefusal(error)) << error;
    EXPECT_NE(error.find("QmADC.cfg"), std::string::npos) << error;
    EXPECT_EQ(bytesOf(dir.file("QmADC.cfg")), "old\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"QmADC.cfg"});
    EXPECT_FALSE(isReadOnlyRefusal("Cannot write x: No space left on device"));
}

TEST_F(TextFiles, AHardLinkedFileStaysShared)
{
    put(dir.file("QmADC.cfg"), std::string(5000, 'x'));
    fs::create_hard_link(dir.file("QmADC.cfg"), dir.file("backup.cfg"));
    ASSERT_TRUE(writeTextLines(dir.file("QmADC.cfg"), {"new"}, kCrLf));
    EXPECT_EQ(bytesOf(dir.file("QmADC.cfg")), "new\r\n");
    EXPECT_EQ(bytesOf(dir.file("backup.cfg")), "new\r\n");
    EXPECT_EQ(fs::hard_link_count(dir.file("QmADC.cfg")), 2u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"QmADC.cfg", "backup.cfg"}));
}

TEST_F(TextFiles, StaleTemporaryFilesOfOurPatternAreRemoved)
{
    const auto age = [&](const char* name, int seconds) {
        put(dir.file(name), "partial");
        const auto when = fs::last_write_time(dir.file(name)) - std::chrono::seconds(seconds);
        fs::last_write_time(dir.file(name), when);
    };
    age(".QmADC.cfg.tmp-a1B2c3", 3600);   // left by a killed run
    age(".StepADC.txt.tmp-Zz9900", 120);  // also
    age(".QmADC.cfg.tmp-q1w2e3", 0);      // a write in progress
    age("QmADC.cfg.tmp-a1B2c3", 3600);    // not hidden: not ours
    age(".QmADC.cfg.tmp-a1B2", 3600);     // too short
    age(".QmADC.cfg.tmp-a1B2c!", 3600);   // not mkstemp's letters
    age("QmADC.cfg", 3600);
    fs::create_directory(dir.file(".x.tmp-abcdef"));
    fs::create_symlink(dir.file("QmADC.cfg"), dir.file(".y.tmp-abcdef"));

    EXPECT_EQ(removeStaleTemporaryFiles(dir.path()), 2);
    EXPECT_EQ(entries(), (std::vector<std::string>{".QmADC.cfg.tmp-a1B2", ".QmADC.cfg.tmp-a1B2c!",
                             ".QmADC.cfg.tmp-q1w2e3", ".x.tmp-abcdef", ".y.tmp-abcdef", "QmADC.cfg",
                             "QmADC.cfg.tmp-a1B2c3"}));
    EXPECT_EQ(bytesOf(dir.file("QmADC.cfg")), "partial");
}

} // namespace
} // namespace qm::platform
