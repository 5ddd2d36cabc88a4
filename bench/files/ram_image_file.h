#pragma once
// The ".ram" file: the first 512 bytes of the memory image, then each
// address's mark flag, hint flag, mark colour and hint text. Lines end in
// CR LF. Bytes of addresses that do not exist are written as "-".
#include "bench/core/chip_state.h"
#include "bench/files/ram_cell_notes.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm::bench {

constexpr int kRamFileAddressCount = 512;
constexpr int kRamFileLineCount = kRamFileAddressCount * 4;

using RamImageBytes = std::array<std::uint8_t, kImageSize>;

struct RamFileContents {
    std::array<std::string, kRamFileAddressCount> ByteTexts; // as read, "-" for a missing address
    std::array<RamCellNote, kRamFileAddressCount> Notes;
};

// The file's 2048 lines.
std::vector<std::string> FormatRamFile(const RamImageBytes& image, const RamImageBytes& mask, const RamCellNotes& notes);

// The file's contents, or nothing (with errorText) when the lines do not make
// a whole file: fewer than 2048 lines or a flag or colour line that holds no
// number. Nothing is taken from a refused file.
std::optional<RamFileContents> ParseRamFile(const std::vector<std::string>& lines, std::string* errorText = nullptr);

// The image byte a loaded line gives: its hexadecimal value for an address
// that exists, 0 for one that does not.
std::uint8_t RamFileByte(const std::string& text, std::uint8_t mask);

bool SaveRamFile(const std::filesystem::path& path, const RamImageBytes& image, const RamImageBytes& mask,
                 const RamCellNotes& notes, std::string* errorText = nullptr);
std::optional<RamFileContents> LoadRamFile(const std::filesystem::path& path, std::string* errorText = nullptr);

} // namespace qm::bench
