/*
 * Holds the loaded module's file, its type library id and an atomic lock count. Unloading is
 * allowed only at count zero, and every class object request fails because no class is served.
 */
#include "portsetup/module_state.h"

namespace corvanta {

ModuleState::ModuleState(std::filesystem::path moduleFile, Guid libraryId)
    : moduleFile_(std::move(moduleFile))
    , libraryId_(libraryId)
{
}

CorvantaHResult ModuleState::canUnloadNow() const
{
    return lockCount_ == 0 ? CORVANTA_S_OK : CORVANTA_S_FALSE;
}

CorvantaHResult ModuleState::getClassObject(const Guid* /*classId*/, const Guid* /*interfaceId*/,
    void** object) const
{
    if (!object)
        return CORVANTA_E_POINTER;
    *object = nullptr;
    return CORVANTA_CLASS_E_CLASSNOTAVAILABLE; // the class table is empty
}

} // namespace corvanta
