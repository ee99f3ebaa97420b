#pragma once

#include "clients/scriptbridge/ScriptBridgeTypes.h"

namespace scriptbridge {

// The debug-output object, a member of the script host. Interfaces:
// IDebugStreamPwi with IDispatch (the driver's registered library). Its
// AddRef and Release only lock and unlock the module (answering the new
// lock count); it is never deleted through them. Print and Clear write
// nothing yet.
class Debug final : public com::DispatchImpl<IDebugStreamPwi, &debugTypeInfo> {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Print(BSTR bsMsg) override;
    HRESULT Clear() override;
};

}  // namespace scriptbridge
