#pragma once

#include <mutex>
#include <string>

#include "platform/com/ComObject.h"

namespace scriptbridge {

// The driver's module object: the class table (CMMProtocolScript,
// SynchronousCNCCall, and ProbeHeadForScript registered only) with its
// cached factories, the lock count, the library id and the module's locks.
class ScriptBridgeModule {
public:
    ScriptBridgeModule();

    // Zeroes the lock count; the table's entries need no start.
    void Init();
    // Releases the cached factories.
    void Term();

    com::ModuleLock& lockCount() { return _server.lockCount(); }
    com::ServerModule& server() { return _server; }
    const GUID& libid() const;

    // The full path of the file that holds the driver.
    std::string modulePath() const;

    HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
    HRESULT DllCanUnloadNow();
    // Every entry's registry script in order (the first failure ends it),
    // then the type library, loaded from the module's own file or else from
    // the file of the same path with ".tlb" for its extension, registered
    // with the module's folder as help directory.
    HRESULT DllRegisterServer();
    HRESULT DllUnregisterServer();

    // Type information and static data; window creation.
    std::mutex& typeInfoLock() { return _typeInfoLock; }
    std::mutex& windowCreationLock() { return _windowCreationLock; }

private:
    com::ServerModule _server;
    std::mutex _typeInfoLock;
    std::mutex _windowCreationLock;
};

ScriptBridgeModule& module();
// Destroys the module object: the library's unload destructor, last.
void endModule();

// The registry scripts 201, 205 and 207.
const com::RegistryScript& registryScript(int resource);

}  // namespace scriptbridge
