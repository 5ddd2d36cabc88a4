#include "viewer/curve/curve_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qm::viewer {
namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(CurveFile, RecordsAreTwelveLittleEndianBytesInChannelValueTimeOrder)
{
    const std::vector<CurveRecord> records{{1, 0x01020304, -2}, {4, -1, 0x7FFFFFFF}};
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
    records.push_back({INT32_MIN, INT32_MAX, INT32_MIN});
    const auto path = dir.file("run.ccf");
    ASSERT_EQ(WriteCurveFile(path, records), CurveFileStatus::Ok);
    EXPECT_EQ(std::filesystem::file_size(path), records.size() * 12);
    EXPECT_EQ(ReadBytes(path).substr(12, 12), EncodeCurveRecords(std::span(records).subspan(1, 1)));
    std::vector<CurveRecord> back;
    ASSERT_EQ(ReadCurveFile(path, back), CurveFileStatus::Ok);
    EXPECT_EQ(back, records);
}

TEST(CurveFile, EmptyStoreWritesAnEmptyFileThatLoadsAsNoRecords)
{
    test::TempDir dir;
    const auto path = dir.file("empty.ccf");
    WriteBytes(path, "old contents that must go");
    ASSERT_EQ(WriteCurveFile(path, {}), CurveFileStatus::Ok);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    std::vector<CurveRecord> back{{1, 2, 3}};
    ASSERT_EQ(ReadCurveFile(path, back), CurveFileStatus::Ok);
    EXPECT_TRUE(back.empty());
}

TEST(CurveFile, SizesThatAreNotWholeRecordsAreRefusedAndLeaveTheCallersRecords)
{
    test::TempDir dir;
    for (std::size_t size : {1u, 11u, 13u, 25u, 1199u}) {
        SCOPED_TRACE(size);
        const auto path = dir.file("cut.ccf");
        WriteBytes(path, std::string(size, '\x01'));
        std::vector<CurveRecord> kept{{1, 2, 3}};
        EXPECT_EQ(ReadCurveFile(path, kept), CurveFileStatus::BadSize);
        EXPECT_EQ(kept, (std::vector<CurveRecord>{{1, 2, 3}}));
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
    ASSERT_EQ(bytes.size(), 1200u);
    WriteBytes(path, bytes);
    std::vector<CurveRecord> back;
    ASSERT_EQ(ReadCurveFile(path, back), CurveFileStatus::Ok);
    ASSERT_EQ(back.size(), 100u);
    EXPECT_EQ(back[99], (CurveRecord{0, 99, 297}));
}

TEST(CurveFile, MissingFilesFoldersAndUncreatablePathsAreReported)
{
    test::TempDir dir;
    std::vector<CurveRecord> records;
    EXPECT_EQ(ReadCurveFile(dir.file("absent.ccf"), records), CurveFileStatus::CannotOpen);
    EXPECT_EQ(ReadCurveFile(dir.path(), records), CurveFileStatus::CannotOpen);
    EXPECT_EQ(WriteCurveFile(dir.file("no-such-folder") / "x.ccf", std::vector<CurveRecord>{{0, 1, 2}}),
              CurveFileStatus::CannotOpen);
}

TEST(CurveFile, AFullDiskIsReportedAsAWriteError)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::vector<CurveRecord> records(5000, CurveRecord{1, 2, 3});
    EXPECT_EQ(WriteCurveFile("/dev/full", records), CurveFileStatus::WriteError);
}

} // namespace
} // namespace qm::viewer
