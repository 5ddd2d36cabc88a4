#pragma once
// The fixed identity of the library's own type library.
#include "portsetup/guid.h"

// Text form, for the embedded type library; must name the same GUID as kLibraryId.
#define CORVANTA_LIBID_TEXT "{1F2E7167-A332-45E0-A32D-792AEB10E843}"

namespace corvanta {

inline constexpr Guid kLibraryId = {0x1F2E7167u, 0xA332u, 0x45E0u, {0xA3, 0x2D, 0x79, 0x2A, 0xEB, 0x10, 0xE8, 0x43}};

} // namespace corvanta
