/*
 * Tests the curve file format and the code that reads and writes it. Records are encoded as 12
 * little-endian bytes each, with no header. A load must have a size that is a whole number of
 * records and no larger than kMaxCurveFileBytes, and a refused load leaves the caller's vector as
 * it was. Saves refuse FIFOs, directories, /dev/full and paths under a missing directory, and a
 * failed or killed save leaves the earlier curve on disk or restorable. ReadBytes and WriteBytes
 * touch the disk directly, so tests can inspect or forge bytes without going through the code
 * under test.
 */
#include "viewer/curve/curve_file.h"

#include "platform/linked_file_rewrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <vector>

#include "tests/support/fifo_peer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/syscall_in_child.h"
#include "tests/support/temp_dir.h"

namespace qm::viewer {
namespace {

// Returns the file's raw bytes with no decoding, so tests can check the exact on-disk layout.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes verbatim, replacing earlier contents because ofstream truncates by default;
// used to forge malformed files.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(CurveFile, RecordsAreTwelveLittleEndianBytesInChannelValueTimeOrder)
{
    // Record {1, 0x01020304, -2} encodes as channel 01 00 00 00, value 04 03 02 01, time FE FF FF
    // FF, which shows field order and byte order.
    const std::vector<CurveRecord> records{{1, 0x01020304, -2}, {4, -1, 0x7FFFFFFF}};
    // The explicit length 24 is needed because the literal contains NUL bytes, which would
    // otherwise end the string at the first one.
    const std::string expected("\x01\x00\x00\x00" "\x04\x03\x02\x01" "\xFE\xFF\xFF\xFF"
                               "\x04\x00\x00\x00" "\xFF\xFF\xFF\xFF" "\xFF\xFF\xFF\x7F",
                               24);
    EXPECT_EQ(EncodeCurveRecords(records), expected);
    EXPECT_EQ(DecodeCurveRecords(expected), records);
}

TEST(CurveFile, RoundTripThroughADiskFileKeepsEveryRecordAndHasNoHeader)
{
    test::TempDir dir;
    std::vector<CurveRecord> records;
    for (int i = 0; i < 1000; ++i)
        records.push_back({i % 5, i * 37 - 5000, i * 10 + 123456});
    // The limits of int32 check that sign and extreme values survive encoding in every field.
    records.push_back({INT32_MIN, INT32_MAX, INT32_MIN});
    const auto path = dir.file("run.ccf");
    ASSERT_EQ(WriteCurveFile(path, records), CurveFileStatus::Ok);
    // No header: 1001 records take exactly 12012 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), records.size() * 12);
    // Bytes 12 to 23 must be the second record, pinning each record's position in the file.
    EXPECT_EQ(ReadBytes(path).substr(12, 12), EncodeCurveRecords(std::span(records).subspan(1, 1)));
    std::vector<CurveRecord> back;
    ASSERT_EQ(ReadCurveFile(path, back), CurveFileStatus::Ok);
    EXPECT_EQ(back, records);
}

TEST(CurveFile, EmptyStoreWritesAnEmptyFileThatLoadsAsNoRecords)
{
    test::TempDir dir;
    const auto path = dir.file("empty.ccf");
    // The old contents make sure that writing an empty store truncates the file rather than
    // leaving stale bytes.
    WriteBytes(path, "old contents that must go");
    ASSERT_EQ(WriteCurveFile(path, {}), CurveFileStatus::Ok);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    // The vector starts non-empty, to show that a successful load replaces the caller's records
    // instead of appending to them.
    std::vector<CurveRecord> back{{1, 2, 3}};
    ASSERT_EQ(ReadCurveFile(path, back), CurveFileStatus::Ok);
    EXPECT_TRUE(back.empty());
}

TEST(CurveFile, SizesThatAreNotWholeRecordsAreRefusedAndLeaveTheCallersRecords)
{
    test::TempDir dir;
    // Each size leaves a remainder modulo 12 (1, 11, 1, 1, 11), so none is a whole number of
    // records.
    for (std::size_t size : {1u, 11u, 13u, 25u, 1199u}) {
        SCOPED_TRACE(size);
        const auto path = dir.file("cut.ccf");
        WriteBytes(path, std::string(size, '\x01'));
        std::vector<CurveRecord> kept{{1, 2, 3}};
        EXPECT_EQ(ReadCurveFile(path, kept), CurveFileStatus::BadSize);
        EXPECT_EQ(kept, (std::vector<CurveRecord>{{1, 2, 3}}));
        // The decoder refuses the same sizes on its own, independently of any file.
        EXPECT_FALSE(DecodeCurveRecords(std::string(size, '\0')).has_value());
    }
}

TEST(CurveFile, HundredRecordFileLoadsAllHundred)
{
    test::TempDir dir;
    const auto path = dir.file("hundred.ccf");
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += EncodeCurveRecords(std::vector<CurveRecord>{{0, i, i * 3}});
    // 100 records of 12 bytes make 1200 bytes.
    ASSERT_EQ(bytes.size(), 1200u);
    WriteBytes(path, bytes);
    std::vector<CurveRecord> back;
    ASSERT_EQ(ReadCurveFile(path, back), CurveFileStatus::Ok);
    ASSERT_EQ(back.size(), 100u);
    // The last record, i = 99, gives value 99 and time 99 * 3 = 297.
    EXPECT_EQ(back[99], (CurveRecord{0, 99, 297}));
}

// Every file Load refuses, and what the user is told. A FIFO nobody writes
// to would block an ordinary open for ever: its peer lets such an open
// through and tells of it.
TEST(CurveFile, RefusedFilesAreNamedWithTheReasonAndLeaveTheCallersRecords)
{
    test::TempDir dir;
    WriteBytes(dir.file("short.ccf"), std::string(5, '\x01'));
    WriteBytes(dir.file("cut.ccf"), std::string(25, '\x01'));
    std::filesystem::create_directory(dir.file("folder.ccf"));
    WriteBytes(dir.file("sparse.ccf"), "");
    // This sparse file is far over the limit and must be refused by its size without its contents
    // being read.
    std::filesystem::resize_file(dir.file("sparse.ccf"), 206'000'000'008); // whole records, no disk space
    WriteBytes(dir.file("over.ccf"), "");
    // This is the smallest whole-record size past the cap.
    std::filesystem::resize_file(dir.file("over.ccf"), kMaxCurveFileBytes + kCurveRecordBytes);
    test::FifoPeer fifo(dir.file("fifo.ccf"), test::FifoPeer::Side::Writer);
    ASSERT_TRUE(fifo.created());

    struct Case {
        std::filesystem::path path;
        CurveFileStatus status;
        const char* why;
    };
    // The expected reasons show the cap reads as 1572864 bytes, that is 131072 records of 12
    // bytes.
    const Case cases[] = {
        {dir.file("short.ccf"), CurveFileStatus::BadSize, "5 bytes are not whole records of 12 bytes"},
        {dir.file("cut.ccf"), CurveFileStatus::BadSize, "25 bytes are not whole records"},
        {dir.file("folder.ccf"), CurveFileStatus::CannotOpen, "not a regular file"},
        {dir.file("absent.ccf"), CurveFileStatus::CannotOpen, "No such file or directory"},
        {"/dev/zero", CurveFileStatus::CannotOpen, "not a regular file"},
        {dir.file("fifo.ccf"), CurveFileStatus::CannotOpen, "not a regular file"},
        {dir.file("sparse.ccf"), CurveFileStatus::TooLarge, "larger than 1572864 bytes, the 131072 records"},
        {dir.file("over.ccf"), CurveFileStatus::TooLarge, "larger than 1572864 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<CurveRecord> kept{{1, 2, 3}};
        std::string reason;
        EXPECT_EQ(ReadCurveFile(c.path, kept, &reason), c.status);
        // Every reason names the path as well as the cause.
        EXPECT_NE(reason.find(c.path.string()), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
        EXPECT_EQ(kept, (std::vector<CurveRecord>{{1, 2, 3}}));
    }
    // The FIFO must be refused without any open reaching it, or the load would block.
    EXPECT_FALSE(fifo.opened());
}

TEST(CurveFile, TheLargestFileTheStoreCanHoldLoads)
{
    test::TempDir dir;
    // Exactly kMaxCurveRecords records must still load, so the cap is inclusive.
    const std::vector<CurveRecord> records(kMaxCurveRecords, CurveRecord{4, -7, 99});
    ASSERT_EQ(WriteCurveFile(dir.file("full.ccf"), records), CurveFileStatus::Ok);
    std::vector<CurveRecord> back;
    ASSERT_EQ(ReadCurveFile(dir.file("full.ccf"), back), CurveFileStatus::Ok);
    EXPECT_EQ(back.size(), kMaxCurveRecords);
    EXPECT_EQ(back.back(), (CurveRecord{4, -7, 99}));
}

TEST(CurveFile, RefusedTargetsAreNamedAndNeverOpened)
{
    test::TempDir dir;
    // The reader side of the peer notices any open of the FIFO for writing.
    test::FifoPeer fifo(dir.file("fifo.ccf"), test::FifoPeer::Side::Reader);
    ASSERT_TRUE(fifo.created());
    std::filesystem::create_directory(dir.file("folder.ccf"));
    const std::vector<CurveRecord> records{{0, 1, 2}};
    // The targets are a FIFO, a directory, /dev/full, and a path under a directory that does not
    // exist.
    for (const std::filesystem::path& path :
         {dir.file("fifo.ccf"), dir.file("folder.ccf"), std::filesystem::path("/dev/full"), dir.file("no/x.ccf")}) {
        SCOPED_TRACE(path);
        std::string reason;
        EXPECT_EQ(WriteCurveFile(path, records, &reason), CurveFileStatus::WriteError);
        EXPECT_NE(reason.find(path.string()), std::string::npos) << reason;
    }
    EXPECT_FALSE(fifo.opened());
    // The FIFO is still a FIFO afterwards, and the writer created no missing parent directory.
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo.ccf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

TEST(CurveFile, AFullDiskKeepsTheEarlierFileWhole)
{
    test::TempDir dir;
    const auto path = dir.file("run.ccf");
    const std::vector<CurveRecord> earlier(10, CurveRecord{1, 2, 3});
    ASSERT_EQ(WriteCurveFile(path, earlier), CurveFileStatus::Ok);
    std::string reason;
    {
        // Under this limit, writing 5000 records (60000 bytes) fails partway through.
        test::FileSizeLimit disk(1000);
        EXPECT_EQ(WriteCurveFile(path, std::vector<CurveRecord>(5000, CurveRecord{4, 5, 6}), &reason),
                  CurveFileStatus::WriteError);
    }
    EXPECT_NE(reason.find(path.string()), std::string::npos) << reason;
    std::vector<CurveRecord> back;
    ASSERT_EQ(ReadCurveFile(path, back), CurveFileStatus::Ok);
    // The earlier 10 records are still intact after the failed write.
    EXPECT_EQ(back, earlier);
    // Exactly one entry remains in the directory, so the failed save left no side file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A curve file kept under a second name as well, its save killed after the
// new records went in but before the file was cut to them: the old tail must
// not stay behind them unnoticed.
TEST(CurveFile, ASaveKilledMidwayLeavesTheEarlierCurveToPutBack)
{
    test::TempDir dir;
    const auto path = dir.file("run.ccf");
    const std::vector<CurveRecord> earlier(1000, CurveRecord{1, 2, 3});
    ASSERT_EQ(WriteCurveFile(path, earlier), CurveFileStatus::Ok);
    // Both names share one file, and the checks below expect both to read the earlier curve after
    // restore.
    std::filesystem::create_hard_link(path, dir.file("kept.ccf"));
    const std::vector<CurveRecord> shorter(10, CurveRecord{4, 5, 6});
    // Runs the save in a child process that is killed at its first ftruncate system call; if it
    // survives, the lambda's exit code reports the save's status.
    const test::ChildEnd end = test::killAtFirstCall(SYS_ftruncate,
        [&] { return WriteCurveFile(path, shorter) == CurveFileStatus::Ok ? 0 : 1; });
    QM_SKIP_WITHOUT_FILTER(end);
    ASSERT_TRUE(end.killedAtCall) << end.exitCode;

    // Exactly one interrupted save is found and put back.
    EXPECT_EQ(platform::restoreInterruptedSaves(dir.path()).size(), 1u);
    for (const char* name : {"run.ccf", "kept.ccf"}) {
        std::vector<CurveRecord> back;
        ASSERT_EQ(ReadCurveFile(dir.file(name), back), CurveFileStatus::Ok) << name;
        EXPECT_EQ(back, earlier) << name;
    }
    // Only run.ccf and kept.ccf remain after the restore.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

} // namespace
} // namespace qm::viewer
