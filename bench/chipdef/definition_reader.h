#pragma once
// The chip definition reader: turns the lines of a chip definition file into
// the register lists, the address maps, the ADC field descriptors, the gain
// tables and the product name, and tells the windows what to show through a
// sink. It reads text already in memory; chip_list.h finds and reads files.
#include "bench/core/chip_definition.h"
#include "bench/chipdef/chip_definition_sink.h"
#include "bench/chipdef/parsed_line.h"
#include "bench/chipdef/register_lists.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bench {

// Section and keyword codes, in the order of the keyword table.
enum DefinitionKeyword : std::uint16_t {
    kKwProduct = 1,
    kKwCompiler,
    kKwId,
    kKwRom,
    kKwReg0,
    kKwReg1,
    kKwRamBank0, // .. kKwRamBank0 + 4
    kKwRegBit = kKwRamBank0 + 5, // 12; pages 1..3 follow
    kKwRegByte = kKwRegBit + 4,  // 16
    kKwRegWord,
    kKwReg3Byte,
    kKwStack,
    kKwSbmAddr,
    kKwSimic,
    kKwRegBitStr, // 22
    kKwRegByteStr,
    kKwRegWordStr,
    kKwRegBitStrCn,
    kKwRegByteStrCn,
    kKwRegWordStrCn,
    kKwAdc0s, // 28
    kKwOp0s,
    kKwCmp0s,
    kKwPgaIndex,
    kKwGainIndex, // 32
    kKwFluke,
    kKwPower,
    kKwEnob,
    kKwContinue,
    kKwChamber,
    kKwRegisterTest, // 38
    kKwNone = 255,
};

// 1 to 38 for the keywords, 255 for any other text (exact comparison).
std::uint16_t IsPseudo(std::string_view text);

struct DefinitionReadResult {
    bool adcSectionMet = false;
};

class ChipDefinitionReader {
public:
    ChipDefinitionReader(ChipDefinition& definition, RegisterLists& lists, std::uint16_t& interfaceKind,
        ChipDefinitionSink& sink);

    // Done at every load before any file is looked at: the opto-coupler box,
    // the optional items hidden, gain tables to 1, the mask map cleared.
    void prepareLoad();

    // Reads a definition file's lines (line ends already removed) and ends the
    // load: bank and page corrections and the register panel's bit grid.
    DefinitionReadResult readDefinition(const std::vector<std::string>& lines);

private:
    void resetForFile();
    void handleLine(const std::string& raw);
    void handleKeyword(std::uint16_t code);
    void handleSectionLine(const std::string& raw);
    std::int32_t number(int k);
    std::uint16_t number16(int k) { return static_cast<std::uint16_t>(number(k)); }
    std::uint8_t number8(int k) { return static_cast<std::uint8_t>(number(k)); }
    // A listed register's implemented bits; its last shown value starts at 0.
    void mapRegister(std::uint16_t address, std::uint8_t mask);
    // A byte or word register's name in its value grid; the count grows.
    void nameInValueGrid(RegisterGrid grid, std::int32_t& count);

    void productLine();
    void rangeLine(AddressRange& range);
    void ramBankLine(int bank);
    void bitRegisterLine(int page);
    void byteRegisterLine();
    void wordRegisterLine();
    void descriptionLine(const std::string& raw, int kind);
    void adcFieldLine();
    void gainLine(std::uint8_t* table, int count);
    void finishLoad();

    ChipDefinition& def_;
    RegisterLists& lists_;
    std::uint16_t& interfaceKind_;
    ChipDefinitionSink& sink_;
    ParsedLine line_;
};

} // namespace qm::bench
