#include "clients/scriptbridge/ScriptBridgeTypes.h"

namespace scriptbridge {

namespace {
// The library, embedded in the driver's file as its resource 1.
const com::EmbeddedTypeLib g_typeLib(&g_typeLib, 1, ScriptBridgeLib_Library());
}  // namespace

com::TypeInfoHolder& synchronousCallTypeInfo()
{
    static com::TypeInfoHolder h(LIBID_ScriptBridgeLib, 1, 0, IID_ISynchronousCNCCall);
    return h;
}

com::TypeInfoHolder& debugTypeInfo()
{
    static com::TypeInfoHolder h(LIBID_ScriptBridgeLib, 1, 0, IID_IDebugStreamPwi);
    return h;
}

com::TypeInfoHolder& protocolClassInfo()
{
    static com::TypeInfoHolder h(LIBID_ScriptBridgeLib, 1, 0, CLSID_CMMProtocolScript);
    return h;
}

com::TypeInfoHolder& probeHeadClassInfo()
{
    static com::TypeInfoHolder h(LIBID_ScriptBridgeLib, 1, 0, CLSID_ProbeHeadForScript);
    return h;
}

com::TypeInfoHolder& probeHeadTypeInfo()
{
    static com::TypeInfoHolder h(LIBID_CMMDriverLib, 1, 0, IID_IIndexableProbeHeadProtocol);
    return h;
}

HRESULT defaultSourceGuid(DWORD kind, GUID* guid, const IID& source)
{
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_FAIL;
    }
    *guid = source;
    return S_OK;
}

}  // namespace scriptbridge
