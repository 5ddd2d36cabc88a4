/*
 * Checks ChipDefinitionReader, which walks definition text line by line. Lines that IsPseudo knows
 * as keywords switch sections or mark options, and the other lines are read by the current
 * section's rules. The results go into the ChipDefinition (ranges, RAM banks, mask and
 * previous-value maps, gain tables, ADC descriptors), the bit, byte and word lists, and the link
 * kind. RecordingDefinitionSink logs what the reader asks of the interface. load runs prepareLoad
 * before readDefinition on the same def, lists and sink each time, so tests can check what a
 * second load resets and what it keeps.
 */
#include "bench/chipdef/definition_reader.h"

#include "tests/bench/chipdef/definition_reader_test_sink.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qm::bench {
namespace {

using test::RecordingDefinitionSink;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class DefinitionReaderTest : public ::testing::Test {
protected:
    DefinitionReadResult load(const std::string& text)
    {
        ChipDefinitionReader reader(def, lists, kind, sink);
        reader.prepareLoad();
        return reader.readDefinition(linesOf(text));
    }
    const TRegField& field(AdcField f) const { return def.field(f); }

    ChipDefinition def;
    RegisterLists lists;
    std::uint16_t kind = 0;
    RecordingDefinitionSink sink;
};

TEST(IsPseudo, NumbersTheKeywordsInTableOrder)
{
    // Keywords match exactly and case-sensitively; anything else, including an empty line, gives
    // 255.
    const std::pair<const char*, int> cases[] = {
        {"#PRODUCT", 1}, {"#REG0", 5}, {"#RAMBANK0", 7}, {"#RAMBANK4", 11}, {"#REGBIT", 12}, {"#REGBIT3", 15},
        {"#REGBYTE", 16}, {"#REGWORD", 17}, {"#REGBITSTR", 22}, {"#REGWORDSTRCN", 27}, {"#ADC0S", 28},
        {"#CMP0S", 30}, {"#PGAINDEX", 31}, {"#GAININDEX", 32}, {"#FLUKE", 33}, {"#REGISTERTEST", 38},
        {"#REGBITS", 255}, {"#product", 255}, {"PRODUCT", 255}, {"", 255},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(IsPseudo(text), code) << text;
}

TEST_F(DefinitionReaderTest, RangesBanksAndMasks)
{
    def.AddrMaskMap[900] = 0x55; // a previous chip's map is rebuilt
    load(R"(#REG0
0 2FH
#REG1
180H 1BFH
#RAMBANK0
40H 4FH
#RAMBANK1
100H 100H
#RAMBANK2
3F0H 0FFFFH
#RAMBANK3
20H 10H
#REGBIT
30H R30 - B C - D E F G
#REGBYTE
31H R31 1FFH
#REGWORD
32H W 33H 0 0F0H 0FH
)");
    EXPECT_EQ(def.Reg0Range.First, 0);
    EXPECT_EQ(def.Reg0Range.Last, 0x2F);
    EXPECT_EQ(def.Reg1Range.First, 0x180);
    EXPECT_EQ(def.Reg1Range.Last, 0x1BF);

    // Bank 0 covers 40H to 4FH inclusive, with mask FF.
    EXPECT_EQ(def.AddrMaskMap[0x3F], 0);
    EXPECT_EQ(def.AddrMaskMap[0x40], 0xFF);
    EXPECT_EQ(def.AddrMaskMap[0x4F], 0xFF);
    EXPECT_EQ(def.AddrMaskMap[0x50], 0);
    EXPECT_EQ(def.AddrMaskMap[0x100], 0) << "a bank whose last equals first sets no mask";
    EXPECT_EQ(def.AddrMaskMap[0x3FF], 0xFF) << "a bank past the image is cut to it";
    EXPECT_EQ(def.AddrMaskMap[900], 0);
    // A REGBIT line names bits 7 down to 0, and "-" marks an unused bit. So "- B C - D E F G"
    // gives 0110 1111 = 6FH.
    EXPECT_EQ(def.AddrMaskMap[0x30], 0x6F);
    // A byte's mask keeps only the low byte of 1FFH.
    EXPECT_EQ(def.AddrMaskMap[0x31], 0xFF);
    // A word line gives high address 32H the mask F0H and low address 33H the mask 0FH.
    EXPECT_EQ(def.AddrMaskMap[0x32], 0xF0);
    EXPECT_EQ(def.AddrMaskMap[0x33], 0x0F);

    // Bank 1 ends where it starts and bank 3 ends below its start, so both are hidden. Bank 4 is
    // never defined and is hidden too.
    EXPECT_EQ(sink.bankVisible[0], 1);
    EXPECT_EQ(sink.bankVisible[1], -1);
    EXPECT_EQ(sink.bankVisible[2], 1);
    EXPECT_EQ(sink.bankVisible[3], -1);
    EXPECT_EQ(sink.bankVisible[4], -1);
}

TEST_F(DefinitionReaderTest, SelectedBankAndPageFallBackWhenTheyDoNotExist)
{
    struct Case {
        int bank, page, wantBank, wantPage;
    };
    // Only bank 2 and page 1 exist here. A missing or out-of-range bank or page falls back to 0,
    // and 0 stays 0 even though bank 0 does not exist.
    const Case cases[] = {{1, 1, 0, 1}, {2, 2, 2, 0}, {4, 3, 0, 0}, {7, -1, 0, 0}, {-3, 9, 0, 0}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        def.RamBank = c.bank;
        def.RegPage = c.page;
        load(R"(#RAMBANK1
100H 100H
#RAMBANK2
200H 2FFH
#REGBIT1
10H P1 A B C D E F G H
)");
        EXPECT_EQ(def.RamBank, c.wantBank) << c.bank;
        EXPECT_EQ(def.RegPage, c.wantPage) << c.page;
        ASSERT_FALSE(sink.rebuiltPages.empty());
        // The page grid is rebuilt for the page chosen after the fallback.
        EXPECT_EQ(sink.rebuiltPages.back(), c.wantPage);
    }
}

TEST_F(DefinitionReaderTest, BitRegistersFillPagesAndTheirDescriptions)
{
    def.AddrPrevMap[0x10] = 0x99;
    def.AddrPrevMap[0x50] = 0x77;
    // Under REGBITSTR, an address picks a register. Its first quoted line describes the register
    // and the next eight describe its bits in order, so a ninth is dropped. An unknown address
    // keeps the target, and lines without a leading quote are skipped.
    load(R"(; before the first section: ignored
10H ignored
#REGBIT
10h adccn0 enldo ldo1 ldo0 refos inosc adcen - -
11H ADCCN1 ENRB FRB OSR1 OSR0 INX1 INX0 SDOH TS
#REGBIT2
12H P2REG A B C D E F G H
#REGBITSTR
11H
"ADC control 1
"bit seven"
"b6
"b5
"b4
"b3
"b2
"b1
"b0
"one too many
77H
"still ADCCN1: nothing more is taken
10H
"ADC control 0
not a description
"enable"
)");
    // REGBIT fills page 0 and REGBIT2 fills page 2. Names are taken in capitals, and Bits[0] is
    // the first bit named on the line.
    ASSERT_EQ(lists.BitRegList.Count(), 3);
    EXPECT_EQ(def.BitPageCounts, (std::array<std::int32_t, 4>{2, 0, 1, 0}));
    EXPECT_EQ(sink.pageVisible, (std::array<int, 4>{1, -1, 1, -1}));

    const BitRegisterEntry* r0 = lists.BitRegList.Items(0);
    EXPECT_EQ(r0->Name, "ADCCN0");
    EXPECT_EQ(r0->Address, 0x10);
    EXPECT_EQ(r0->Bits[0].Name, "ENLDO");
    EXPECT_EQ(r0->Bits[7].Name, "-");
    EXPECT_EQ(r0->Description, "ADC control 0");
    EXPECT_EQ(r0->Bits[0].Description, "enable\"") << "the closing quote is part of the text";
    // The previous-value map is cleared at the listed register's address, while 50H, which no line
    // names, keeps its value.
    EXPECT_EQ(def.AddrPrevMap[0x10], 0);
    EXPECT_EQ(def.AddrPrevMap[0x50], 0x77);

    const BitRegisterEntry* r1 = lists.BitRegList.Items(1);
    EXPECT_EQ(r1->Description, "ADC control 1");
    EXPECT_EQ(r1->Bits[0].Description, "bit seven\"");
    EXPECT_EQ(r1->Bits[7].Description, "b0");
}

TEST_F(DefinitionReaderTest, UnmatchedAddressKeepsThePreviousBitTarget)
{
    load(R"(#REGBIT
10H R A B C D E F G H
#REGBITSTR
10H
"register
"b7
55H
"b6
)");
    const BitRegisterEntry* r = lists.BitRegList.Items(0);
    // 55H names no register, so b6 still goes to R, as its second bit.
    EXPECT_EQ(r->Bits[0].Description, "b7");
    EXPECT_EQ(r->Bits[1].Description, "b6");
}

TEST_F(DefinitionReaderTest, ByteAndWordRegistersGoToGridsAndDescriptionsNameThem)
{
    std::string text = "#REGBYTE\n";
    for (int i = 0; i < 10; ++i)
        text += std::to_string(0x40 + i) + " B" + std::to_string(i) + " 0FFH\n";
    text += R"(#REGWORD
24H TMR 25H 0 0FFH 0FFH
#REGBYTESTR
64
"first byte
"first byte, renamed
65
#REGWORDSTR
2425H
"timer count
)";
    load(text);
    ASSERT_EQ(lists.ByteRegList.Count(), 10);
    // Decimal 64 is 40H, and a second quoted line replaces the first. A byte with no description
    // keeps an empty name, while the grid shows the name from its REGBYTE line.
    EXPECT_EQ(lists.ByteRegList.Items(0)->Name, "first byte, renamed");
    EXPECT_EQ(lists.ByteRegList.Items(1)->Name, "");
    EXPECT_EQ(lists.ByteRegList.Items(9)->Address, 0x40 + 9);
    EXPECT_EQ(sink.gridRows[RegisterGrid::Byte], 4);
    EXPECT_EQ(sink.cell(RegisterGrid::Byte, 0, 0), "B0");
    EXPECT_EQ(sink.cell(RegisterGrid::Byte, 8, 0), "B8");
    EXPECT_EQ(sink.cell(RegisterGrid::Byte, 0, 2), "B9");

    ASSERT_EQ(lists.WordRegList.Count(), 1);
    // A word's description address joins its high and low addresses: 2425H.
    EXPECT_EQ(lists.WordRegList.Items(0)->HighAddress, 0x24);
    EXPECT_EQ(lists.WordRegList.Items(0)->LowAddress, 0x25);
    EXPECT_EQ(lists.WordRegList.Items(0)->Name, "timer count");
    EXPECT_EQ(sink.gridRows[RegisterGrid::Word], 2);
    EXPECT_EQ(sink.cell(RegisterGrid::Word, 0, 0), "TMR");
}

TEST_F(DefinitionReaderTest, RepeatedOrOutOfOrderSectionsNeverPointPastTheLists)
{
    load(R"(#REGBITSTR
10H
"described before the register exists
#REGBIT
10H A a b c d e f g h
11H B a b c d e f g h
#REGBIT1
12H C a b c d e f g h
#REGBITSTR
12H
#REGBIT
13H D a b c d e f g h
#REGBITSTR
"no target left: ignored
#REGBYTE
20H X 0FFH
#REGBYTESTR
20H
#REGBYTE
#REGBYTESTR
"the byte list was emptied
)");
    // Each #REGBIT restarts the bit list, so only D remains. Descriptions given before their
    // register exists, or with no address chosen, are dropped. An empty #REGBYTE section leaves
    // the byte list empty.
    ASSERT_EQ(lists.BitRegList.Count(), 1);
    EXPECT_EQ(lists.BitRegList.Items(0)->Name, "D");
    EXPECT_EQ(lists.BitRegList.Items(0)->Description, "");
    const auto& counts = def.BitPageCounts;
    EXPECT_LE(counts[0] + counts[1] + counts[2] + counts[3], lists.BitRegList.Count());
    EXPECT_EQ(lists.ByteRegList.Count(), 0);
}

TEST_F(DefinitionReaderTest, AFullListStoresNothingMoreAndCountsStayWithIt)
{
    std::string text = "#REGBIT\n";
    for (int i = 0; i < 520; ++i)
        text += std::to_string(i % 1024) + " R a b c d e f g -\n";
    text += "#REGBYTE\n";
    for (int i = 0; i < 520; ++i)
        text += std::to_string(i) + " N 0FH\n";
    load(text);
    // No list stores more than 512 entries.
    EXPECT_EQ(lists.BitRegList.Count(), 512);
    EXPECT_EQ(def.BitPageCounts[0], 512);
    EXPECT_EQ(lists.ByteRegList.Count(), 512);
    EXPECT_EQ(def.AddrMaskMap[515], 0x0F) << "maps still follow every line";
}

TEST_F(DefinitionReaderTest, AddressesOutsideTheImageTouchNoMap)
{
    const auto before = def.AddrPrevMap;
    load(R"(#REGBIT
400H HIGH a b c d e f g h
0FFFFH TOP a b c d e f g h
#REGBYTE
1024 OUT 0FFH
#REGWORD
2000 W 3000 0 0FFH 0FFH
)");
    EXPECT_EQ(def.AddrPrevMap, before);
    for (const auto m : def.AddrMaskMap)
        ASSERT_EQ(m, 0);
    EXPECT_EQ(lists.BitRegList.Count(), 2);
    // Registers from 400H up still enter the list with their addresses, but they lie outside the
    // maps.
    EXPECT_EQ(lists.BitRegList.Items(1)->Address, 0xFFFF);
}

TEST_F(DefinitionReaderTest, AdcFieldsFillDescriptorsAndEnableTheirControls)
{
    load(R"(#ADC0S
30H ADCEN 1 2
30H LDO 2 5
31H INX 1 2
31H REFOS 0 4
32H PGA 3 5
34H ADCOH 8 3
35H adcom
36H ADCOL
37H NOSUCH 1 1
#OP0S
40H OP0P 1 1 ON OFF
#CMP0S
41H CPIH CAPTION 1 1
)");
    // An ADC line gives address, width and shift, and sets Defined. Names are taken in any case,
    // and unknown names such as NOSUCH are skipped.
    EXPECT_EQ(field(AdcField::ADCEN).Address, 0x30);
    EXPECT_EQ(field(AdcField::ADCEN).Width, 1);
    EXPECT_EQ(field(AdcField::ADCEN).Shift, 2);
    EXPECT_EQ(field(AdcField::ADCEN).Defined, 1);
    EXPECT_EQ(field(AdcField::LDO).Width, 2);
    EXPECT_EQ(field(AdcField::LDO).Shift, 5);
    EXPECT_EQ(field(AdcField::PGA).Address, 0x32);

    EXPECT_EQ(field(AdcField::ADCOH).Address, 0x34);
    EXPECT_EQ(field(AdcField::ADCOH).Width, 0) << "result bytes take only address and flag";
    EXPECT_EQ(field(AdcField::ADCOM).Address, 0x35);
    EXPECT_EQ(field(AdcField::ADCOM).Defined, 1);
    EXPECT_EQ(field(AdcField::FRB).Defined, 0);

    // The OP0S and CMP0S lines add nothing to this set.
    const std::set<std::string> expected = {"PENADC", "TXLDO", "INX00", "INX01", "TXINX", "TXPGAGNS"};
    EXPECT_EQ(sink.enabled, expected) << "REFOS of width 0 enables nothing";
}

TEST_F(DefinitionReaderTest, DescriptorsSurviveALoadThatDoesNotNameThem)
{
    load("#ADC0S\n30H ADCEN 1 7\n#REGWORD\n24H W 25H 0 0FFH 0FFH\n#PRODUCT\nQM7206\n");
    const auto first = field(AdcField::ADCEN);
    load("#PRODUCT\n52R41\n#REGBIT\n10H R a b c d e f g h\n");
    // The ADC descriptor from the first load outlives prepareLoad, while the product name is
    // replaced.
    EXPECT_EQ(field(AdcField::ADCEN).Address, first.Address);
    EXPECT_EQ(field(AdcField::ADCEN).Defined, 1);
    EXPECT_EQ(lists.WordRegList.Count(), 1) << "no #REGWORD: the word list is kept";
    EXPECT_EQ(def.ProductName, "52R41");
}

TEST_F(DefinitionReaderTest, ReadingTheSameChipTwiceGivesTheSameTables)
{
    const std::string text = R"(#REGBIT
10H R a b c d e f g -
#REGBYTE
20H B 0FH
#RAMBANK0
40H 7FH
#ADC0S
10H ENLDO 1 7
#PGAINDEX
1 2 3 4 5 6 7 8
)";
    const auto firstResult = load(text);
    const ChipDefinition first = def;
    const int bits = lists.BitRegList.Count();
    const auto secondResult = load(text);
    // The second read must rebuild the maps, gain tables and page counts from scratch rather than
    // add to them.
    EXPECT_EQ(def.AddrMaskMap, first.AddrMaskMap);
    EXPECT_EQ(def.PgaGainTable, first.PgaGainTable);
    EXPECT_EQ(def.BitPageCounts, first.BitPageCounts);
    EXPECT_EQ(lists.BitRegList.Count(), bits);
    EXPECT_EQ(firstResult.adcSectionMet, secondResult.adcSectionMet);
}

TEST_F(DefinitionReaderTest, GainTablesStoreOneForZeroAndDefaultToOne)
{
    load("#PGAINDEX\n1 2 4 8 16 32 64 0\n#GAININDEX\n256 3\n");
    // A zero in the gain table is stored as 1.
    EXPECT_EQ(def.PgaGainTable, (std::array<std::uint8_t, 8>{1, 2, 4, 8, 16, 32, 64, 1}));
    // 256 keeps its low byte (0, stored as 1); missing fields reuse the last number.
    EXPECT_EQ(def.AdgnGainTable, (std::array<std::uint8_t, 4>{1, 3, 3, 3}));

    load("#PRODUCT\nX\n");
    // A load without gain sections sets every gain back to 1.
    EXPECT_EQ(def.PgaGainTable, (std::array<std::uint8_t, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(def.AdgnGainTable, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
}

TEST_F(DefinitionReaderTest, UnreadableNumbersTakeTheNumberParsedLast)
{
    load(R"(#REG0
10H XYZ
#REG1
FFH 1AB
#RAMBANK0
0 12B
)");
    // XYZ, FFH and 1AB all fail to read and take 10H, the last number read, even in a later
    // section.
    EXPECT_EQ(def.Reg0Range.First, 0x10);
    EXPECT_EQ(def.Reg0Range.Last, 0x10);
    EXPECT_EQ(def.Reg1Range.First, 0x10);
    EXPECT_EQ(def.Reg1Range.Last, 0x10);
    EXPECT_EQ(def.RamBankRange[0].Last, 0) << "12B is binary with a bad digit: 0";
}

TEST_F(DefinitionReaderTest, ProductSetsCaptionAndSpecialLinkFor52R40)
{
    load("#PRODUCT\n52r40 ; the 2K part\n\n");
    EXPECT_EQ(def.ProductName, "52R40");
    EXPECT_EQ(kind, 2);
    // The product name is taken in capitals without its trailing comment, and the caption is sent
    // twice.
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"52R40Register", "52R40Register"}));

    kind = 5;
    load("#PRODUCT\nQM7206\n");
    EXPECT_EQ(kind, 5) << "only 52R40 changes the link kind";
    kind = 2;
    load("#PRODUCT\nQM7206\n");
    EXPECT_EQ(kind, 2) << "nor is it ever set back";
}

TEST_F(DefinitionReaderTest, OptionalItemsAreHiddenThenShownByTheirKeywords)
{
    load(R"(#REGBYTE
20H A 0FH
#FLUKE
21H B 0FH
#CHAMBER extra words are ignored
#REGISTERTEST
)");
    // There is one photo check per load. Groups whose keywords are absent stay hidden, and extra
    // words after #CHAMBER still match it.
    EXPECT_EQ(sink.photoChecks, 1);
    EXPECT_TRUE(sink.shown(OptionalGroup::Fluke));
    EXPECT_TRUE(sink.shown(OptionalGroup::Chamber));
    EXPECT_TRUE(sink.shown(OptionalGroup::RegisterTest));
    EXPECT_FALSE(sink.shown(OptionalGroup::Power));
    EXPECT_FALSE(sink.shown(OptionalGroup::Enob));
    EXPECT_FALSE(sink.shown(OptionalGroup::Continue));
    EXPECT_EQ(lists.ByteRegList.Count(), 2) << "lines after #FLUKE still belong to #REGBYTE";
}

TEST_F(DefinitionReaderTest, ReportsWhetherAnAdcSectionWasMet)
{
    // An #ADC0S line counts even with no field lines after it.
    EXPECT_FALSE(load("#PRODUCT\nX\n").adcSectionMet);
    EXPECT_TRUE(load("#ADC0S\n").adcSectionMet);
}

TEST(OptionalGroups, NameTheirMenuItemsAndControls)
{
    EXPECT_EQ(OptionalGroupContents(OptionalGroup::Fluke).menuItems.size(), 3u);
    EXPECT_EQ(OptionalGroupContents(OptionalGroup::Chamber).optionControls()[1], "ChamberCOM");
    EXPECT_EQ(OptionalGroupContents(OptionalGroup::RegisterTest).menuItems[0], "Memu_File");
    // Every group's keyword must be one that IsPseudo recognises.
    for (int g = 0; g < kOptionalGroupCount; ++g)
        EXPECT_NE(IsPseudo(OptionalGroupContents(static_cast<OptionalGroup>(g)).keyword), kKwNone);
}

} // namespace
} // namespace qm::bench
