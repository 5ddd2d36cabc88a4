/*
 * Builds the registry key paths of a type library from its id, version, locale and system kind,
 * and writes or removes its four values through the folder registry. Before overwriting each
 * value, registration records its previous content so that a failed write can be rolled back.
 * Unregistration removes the file entry first, and removes the shared version values only when no
 * other locale is left under the version.
 */
#include "portsetup/type_library_registration.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace corvanta {

namespace {

std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

} // namespace

TypeLibraryKeys typeLibraryKeys(const TypeLibrary& lib)
{
    TypeLibraryKeys keys;
    keys.libraryKey = "TypeLib/" + formatGuid(lib.libId);
    // Hex as in the key layout: version 1.10 with locale 0x409 and Win32 gives
    // "TypeLib/{...}/1.a/409/win32" as the file key.
    keys.versionKey = keys.libraryKey + "/" + hex(lib.majorVersion) + "." + hex(lib.minorVersion);
    keys.flagsKey = keys.versionKey + "/FLAGS";
    keys.helpDirKey = keys.versionKey + "/HELPDIR";
    keys.localeKey = keys.versionKey + "/" + hex(lib.locale);
    keys.fileKey = keys.localeKey + "/" + std::string(systemKindName(lib.systemKind));
    return keys;
}

bool registerTypeLibrary(FolderRegistry& registry, const TypeLibrary& lib, const std::filesystem::path& file,
    const std::filesystem::path& helpDir)
{
    const TypeLibraryKeys keys = typeLibraryKeys(lib);
    const std::vector<std::pair<std::string, std::string>> values = {
        {keys.versionKey, lib.helpString.empty() ? lib.name : lib.helpString},
        {keys.flagsKey, std::to_string(lib.flags)},
        {keys.helpDirKey, helpDir.string()},
        {keys.fileKey, file.string()},
    };

    std::vector<std::optional<std::string>> previous;
    for (const auto& [key, value] : values) {
        // Read before the write; no value means the key held none, so an undo removes it instead
        // of restoring it.
        previous.push_back(registry.defaultValue(key));
        if (registry.setDefaultValue(key, value))
            continue;
        // Undo in reverse order so that emptied keys can be removed bottom-up.
        for (std::size_t i = previous.size(); i-- > 0;) {
            const std::string& undoKey = values[i].first;
            if (previous[i])
                registry.setDefaultValue(undoKey, *previous[i]);
            else {
                registry.removeDefaultValue(undoKey);
                registry.removeEmptyKeys(undoKey);
            }
        }
        return false;
    }
    return true;
}

void unregisterTypeLibrary(FolderRegistry& registry, const TypeLibrary& lib)
{
    const TypeLibraryKeys keys = typeLibraryKeys(lib);
    registry.removeDefaultValue(keys.fileKey);
    registry.removeEmptyKeys(keys.fileKey);

    // Any subkey besides FLAGS and HELPDIR counts as another locale. The cleanup of the file key
    // above has already dropped this locale if it was left empty.
    for (const std::string& subkey : registry.subkeys(keys.versionKey)) {
        if (subkey != "FLAGS" && subkey != "HELPDIR")
            return; // another locale is still registered under this version
    }
    // Version key last: its children go first, so that removeEmptyKeys can delete it once it is
    // empty.
    for (const std::string* key : {&keys.flagsKey, &keys.helpDirKey, &keys.versionKey}) {
        registry.removeDefaultValue(*key);
        registry.removeEmptyKeys(*key);
    }
}

} // namespace corvanta
