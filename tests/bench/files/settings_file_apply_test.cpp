/*
 * Tests how stored settings become bench state and back: the lookup tables that turn list indexes
 * into divisors and sample counts, ApplySettings and CollectSettings, and LoadConfig with its
 * chip-loading callback. The fixture runs LoadConfig on a settings file in a temporary folder. It
 * passes a lambda that records the interface kind at the moment LoadConfig calls it and then loads
 * the selected chip from the include folder into the definition and register lists. Because of
 * that order, kindSeenByLoad shows the link that was set before the chip was read. It stays -1
 * when LoadConfig never calls the lambda.
 */
#include "bench/core/bench_state.h"
#include "bench/files/settings_file_apply.h"

#include "platform/text_file.h"
#include "tests/bench/chipdef/definition_reader_test_sink.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

namespace fs = std::filesystem;

TEST(SettingsApply, OutputBitsDivisor)
{
    // These cases follow divisor = 2^(16 - index): index 7 gives 2^9 = 512 and index 8 gives 2^8 =
    // 256. Index 16 gives 1.
    const std::pair<int, int> cases[] = {{0, 65536}, {7, 512}, {8, 256}, {16, 1}};
    for (const auto& [index, divisor] : cases)
        EXPECT_EQ(AdcDivisorForIndex(index, 0), divisor) << index;
    // An index outside the table returns the divisor passed in unchanged: 33 for index 17 and 0
    // for index -1.
    EXPECT_EQ(AdcDivisorForIndex(17, 33), 33) << "other indexes leave the divisor";
    EXPECT_EQ(AdcDivisorForIndex(-1, 0), 0);
    // UsableAdcDivisor turns a zero divisor into 1 and passes any other value through, as 256
    // shows.
    EXPECT_EQ(UsableAdcDivisor(0), 1);
    EXPECT_EQ(UsableAdcDivisor(256), 256);
}

TEST(SettingsApply, AnalysisListIndexes)
{
    // The sample count is 32 * 2^index, so index 11 gives 32 * 2048 = 65536. Index 12 and index -1
    // give an empty optional.
    EXPECT_EQ(SampleCountForIndex(0), 32);
    EXPECT_EQ(SampleCountForIndex(11), 65536);
    EXPECT_FALSE(SampleCountForIndex(12).has_value());
    EXPECT_FALSE(SampleCountForIndex(-1).has_value());
    // ShiftDivisorForIndex uses the same 2^(16 - index) rule as the output-bits table and accepts
    // indexes 0 through 16 only.
    EXPECT_EQ(ShiftDivisorForIndex(0), 65536); // 8 bits
    EXPECT_EQ(ShiftDivisorForIndex(16), 1);    // 24 bits
    EXPECT_FALSE(ShiftDivisorForIndex(17).has_value());

    // Counts below 256 (128 and 0) and above 65536 (70000) become 256, while 256 and 65536 are
    // kept.
    const std::pair<int, int> counts[] = {{128, 256}, {70000, 256}, {256, 256}, {65536, 65536}, {0, 256}};
    for (const auto& [stored, normalised] : counts) {
        Acquisition acq;
        acq.SampleCount = stored;
        NormaliseSampleCount(acq);
        EXPECT_EQ(acq.SampleCount, normalised) << stored;
    }
}

// Only the chip, link, page, bank, output-bits, point, scale and register-set fields are set here.
// The baud, COM and parity indexes come out as the forced values 5, 15 and 0.
TEST(SettingsApply, ApplyThenCollectKeepsTheChoices)
{
    QmSettings s;
    s.ChipIndex = 1;
    s.InterfaceKind = 2;
    s.RegPage = 3;
    s.RamBank = 2;
    s.AdcOutBitsIndex = 16;
    s.NPointIndex = 3;
    s.ScaleIndex = 8;
    s.ScaleRegSet = {1, 2, 3, 4, 5, 6};
    s.DmmRegSet = {11, 12, 13, 14, 15, 16};
    BenchState bench;
    ChipDefinition def;
    ApplySettings(s, bench, def);
    EXPECT_EQ(bench.ChipState.ChipIndex, 1);
    EXPECT_EQ(bench.ChipState.BaudIndex, 5);
    EXPECT_EQ(bench.ChipState.ComIndex, 15);
    EXPECT_EQ(bench.ChipState.ParityIndex, 0);
    EXPECT_EQ(def.RegPage, 3);
    EXPECT_EQ(def.RamBank, 2);
    // The derived values: output-bits index 16 gives AdcDivisor 2^0 = 1, NPointIndex 3 gives 32 *
    // 2^3 = 256 samples, and ScaleIndex 8 gives ShiftDivisor 2^8 = 256.
    EXPECT_EQ(bench.Acq.AdcDivisor, 1);
    EXPECT_EQ(bench.Acq.SampleCount, 256);
    EXPECT_EQ(bench.Acq.ShiftDivisor, 256);
    EXPECT_EQ(bench.Acq.ScaleRegSet, s.ScaleRegSet);
    EXPECT_EQ(bench.Acq.DmmRegSet, s.DmmRegSet);

    // Page 3 and bank 2 were kept above. Page 4 and bank -1 are out of range, and each becomes 0
    // rather than the nearest allowed value.
    QmSettings outside = s;
    outside.RegPage = 4;
    outside.RamBank = -1;
    ChipDefinition clamped;
    ApplySettings(outside, bench, clamped);
    EXPECT_EQ(clamped.RegPage, 0);
    EXPECT_EQ(clamped.RamBank, 0);

    // These changes are made to the bench and the definition after the apply. CollectSettings must
    // read them from there, so `out` shows chip 0, bank 1 and the new register byte, plus the
    // bench's baud index 5.
    bench.ChipState.ChipIndex = 0;
    def.RamBank = 1;
    bench.Acq.DmmRegSet[0] = 9;
    QmSettings out = s;
    CollectSettings(out, bench, def);
    EXPECT_EQ(out.ChipIndex, 0);
    EXPECT_EQ(out.RamBank, 1);
    EXPECT_EQ(out.DmmRegSet[0], 9);
    EXPECT_EQ(out.BaudIndex, 5);
}

class ConfigStartupTest : public ::testing::Test {
protected:
    ConfigStartup start()
    {
        return LoadConfig(cfg, settings, bench, def, [this] {
            kindSeenByLoad = bench.ChipState.InterfaceKind;
            chip = LoadSelectedChip(include, bench, def, lists, settings, sink);
        });
    }

    qm::test::TempDir dir;
    fs::path cfg = dir.file("QmADC.cfg");
    // Tests that build their own chip list replace this folder before calling start().
    fs::path include = fs::path(QM_SHIPPED_INCLUDE_DIR);
    QmSettings settings;
    BenchState bench;
    ChipDefinition def;
    RegisterLists lists;
    test::RecordingDefinitionSink sink;
    ChipLoadResult chip;
    // -1 is not a link kind, so it marks that the load callback never ran.
    int kindSeenByLoad = -1;
};

// With no file present, LoadConfig writes the defaults, reads them back and applies them. Chip 0
// is therefore the QM7206, loaded on the QM7200 link. The default output-bits index 7 gives 2^9 =
// 512.
TEST_F(ConfigStartupTest, EmptyProgramFolderWritesReadsAndLoadsChipZeroOnTheQm7200Link)
{
    const auto r = start();
    EXPECT_TRUE(r.file.created);
    EXPECT_TRUE(r.applied);
    EXPECT_TRUE(fs::exists(cfg));
    EXPECT_EQ(kindSeenByLoad, kLinkQm7200);
    EXPECT_TRUE(chip.loaded) << chip.problem;
    EXPECT_EQ(def.ProductName, "QM7206");
    EXPECT_EQ(bench.ChipState.InterfaceKind, kLinkQm7200);
    EXPECT_EQ(bench.Acq.AdcDivisor, 512) << "output bits index 7: 15 bits";
}

// The stored chip index 1 selects the 52R40, and the link is still QM7200 after the start.
TEST_F(ConfigStartupTest, A52R40ChipStillStartsOnTheQm7200Link)
{
    QmSettings stored;
    stored.ChipIndex = 1;
    ASSERT_TRUE(SaveSettingsFile(cfg, stored));
    start();
    EXPECT_EQ(def.ProductName, "52R40");
    EXPECT_EQ(bench.ChipState.InterfaceKind, kLinkQm7200);
}

// A V1.2 header is not accepted. Nothing is applied and a problem is reported, the callback never
// runs, and the link stays RS232. The divisor keeps its initial 0, and the old bytes stay in the
// file.
TEST_F(ConfigStartupTest, AnotherFirstLineLeavesTheLinkOnRs232AndLoadsNoChip)
{
    ASSERT_TRUE(platform::writeFileAtomically(cfg, "QM720x ENOB V1.2\r\n   1   2   3   4   5\r\n"));
    settings.ChipIndex = 0;
    const auto r = start();
    EXPECT_FALSE(r.applied);
    EXPECT_FALSE(r.file.problem.empty());
    EXPECT_EQ(kindSeenByLoad, -1) << "no chip definition is loaded";
    EXPECT_EQ(bench.ChipState.InterfaceKind, kLinkRs232);
    EXPECT_EQ(settings.ChipIndex, 0);
    EXPECT_EQ(bench.Acq.AdcDivisor, 0);
    EXPECT_EQ(platform::readFileBytes(cfg).value_or("").substr(0, 16), "QM720x ENOB V1.2") << "left until close";
}

// The one-entry chip list points at a definition with only a product section. Loading it clears
// Flags[2], even though all six flags were saved true. SaveConfig then writes the cleared flag and
// the QM7200 link, as the re-read shows.
TEST_F(ConfigStartupTest, AChipWithoutAnAdcSectionClearsTheThirdFlag)
{
    fs::create_directories(dir.path() / "INCLUDE");
    ASSERT_TRUE(platform::writeFileAtomically(dir.path() / "INCLUDE" / "QmSel.INC", "plain.def P (1K)\r\n"));
    ASSERT_TRUE(platform::writeFileAtomically(dir.path() / "INCLUDE" / "PLAIN.DEF", "#PRODUCT\r\nP\r\n"));
    include = IncludeDirOf(dir.path());
    QmSettings stored;
    stored.Flags = {true, true, true, true, true, true};
    ASSERT_TRUE(SaveSettingsFile(cfg, stored));
    start();
    EXPECT_TRUE(chip.loaded);
    EXPECT_EQ(settings.Flags, (std::array<bool, 6>{true, true, false, true, true, true}));

    std::string problem;
    ASSERT_TRUE(SaveConfig(cfg, settings, bench, def, &problem)) << problem;
    QmSettings again;
    ReadSettingsText(platform::readFileBytes(cfg).value_or(""), again);
    EXPECT_FALSE(again.Flags[2]);
    EXPECT_EQ(again.InterfaceKind, kLinkQm7200);
}

} // namespace
} // namespace qm::bench
