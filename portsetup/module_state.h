#pragma once
// The library's module bookkeeping, set up when the library is loaded and torn
// down when it is unloaded: the module's file, its type library's identifier
// and the module lock count. Its table of served classes is empty.
#include "portsetup/corvanta.h"
#include "portsetup/guid.h"

#include <atomic>
#include <filesystem>

namespace corvanta {

class ModuleState {
public:
    ModuleState(std::filesystem::path moduleFile, Guid libraryId);

    const std::filesystem::path& moduleFile() const { return moduleFile_; }
    const Guid& libraryId() const { return libraryId_; }

    void lock() { ++lockCount_; }
    void unlock() { --lockCount_; }
    long lockCount() const { return lockCount_; }

    // S_OK while nothing holds the module, else S_FALSE.
    CorvantaHResult canUnloadNow() const;

    // E_POINTER for a null out pointer; otherwise the out pointer is cleared
    // and CLASS_E_CLASSNOTAVAILABLE returned: the module serves no class, so
    // the ids are not even read.
    CorvantaHResult getClassObject(const Guid* classId, const Guid* interfaceId, void** object) const;

private:
    std::filesystem::path moduleFile_;
    Guid libraryId_;
    std::atomic<long> lockCount_{0};
};

} // namespace corvanta
