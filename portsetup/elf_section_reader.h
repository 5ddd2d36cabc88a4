#pragma once
// Reads one named section out of an ELF file: how the library finds the data
// it embeds in itself (its type library) from its own file on disk.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvanta {

// The section's bytes, or no value when the file cannot be read, is not an
// ELF file of this machine's byte order, is damaged, has no such section or
// the section is larger than maxSize.
std::optional<std::string> readElfSection(const std::filesystem::path& file, std::string_view sectionName,
    std::size_t maxSize = 1u << 20);

// True when the file starts with the ELF magic.
bool looksLikeElf(std::string_view firstBytes);

} // namespace corvanta
