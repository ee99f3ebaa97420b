#pragma once

#include "platform/win/WinTypes.h"

// The driver's application object. A plain class: the process's one MFC
// application is the host's, which a library's object is not. The
// library's load constructor runs InitInstance and its unload destructor
// ExitInstance.
class CScriptBridgeApp {
public:
    CScriptBridgeApp() = default;

    // Control containment (nothing to do), InitGeomDLL, the module object,
    // CMMDriverLib::InitCMMDriverLib; TRUE.
    win::BOOL InitInstance();
    // The module's cached class factories go; 0.
    int ExitInstance();
};

namespace scriptbridge {

// The application object, constructed statically.
CScriptBridgeApp& theApp();

// The library's MFC module state for the length of a call: nothing to
// switch in this stand-in.
struct ManageModuleState {
    ManageModuleState() {}
    ~ManageModuleState() {}
};

}  // namespace scriptbridge
