#pragma once
// Registers a type library in the folder registry under the keys a type
// library registration is known by:
//   TypeLib/{LIBID}/<major>.<minor>            help string (or the name)
//   TypeLib/{LIBID}/<major>.<minor>/FLAGS      library flags, decimal
//   TypeLib/{LIBID}/<major>.<minor>/HELPDIR    help folder
//   TypeLib/{LIBID}/<major>.<minor>/<lcid>/<syskind>   the library's file
// (version and locale in lower-case hex without leading zeros).
#include "portsetup/folder_registry.h"
#include "portsetup/type_library.h"

#include <filesystem>
#include <string>

namespace corvanta {

struct TypeLibraryKeys {
    std::string libraryKey; // TypeLib/{LIBID}
    std::string versionKey;
    std::string flagsKey;
    std::string helpDirKey;
    std::string localeKey;
    std::string fileKey;
};

TypeLibraryKeys typeLibraryKeys(const TypeLibrary& library);

// Writes the four values. On failure nothing of this call is left behind:
// values it replaced get their old text back, values it added are removed.
bool registerTypeLibrary(FolderRegistry& registry, const TypeLibrary& library, const std::filesystem::path& file,
    const std::filesystem::path& helpDir);

// Removes the file entry of the library's locale and system kind; when no
// other locale of the same version remains, also the version's help string,
// flags and help folder. Keys left empty are removed; anything else stays.
void unregisterTypeLibrary(FolderRegistry& registry, const TypeLibrary& library);

} // namespace corvanta
