/*
 * Checks how the results of a temperature run become CSV files: the run file, the summary, the
 * meter file and the numbered full-sample files under TEMP. The static text builders are compared
 * byte for byte, with every line ending in CRLF. A TemperatureResultFiles bound to a folder writes
 * these texts and reports Ok, Error and the Written path. When a write fails, the old file keeps
 * its contents. A summary or meter file that cannot be written goes to an OVER name instead, and a
 * plan larger than the store's tables is refused before anything is written.
 */
#include "bench/temperature/temperature_result_files.h"

#include "bench/analysis/analysis_export.h"
#include "platform/text_file.h"
#include "tests/bench/temperature/result_file_titles.h"
#include "tests/support/temp_dir.h"

#include <ostream>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace qm::bench {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string& kTitles = kBig5FigureTitles;

// readFileBytes gives an optional; a missing file reads as "<missing>", so a failed comparison
// shows a readable value.
std::string fileText(const fs::path& path) {
    auto bytes = platform::readFileBytes(path);
    return bytes ? *bytes : std::string("<missing>");
}

// Counts CRLF pairs only, so a last line without CRLF is not counted.
int countLines(const std::string& text) {
    int n = 0;
    for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2))
        ++n;
    return n;
}

// A small plan: room for 3 rows and 4 steps, one step measured at -40 degrees.
class ResultFilesTest : public ::testing::Test {
protected:
    // With tables made as (4, 5), plan counts of 3 rows and 4 steps fit. A source with 4 rows or 5
    // steps is refused, as PlanLargerThanTablesIsRefusedAndNothingWritten shows.
    ResultFilesTest() : store(4, 5), meters(4, 5) {
        store.PlanTemperature[1] = -40.0;
        store.PlanHumidity[1] = 0.0;
        store.Mean.at(1, 1) = 1.5;
        store.VppNv.at(1, 1) = 2.25;
        store.RmsNv.at(1, 1) = 3.0;
        store.Enob.at(1, 1) = 20.5;
        store.VppCount.at(1, 1) = 4.0;
        store.RmsCount.at(1, 1) = 0.75;
        store.NoiseFree.at(1, 1) = 18.333;
        store.TMean.at(1, 1) = -2.0;
        store.TVppNv.at(1, 1) = 10.0;
        store.TRmsNv.at(1, 1) = 1.004;
        store.TEnob.at(1, 1) = 15.0;
        store.TVppCount.at(1, 1) = 6.0;
        store.TRmsCount.at(1, 1) = 1.0;
        store.TNoiseFree.at(1, 1) = 12.5;
        meters[0].Value(1, 1) = 2.5;
        meters[0].UnitText(1, 1) = "V";
        meters[3].Value(1, 1) = 0.000123;
        meters[3].UnitText(1, 1) = "mA";
    }

    // Only row 1 and step 1 hold figures, so the default counts give one data line. Threshold 7 is
    // the last field of each run-file line and of each summary line without the temperature
    // channel.
    TemperatureResultSource source(int tempCount = 1, int stepCount = 1) const {
        TemperatureResultSource s{store, meters};
        s.TempCount = tempCount;
        s.StepCount = stepCount;
        s.Threshold = 7;
        return s;
    }

    test::TempDir dir;
    TemperatureResultStore store;
    MeterReadings meters;
};

TEST_F(ResultFilesTest, RunFileBytes) {
    TemperatureResultFiles files(dir.path());
    auto outcome = files.SaveOutA(source());
    ASSERT_TRUE(outcome.Ok) << outcome.Error;
    EXPECT_EQ(outcome.Written, dir.file("QmTEMPA.CSV"));
    EXPECT_EQ(fileText(dir.file("QmTEMPA.CSV")),
        std::string(", , , Test #0, , , \r\n") + kBig5Temperature + ", " + kBig5Humidity + ",  ," + kTitles + "\r\n" +
            "-40.00, 0.00, 1, 1.50, 2.25, 3.00, 20.50, 4.00, 0.75, 18.33,7\r\n");
}

// A spreadsheet that opens the analysis export and a result file reads their
// common title "平均值" alike only when both carry the same bytes.
TEST_F(ResultFilesTest, MeanTitleHasTheBytesOfTheAnalysisExport) {
    // AnalysisExportText with no cells and empty slots begins with the mean title, so the text
    // before its first comma is the export's bytes for that title.
    const std::string exported = AnalysisExportText([](int) { return std::string(); }, 0, ResultSlotArray{});
    const std::string exportMean = exported.substr(0, exported.find(','));
    ASSERT_EQ(exportMean, kBig5Mean);
    const std::string run = TemperatureResultFiles::RunFileText(source());
    EXPECT_NE(run.find(" ," + exportMean + ", VPP(nV)"), std::string::npos);
    const std::string summary = TemperatureResultFiles::SummaryFileText(source());
    EXPECT_NE(summary.find(" ," + exportMean + ", VPP(nV)"), std::string::npos);
}

TEST_F(ResultFilesTest, SummaryFileBytesWithAndWithoutTemperatureChannel) {
    auto s = source();
    EXPECT_EQ(TemperatureResultFiles::SummaryFileText(s, 3),
        std::string("Test #3, , , \r\n") + " ," + kTitles + "\r\n" + "1, 1.50, 2.25, 3.00, 20.50, 4.00, 0.75, 18.33,7\r\n");
    s.AdcAndTemp = true;
    EXPECT_EQ(TemperatureResultFiles::SummaryFileText(s),
        std::string("Test #0, , , \r\n") + kBig5AdcTempTitles + "\r\n" +
            "1, 1.50, 2.25, 3.00, 20.50, 4.00, 0.75, 18.33, -2.00, 10.00, 1.00, 15.00, 6.00, 1.00, 12.50\r\n");
}

TEST_F(ResultFilesTest, MeterFileBytesCoverAllSixMeters) {
    EXPECT_EQ(TemperatureResultFiles::MeterFileText(source()),
        std::string(", , , Test #0, , , Test #1, , , Test #2, , , Test #3, , , Test #4, , , Test #5, , \r\n") +
            "-40.00, 0.00, , 1, 2.5, V, 1, 0, , 1, 0, , 1, .000123, mA, 1, 0, , 1, 0, \r\n");
}

// Cell (t, k) holds t * 10 + k in Mean and t * 100 + k for meter 0. Each file's data lines
// therefore go through every step of plan row 1 before row 2: 11, 12, 13, then 21, 22, 23.
TEST_F(ResultFilesTest, RowsRunOverPlanRowsThenSteps) {
    store.PlanTemperature[2] = -30.0;
    store.PlanHumidity[2] = 0.0;
    for (int t = 1; t <= 2; ++t)
        for (int k = 1; k <= 3; ++k) {
            store.Mean.at(t, k) = t * 10 + k;
            meters[0].Value(t, k) = t * 100 + k;
        }
    const auto s = source(2, 3);
    const struct {
        std::string text;
        std::size_t headerLines;
        std::vector<std::string> starts;
    } files[] = {
        {TemperatureResultFiles::RunFileText(s), 2,
            {"-40.00, 0.00, 1, 11.00", "-40.00, 0.00, 2, 12.00", "-40.00, 0.00, 3, 13.00", "-30.00, 0.00, 1, 21.00",
                "-30.00, 0.00, 2, 22.00", "-30.00, 0.00, 3, 23.00"}},
        {TemperatureResultFiles::SummaryFileText(s), 2, {"1, 11.00", "2, 12.00", "3, 13.00", "1, 21.00", "2, 22.00", "3, 23.00"}},
        {TemperatureResultFiles::MeterFileText(s), 1,
            {"-40.00, 0.00, , 1, 101, ", "-40.00, 0.00, , 2, 102, ", "-40.00, 0.00, , 3, 103, ", "-30.00, 0.00, , 1, 201, ",
                "-30.00, 0.00, , 2, 202, ", "-30.00, 0.00, , 3, 203, "}},
    };
    for (const auto& f : files) {
        const auto lines = platform::splitTextLines(f.text);
        ASSERT_EQ(lines.size(), f.headerLines + 6) << f.text;
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_TRUE(lines[f.headerLines + i].starts_with(f.starts[i])) << lines[f.headerLines + i];
    }
}

// With StepCount 0, only header lines are written: two for the run and summary files, one for the
// meter file.
TEST_F(ResultFilesTest, NoStepsGivesHeaderLinesOnly) {
    const auto s = source(2, 0);
    EXPECT_EQ(countLines(TemperatureResultFiles::RunFileText(s)), 2);
    EXPECT_EQ(countLines(TemperatureResultFiles::SummaryFileText(s)), 2);
    EXPECT_EQ(countLines(TemperatureResultFiles::MeterFileText(s)), 1);
}

// Each case is too large for the (4, 5) tables or is negative. SaveOutA and ENSaveClick both
// refuse it, and ENSaveClick reports it through its Summary error. The old QmTEMPA.CSV is kept,
// and the other two files are never created.
TEST_F(ResultFilesTest, PlanLargerThanTablesIsRefusedAndNothingWritten) {
    TemperatureResultFiles files(dir.path());
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("QmTEMPA.CSV"), "old"));
    for (auto [rows, steps] : {std::pair{4, 1}, std::pair{1, 5}, std::pair{-1, 1}}) {
        auto s = source(rows, steps);
        EXPECT_FALSE(files.SaveOutA(s).Ok);
        auto saved = files.ENSaveClick(s, true);
        EXPECT_FALSE(saved.Ok());
        EXPECT_FALSE(saved.Summary.Error.empty());
    }
    EXPECT_EQ(fileText(dir.file("QmTEMPA.CSV")), "old");
    EXPECT_FALSE(fs::exists(dir.file("QmTEMPB.CSV")));
    EXPECT_FALSE(fs::exists(dir.file("QmTEMPBryMen.CSV")));
}

// The flag tells ENSaveClick whether to write the meter file as well. With false, Meters stays
// empty and an existing meter file is left untouched. The summary file gets SummaryFileText in
// both cases.
TEST_F(ResultFilesTest, SaveDataWritesMeterFileUnlessOnlyAdcIsMeasured) {
    TemperatureResultFiles files(dir.path());
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("QmTEMPBryMen.CSV"), "keep me"));
    auto adcOnly = files.ENSaveClick(source(), false);
    EXPECT_TRUE(adcOnly.Ok());
    EXPECT_FALSE(adcOnly.Meters.has_value());
    EXPECT_EQ(fileText(dir.file("QmTEMPBryMen.CSV")), "keep me");
    EXPECT_EQ(fileText(dir.file("QmTEMPB.CSV")), TemperatureResultFiles::SummaryFileText(source()));

    auto both = files.ENSaveClick(source(), true);
    ASSERT_TRUE(both.Ok());
    EXPECT_EQ(fileText(dir.file("QmTEMPBryMen.CSV")), TemperatureResultFiles::MeterFileText(source()));
}

// A folder in place of the file makes it unwritable, as a file held open
// elsewhere does on the bench computers.
struct FallbackCase {
    // The name made unwritable by putting a folder in its place.
    const char* blocked;
    // The name the text must be written to instead.
    const char* over;
    // True tests SaveMeters, false tests SaveSummary.
    bool meters;
};
// Names a case by its blocked file in gtest output.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.blocked; }

class ResultFileFallback : public ResultFilesTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ResultFileFallback, UnwritableFileGoesToOverNameAndSecondFailureIsReported) {
    const FallbackCase c = GetParam();
    // A folder that holds an entry cannot be replaced by a file, so writing to this name fails.
    fs::create_directories(dir.file(c.blocked) / "held");
    TemperatureResultFiles files(dir.path());
    auto save = [&] { return c.meters ? files.SaveMeters(source()) : files.SaveSummary(source()); };
    const std::string want = c.meters ? TemperatureResultFiles::MeterFileText(source())
                                      : TemperatureResultFiles::SummaryFileText(source());

    auto outcome = save();
    ASSERT_TRUE(outcome.Ok) << outcome.Error;
    // Written names the OVER file, so the caller learns where the data went.
    EXPECT_EQ(outcome.Written, dir.file(c.over));
    EXPECT_EQ(fileText(dir.file(c.over)), want);

    // With the OVER name blocked as well, the save fails and reports an error rather than trying
    // another name.
    fs::remove(dir.file(c.over));
    fs::create_directories(dir.file(c.over) / "held");
    outcome = save();
    EXPECT_FALSE(outcome.Ok);
    EXPECT_FALSE(outcome.Error.empty());
}

// The case names Meters and Summary come from the meters flag.
INSTANTIATE_TEST_SUITE_P(Files, ResultFileFallback,
    ::testing::Values(FallbackCase{"QmTEMPB.CSV", "QmTEMPFOVER.CSV", false},
        FallbackCase{"QmTEMPBryMen.CSV", "QmTEMPBryMenOVER.CSV", true}),
    [](const auto& info) { return std::string(info.param.meters ? "Meters" : "Summary"); });

TEST_F(ResultFilesTest, WriterFailureOnRunFileIsReportedAndOldFileKept) {
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("QmTEMPA.CSV"), "old run"));
    // The writer passed in replaces the real file write. It sets the error and returns false, and
    // that text comes back unchanged as outcome.Error.
    TemperatureResultFiles files(dir.path(), [](const fs::path&, std::string_view, std::string* error) {
        *error = "disk full";
        return false;
    });
    auto outcome = files.SaveOutA(source());
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.Error, "disk full");
    EXPECT_EQ(fileText(dir.file("QmTEMPA.CSV")), "old run");
}

// A file-size limit makes the real write fail part-way, as a full disk does.
TEST_F(ResultFilesTest, WriteFailingPartWayKeepsOldFiles) {
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("QmTEMPA.CSV"), "old run"));
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("QmTEMPB.CSV"), "old summary"));
    TemperatureResultFiles files(dir.path());

    // SIGXFSZ is ignored so that going past the limit makes the write call fail instead of ending
    // the process. The 16-byte limit is smaller than either file, so each write fails part-way.
    // The limit and handler are restored before any check, so a failed expectation cannot leave
    // them in place.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto run = files.SaveOutA(source());
    auto summary = files.SaveSummary(source());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(run.Ok);
    EXPECT_FALSE(summary.Ok);
    EXPECT_EQ(fileText(dir.file("QmTEMPA.CSV")), "old run");
    EXPECT_EQ(fileText(dir.file("QmTEMPB.CSV")), "old summary");
    // A summary write that fails part-way does not fall back to the OVER name.
    EXPECT_FALSE(fs::exists(dir.file("QmTEMPFOVER.CSV")));
    // Only the two old files are left in the folder, so the failed writes left no partial or
    // temporary file behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2) << "no temporary file may remain";
}

// FormatMeterValue rounds to 8 decimals (12345.123456789 gives 12345.12345679). It drops a leading
// zero before the point and any trailing zeros or bare point, and values that round to zero,
// negative zero included, print as "0".
TEST(MeterValueFormat, DigitPlaceholders) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.0, "0"}, {-0.0, "0"}, {2.5, "2.5"}, {0.5, ".5"}, {-0.5, "-.5"}, {100.0, "100"}, {-3.0, "-3"},
        {12345.123456789, "12345.12345679"}, {1e-9, "0"}, {-1e-9, "0"}, {123456.25, "123456.25"}};
    for (const auto& c : cases)
        EXPECT_EQ(TemperatureResultFiles::FormatMeterValue(c.value), c.text) << c.value;
}

// Slot i holds i, so each printed figure shows which slot it came from; the threshold is 9.
FullSampleSource sampleSource() {
    FullSampleSource s;
    for (int i = ResultSlotArray::kFirst; i <= ResultSlotArray::kLast; ++i)
        s.Slots[i] = i;
    s.Threshold = 9;
    return s;
}

// Grid samples are written 16 to a line, so of 20 samples only -8..7 appear and the last four are
// left out. The figure line takes slot 4 and slots 6..11, skipping 5, with two decimals and no
// spaces, then the threshold.
TEST(FullSampleFile, GridSamplesBytes) {
    FullSampleSource s = sampleSource();
    for (int i = 0; i < 20; ++i)
        s.GridSamples.push_back(i - 8);
    EXPECT_EQ(TemperatureResultFiles::FullSampleFileText(s),
        std::string("-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, \r\n") + kTitles + "\r\n" +
            "4.00,6.00,7.00,8.00,9.00,10.00,11.00,9\r\n");
}

TEST(FullSampleFile, AdcAndTemperatureChannelsBytes) {
    FullSampleSource s = sampleSource();
    s.AdcAndTemp = true;
    s.GridSamples = {99};  // not used with both channels
    for (int i = 0; i < 16; ++i) {
        s.AdcSamples.push_back(i + 0.4);
        s.TempSamples.push_back(-i - 0.6);
    }
    EXPECT_EQ(TemperatureResultFiles::FullSampleFileText(s),
        std::string("0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, \r\n") + kTitles + "\r\n" +
            "4.00,6.00,7.00,8.00,9.00,10.00,11.00,9\r\n" +
            "-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, \r\n" +
            kBig5TempChannelTitles + "\r\n" +
            "12.00,14.00,15.00,16.00,17.00,18.00,19.00\r\n");
}

// Only whole groups of 16 samples are written: 15 give no line, 40 give 2 and 48 give 3. The +2
// counts the title and figure lines.
TEST(FullSampleFile, IncompleteLastGroupIsLeftOut) {
    const struct {
        int samples;
        int sampleLines;
    } cases[] = {{0, 0}, {15, 0}, {16, 1}, {40, 2}, {48, 3}};
    for (const auto& c : cases) {
        FullSampleSource s = sampleSource();
        s.GridSamples.assign(static_cast<std::size_t>(c.samples), 5);
        EXPECT_EQ(countLines(TemperatureResultFiles::FullSampleFileText(s)), c.sampleLines + 2) << c.samples;
    }
}

// SaveTempFile writes TEMP/QmTMP-<counter>.CSV and increments the counter only after a successful
// write. When QmTMP-2 is blocked, the save fails and the counter stays at 2.
TEST(FullSampleFile, RunningNumberMovesOnOnlyAfterAWrite) {
    test::TempDir dir;
    TemperatureResultFiles files(dir.path());
    FullSampleSource s = sampleSource();
    int counter = 0;
    ASSERT_TRUE(files.SaveTempFile(counter, s).Ok);
    auto second = files.SaveTempFile(counter, s);
    ASSERT_TRUE(second.Ok) << second.Error;
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(second.Written, dir.path() / "TEMP" / "QmTMP-1.CSV");
    EXPECT_EQ(fileText(dir.path() / "TEMP" / "QmTMP-0.CSV"), TemperatureResultFiles::FullSampleFileText(s));
    EXPECT_TRUE(fs::exists(dir.path() / "TEMP" / "QmTMP-1.CSV"));

    fs::create_directories(dir.path() / "TEMP" / "QmTMP-2.CSV" / "held");
    EXPECT_FALSE(files.SaveTempFile(counter, s).Ok);
    EXPECT_EQ(counter, 2);
}

// A plain file named TEMP stops the folder from being created. The error names the folder with a
// trailing slash, and the counter keeps its 4.
TEST(FullSampleFile, FolderThatCannotBeCreatedIsReported) {
    test::TempDir dir;
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("TEMP"), "a file, not a folder"));
    TemperatureResultFiles files(dir.path());
    int counter = 4;
    auto outcome = files.SaveTempFile(counter, sampleSource());
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.Error, "Cannot create " + (dir.path() / "TEMP").string() + "/");
    EXPECT_EQ(counter, 4);
}

} // namespace
} // namespace qm::bench
