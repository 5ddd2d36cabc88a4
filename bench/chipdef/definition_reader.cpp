/*
 * Reads a chip definition file as a small state machine: a keyword line chooses the current
 * section, and every other line goes to that section's routine until the next keyword.
 * readDefinition runs resetForFile, then handleLine for each line, then finishLoad; the caller
 * runs prepareLoad beforehand, even when no file is found. The running state lives in
 * line_.Reader, which CutLIPara keeps from line to line. Results go to the shared ChipDefinition,
 * RegisterLists and interfaceKind references, while the sink is told which controls, grids and
 * buttons to show.
 */
#include "bench/chipdef/definition_reader.h"

#include "bench/core/number_text.h"
#include "bench/chipdef/reg_field.h"

#include <array>

namespace qm::bench {

namespace {

// A keyword's position in this table is its code minus one, so the order must match
// DefinitionKeyword.
constexpr std::array<std::string_view, 38> kKeywords = {
    "#PRODUCT", "#COMPILER", "#ID", "#ROM", "#REG0", "#REG1",
    "#RAMBANK0", "#RAMBANK1", "#RAMBANK2", "#RAMBANK3", "#RAMBANK4",
    "#REGBIT", "#REGBIT1", "#REGBIT2", "#REGBIT3", "#REGBYTE", "#REGWORD", "#REG3BYTE",
    "#STACK", "#SBMADDR", "#SIMIC", "#REGBITSTR", "#REGBYTESTR", "#REGWORDSTR",
    "#REGBITSTRCN", "#REGBYTESTRCN", "#REGWORDSTRCN", "#ADC0S", "#OP0S", "#CMP0S",
    "#PGAINDEX", "#GAININDEX", "#FLUKE", "#POWER", "#ENOB", "#CONTINUE", "#CHAMBER",
    "#REGISTERTEST",
};

constexpr int kBytesPerGridRow = 9;
constexpr int kSelectorButtons = 4;
constexpr std::array<std::string_view, kSelectorButtons> kInxButtons = {"INX00", "INX01", "INX10", "INX11"};

enum DescriptionKind { kDescBit, kDescByte, kDescWord };

bool isValueSection(std::uint16_t s)
{
    // Value sections are codes 3 to 21 and 28 to 32, and their lines need a first token. The
    // product, compiler and description sections also receive comment-only lines, which the
    // description sections need.
    return (s >= kKwId && s <= kKwSimic) || (s >= kKwAdc0s && s <= kKwGainIndex);
}

void cutTo(std::string& text, std::size_t max)
{
    if (text.size() > max)
        text.resize(max);
}

} // namespace

std::uint16_t IsPseudo(std::string_view text)
{
    // The comparison is exact, but tokens are already upper-cased by CutLIPara, so "#adc0s" in a
    // file also matches.
    for (std::size_t i = 0; i < kKeywords.size(); ++i) {
        if (kKeywords[i] == text)
            return static_cast<std::uint16_t>(i + 1);
    }
    return kKwNone;
}

ChipDefinitionReader::ChipDefinitionReader(ChipDefinition& definition, RegisterLists& lists,
    std::uint16_t& interfaceKind, ChipDefinitionSink& sink)
    : def_(definition), lists_(lists), interfaceKind_(interfaceKind), sink_(sink)
{
}

void ChipDefinitionReader::prepareLoad()
{
    sink_.checkAndDisablePhoto();
    for (int g = 0; g < kOptionalGroupCount; ++g)
        sink_.setOptionalGroupVisible(static_cast<OptionalGroup>(g), false);
    def_.PgaGainTable.fill(1);
    def_.AdgnGainTable.fill(1);
    def_.AddrMaskMap.fill(0);
}

void ChipDefinitionReader::resetForFile()
{
    // Clears only what one file defines; the gain tables and mask map are left as prepareLoad set
    // them. ClearLineRec returns Section to 0, so lines before the first keyword are ignored.
    def_.Reg0Range = {};
    def_.Reg1Range = {};
    def_.RamBankRange.fill(AddressRange{});
    def_.BitPageCounts.fill(0);
    for (int bank = 0; bank < kRamBankCount; ++bank)
        sink_.setRamBankVisible(bank, false);
    sink_.resetRegisterGrid(RegisterGrid::Bit, kBytesPerGridRow, 0);
    sink_.resetRegisterGrid(RegisterGrid::Byte, kBytesPerGridRow, 0);
    for (int page = 0; page < kRegisterPageCount; ++page)
        sink_.setRegisterPageButtonVisible(page, false);
    ClearLineRec(line_);
}

DefinitionReadResult ChipDefinitionReader::readDefinition(const std::vector<std::string>& lines)
{
    resetForFile();
    for (const std::string& raw : lines)
        handleLine(raw);
    finishLoad();
    return {line_.Reader.AdcSectionMet};
}

void ChipDefinitionReader::handleLine(const std::string& raw)
{
    CutLIPara(raw, line_);
    const std::uint16_t code = IsPseudo(LineToken(line_, 1));
    if (code != kKwNone)
        handleKeyword(code);
    else
        handleSectionLine(raw);
}

void ChipDefinitionReader::handleKeyword(std::uint16_t code)
{
    auto& st = line_.Reader;
    switch (code) {
    // The flag keywords return before Section is set, so lines after one of them still go to the
    // section that came before it.
    case kKwFluke: sink_.setOptionalGroupVisible(OptionalGroup::Fluke, true); return;
    case kKwPower: sink_.setOptionalGroupVisible(OptionalGroup::Power, true); return;
    case kKwEnob: sink_.setOptionalGroupVisible(OptionalGroup::Enob, true); return;
    case kKwContinue: sink_.setOptionalGroupVisible(OptionalGroup::Continue, true); return;
    case kKwChamber: sink_.setOptionalGroupVisible(OptionalGroup::Chamber, true); return;
    case kKwRegisterTest: sink_.setOptionalGroupVisible(OptionalGroup::RegisterTest, true); return;
    case kKwRegBit:
        // A second "#REGBIT" empties the list again: the page counts and the
        // description target start over with it so that none points past it.
        lists_.BitRegList.Clear();
        st.BitPageCounts.fill(0);
        st.BitTarget = -1;
        break;
    case kKwRegByte:
        lists_.ByteRegList.Clear();
        st.ByteCount = 0;
        st.ByteTarget = -1;
        break;
    case kKwRegWord:
        lists_.WordRegList.Clear();
        st.WordCount = 0;
        st.WordTarget = -1;
        break;
    case kKwAdc0s: st.AdcSectionMet = true; break;
    default: break;
    }
    // "#REGBIT1" to "#REGBIT3" only switch the section, so their entries join the same BitRegList
    // without emptying it.
    st.Section = code;
}

void ChipDefinitionReader::handleSectionLine(const std::string& raw)
{
    const std::uint16_t section = line_.Reader.Section;
    if (section == 0)
        return;
    if (isValueSection(section) && !HasLineToken(line_, 1))
        return;

    switch (section) {
    case kKwProduct: productLine(); break;
    case kKwReg0: rangeLine(def_.Reg0Range); break;
    case kKwReg1: rangeLine(def_.Reg1Range); break;
    case kKwRegByte: byteRegisterLine(); break;
    case kKwRegWord: wordRegisterLine(); break;
    case kKwRegBitStr: descriptionLine(raw, kDescBit); break;
    case kKwRegByteStr: descriptionLine(raw, kDescByte); break;
    case kKwRegWordStr: descriptionLine(raw, kDescWord); break;
    case kKwAdc0s: adcFieldLine(); break;
    case kKwPgaIndex: gainLine(def_.PgaGainTable.data(), kPgaGainCount); break;
    case kKwGainIndex: gainLine(def_.AdgnGainTable.data(), kAdgnGainCount); break;
    default:
        // Codes 7 to 11 give banks 0 to 4, and codes 12 to 15 give bit pages 0 to 3.
        if (section >= kKwRamBank0 && section < kKwRamBank0 + kRamBankCount)
            ramBankLine(section - kKwRamBank0);
        else if (section >= kKwRegBit && section < kKwRegBit + kRegisterPageCount)
            bitRegisterLine(section - kKwRegBit);
        // "#OP0S", "#CMP0S" and the other value sections are accepted and unused.
        break;
    }
}

std::int32_t ChipDefinitionReader::number(int k)
{
    std::int32_t value = 0;
    // A missing or unreadable token yields the last parsed number: for a "#REG0" line holding only
    // "10", both First and Last become 10.
    if (HasLineToken(line_, k) && StrToNumber(LineToken(line_, k), value))
        line_.Reader.LastNumber = value;
    return line_.Reader.LastNumber;
}

void ChipDefinitionReader::mapRegister(std::uint16_t address, std::uint8_t mask)
{
    // Addresses beyond the image have no map entry: nothing is written past it.
    if (address >= kAddressMapSize)
        return;
    def_.AddrMaskMap[address] = mask;
    def_.AddrPrevMap[address] = 0;
}

void ChipDefinitionReader::nameInValueGrid(RegisterGrid grid, std::int32_t& count)
{
    // Nine names to a row pair: the name row, then its emptied value row.
    const int n = count;
    // With count 9, rowPair is 2, the grid grows to 4 rows, row 3 is emptied and the name goes to
    // column 0 of row 2. With count 10 the row count stays, row 3 is emptied again and the name
    // goes to column 1.
    const int rowPair = (n / kBytesPerGridRow) * 2;
    if (n % kBytesPerGridRow == 0)
        sink_.setRegisterGridRowCount(grid, rowPair + 2);
    for (int c = 0; c < kBytesPerGridRow; ++c)
        sink_.setRegisterGridCell(grid, c, rowPair + 1, std::string());
    sink_.setRegisterGridCell(grid, n % kBytesPerGridRow, rowPair, LineToken(line_, 2));
    ++count;
}

void ChipDefinitionReader::productLine()
{
    if (HasLineToken(line_, 1))
        def_.ProductName = LineToken(line_, 1);
    // The caption has no blank between the name and "Register", and a product line without a token
    // keeps the previous name.
    sink_.setRegisterPanelCaption(def_.ProductName + "Register");
    // The comparison sees the upper-cased token, so "52r40" in the file also sets interfaceKind_
    // to 2.
    if (def_.ProductName == "52R40")
        interfaceKind_ = 2;
}

void ChipDefinitionReader::rangeLine(AddressRange& range)
{
    range.First = number16(1);
    range.Last = number16(2);
}

void ChipDefinitionReader::ramBankLine(int bank)
{
    AddressRange& range = def_.RamBankRange[static_cast<std::size_t>(bank)];
    rangeLine(range);
    if (!range.exists())
        return;
    // Bank ends beyond the image are cut to it: nothing is written past the map.
    for (int a = range.First; a <= range.Last && a < kAddressMapSize; ++a)
        def_.AddrMaskMap[static_cast<std::size_t>(a)] = 0xFF;
    sink_.setRamBankVisible(bank, true);
}

void ChipDefinitionReader::bitRegisterLine(int page)
{
    // The page button is shown even when the list is full and the entry is dropped.
    sink_.setRegisterPageButtonVisible(page, true);
    const std::uint16_t address = number16(1);
    std::uint8_t mask = 0xFF;
    BitRegisterEntry entry;
    entry.Name = LineToken(line_, 2);
    entry.Address = address;
    for (int bit = 0; bit < 8; ++bit) { // bit 0 of Bits is bit 7 of the register
        std::string name = LineToken(line_, 3 + bit);
        // Only a "-" token clears a bit; a missing token leaves it set. With "-" as tokens 3 and
        // 10, the mask is 0xFF & ~0x80 & ~0x01 = 0x7E.
        if (name == "-")
            mask = static_cast<std::uint8_t>(mask & ~(0x80u >> bit));
        entry.Bits[static_cast<std::size_t>(bit)].Name = std::move(name);
    }
    mapRegister(address, mask);
    // A full list stores nothing and the page count stays with the list.
    if (lists_.BitRegList.Add(entry) == 0)
        ++line_.Reader.BitPageCounts[static_cast<std::size_t>(page)];
}

void ChipDefinitionReader::byteRegisterLine()
{
    const std::uint16_t address = number16(1);
    // Token 3 is the mask and token 2 is the name shown in the grid; the mask is stored even when
    // the list is full.
    mapRegister(address, number8(3));
    ByteRegisterEntry entry;
    entry.Address = address;
    if (lists_.ByteRegList.Add(entry) == 0)
        nameInValueGrid(RegisterGrid::Byte, line_.Reader.ByteCount);
}

void ChipDefinitionReader::wordRegisterLine()
{
    WordRegisterEntry entry;
    entry.HighAddress = number16(1);
    // If token 3 is missing, the low address repeats the high one, since number falls back to the
    // last parsed value.
    entry.LowAddress = number16(3);
    mapRegister(entry.HighAddress, number8(5));
    mapRegister(entry.LowAddress, number8(6));
    if (lists_.WordRegList.Add(entry) == 0)
        nameInValueGrid(RegisterGrid::Word, line_.Reader.WordCount);
}

void ChipDefinitionReader::descriptionLine(const std::string& raw, int kind)
{
    auto& st = line_.Reader;
    std::int32_t key = 0;
    // A line starting with a number picks the entry that later comment lines describe. A number
    // that matches no entry leaves the previous target in place.
    if (HasLineToken(line_, 1) && StrToNumber(LineToken(line_, 1), key)) {
        st.LastNumber = key;
        const auto k = static_cast<std::uint16_t>(key);
        if (kind == kDescBit) {
            const int index = lists_.BitRegList.IndexOfKey(k);
            if (index >= 0) {
                st.BitTarget = index;
                st.BitDescriptionLines = 0;
            }
        } else if (kind == kDescByte) {
            const int index = lists_.ByteRegList.IndexOfKey(k);
            if (index >= 0)
                st.ByteTarget = index;
        } else {
            const int index = lists_.WordRegList.IndexOfKey(k);
            if (index >= 0)
                st.WordTarget = index;
        }
        return;
    }
    if (!HasComment(line_))
        return;
    // The text is the line as written, without its first character (the quote).
    const std::string text = raw.size() > 1 ? raw.substr(1) : std::string();
    // For a bit register, the first comment line is its description and the next eight go to
    // Bits[0] to Bits[7]. The counter stops at 9, so further lines are ignored until a new number
    // line.
    if (kind == kDescBit) {
        BitRegisterEntry* entry = lists_.BitRegList.Items(st.BitTarget);
        if (!entry)
            return;
        const int n = st.BitDescriptionLines;
        if (n == 0) {
            entry->Description = text;
            cutTo(entry->Description, kRegTextMax);
        } else if (n <= 8) {
            auto& bit = entry->Bits[static_cast<std::size_t>(n - 1)];
            bit.Description = text;
            cutTo(bit.Description, kBitDescriptionMax);
        }
        if (n <= 8)
            ++st.BitDescriptionLines;
    } else if (kind == kDescByte) {
        // Byte and word entries take every comment line as their name, so the last one wins.
        if (ByteRegisterEntry* entry = lists_.ByteRegList.Items(st.ByteTarget)) {
            entry->Name = text;
            cutTo(entry->Name, kRegTextMax);
        }
    } else {
        if (WordRegisterEntry* entry = lists_.WordRegList.Items(st.WordTarget)) {
            entry->Name = text;
            cutTo(entry->Name, kRegTextMax);
        }
    }
}

void ChipDefinitionReader::adcFieldLine()
{
    // Token 2 names the field, token 1 is its address, and tokens 3 and 4 are its width and shift.
    const auto which = AdcFieldByName(LineToken(line_, 2));
    if (!which)
        return;
    TRegField& field = def_.field(*which);
    field.Address = number16(1);
    field.Defined = 1;
    // ADCOH, ADCOM and ADCOL take only an address; their width and shift stay as they were.
    if (*which == AdcField::ADCOH || *which == AdcField::ADCOM || *which == AdcField::ADCOL)
        return;
    field.Width = number8(3);
    field.Shift = number8(4);
    const bool wide = field.Width > 0;

    switch (*which) {
    case AdcField::INOSC: sink_.enableControl("PEXOSC"); break;
    case AdcField::LDO: sink_.enableControl("TXLDO"); break;
    case AdcField::ENLDO: sink_.enableControl("ENLDO"); break;
    case AdcField::REFOS: if (wide) sink_.enableControl("PREFOS"); break;
    case AdcField::SDOH: if (wide) sink_.enableControl("PSDOH"); break;
    case AdcField::CH:
        if (wide) {
            for (const char* name : {"PVINP1", "PVINN1", "PVINP2", "PVINN2"})
                sink_.enableControl(name);
        }
        break;
    case AdcField::TS: sink_.enableControl("PTemp"); break;
    case AdcField::DCSET: if (wide) sink_.enableControl("TXDCSET"); break;
    case AdcField::INX: {
        // Width 0 gives only INX00, width 1 gives INX00 and INX01, and width 2 or more gives all 4
        // buttons.
        const int buttons = SelectorButtonCount(field.Width, kSelectorButtons);
        for (int b = 0; b < buttons; ++b)
            sink_.enableControl(kInxButtons[static_cast<std::size_t>(b)]);
        sink_.enableControl("TXINX");
        break;
    }
    case AdcField::ADGN: if (wide) sink_.enableControl("TXADGN"); break;
    case AdcField::PGA: if (wide) sink_.enableControl("TXPGAGNS"); break;
    case AdcField::FRB: sink_.enableControl("PFRb"); break;
    case AdcField::OSR: sink_.enableControl("COMOSR"); break;
    case AdcField::ENRB: sink_.enableControl("PENRB"); break;
    case AdcField::ADCEN: if (wide) sink_.enableControl("PENADC"); break;
    default: break;
    }
}

void ChipDefinitionReader::gainLine(std::uint8_t* table, int count)
{
    for (int k = 0; k < count; ++k) {
        const std::uint8_t gain = number8(k + 1);
        // A gain of 0, or a number whose low byte is 0 such as 256, is stored as 1. Missing tokens
        // repeat the last number, so "2 4" fills a four-entry table with 2, 4, 4, 4.
        table[k] = gain == 0 ? 1 : gain;
    }
}

void ChipDefinitionReader::finishLoad()
{
    const auto& st = line_.Reader;
    // The page counts are copied only now, so they reflect the last "#REGBIT" list in the file.
    def_.BitPageCounts = st.BitPageCounts;
    // A bank whose range was not read from this file falls back to bank 0.
    if (def_.RamBank < 0 || def_.RamBank >= kRamBankCount
        || !def_.RamBankRange[static_cast<std::size_t>(def_.RamBank)].exists())
        def_.RamBank = 0;
    const int page = def_.RegPage;
    // Only pages 1 to 3 that hold at least one register are kept; any other page becomes 0 before
    // the grid is rebuilt for it.
    if (!(page >= 1 && page <= 3 && st.BitPageCounts[static_cast<std::size_t>(page)] > 0))
        def_.RegPage = 0;
    sink_.rebuildRegisterBitGrid(def_.RegPage);
}

} // namespace qm::bench
