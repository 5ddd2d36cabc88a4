// Any bytes as the type library file of the port set-up library: a shared
// library whose ELF section holds the library's text, or a ".tlb" file that
// holds the text itself. What is accepted, written in the text form and read
// again, is the same library, and its text form is stable.
#include "fuzz/fuzz_support.h"
#include "portsetup/elf_section_reader.h"
#include "portsetup/type_library.h"
#include "portsetup/type_library_loader.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvanta;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = qm::fuzz::WriteScratchFile("library.tlb", bytes);
    const std::optional<TypeLibrary> loaded = loadTypeLibrary(file);
    if (!looksLikeElf(bytes))
        FUZZ_CHECK(loaded.has_value() == parseTypeLibrary(bytes).has_value());
    if (!loaded)
        return 0;
    FUZZ_CHECK(!loaded->name.empty());
    const std::string text = serializeTypeLibrary(*loaded);
    const auto again = parseTypeLibrary(text);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *loaded);
    FUZZ_CHECK(serializeTypeLibrary(*again) == text);
    return 0;
}
