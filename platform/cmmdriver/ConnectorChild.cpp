/*
 * Links an object to its parent connector, holding one reference from putref_ParentConnector until
 * replacement or destruction. The parent object is looked up through that connector on each
 * request, not cached.
 */
#include "platform/cmmdriver/ConnectorChild.h"

#include "platform/win/Threads.h"

namespace CMMDriverLib {

CConnectorChild::CConnectorChild(IUnknown& owner)
    : _owner(owner), _ownerThread(win::GetCurrentThreadId())
{
}

CConnectorChild::~CConnectorChild()
{
    if (_parent) _parent->Release();
}

HRESULT CConnectorChild::get_ParentObject(_IConnectorParent** ppParent)
{
    if (!ppParent) return E_POINTER;
    *ppParent = nullptr;
    if (!_parent) return S_OK;
    IUnknown* controlled = nullptr;
    HRESULT hr = _parent->GetControlledObject(&controlled);
    if (FAILED(hr)) return hr;
    if (!controlled) return E_NOINTERFACE;
    hr = controlled->QueryInterface(IID__IConnectorParent, reinterpret_cast<void**>(ppParent));
    controlled->Release();
    return hr;
}

HRESULT CConnectorChild::putref_ParentConnector(IParentConnector* pConnector)
{
    // Adding the new reference before releasing the old one keeps the connector alive when the
    // same pointer is set again.
    if (pConnector) pConnector->AddRef();
    IParentConnector* previous = _parent;
    _parent = pConnector;
    if (previous) previous->Release();
    return S_OK;
}

}  // namespace CMMDriverLib
