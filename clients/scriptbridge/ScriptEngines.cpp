/*
 * Builds, wires up and tears down the two script engine objects, one for each driver script
 * interface. A create function has com::createInstance make the object, and FinalConstruct then
 * connects the timer before the engine can be used. Running a script goes through the shared host,
 * which calls back here for the named items and the protocol adaptor. The older engine also holds
 * string tools and a thread message hook, through which a posted message stops its script and
 * marks the protocol disconnected. Teardown passes through FinalRelease and then the destructor.
 */
#include "clients/scriptbridge/ScriptEngines.h"

#include <cstdio>
#include <new>

#include <log4cplus/loggingmacros.h>

#include "clients/scriptbridge/MessagePump.h"
#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "clients/scriptbridge/ScriptBridgeModule.h"
#include "platform/com/ObjBase.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

namespace scriptbridge {

com::TypeInfoHolder& driver3ScriptTypeInfo()
{
    // Built on the first call and shared by every later one, so all engines of this kind use one
    // holder.
    static com::TypeInfoHolder h(LIBID_ScriptBridgeLib, 1, 0, IID__ICMMDriver3Script);
    return h;
}

com::TypeInfoHolder& driver2ScriptTypeInfo()
{
    static com::TypeInfoHolder h(LIBID_ScriptBridgeLib, 1, 0, IID__ICMMDriver2Script);
    return h;
}

// ---- CMMDriverScript3Internal ----

CMMDriverScript3Internal::CMMDriverScript3Internal()
    : _probeDatabase(*identity(), *this), _currentPosition(*identity(), *this),
      _cmmToUserTransformation(*identity(), *this), _lastContactTick(win::GetTickCount()),
      _averagedPoint(1.0, 5, 1e-5)
{
}

CMMDriverScript3Internal::~CMMDriverScript3Internal()
{
    // The pointer is raw and counted, so the reference held here has to be given back by hand;
    // null means that no probe head was set.
    if (_externalProbeHeadProtocol) _externalProbeHeadProtocol->Release();
    quitThreadIfStandAlone();
}

HRESULT CMMDriverScript3Internal::FinalConstruct()
{
    noteAggregation();
    return ConnectTimer();
}

void CMMDriverScript3Internal::FinalRelease() { Shutdown(); }

HRESULT CMMDriverScript3Internal::internalQueryInterface(REFIID iid, void** ppv)
{
    // Several bases derive from IUnknown, so a plain cast would be ambiguous. IUnknown must always
    // give the same pointer, because COM compares objects by it; IDispatch goes to the interface
    // that the script calls.
    if (iid == IID_IUnknown || iid == IID__IScriptEngine) return answer(static_cast<_IScriptEngine*>(this), ppv);
    if (iid == IID_IDispatch || iid == IID__ICMMDriver3Script)
        return answer(static_cast<_ICMMDriver3Script*>(this), ppv);
    if (iid == IID_ISupportErrorInfo) return answer(static_cast<ISupportErrorInfo*>(this), ppv);
    return E_NOINTERFACE;
}

bool CMMDriverScript3Internal::RunScript()
{
    const bool started = RestartScript();
    if (started) {
        IDispatch* dispatch = nullptr;
        // The timer handler is optional: if the dispatch cannot be had, the script keeps running
        // without one and the result is still true.
        if (SUCCEEDED(GetCommandDispatch(&dispatch))) PrepareTimerHandler(dispatch, u"Protocol_OnTimer");
        win::OutputDebugStringA("Script has started\n");
        if (dispatch) dispatch->Release();
    }
    // Points the script's own start sent average into no contact.
    _averagedPoint.Reset();
    return started;
}

// Only a failure of the host's part reaches the caller. The parameter read that follows is a trial
// whose failure or exception goes to the debugger output and leaves the result S_OK.
HRESULT CMMDriverScript3Internal::put_ManagementObject(IUnknown* newVal)
{
    const HRESULT hr = CScriptEngineHost::put_ManagementObject(newVal);
    if (FAILED(hr)) return hr;
    // Read once now, so that the parameter object exists from the start.
    try {
        ICMMParameters* parameters = nullptr;
        const HRESULT got = get_CMMParameters(&parameters);
        char line[96];
        // %4X pads to at least four places but never cuts: 0 prints as three blanks and a 0, while
        // 0x80004005 prints all eight digits.
        std::snprintf(line, sizeof line,
                      parameters ? "CCMMDriverScript_script_3 :: OK ! CAN RETRIEVE CMMAMETERS HR = %4X\n"
                                 : "CCMMDriverScript_script_3 :: CANNOT GET PARAMETERS HR = %4X\n",
                      static_cast<unsigned>(got));
        if (parameters) parameters->Release();
        win::OutputDebugStringA(line);
    } catch (...) {
        win::OutputDebugStringA("CCMMDriverScript_script_3 :: EXCEPTION CATCHED ! CAN RETRIEVE CMMAMETERS\n");
    }
    return S_OK;
}

void CMMDriverScript3Internal::AddNamedItems()
{
    AddNamedItem("Protocol", static_cast<_ICMMDriver3Script*>(this), true);
    AddNamedItem("Debug", &debugObject());
    // Without a host timer the name "Timer" does not exist in the script at all.
    if (hostTimer()) AddNamedItem("Timer", hostTimer());
}

CScriptProtocolAdaptor* CMMDriverScript3Internal::CreateAdaptor()
{
    return new (std::nothrow) CScriptProtocolAdaptor3(this);
}

HRESULT CMMDriverScript3Internal::Sleep(LONG lTime)
{
    // A negative time counts as 0. Cast directly, -1 would become 4294967295, which Windows takes
    // as an endless wait.
    WaitWithMessagePump(0, nullptr, lTime < 0 ? 0 : static_cast<win::DWORD>(lTime), true, nullptr);
    return S_OK;
}

// The members of _ICMMDriver3Script: ScriptEngine3Members.cpp.

// ---- CMMDriverScript2Internal ----

CMMDriverScript2Internal::CMMDriverScript2Internal() : _probeDatabase(*identity(), *this) {}

CMMDriverScript2Internal::~CMMDriverScript2Internal()
{
    quitThreadIfStandAlone();
    // Does nothing after FinalRelease, which has already emptied the pointer.
    _hook.reset();
    if (_stringTools) _stringTools->Release();
}

// A failure in the timer or string tools steps ends creation, and the destructor copes with
// whatever is still null. A missing hook only logs a warning, so such an engine works but does not
// react to the disconnect message.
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
    // The hook refers back to this engine, so it goes first; otherwise a disconnect message could
    // call into an engine that is shutting down.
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
    // Windows gives the same number for the same name, so the poster and the hook agree on it
    // without a fixed constant.
    static const win::UINT message = win::RegisterWindowMessage("CMM_SCRIPT_2_DISCONNECT");
    return message;
}

void CMMDriverScript2Internal::onDisconnect()
{
    StopScript();
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus()) status->SetConnected(false);
    // This runs inside the hook's own OnHookedMessage, so the hook is only unhooked here.
    // Resetting the pointer would destroy the object whose method is still executing.
    _hook->Unhook();
}

CMMDriverScript2Internal::DisconnectHook::DisconnectHook(CMMDriverScript2Internal& owner)
    : CThreadMessageHook(false, win::GetCurrentThreadId()), _owner(owner), _messages{disconnectMessage(), 0}
{
    // Called in the body, not by the base constructor, because GetHookedMessages hands out
    // _messages, which must be filled by then. The list carries no length; its closing 0 marks the
    // end.
    Hook();
}

// Unhooks while the overrides and _messages still exist; by the time the base destructor runs,
// they are gone.
CMMDriverScript2Internal::DisconnectHook::~DisconnectHook() { Unhook(); }

const win::UINT* CMMDriverScript2Internal::DisconnectHook::GetHookedMessages() { return _messages; }

void CMMDriverScript2Internal::DisconnectHook::OnHookedMessage(const win::MSG&) { _owner.onDisconnect(); }

// ---- creation ----

HRESULT createScript3Engine(IUnknown* outer, REFIID riid, void** ppv)
{
    // With an outer object the engine is aggregated, and riid must then be IID_IUnknown.
    return com::createInstance<CMMDriverScript3Internal>(module().lockCount(), outer, riid, ppv);
}

HRESULT createScript2Engine(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<CMMDriverScript2Internal>(module().lockCount(), outer, riid, ppv);
}

}  // namespace scriptbridge
