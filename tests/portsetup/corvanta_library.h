/*
 * Opens the built library with dlopen the way an outside caller would, and resolves its six
 * exports by name into public function pointers that the tests call directly. The constructor
 * throws std::runtime_error if the library cannot be opened or any export is missing, so a
 * constructed object always has every pointer set. The destructor calls dlclose, and copying is
 * deleted so each handle is closed exactly once.
 */
#pragma once
// The built libCorvanta.so opened with dlopen, as an outside caller opens it,
// with its six entry points looked up by name.
#include "portsetup/corvanta.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace corvanta::test {

// CORVANTA_LIBRARY_PATH is a macro that the build must define; registration tests also derive the
// expected HELPDIR and win32 values from this path.
inline const char* builtLibraryPath() { return CORVANTA_LIBRARY_PATH; }

class CorvantaLibrary {
public:
    // RTLD_NOW resolves every undefined symbol at open time, so an unresolved dependency fails
    // here and not on a later call.
    CorvantaLibrary()
        : handle_(::dlopen(builtLibraryPath(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            throw std::runtime_error(std::string("dlopen failed: ") + ::dlerror());
        canUnloadNow = resolve<decltype(&::DllCanUnloadNow)>("DllCanUnloadNow");
        getClassObject = resolve<decltype(&::DllGetClassObject)>("DllGetClassObject");
        registerServer = resolve<decltype(&::DllRegisterServer)>("DllRegisterServer");
        unregisterServer = resolve<decltype(&::DllUnregisterServer)>("DllUnregisterServer");
        configurePort = resolve<decltype(&::ConfigurePortXX)>("ConfigurePortXX");
        // The tstt export is reachable only under the name halfProduct.
        halfProduct = resolve<decltype(&::tstt)>("tstt");
    }
    ~CorvantaLibrary() { ::dlclose(handle_); }
    CorvantaLibrary(const CorvantaLibrary&) = delete;
    CorvantaLibrary& operator=(const CorvantaLibrary&) = delete;

    // Looks up any name, for checking what the library does not export.
    void* symbol(const char* name) const { return ::dlsym(handle_, name); }

    decltype(&::DllCanUnloadNow) canUnloadNow = nullptr;
    decltype(&::DllGetClassObject) getClassObject = nullptr;
    decltype(&::DllRegisterServer) registerServer = nullptr;
    decltype(&::DllUnregisterServer) unregisterServer = nullptr;
    decltype(&::ConfigurePortXX) configurePort = nullptr;
    decltype(&::tstt) halfProduct = nullptr;

private:
    // F is the decltype of the header's own declaration, so each pointer has exactly the signature
    // that corvanta.h declares.
    template <typename F>
    F resolve(const char* name)
    {
        auto* address = ::dlsym(handle_, name);
        if (!address)
            throw std::runtime_error(std::string("missing export ") + name);
        return reinterpret_cast<F>(address);
    }

    void* handle_;
};

} // namespace corvanta::test
