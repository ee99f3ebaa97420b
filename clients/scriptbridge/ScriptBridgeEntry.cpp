// The driver's library entry and its four exported COM entry points.

#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "clients/scriptbridge/ScriptBridgeModule.h"

namespace {

// Runs while the library loads, before a client can call an entry point.
__attribute__((constructor)) void attach() { scriptbridge::theApp().InitInstance(); }
__attribute__((destructor)) void detach()
{
    // This order is required: ExitInstance still uses the module object that endModule deletes.
    scriptbridge::theApp().ExitInstance();
    scriptbridge::endModule();
}

}  // namespace

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// from a build that hides symbols.
#define SCRIPTBRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

SCRIPTBRIDGE_EXPORT HRESULT DllCanUnloadNow() { return scriptbridge::module().DllCanUnloadNow(); }

SCRIPTBRIDGE_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    return scriptbridge::module().DllGetClassObject(rclsid, riid, ppv);
}

SCRIPTBRIDGE_EXPORT HRESULT DllRegisterServer() { return scriptbridge::module().DllRegisterServer(); }

SCRIPTBRIDGE_EXPORT HRESULT DllUnregisterServer() { return scriptbridge::module().DllUnregisterServer(); }
