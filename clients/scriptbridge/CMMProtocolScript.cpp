#include "clients/scriptbridge/CMMProtocolScript.h"

#include "clients/scriptbridge/ScriptBridgeApp.h"

namespace scriptbridge {

CMMProtocolScript::CMMProtocolScript() : _creatingThread(std::this_thread::get_id()), _management(*this) {}

CMMProtocolScript::~CMMProtocolScript() = default;

HRESULT CMMProtocolScript::FinalConstruct()
{
    const HRESULT hr = CMMDriverLib::CCNCProtocolImpl::FinalConstruct();
    if (hr != S_OK) return hr;
    // The driver's own user-interface commands join the list here.
    return S_OK;
}

void CMMProtocolScript::FinalRelease()
{
    _commands.RemoveAll();
    CMMDriverLib::CCNCProtocolImpl::FinalRelease();
}

HRESULT CMMProtocolScript::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID_ISupportErrorInfo) return answer(static_cast<ISupportErrorInfo*>(this), ppv);
    if (iid == IID_IProvideClassInfo) return answer(static_cast<IProvideClassInfo*>(this), ppv);
    if (iid == IID_IProvideClassInfo2) return answer(static_cast<IProvideClassInfo2*>(this), ppv);
    if (iid == IID_IObjectSafety) return answer(static_cast<IObjectSafety*>(this), ppv);
    if (iid == IID__IScriptEngineCallback) return answer(static_cast<_IScriptEngineCallback*>(this), ppv);
    return CMMDriverLib::CCNCProtocolImpl::internalQueryInterface(iid, ppv);
}

HRESULT CMMProtocolScript::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == IID_ICMMProtocol ? S_OK : S_FALSE;
}

HRESULT CMMProtocolScript::GetClassInfo(ITypeInfo** ppTI)
{
    if (!ppTI) return E_POINTER;
    *ppTI = nullptr;
    return protocolClassInfo().get(ppTI);
}

HRESULT CMMProtocolScript::GetGUID(DWORD dwGuidKind, GUID* pGUID)
{
    return defaultSourceGuid(dwGuidKind, pGUID, DIID__ICMMProtocolEvents);
}

HRESULT CMMProtocolScript::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled)
{
    return _safety.get(GetControllingUnknown(), riid, supported, enabled);
}

HRESULT CMMProtocolScript::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled)
{
    return _safety.set(GetControllingUnknown(), riid, mask, enabled);
}

HRESULT CMMProtocolScript::ProbeDatabaseHasChanged()
{
    ManageModuleState state;
    return S_FALSE;
}

HRESULT CMMProtocolScript::get_Configurator(ICMMProtocolConfigurator** pVal)
{
    return CCNCProtocolImpl::get_Configurator(pVal);
}

HRESULT CMMProtocolScript::StartTransaction() { return CCNCProtocolImpl::StartTransaction(); }

HRESULT CMMProtocolScript::StopTransaction() { return CCNCProtocolImpl::StopTransaction(); }

HRESULT CMMProtocolScript::ForceCurrentPositionUpdate() { return CCNCProtocolImpl::ForceCurrentPositionUpdate(); }

HRESULT CMMProtocolScript::get_UIExtensionCommands(ICMMUIExtensionCommands** pVal)
{
    return CCNCProtocolImpl::get_UIExtensionCommands(pVal);
}

HRESULT CMMProtocolScript::Management::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IID_ICMMProtocolScriptManagement) return E_NOINTERFACE;
    *ppv = static_cast<ICMMProtocolScriptManagement*>(this);
    AddRef();
    return S_OK;
}

ULONG CMMProtocolScript::Management::AddRef() { return _owner.GetControllingUnknown()->AddRef(); }

ULONG CMMProtocolScript::Management::Release() { return _owner.GetControllingUnknown()->Release(); }

HRESULT CMMProtocolScript::Management::GetProtocol(IUnknown** ppProtocol)
{
    if (!ppProtocol) return E_POINTER;
    *ppProtocol = _owner.GetControllingUnknown();
    (*ppProtocol)->AddRef();
    return S_OK;
}

HRESULT CMMProtocolScript::Management::GetProtocolStatus(CMMDriverLib::CThreadSafeCMMProtocolStatus** ppStatus)
{
    if (!ppStatus) return E_POINTER;
    *ppStatus = &_owner.ProtocolStatus();
    return S_OK;
}

}  // namespace scriptbridge
