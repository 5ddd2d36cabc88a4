/*
 * Finds one named section of an ELF file and returns its bytes, reading at explicit offsets with
 * each range checked against the file size. readElfSection checks the magic and byte order, then
 * picks 32- or 64-bit types for ElfFile::section. That method loads the section headers, looks up
 * each name in the section-name string table and reads the first match. Headers are read straight
 * into the system structs without byte swapping, so only host-order files are accepted.
 */
#include "portsetup/elf_section_reader.h"

#include <bit>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <vector>

namespace corvanta {

namespace {

// What the reader needs of a section header, whatever the ELF class.
struct SectionHeader {
    std::uint32_t nameOffset = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

class ElfFile {
public:
    explicit ElfFile(const std::filesystem::path& path)
        : in_(path, std::ios::binary)
    {
        in_.seekg(0, std::ios::end);
        const auto end = in_.tellg();
        // A file that failed to open gives a negative position, so the size is 0 and every read is
        // refused.
        fileSize_ = end < 0 ? 0 : static_cast<std::uint64_t>(end);
    }

    // Reads exactly size bytes at offset, refusing ranges outside the file.
    bool read(std::uint64_t offset, void* out, std::size_t size)
    {
        // Written as a subtraction so the check cannot overflow; offset is already known not to
        // exceed the size.
        if (!in_ || offset > fileSize_ || size > fileSize_ - offset)
            return false;
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(in_.gcount()) == size;
    }

    template <typename Ehdr, typename Shdr>
    std::optional<std::string> section(std::string_view wanted, std::size_t maxSize)
    {
        Ehdr header;
        // The entry size must match the struct read into; no section headers, or a name-table
        // index out of range, gives no value.
        if (!read(0, &header, sizeof header) || header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0
            || header.e_shstrndx >= header.e_shnum)
            return std::nullopt;

        const std::uint64_t tableSize = std::uint64_t{header.e_shnum} * sizeof(Shdr);
        if (header.e_shoff > fileSize_ || tableSize > fileSize_ - header.e_shoff)
            return std::nullopt;
        std::vector<SectionHeader> sections(header.e_shnum);
        for (std::size_t i = 0; i < sections.size(); ++i) {
            Shdr raw;
            if (!read(header.e_shoff + i * sizeof(Shdr), &raw, sizeof raw))
                return std::nullopt;
            sections[i] = {raw.sh_name, raw.sh_type, raw.sh_offset, raw.sh_size};
        }

        const SectionHeader& names = sections[header.e_shstrndx];
        for (const SectionHeader& s : sections) {
            // NOBITS sections have no bytes in the file, and oversized sections are skipped before
            // any read.
            if (s.type == SHT_NOBITS || s.size > maxSize || s.nameOffset >= names.size)
                continue;
            // At most one byte more than the wanted name is read. Example: for ".typelib" nine
            // bytes are read, and a stored ".typelib2" fails because its ninth byte is '2', not
            // zero.
            std::string name(std::min<std::uint64_t>(names.size - s.nameOffset, wanted.size() + 1), '\0');
            std::uint64_t nameAt = 0;
            if (__builtin_add_overflow(names.offset, std::uint64_t{s.nameOffset}, &nameAt)
                || !read(nameAt, name.data(), name.size()))
                continue;
            // The stored name must end right after the wanted one.
            if (name.size() != wanted.size() + 1 || name.compare(0, wanted.size(), wanted) != 0
                || name.back() != '\0')
                continue;
            std::string bytes(static_cast<std::size_t>(s.size), '\0');
            // A matching section whose bytes cannot be read ends the search rather than trying
            // later sections.
            if (!read(s.offset, bytes.data(), bytes.size()))
                return std::nullopt;
            return bytes;
        }
        return std::nullopt;
    }

private:
    std::ifstream in_;
    std::uint64_t fileSize_ = 0;
};

} // namespace

bool looksLikeElf(std::string_view firstBytes)
{
    return firstBytes.size() >= SELFMAG && std::memcmp(firstBytes.data(), ELFMAG, SELFMAG) == 0;
}

std::optional<std::string> readElfSection(const std::filesystem::path& file, std::string_view sectionName,
    std::size_t maxSize)
{
    ElfFile elf(file);
    unsigned char ident[EI_NIDENT];
    if (!elf.read(0, ident, sizeof ident)
        || !looksLikeElf(std::string_view(reinterpret_cast<const char*>(ident), sizeof ident)))
        return std::nullopt;
    const unsigned char hostOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != hostOrder)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64)
        return elf.section<Elf64_Ehdr, Elf64_Shdr>(sectionName, maxSize);
    if (ident[EI_CLASS] == ELFCLASS32)
        return elf.section<Elf32_Ehdr, Elf32_Shdr>(sectionName, maxSize);
    return std::nullopt;
}

} // namespace corvanta
