/*
 * Resolves a ProgID and creates its class in-process; the result is nulled first, so a failed
 * lookup leaves no stale pointer.
 */
#include "platform/cmmdriver/Connector.h"

#include "platform/com/ObjBase.h"
#include "platform/com/OcIdl.h"

namespace CMMDriverLib {

HRESULT createObjectByProgId(BSTR progId, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    CLSID clsid{};
    const HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
}

}  // namespace CMMDriverLib
