#pragma once
// What the library's registration entry points do, given the module's file
// and the registry folder (so that tests can choose both).
#include "portsetup/corvanta.h"

#include <filesystem>
#include <optional>

namespace corvanta {

// Loads the module's type library (embedded, else the ".tlb" beside it) and
// registers it with the file it came from and that file's folder as help
// folder. TYPE_E_CANTLOADLIBRARY when no type library loads,
// TYPE_E_REGISTRYACCESS when there is no registry folder or it cannot be written.
CorvantaHResult registerServer(const std::filesystem::path& moduleFile,
    const std::optional<std::filesystem::path>& registryRoot);

// Loads the type library as registration does and removes its registration.
// Always S_OK: there is nothing a caller could do about a failure.
CorvantaHResult unregisterServer(const std::filesystem::path& moduleFile,
    const std::optional<std::filesystem::path>& registryRoot);

} // namespace corvanta
