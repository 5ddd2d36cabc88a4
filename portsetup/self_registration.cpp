/*
 * Carries out the registration entry points. Both load the module's type library, from the module
 * itself or from the .tlb beside it, and then write or remove its registration in a folder
 * registry rooted at the given folder. Registration reports the first step that failed;
 * unregistration answers S_OK whatever happened.
 */
#include "portsetup/self_registration.h"

#include "portsetup/type_library_loader.h"
#include "portsetup/type_library_registration.h"

namespace corvanta {

CorvantaHResult registerServer(const std::filesystem::path& moduleFile,
    const std::optional<std::filesystem::path>& registryRoot)
{
    const auto loaded = loadModuleTypeLibrary(moduleFile);
    if (!loaded)
        return CORVANTA_TYPE_E_CANTLOADLIBRARY;
    // Loading comes first, so with neither a library nor a folder the answer is
    // TYPE_E_CANTLOADLIBRARY.
    if (!registryRoot)
        return CORVANTA_TYPE_E_REGISTRYACCESS;
    FolderRegistry registry(*registryRoot);
    return registerTypeLibrary(registry, loaded->library, loaded->path, loaded->path.parent_path())
        ? CORVANTA_S_OK
        : CORVANTA_TYPE_E_REGISTRYACCESS;
}

CorvantaHResult unregisterServer(const std::filesystem::path& moduleFile,
    const std::optional<std::filesystem::path>& registryRoot)
{
    const auto loaded = loadModuleTypeLibrary(moduleFile);
    if (loaded && registryRoot) {
        FolderRegistry registry(*registryRoot);
        unregisterTypeLibrary(registry, loaded->library);
    }
    return CORVANTA_S_OK;
}

} // namespace corvanta
