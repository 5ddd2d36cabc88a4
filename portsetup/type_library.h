#pragma once
// A type library without type descriptions: the attributes that registration
// records, and the text form in which the library embeds it and in which a
// ".tlb" file beside the library stores it.
//
// Text form: the line "TYPELIB 1", then one "key=value" line per attribute
// (libid, name, helpstring, version, lcid in hex, syskind, flags), LF ends.
// Unknown keys are skipped so later versions can add attributes.
#include "portsetup/guid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvanta {

enum class SystemKind : std::uint8_t { Win16 = 0, Win32 = 1, Mac = 2, Win64 = 3 };

struct TypeLibrary {
    Guid libId{};
    std::string name;
    std::string helpString;
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::uint32_t locale = 0;
    SystemKind systemKind = SystemKind::Win32;
    std::uint16_t flags = 0;
};

bool operator==(const TypeLibrary& a, const TypeLibrary& b);

// "win16", "win32", "mac", "win64": the registry key names of the kinds.
std::string_view systemKindName(SystemKind kind);

std::string serializeTypeLibrary(const TypeLibrary& library);

// No value when the text is not a well-formed type library (wrong first line,
// a missing, repeated or malformed attribute).
std::optional<TypeLibrary> parseTypeLibrary(std::string_view text);

} // namespace corvanta
