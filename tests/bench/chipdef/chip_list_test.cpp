/*
 * Checks the chip list read from QmSel.INC in the INCLUDE folder, and the loading of the
 * definition it names. ChipListTexts and ReadChipList turn list lines into menu texts, falling
 * back to a repeated default set when the list is missing or unreadable. LoadChipDefinition first
 * resets the definition and the sink, then finds the list and the entry's file regardless of case.
 * It refuses entries that leave the folder or are not regular files, and reports the outcome in a
 * ChipLoadResult. The last test runs over the definitions in QM_SHIPPED_INCLUDE_DIR.
 */
#include "bench/chipdef/chip_list.h"

#include "tests/bench/chipdef/definition_reader_test_sink.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sys/stat.h>

#include <fstream>

namespace qm::bench {
namespace {

namespace fs = std::filesystem;
using test::RecordingDefinitionSink;

fs::path shippedIncludeDir()
{
    return fs::path(QM_SHIPPED_INCLUDE_DIR);
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ChipList, TextsAreFieldsTwoAndThreeUpToTheFirstShortName)
{
    const std::vector<std::string> lines = {
        "; comment lines have no field 1 and end the list only when short",
        "qm7206.def 7206 (16k)",
        "b.def\t52R40\t(2k) ; trailing comment",
        "ab 52R41 (4K)",
        "after.def X Y",
    };
    EXPECT_EQ(ChipListTexts(lines), (std::vector<std::string>{}))
        << "the comment line's field 1 is empty: the list ends at once";
    const std::vector<std::string> body(lines.begin() + 1, lines.end());
    // Each text is field 2, two spaces, then field 3 in capitals; tabs and a trailing comment drop
    // out. "ab" is short enough to end the list but "b.def" is not, so after.def is never reached.
    EXPECT_EQ(ChipListTexts(body), (std::vector<std::string>{"7206  (16K)", "52R40  (2K)"}));
}

TEST(ChipList, MissingFileGivesSixteenRoundsOfTheDefaultTexts)
{
    qm::test::TempDir dir;
    const auto texts = ReadChipList(dir.path());
    // The list is sixteen rounds of four default texts, so texts[3] and texts[63] agree.
    ASSERT_EQ(texts.size(), 64u);
    EXPECT_EQ(texts[0], "52T42 (16k)");
    EXPECT_EQ(texts[3], "52R40  (2k)");
    EXPECT_EQ(texts[63], "52R40  (2k)");
}

TEST(ChipList, DefinitionFileNameIsFieldOneOfLineIndexPlusOne)
{
    const std::vector<std::string> lines = {"a.def X Y", "Sub\\b.Def X Y"};
    // Index 1 picks the second line, in capitals. An index past the end or below zero gives an
    // empty name.
    EXPECT_EQ(DefinitionFileNameFor(lines, 1), "SUB\\B.DEF");
    EXPECT_EQ(DefinitionFileNameFor(lines, 2), "");
    EXPECT_EQ(DefinitionFileNameFor(lines, -1), "");
}

class ChipLoadTest : public ::testing::Test {
protected:
    ChipLoadResult loadChip(int index)
    {
        return LoadChipDefinition(include, index, def, lists, kind, sink);
    }

    qm::test::TempDir dir;
    // Built from dir, which is declared first and so is constructed first.
    fs::path include = dir.path() / "INCLUDE";
    ChipDefinition def;
    RegisterLists lists;
    std::uint16_t kind = 0;
    RecordingDefinitionSink sink;
};

TEST_F(ChipLoadTest, FindsListedFilesWhateverTheirCase)
{
    // Neither the list's case nor the definition's case matches what is on disk, and the entry
    // uses a backslash as its separator.
    writeFile(include / "qmsel.inc", "chips\\Qm52R40.Def 52R40 (2K)\nother.def 7206 (16K)\n");
    writeFile(include / "Chips" / "qm52r40.DEF", "#PRODUCT\n52R40\n#ADC0S\n30H ADCEN 1 2\n");
    const auto result = loadChip(0);
    EXPECT_TRUE(result.loaded) << result.problem;
    EXPECT_TRUE(result.adcSectionMet);
    EXPECT_EQ(def.ProductName, "52R40");
    // The product 52R40 sets the link kind to 2.
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(def.field(AdcField::ADCEN).Address, 0x30);
    EXPECT_EQ(IncludeDirOf(dir.path()), include);
}

TEST_F(ChipLoadTest, MissingFilesEndTheLoadAfterThePreparation)
{
    struct Case {
        const char* list; // nullptr: no chip list at all
        int index;
    };
    const Case cases[] = {{nullptr, 0}, {"missing.def A B\n", 0}, {"a.def A B\n", 3}};
    for (const auto& c : cases) {
        fs::remove_all(include);
        if (c.list)
            writeFile(include / "QmSel.INC", c.list);
        writeFile(include / "a.def", "#PGAINDEX\n9 9 9 9 9 9 9 9\n");
        // The tables are dirtied first, so finding them reset after a failed load proves the
        // preparation ran. The gain 9 in a.def never shows, because that file is never read.
        def.AddrMaskMap.fill(0x11);
        def.PgaGainTable.fill(7);
        sink = RecordingDefinitionSink{};
        const auto result = loadChip(c.index);
        EXPECT_FALSE(result.loaded);
        EXPECT_FALSE(result.problem.empty());
        EXPECT_EQ(def.AddrMaskMap[5], 0);
        EXPECT_EQ(def.PgaGainTable[0], 1);
        EXPECT_EQ(sink.photoChecks, 1);
        EXPECT_EQ(sink.groupVisible[0], -1);
        EXPECT_TRUE(sink.rebuiltPages.empty()) << "nothing past the preparation runs";
    }
}

TEST_F(ChipLoadTest, EntriesOutsideTheDefinitionsFolderAreRefused)
{
    // A definition beside INCLUDE, reachable by ".." or by its absolute path.
    writeFile(dir.path() / "outside.def", "#PRODUCT\nOUTSIDE\n");
    writeFile(include / "sub" / "inside.def", "#PRODUCT\nINSIDE\n");
    const std::string absolute = (dir.path() / "outside.def").string();
    // Parent steps with either separator, an absolute path, a rooted path and a drive letter must
    // all be refused.
    const std::string refused[] = {"..\\outside.def", "../outside.def", "sub\\..\\..\\outside.def", absolute,
        "\\outside.def", "C:\\outside.def"};
    for (const std::string& entry : refused) {
        writeFile(include / "QmSel.INC", entry + " X (2K)\n");
        // Cleared so that an empty name afterwards proves nothing was read.
        def.ProductName.clear();
        const auto result = loadChip(0);
        EXPECT_FALSE(result.loaded) << entry;
        EXPECT_TRUE(result.refused) << entry;
        std::string upper = entry; // the list's names are taken in capitals
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(result.problem.find(upper), std::string::npos) << result.problem;
        EXPECT_EQ(def.ProductName, "") << entry;
    }
    // A "." step stays inside the folder and is accepted.
    writeFile(include / "QmSel.INC", "sub\\.\\inside.def X (2K)\n");
    const auto inside = loadChip(0);
    EXPECT_TRUE(inside.loaded) << inside.problem;
    EXPECT_FALSE(inside.refused);
    EXPECT_EQ(def.ProductName, "INSIDE");
}

TEST_F(ChipLoadTest, AListOrDefinitionThatIsNoRegularFileIsRefusedWithItsReason)
{
    // A FIFO would block the start-up for ever if it were opened for reading.
    fs::create_directories(include);
    ASSERT_EQ(::mkfifo((include / "QmSel.INC").c_str(), 0600), 0);
    auto result = loadChip(0);
    EXPECT_FALSE(result.loaded);
    EXPECT_TRUE(result.unreadable);
    EXPECT_NE(result.problem.find("not a regular file"), std::string::npos) << result.problem;
    // A list that cannot be read falls back to the default texts.
    EXPECT_EQ(ReadChipList(include), DefaultChipListTexts());

    // The FIFO must be removed first, because opening it for writing would block while it has no
    // reader.
    fs::remove(include / "QmSel.INC");
    writeFile(include / "QmSel.INC", "a.def X (2K)\n");
    ASSERT_EQ(::mkfifo((include / "a.def").c_str(), 0600), 0);
    result = loadChip(0);
    EXPECT_FALSE(result.loaded);
    EXPECT_TRUE(result.unreadable);
    EXPECT_NE(result.problem.find("a.def"), std::string::npos) << result.problem;
}

TEST_F(ChipLoadTest, ShippedDefinitionsDriveEveryPanel)
{
    include = shippedIncludeDir();
    const auto texts = ReadChipList(include);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "7206  (16K)");
    EXPECT_EQ(texts[1], "52R40  (2K)");

    // Set to 5 beforehand, so if it is still 5 afterwards, QM7206 left the link kind alone.
    kind = 5;
    auto result = loadChip(0);
    ASSERT_TRUE(result.loaded) << result.problem;
    EXPECT_TRUE(result.adcSectionMet);
    EXPECT_EQ(def.ProductName, "QM7206");
    EXPECT_EQ(kind, 5);
    for (int f = 0; f < kAdcFieldCount; ++f)
        EXPECT_EQ(def.AdcFields[static_cast<std::size_t>(f)].Defined, 1) << AdcFieldName(static_cast<AdcField>(f));
    EXPECT_LE(def.field(AdcField::DCSET).Address, 2) << "the QM7200 link writes registers 0 to 2 only";
    for (int g = 0; g < kOptionalGroupCount; ++g)
        EXPECT_TRUE(sink.shown(static_cast<OptionalGroup>(g)));
    EXPECT_GT(def.BitPageCounts[0], 0);
    EXPECT_GT(def.BitPageCounts[1], 0);
    EXPECT_GT(def.BitPageCounts[2], 0);
    EXPECT_GT(lists.ByteRegList.Count(), 0);
    EXPECT_GT(lists.WordRegList.Count(), 0);
    EXPECT_EQ(lists.BitRegList.Items(0)->Description, "ADC control 0");
    EXPECT_EQ(def.pgaGain(7), 128);
    for (int bank = 0; bank < 4; ++bank)
        EXPECT_TRUE(def.RamBankRange[static_cast<std::size_t>(bank)].exists());

    // The sink is reset so the visibility checks below see only the second load; def and lists
    // carry over from the first.
    sink = RecordingDefinitionSink{};
    result = loadChip(1);
    ASSERT_TRUE(result.loaded) << result.problem;
    EXPECT_EQ(def.ProductName, "52R40");
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(sink.shown(OptionalGroup::Enob));
    EXPECT_FALSE(sink.shown(OptionalGroup::Fluke));
    EXPECT_EQ(def.field(AdcField::ADCOH).Address, 0x34);
    EXPECT_EQ(def.field(AdcField::ENLDO).Address, 0x30);
    EXPECT_EQ(lists.ByteRegList.Items(0)->Name, "ADC result, high byte");
    EXPECT_FALSE(def.RamBankRange[2].exists());
}

} // namespace
} // namespace qm::bench
