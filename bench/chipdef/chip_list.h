#pragma once
// The chip list "QmSel.INC" in the program's INCLUDE folder and the load of
// the chosen chip's definition file. File names in the list are matched
// against the folder without regard to letter case or '\' separators.
#include "bench/core/chip_definition.h"
#include "bench/chipdef/chip_definition_sink.h"
#include "bench/chipdef/definition_reader.h"
#include "bench/chipdef/register_lists.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bench {

inline constexpr std::string_view kChipListFileName = "QmSel.INC";
inline constexpr std::string_view kIncludeFolderName = "INCLUDE";

// The program folder's INCLUDE folder (found case-insensitively when it
// exists, else the name as written).
std::filesystem::path IncludeDirOf(const std::filesystem::path& programFolder);

// Texts of the chip list box for the lines of a chip list: field 2, two
// blanks, field 3, up to the first line whose field 1 is shorter than 3.
std::vector<std::string> ChipListTexts(const std::vector<std::string>& lines);

// The list shown when there is no chip list file.
std::vector<std::string> DefaultChipListTexts();

// What the options form's chip list shows: the file's texts, or the defaults
// when the file is missing or unreadable.
std::vector<std::string> ReadChipList(const std::filesystem::path& includeDir);

// Definition file name (field 1, upper-cased) for a chip position; empty past
// the end of the list.
std::string DefinitionFileNameFor(const std::vector<std::string>& chipListLines, int chipIndex);

struct ChipLoadResult {
    bool loaded = false;        // the definition file was found and read
    bool adcSectionMet = false; // it had an "#ADC0S" section
    bool refused = false;       // the list named a file outside the definitions folder
    bool unreadable = false;    // the list or the definition exists but could not be read
    std::string problem;        // why nothing was read, for the log or status line
};

// True when a chip-list entry names a file inside the definitions folder: a
// relative name without ".." parts (with '/' or '\' between folders).
bool IsNameInsideFolder(std::string_view entry);

// Loads the definition of chip `chipIndex`: prepares the tables, finds the
// chip list and the named file, and reads it. Nothing but the preparation
// happens when either file is missing or unreadable.
ChipLoadResult LoadChipDefinition(const std::filesystem::path& includeDir, int chipIndex, ChipDefinition& definition,
    RegisterLists& lists, std::uint16_t& interfaceKind, ChipDefinitionSink& sink);

} // namespace qm::bench
