#pragma once

#include "clients/scriptbridge/ScriptBridge_i.h"
#include "platform/com/OAIdl.h"

// The type information the driver's objects answer with, each loaded from
// the registered library on first use and kept for the life of the module.
namespace scriptbridge {

com::TypeInfoHolder& synchronousCallTypeInfo();   // ISynchronousCNCCall, the driver's library
com::TypeInfoHolder& debugTypeInfo();             // IDebugStreamPwi, the driver's library
com::TypeInfoHolder& protocolClassInfo();         // class CMMProtocolScript, the driver's library
com::TypeInfoHolder& probeHeadClassInfo();        // class ProbeHeadForScript, the driver's library
com::TypeInfoHolder& probeHeadTypeInfo();         // IIndexableProbeHeadProtocol, the framework's library

// IProvideClassInfo2::GetGUID: kind 1 gives `source`; any other clears the
// id and gives E_FAIL; E_POINTER without `guid`.
HRESULT defaultSourceGuid(DWORD kind, GUID* guid, const IID& source);

}  // namespace scriptbridge
