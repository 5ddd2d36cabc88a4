// The library's six exported entry points and its load and unload hooks.
#include "portsetup/corvanta.h"
#include "portsetup/folder_registry.h"
#include "portsetup/library_identity.h"
#include "portsetup/module_state.h"
#include "portsetup/port_configuration.h"
#include "portsetup/self_registration.h"

#include <dlfcn.h>
#include <filesystem>

#define CORVANTA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Lives from load to unload, like the module state of a COM server.
corvanta::ModuleState* gModule = nullptr;

std::filesystem::path thisModuleFile()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<const void*>(&thisModuleFile), &info) || !info.dli_fname)
        return {};
    std::error_code ec;
    // The name the loader was given may be relative to the folder current now.
    auto file = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::filesystem::path() : file.lexically_normal();
}

__attribute__((constructor)) void onLoad()
{
    try {
        gModule = new corvanta::ModuleState(thisModuleFile(), corvanta::kLibraryId);
    } catch (...) {
        gModule = nullptr;
    }
}

__attribute__((destructor)) void onUnload()
{
    delete gModule;
    gModule = nullptr;
}

} // namespace

CORVANTA_EXPORT CorvantaHResult DllCanUnloadNow(void)
{
    return gModule ? gModule->canUnloadNow() : CORVANTA_S_OK;
}

CORVANTA_EXPORT CorvantaHResult DllGetClassObject(const CorvantaGuid* rclsid, const CorvantaGuid* riid, void** ppv)
{
    if (!gModule) {
        if (!ppv)
            return CORVANTA_E_POINTER;
        *ppv = nullptr;
        return CORVANTA_CLASS_E_CLASSNOTAVAILABLE;
    }
    return gModule->getClassObject(rclsid, riid, ppv);
}

CORVANTA_EXPORT CorvantaHResult DllRegisterServer(void)
{
    if (!gModule)
        return CORVANTA_E_UNEXPECTED;
    try {
        return corvanta::registerServer(gModule->moduleFile(), corvanta::FolderRegistry::defaultRoot());
    } catch (...) {
        return CORVANTA_E_UNEXPECTED;
    }
}

CORVANTA_EXPORT CorvantaHResult DllUnregisterServer(void)
{
    if (gModule) {
        try {
            corvanta::unregisterServer(gModule->moduleFile(), corvanta::FolderRegistry::defaultRoot());
        } catch (...) {
            // Unregistration reports success whatever happened.
        }
    }
    return CORVANTA_S_OK;
}

CORVANTA_EXPORT uint8_t ConfigurePortXX(int port)
{
    return corvanta::configurePort(port, corvanta::systemTerminalCalls());
}

CORVANTA_EXPORT int32_t tstt(int32_t a, int32_t b)
{
    // Multiplying as unsigned wraps without undefined behaviour; the
    // conversion back is modular; the division truncates toward zero.
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    return product / 2;
}
