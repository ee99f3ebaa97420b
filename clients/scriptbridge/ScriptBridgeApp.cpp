/*
 * Runs the driver's start-up and shutdown steps, called when the library is loaded and unloaded.
 */
#include "clients/scriptbridge/ScriptBridgeApp.h"

#include "clients/scriptbridge/ScriptBridgeModule.h"
#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/Geom.h"

win::BOOL CScriptBridgeApp::InitInstance()
{
    // Control containment: nothing to enable here.
    InitGeomDLL();
    scriptbridge::module().Init();
    CMMDriverLib::InitCMMDriverLib();
    return 1;
}

int CScriptBridgeApp::ExitInstance()
{
    scriptbridge::module().Term();
    return 0;
}

namespace scriptbridge {

CScriptBridgeApp& theApp()
{
    // Built on first use, so the load constructor can call it before other statics exist.
    static CScriptBridgeApp app;
    return app;
}

}  // namespace scriptbridge
