/*
 * Reads a type library from a file by sniffing its first four bytes. From an ELF file it reads the
 * type library section and strips trailing NUL bytes; anything else is read whole as text. Both
 * reads are capped at 1 MiB, and parseTypeLibrary then decides. loadModuleTypeLibrary tries the
 * module itself and then the same path with a .tlb extension, returning the first that parses
 * together with its path.
 */
#include "portsetup/type_library_loader.h"

#include "portsetup/elf_section_reader.h"

#include <fstream>

namespace corvanta {

namespace {

constexpr std::size_t kMaxTypeLibrarySize = 1u << 20;

std::optional<std::string> readSmallFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char chunk[4096];
    // read() fails on the last short chunk, but gcount() still counts its bytes, so they are
    // appended; the loop ends once a read yields nothing.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Checked after each 4096-byte chunk, so at most one chunk past the cap is read before
        // giving up.
        if (bytes.size() > kMaxTypeLibrarySize)
            return std::nullopt;
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<TypeLibrary> loadTypeLibrary(const std::filesystem::path& file)
{
    char magic[4] = {};
    {
        std::ifstream probe(file, std::ios::binary);
        probe.read(magic, sizeof magic); // a shorter file keeps zeros: not ELF
    }
    if (looksLikeElf(std::string_view(magic, sizeof magic))) {
        auto section = readElfSection(file, kTypeLibrarySection, kMaxTypeLibrarySize);
        if (!section)
            return std::nullopt;
        // The embedded text is a C string: drop its terminator and any padding.
        const auto end = section->find_last_not_of('\0');
        // Everything up to the last non-NUL byte is kept, so "TYPELIB 1\n...\n" followed by three
        // NULs keeps its final LF.
        section->erase(end == std::string::npos ? 0 : end + 1);
        return parseTypeLibrary(*section);
    }
    const auto text = readSmallFile(file);
    return text ? parseTypeLibrary(*text) : std::nullopt;
}

std::optional<LoadedTypeLibrary> loadModuleTypeLibrary(const std::filesystem::path& moduleFile)
{
    if (moduleFile.empty())
        return std::nullopt;
    if (auto library = loadTypeLibrary(moduleFile))
        return LoadedTypeLibrary{std::move(*library), moduleFile};
    auto fallback = moduleFile;
    // "lib/port.so" becomes "lib/port.tlb"; a path without an extension gains one.
    fallback.replace_extension(".tlb");
    if (auto library = loadTypeLibrary(fallback))
        return LoadedTypeLibrary{std::move(*library), fallback};
    return std::nullopt;
}

} // namespace corvanta
