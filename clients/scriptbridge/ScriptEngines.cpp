#include "clients/scriptbridge/ScriptEngines.h"

#include <new>

#include <log4cplus/loggingmacros.h>

#include "clients/scriptbridge/MessagePump.h"
#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "clients/scriptbridge/ScriptBridgeModule.h"
#include "platform/com/ObjBase.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

namespace scriptbridge {

com::TypeInfoHolder& driver3ScriptTypeInfo()
{
    static com::TypeInfoHolder h(LIBID_ScriptBridgeLib, 1, 0, IID__ICMMDriver3Script);
    return h;
}

com::TypeInfoHolder& driver2ScriptTypeInfo()
{
    static com::TypeInfoHolder h(LIBID_ScriptBridgeLib, 1, 0, IID__ICMMDriver2Script);
    return h;
}

namespace {

// Runs the script again and finds its timer handler by name.
bool runAndPrepare(CScriptEngineHost& host, const OLECHAR* handler)
{
    if (!host.RestartScript()) return false;
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(host.GetCommandDispatch(&dispatch))) {
        host.PrepareTimerHandler(dispatch, handler);
        dispatch->Release();
    }
    return true;
}

}  // namespace

// ---- CMMDriverScript3Internal ----

CMMDriverScript3Internal::CMMDriverScript3Internal() = default;

CMMDriverScript3Internal::~CMMDriverScript3Internal() { quitThreadIfStandAlone(); }

HRESULT CMMDriverScript3Internal::FinalConstruct()
{
    noteAggregation();
    return ConnectTimer();
}

void CMMDriverScript3Internal::FinalRelease() { Shutdown(); }

HRESULT CMMDriverScript3Internal::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID__IScriptEngine) return answer(static_cast<_IScriptEngine*>(this), ppv);
    if (iid == IID_IDispatch || iid == IID__ICMMDriver3Script)
        return answer(static_cast<_ICMMDriver3Script*>(this), ppv);
    return E_NOINTERFACE;
}

bool CMMDriverScript3Internal::RunScript() { return runAndPrepare(*this, u"Protocol_OnTimer"); }

void CMMDriverScript3Internal::AddNamedItems()
{
    AddNamedItem("Protocol", static_cast<_ICMMDriver3Script*>(this));
    AddNamedItem("Debug", &debugObject());
    if (hostTimer()) AddNamedItem("Timer", hostTimer());
}

CScriptProtocolAdaptor* CMMDriverScript3Internal::CreateAdaptor()
{
    return new (std::nothrow) CScriptProtocolAdaptor3(this);
}

HRESULT CMMDriverScript3Internal::Sleep(LONG lTime)
{
    WaitWithMessagePump(0, nullptr, lTime < 0 ? 0 : static_cast<win::DWORD>(lTime), true, nullptr);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::SendTrackingPoint(double, double, double, VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::SendContactPoint(double, double, double, VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::SendIntermediatePoint(double, double, double) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_CNCSTATUS(CNCSTATUS) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_CNCSTATUS(CNCSTATUS*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::ReportCNCError(LONG, BSTR, SEVERITY) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::NotifyCompletion(CNCCOMPLETION) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_TimerInterval(LONG) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_TimerInterval(LONG*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_TimerEnabled(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_TimerEnabled(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_usePH9PH10(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_usePH9PH10(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::putref_ProbeHeadProtocol(IIndexableProbeHeadProtocol*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_ProbeHeadProtocol(IIndexableProbeHeadProtocol**) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::ProbeHeadAngles(double, double) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_SupportMultipointMove(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_SupportMultipointMove(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_MaximumMultipointMovePoints(LONG*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_MaximumMultipointMovePoints(LONG) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_CMMParameters(ICMMParameters**) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_CMMTYPE(CMMTYPE) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_CMMTYPE(CMMTYPE*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_Homed(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_Homed(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_ProbeDatabase(ISimpleProbeDatabase**) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_UseCustomProbeDatabase(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_UseCustomProbeDatabase(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_ProbeDiameter(double*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_ProbeDiameter(double) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_ProbeName(BSTR*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_ProbeName(BSTR) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_ProbeType(_PROBESENSORTYPE) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_ProbeType(_PROBESENSORTYPE*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_ParentWindow(LONG*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_ScriptFilename(BSTR*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::CreateObject(BSTR, VARIANT, IDispatch**) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::CreateProtocolObject(BSTR, IDispatch**) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::ConnectObject(IDispatch*, BSTR) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::DisconnectObject(IDispatch*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_srcElement(IDispatch**) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_TrackingSupported(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_TrackingSupported(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::RaiseError(LONG, BSTR, LONG*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_CurrentPosition(IPoint3D**) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::GetCurrentPosition(double*, double*, double*, double*, double*, double*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::MessageBox(BSTR, LONG, LONG*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_LastCNCErrorDescription(BSTR*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_Properties(IRegPropertyBag**) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_StorageFolder(BSTR*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_ErrorMappingType(ERROR_MAPPING_TYPE) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_ErrorMappingType(ERROR_MAPPING_TYPE*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_UseAveragedTrackingForContactIJK(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_UseAveragedTrackingForContactIJK(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::ResetAveragedTrackingPoints() { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::SendVirtualCommand(VirtualCommand) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_Connected(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_BeepOnContact(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_BeepOnContact(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_CNCControllingLock(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_ManualMode(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::ShowHTMLDialog(BSTR, VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_CMM2UserTransformation(ITransform2**) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::get_DiscardExcessContactPoints(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CMMDriverScript3Internal::put_DiscardExcessContactPoints(VARIANT_BOOL) { return E_NOTIMPL; }

// ---- CMMDriverScript2Internal ----

CMMDriverScript2Internal::CMMDriverScript2Internal() : _probeDatabase(*identity(), *this) {}

CMMDriverScript2Internal::~CMMDriverScript2Internal()
{
    quitThreadIfStandAlone();
    _hook.reset();
    if (_stringTools) _stringTools->Release();
}

HRESULT CMMDriverScript2Internal::FinalConstruct()
{
    noteAggregation();
    HRESULT hr = ConnectTimer();
    if (FAILED(hr)) return hr;
    CLSID stringTools;
    hr = CLSIDFromProgID(u"PWIToolbox.StringTools", &stringTools);
    if (FAILED(hr)) return hr;
    hr = CoCreateInstance(stringTools, nullptr, CLSCTX_ALL, IID_IStringTools, reinterpret_cast<void**>(&_stringTools));
    if (FAILED(hr)) return hr;
    _hook.reset(new (std::nothrow) DisconnectHook(*this));
    if (!_hook || !_hook->IsHooked())
        LOG4CPLUS_WARN(logger(), "the script's disconnect message is not hooked");
    return S_OK;
}

void CMMDriverScript2Internal::FinalRelease()
{
    _hook.reset();
    Shutdown();
}

HRESULT CMMDriverScript2Internal::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID__IScriptEngine) return answer(static_cast<_IScriptEngine*>(this), ppv);
    if (iid == IID_IDispatch || iid == IID__ICMMDriver2Script)
        return answer(static_cast<_ICMMDriver2Script*>(this), ppv);
    if (iid == IID_ISupportErrorInfo) return answer(static_cast<ISupportErrorInfo*>(this), ppv);
    return E_NOINTERFACE;
}

CScriptProtocolAdaptor* CMMDriverScript2Internal::CreateAdaptor()
{
    return new (std::nothrow) CScriptProtocolAdaptor2(this);
}

win::UINT CMMDriverScript2Internal::disconnectMessage()
{
    static const win::UINT message = win::RegisterWindowMessage("CMM_SCRIPT_2_DISCONNECT");
    return message;
}

void CMMDriverScript2Internal::onDisconnect()
{
    StopScript();
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus()) status->SetConnected(false);
    _hook->Unhook();
}

CMMDriverScript2Internal::DisconnectHook::DisconnectHook(CMMDriverScript2Internal& owner)
    : CThreadMessageHook(false, win::GetCurrentThreadId()), _owner(owner), _messages{disconnectMessage(), 0}
{
    Hook();
}

CMMDriverScript2Internal::DisconnectHook::~DisconnectHook() { Unhook(); }

const win::UINT* CMMDriverScript2Internal::DisconnectHook::GetHookedMessages() { return _messages; }

void CMMDriverScript2Internal::DisconnectHook::OnHookedMessage(const win::MSG&) { _owner.onDisconnect(); }

// ---- creation ----

HRESULT createScript3Engine(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<CMMDriverScript3Internal>(module().lockCount(), outer, riid, ppv);
}

HRESULT createScript2Engine(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<CMMDriverScript2Internal>(module().lockCount(), outer, riid, ppv);
}

}  // namespace scriptbridge
