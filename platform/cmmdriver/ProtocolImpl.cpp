#include "platform/cmmdriver/ProtocolImpl.h"

#include <atomic>

namespace CMMDriverLib {

namespace {
std::atomic<HRESULT> g_nextFinalConstruct{S_OK};
}

CProtocolImpl::CProtocolImpl() : _events(*this, DIID__ICMMProtocolEvents) { detail::frameworkObjectBorn(); }

CProtocolImpl::~CProtocolImpl()
{
    if (_connector) _connector->Release();
    detail::frameworkObjectGone();
}

HRESULT CProtocolImpl::FinalConstruct() { return g_nextFinalConstruct.exchange(S_OK); }

void CProtocolImpl::FinalRelease()
{
    if (_connector) _connector->Release();
    _connector = nullptr;
}

void CProtocolImpl::failNextFinalConstructForTesting(HRESULT result) { g_nextFinalConstruct = result; }

HRESULT CProtocolImpl::get_Configurator(ICMMProtocolConfigurator** pVal)
{
    if (pVal) *pVal = nullptr;
    return E_NOTIMPL;
}

HRESULT CProtocolImpl::StartTransaction()
{
    _inTransaction = true;
    return S_OK;
}

HRESULT CProtocolImpl::StopTransaction()
{
    _inTransaction = false;
    return S_OK;
}

HRESULT CProtocolImpl::ForceCurrentPositionUpdate() { return S_OK; }

HRESULT CProtocolImpl::get_UIExtensionCommands(ICMMUIExtensionCommands** pVal)
{
    if (pVal) *pVal = nullptr;
    return E_NOTIMPL;
}

std::vector<com::ConnectionPoint*> CProtocolImpl::GetConnMap() { return {&_events}; }

HRESULT CProtocolImpl::EnumConnectionPoints(IEnumConnectionPoints** ppEnum)
{
    std::vector<IConnectionPoint*> points;
    for (com::ConnectionPoint* p : GetConnMap()) points.push_back(p);
    return com::createConnectionPointEnumerator(points, ppEnum);
}

HRESULT CProtocolImpl::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    for (com::ConnectionPoint* p : GetConnMap()) {
        if (p->iid() == riid) {
            *ppCP = p;
            p->AddRef();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT CProtocolImpl::putref_ParentConnector(IParentConnector* pConnector)
{
    if (_connector) _connector->Release();
    _connector = nullptr;
    if (!pConnector) return S_OK;
    return pConnector->GetConnector(&_connector);
}

HRESULT CProtocolImpl::get_ParentConnector(_IConnectorParent** ppParent)
{
    if (!ppParent) return E_POINTER;
    *ppParent = nullptr;
    if (!_connector) return S_OK;
    IParentConnector* parent = nullptr;
    HRESULT hr = _connector->GetConnector(&parent);
    if (FAILED(hr)) return hr;
    if (!parent) return E_NOINTERFACE;
    hr = parent->QueryInterface(IID__IConnectorParent, reinterpret_cast<void**>(ppParent));
    parent->Release();
    return hr;
}

HRESULT CProtocolImpl::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID_ICMMProtocol || iid == IID_IDispatch)
        return answer(static_cast<ICMMProtocol*>(this), ppv);
    if (iid == IID_IConnectionPointContainer) return answer(static_cast<IConnectionPointContainer*>(this), ppv);
    if (iid == IID__IConnectorParent) return answer(static_cast<_IConnectorParent*>(this), ppv);
    return E_NOINTERFACE;
}

}  // namespace CMMDriverLib
