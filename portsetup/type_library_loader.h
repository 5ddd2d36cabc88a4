#pragma once
// Finds a type library in a file: the library embedded in a shared library's
// ELF section, or a stand-alone ".tlb" file holding the text form.
#include "portsetup/type_library.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace corvanta {

// The ELF section that holds an embedded type library.
inline constexpr std::string_view kTypeLibrarySection = ".typelib";

struct LoadedTypeLibrary {
    TypeLibrary library;
    std::filesystem::path path; // the file it was loaded from
};

// From an ELF file's type library section, or from a file that holds the
// text form itself; no value when neither gives a well-formed library.
std::optional<TypeLibrary> loadTypeLibrary(const std::filesystem::path& file);

// From the module file, or failing that from the same path with the
// extension ".tlb" (a type library shipped beside the module).
std::optional<LoadedTypeLibrary> loadModuleTypeLibrary(const std::filesystem::path& moduleFile);

} // namespace corvanta
