/*
 * Finds the program's INCLUDE folder, turns the chip list file into the texts shown in the chip
 * list box, and loads the definition file that a chosen list position names. ReadChipList and
 * LoadChipDefinition both read the list through readChipListLines, so a chip index means the same
 * raw line in both. The chosen definition's lines are handed to ChipDefinitionReader, whose
 * prepareLoad runs before any file is looked at.
 */
#include "bench/chipdef/chip_list.h"

#include "bench/chipdef/parsed_line.h"
#include "platform/file_lookup.h"
#include "platform/text_file.h"

namespace qm::bench {

std::filesystem::path IncludeDirOf(const std::filesystem::path& programFolder)
{
    // A case-insensitive match that is not a directory is passed over, and the name as written is
    // returned so callers still get a path to try.
    if (auto found = platform::findEntryIgnoringCase(programFolder, kIncludeFolderName);
        found && std::filesystem::is_directory(*found))
        return *found;
    return programFolder / std::string(kIncludeFolderName);
}

std::vector<std::string> ChipListTexts(const std::vector<std::string>& lines)
{
    std::vector<std::string> texts;
    ParsedLine line;
    for (const std::string& raw : lines) {
        // Lines are split with CutLIPara, so the texts come out upper-cased: the line "52t42.inc
        // 52t42 (16k)" gives "52T42  (16K)", and tokens after the third are dropped.
        CutLIPara(raw, line);
        // An empty line also ends the list, since its token 1 is empty.
        if (LineToken(line, 1).size() < 3)
            break;
        texts.push_back(LineToken(line, 2) + "  " + LineToken(line, 3));
    }
    return texts;
}

std::vector<std::string> DefaultChipListTexts()
{
    static const char* const kTexts[] = {"52T42 (16k)", "52R42  (8k)", "52R41  (4k)", "52R40  (2k)"};
    std::vector<std::string> texts;
    // The four texts are repeated 16 times, giving 64 entries in the same order.
    for (int round = 0; round < 16; ++round) {
        for (const char* text : kTexts)
            texts.emplace_back(text);
    }
    return texts;
}

bool IsNameInsideFolder(std::string_view entry)
{
    if (entry.empty() || entry.front() == '/' || entry.front() == '\\')
        return false;
    // A drive letter ("C:") names another place as well.
    if (entry.size() >= 2 && entry[1] == ':')
        return false;
    std::size_t start = 0;
    // The loop runs while start <= size, so a name ending in a separator still yields its last,
    // empty part. For "A\..\B" the parts are "A", "..", "B", and the check fails on the second.
    while (start <= entry.size()) {
        std::size_t end = entry.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = entry.size();
        if (entry.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

namespace {
std::optional<std::vector<std::string>> readChipListLines(const std::filesystem::path& includeDir,
    std::string* errorText = nullptr)
{
    const auto path = platform::findFileIgnoringCase(includeDir, kChipListFileName);
    if (!path)
        return std::nullopt;
    // A missing file gives nullopt and leaves errorText untouched; LoadChipDefinition uses that
    // empty text to tell "not found" from "cannot be read".
    return platform::readTextLines(*path, errorText);
}
} // namespace

std::vector<std::string> ReadChipList(const std::filesystem::path& includeDir)
{
    const auto lines = readChipListLines(includeDir);
    if (!lines)
        return DefaultChipListTexts();
    return ChipListTexts(*lines);
}

std::string DefinitionFileNameFor(const std::vector<std::string>& chipListLines, int chipIndex)
{
    // The index counts raw lines of the list, including any after the short line where
    // ChipListTexts stops.
    if (chipIndex < 0 || static_cast<std::size_t>(chipIndex) >= chipListLines.size())
        return {};
    ParsedLine line;
    CutLIPara(chipListLines[static_cast<std::size_t>(chipIndex)], line);
    return LineToken(line, 1);
}

ChipLoadResult LoadChipDefinition(const std::filesystem::path& includeDir, int chipIndex, ChipDefinition& definition,
    RegisterLists& lists, std::uint16_t& interfaceKind, ChipDefinitionSink& sink)
{
    ChipDefinitionReader reader(definition, lists, interfaceKind, sink);
    // The preparation runs first, so a failed load still leaves the gain tables at 1 and the mask
    // map cleared.
    reader.prepareLoad();

    ChipLoadResult result;
    std::string listError;
    const auto listLines = readChipListLines(includeDir, &listError);
    if (!listLines) {
        result.unreadable = !listError.empty();
        result.problem = listError.empty()
            ? "chip list " + std::string(kChipListFileName) + " not found in " + includeDir.string()
            : "chip list cannot be read: " + listError;
        return result;
    }
    const std::string name = DefinitionFileNameFor(*listLines, chipIndex);
    if (name.empty()) {
        result.problem = "chip " + std::to_string(chipIndex) + " is not in the chip list";
        return result;
    }
    // The name is checked before it is joined to the folder, so an entry such as "..\X.INC" is
    // reported as refused and no file outside the folder is opened.
    if (!IsNameInsideFolder(name)) {
        result.refused = true;
        result.problem = "chip list entry \"" + name + "\" is outside the definitions folder " + includeDir.string()
            + "; not read";
        return result;
    }
    const auto path = platform::findFileIgnoringCase(includeDir, name);
    if (!path) {
        result.problem = "chip definition " + name + " not found in " + includeDir.string();
        return result;
    }
    std::string error;
    const auto lines = platform::readTextLines(*path, &error);
    if (!lines) {
        result.unreadable = true;
        result.problem = "chip definition " + path->string() + " cannot be read: " + error;
        return result;
    }
    const DefinitionReadResult read = reader.readDefinition(*lines);
    result.loaded = true;
    result.adcSectionMet = read.adcSectionMet;
    return result;
}

} // namespace qm::bench
