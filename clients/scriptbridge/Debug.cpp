#include "clients/scriptbridge/Debug.h"

#include "clients/scriptbridge/ScriptBridgeModule.h"

namespace scriptbridge {

HRESULT Debug::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDebugStreamPwi && iid != IID_IDispatch) return E_NOINTERFACE;
    *ppv = static_cast<IDebugStreamPwi*>(this);
    AddRef();
    return S_OK;
}

ULONG Debug::AddRef() { return static_cast<ULONG>(module().lockCount().lock()); }

ULONG Debug::Release() { return static_cast<ULONG>(module().lockCount().unlock()); }

HRESULT Debug::Print(BSTR) { return S_OK; }

HRESULT Debug::Clear() { return S_OK; }

}  // namespace scriptbridge
