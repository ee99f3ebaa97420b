/*
 * Hosts a script for a protocol object: it runs and stops the script, calls its functions through
 * IDispatch and feeds it timer ticks, message boxes and modal state. put_ManagementObject supplies
 * the connector from which the protocol, the script's file name and the cached protocol status are
 * fetched on demand. ConnectTimer attaches the sink to a timer; a tick enters at the sink's
 * Invoke, goes to the virtual OnTimerEvent, and OnTimerTick calls the function that
 * PrepareTimerHandler stored. Shutdown takes this apart and has to come before the last release,
 * because a connected sink counts on the host.
 */
#include "clients/scriptbridge/ScriptEngineHost.h"

#include <atomic>

#include <log4cplus/loggingmacros.h>

#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "platform/com/ObjBase.h"
#include "platform/com/OleAuto.h"
#include "platform/win/CodePage.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/Threads.h"

namespace scriptbridge {

namespace {

constexpr LCID kSystemDefaultLocale = 0x0800;
// MB_TOPMOST 0x40000, MB_SETFOREGROUND 0x10000 and MB_SYSTEMMODAL 0x1000. They are or-ed to the
// caller's style: MB_YESNO, 0x4, becomes 0x51004.
constexpr UINT kTopmostSetForegroundSystemModal = 0x51000;

// Every host of the process shares it: while one host's handler runs, every
// tick is dropped.
std::atomic_flag g_tickGuard = ATOMIC_FLAG_INIT;

}  // namespace

std::string ansiText(const std::string& utf8)
{
    BSTR text = com::toBstr(utf8);
    // Picks the overload for a BSTR, so this is no recursion; the text goes from UTF-8 through
    // UTF-16 to the code page. The result is a copy, which lets the BSTR be freed before the
    // return.
    const std::string out = ansiText(text);
    SysFreeString(text);
    return out;
}

// ---- CScriptFunctionCaller ----

CScriptFunctionCaller::CScriptFunctionCaller(_IScriptEngine* engine) : _engine(engine)
{
    // A null engine is accepted here; CallScriptFunction then answers E_POINTER.
    if (_engine) _engine->AddRef();
}

CScriptFunctionCaller::~CScriptFunctionCaller()
{
    if (_engine) _engine->Release();
}

// Looks the name up anew at each call, so a caller keeps no id that a reloaded script could make
// stale. For f(1, 2) pass args[0] = 2, args[1] = 1 and count = 2.
HRESULT CScriptFunctionCaller::CallScriptFunction(const OLECHAR* name, VARIANT* args, UINT count, VARIANT* result)
{
    if (!_engine) return E_POINTER;
    IDispatch* dispatch = nullptr;
    HRESULT hr = _engine->get_Dispatch(&dispatch);
    if (FAILED(hr)) return hr;
    // A success code does not prove that there is a dispatch, so null is checked apart from the
    // failure.
    if (!dispatch) return E_UNEXPECTED;
    DISPID id = DISPID_UNKNOWN;
    OLECHAR* names[] = {const_cast<OLECHAR*>(name)};
    hr = dispatch->GetIDsOfNames(GUID_NULL, names, 1, kSystemDefaultLocale, &id);
    if (SUCCEEDED(hr)) {
        DISPPARAMS params{args, nullptr, count, 0};
        // With no EXCEPINFO passed, an error raised in the script comes back as an HRESULT alone,
        // without its description.
        hr = dispatch->Invoke(id, GUID_NULL, kSystemDefaultLocale, DISPATCH_METHOD, &params, result, nullptr,
                              nullptr);
    }
    dispatch->Release();
    return hr;
}

// ---- CScriptEngineHost ----

CScriptEngineHost::CScriptEngineHost() : _timerSink(*this), _probeHead(*identity(), this)
{
    _probeHead.setOwnerLink(_probeHead.InitOwnerLink());
}

CScriptEngineHost::~CScriptEngineHost()
{
    forgetTimerHandler();
    if (_timer) _timer->Release();
    if (_management) _management->Release();
}

void CScriptEngineHost::quitThreadIfStandAlone()
{
    // The message is only posted, so the destruction under way finishes before the loop sees it.
    // It goes to the calling thread, which therefore has to be the engine's own.
    if (_quitThreadOnDestroy) win::PostThreadMessage(win::GetCurrentThreadId(), win::WM_QUIT, 0, 0);
}

// Stops the sources of calls first, then drops the references. A second call finds _timer and
// _management null and skips those parts. Failures on the way are not reported: the answer is
// S_OK.
HRESULT CScriptEngineHost::Shutdown()
{
    if (ScriptIsRunning()) StopScript();
    forgetTimerHandler();
    if (_timer) {
        IConnectionPointContainer* container = nullptr;
        if (SUCCEEDED(_timer->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
            IConnectionPoint* point = nullptr;
            if (SUCCEEDED(container->FindConnectionPoint(DIID__ITimerEvents, &point))) {
                // Ends the timer's hold on the sink, and with it the count that the sink passes on
                // to the host.
                point->Unadvise(_timerCookie);
                point->Release();
            }
            container->Release();
        }
        _timerCookie = 0xFEFEFEFE;
        // The member is cleared before the release, so a call that comes back in meanwhile sees a
        // host without a timer. The management object below is handled the same way.
        ITimer* timer = _timer;
        _timer = nullptr;
        timer->Release();
    }
    if (_management) {
        ICMMProtocolScriptManagement* management = _management;
        _management = nullptr;
        management->Release();
    }
    // The status came from the management object and is not counted here, so it must not outlive
    // that reference.
    _status = nullptr;
    return S_OK;
}

HRESULT CScriptEngineHost::get_Dispatch(IDispatch** pVal) { return GetCommandDispatch(pVal); }

HRESULT CScriptEngineHost::Run() { return RunScript() ? S_OK : E_FAIL; }

HRESULT CScriptEngineHost::Stop()
{
    StopScript();
    return S_OK;
}

HRESULT CScriptEngineHost::IsRunning() { return ScriptIsRunning() ? S_OK : S_FALSE; }

HRESULT CScriptEngineHost::put_ManagementObject(IUnknown* newVal)
{
    // The old object is released only after the new one is queried; setting the same object again
    // thus cannot drop its last reference. An object without the interface leaves the host with
    // none, still with S_OK.
    ICMMProtocolScriptManagement* previous = _management;
    _management = nullptr;
    _status = nullptr;
    if (newVal)
        newVal->QueryInterface(IID_ICMMProtocolScriptManagement, reinterpret_cast<void**>(&_management));
    if (previous) previous->Release();
    return S_OK;
}

HRESULT CScriptEngineHost::GetProbeHeadProtocol(IIndexableProbeHeadProtocol** ppProbeHeadProtocol)
{
    if (!ppProbeHeadProtocol) return E_POINTER;
    return _probeHead.QueryInterface(IID_IIndexableProbeHeadProtocol,
                                     reinterpret_cast<void**>(ppProbeHeadProtocol));
}

HRESULT CScriptEngineHost::GetCustomProbeDatabase(ISimpleProbeDatabase** ppProbeDatabase)
{
    if (ppProbeDatabase) *ppProbeDatabase = nullptr;
    return E_NOTIMPL;
}

HRESULT CScriptEngineHost::get_ErrorRaised(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _errorRaised;
    return S_OK;
}

HRESULT CScriptEngineHost::put_ErrorRaised(VARIANT_BOOL newVal)
{
    // The flag changes only here; starting or stopping the script does not reset it.
    _errorRaised = newVal;
    return S_OK;
}

HRESULT CScriptEngineHost::ResetProbeHeadAnglesChanged()
{
    _probeHead.resetAnglesChanged();
    return S_OK;
}

void CScriptEngineHost::StopScript()
{
    // Comes first, so that the timer is off before the engine begins to take the script down.
    if (_timer) _timer->put_Enabled(VARIANT_FALSE);
    ScriptEngineImpl::StopScript();
    win::OutputDebugStringA("Stoping Script\n");
}

bool CScriptEngineHost::GetScriptFileNameText(std::string& text)
{
    ICMMProtocol* protocol = GetProtocol();
    if (!protocol) return false;
    bool found = false;
    ICMMProtocolConfigurator* configurator = nullptr;
    if (SUCCEEDED(protocol->get_Configurator(&configurator)) && configurator) {
        ICMMProtocolScriptConfigurator* script = nullptr;
        if (SUCCEEDED(configurator->QueryInterface(IID_ICMMProtocolScriptConfigurator,
                                                   reinterpret_cast<void**>(&script)))) {
            // Stays null if the getter fails without setting it; SysFreeString accepts null, so
            // one call serves both outcomes.
            BSTR name = nullptr;
            if (SUCCEEDED(script->get_ScriptFilename(&name))) {
                text = com::fromBstr(name);
                found = true;
            }
            SysFreeString(name);
            script->Release();
        }
        configurator->Release();
    }
    protocol->Release();
    return found;
}

std::string CScriptEngineHost::GetScriptFileName()
{
    std::string name;
    GetScriptFileNameText(name);
    return name;
}

std::string CScriptEngineHost::GetEngineTag() { return "ScriptBridge"; }

// Returns true in every case; a caller tells a missing box by the result 0, which no button has.
bool CScriptEngineHost::ShowMessageBox(const std::string& text, UINT style, int& result)
{
    ManageModuleState state;
    const bool wasEnabled = timerEnabled();
    // A box runs a message loop, in which ticks would otherwise go on arriving. The timer is
    // switched back on only if it was on before, so a timer the script had disabled stays so.
    if (wasEnabled) setTimerEnabled(false);
    result = 0;
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus())
        result = status->MessageBoxA(ansiText(text).c_str(), "Generic Protocol",
                                     style | kTopmostSetForegroundSystemModal);
    else
        LOG4CPLUS_WARN(logger(), "no protocol status: the message box is not shown: " << text);
    if (wasEnabled) setTimerEnabled(true);
    return true;
}

HRESULT CScriptEngineHost::GetWindow(win::HWND* window)
{
    if (!window) return E_POINTER;
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus()) {
        *window = status->GetParentWnd();
        // A status without a parent window falls through to the library's answer, as a missing
        // status does.
        if (*window) return S_OK;
    }
    return ScriptEngineImpl::GetWindow(window);
}

HRESULT CScriptEngineHost::EnableModeless(BOOL enable)
{
    // Uses Paused rather than Enabled, so the script's own Enabled setting is not overwritten by a
    // modal phase.
    if (_timer) _timer->put_Paused(enable ? VARIANT_FALSE : VARIANT_TRUE);
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus()) status->EnableModeless(enable);
    return S_OK;
}

HRESULT CScriptEngineHost::OnStateChange(script::ScriptState state)
{
    ScriptEngineImpl::OnStateChange(state);
    // The stored dispatch belongs to the script that has just gone; letting go of it here makes
    // later ticks do nothing.
    if (state == script::SCRIPTSTATE_DISCONNECTED || state == script::SCRIPTSTATE_CLOSED) forgetTimerHandler();
    return S_OK;
}

// Call it only while the host has no timer: the assignment at the end releases no earlier one.
HRESULT CScriptEngineHost::ConnectTimer()
{
    ITimer* timer = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Timer, nullptr, CLSCTX_ALL, IID_ITimer, reinterpret_cast<void**>(&timer));
    if (FAILED(hr)) return hr;
    IConnectionPointContainer* container = nullptr;
    hr = timer->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (SUCCEEDED(hr)) {
        IConnectionPoint* point = nullptr;
        hr = container->FindConnectionPoint(DIID__ITimerEvents, &point);
        if (SUCCEEDED(hr)) {
            win::DWORD cookie = 0;
            hr = point->Advise(&_timerSink, &cookie);
            if (SUCCEEDED(hr)) _timerCookie = cookie;
            point->Release();
        }
        container->Release();
    }
    // A timer that could not be connected is never stored, so the other methods may take a
    // non-null _timer as one whose cookie is valid.
    if (FAILED(hr)) {
        timer->Release();
        return hr;
    }
    _timer = timer;
    _timerThread = win::GetCurrentThreadId();
    return S_OK;
}

ICMMProtocol* CScriptEngineHost::GetProtocol()
{
    if (!_management) return nullptr;
    IUnknown* object = nullptr;
    // Covers both a failing call and a success that hands out no object.
    if (FAILED(_management->GetProtocol(&object)) || !object) return nullptr;
    ICMMProtocol* protocol = nullptr;
    object->QueryInterface(IID_ICMMProtocol, reinterpret_cast<void**>(&protocol));
    object->Release();
    return protocol;
}

HRESULT CScriptEngineHost::PrepareTimerHandler(IDispatch* dispatch, const OLECHAR* name)
{
    // Done before the checks, so a failed call leaves no handler rather than the previous one.
    forgetTimerHandler();
    if (!dispatch) return E_POINTER;
    OLECHAR* names[] = {const_cast<OLECHAR*>(name)};
    DISPID id = DISPID_UNKNOWN;
    // The id is looked up once and kept; a tick then needs only the Invoke.
    const HRESULT hr = dispatch->GetIDsOfNames(GUID_NULL, names, 1, kSystemDefaultLocale, &id);
    if (FAILED(hr)) return hr;
    // Counted: the script library makes a new dispatch for every caller.
    dispatch->AddRef();
    _timerHandler = dispatch;
    _timerHandlerId = id;
    return S_OK;
}

HRESULT CScriptEngineHost::OnTimerTick()
{
    // True means that another tick holds the guard. This return must not clear it, since it
    // belongs to that tick.
    if (g_tickGuard.test_and_set()) return S_FALSE;
    HRESULT hr = S_OK;
    if (IDispatch* handler = _timerHandler) {
        handler->AddRef();  // the handler may stop the script, which forgets it
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        hr = handler->Invoke(_timerHandlerId, GUID_NULL, kSystemDefaultLocale, DISPATCH_METHOD, &none, nullptr,
                             nullptr, nullptr);
        handler->Release();
    }
    g_tickGuard.clear();
    return hr;
}

bool CScriptEngineHost::RestartScript()
{
    if (ScriptIsRunning()) StopScript();
    // The qualified call reaches the library's version even when a derived class overrides
    // RunScript.
    return ScriptEngineImpl::RunScript();
}

HRESULT CScriptEngineHost::VariantToDouble(const VARIANT& value, double* out)
{
    if (!out) return E_POINTER;
    if (value.vt == VT_R8) {
        *out = value.dblVal;
        return S_OK;
    }
    VARIANT converted;
    VariantInit(&converted);
    // A VT_I4 of 3 gives 3.0, and text is read by the user's locale. On failure *out keeps its
    // value. A VT_R8 owns nothing, so no VariantClear is needed.
    const HRESULT hr = VariantChangeType(&converted, &value, 0, VT_R8);
    if (FAILED(hr)) return hr;
    *out = converted.dblVal;
    return S_OK;
}

CMMDriverLib::CThreadSafeCMMProtocolStatus* CScriptEngineHost::protocolStatus()
{
    // Only a successful answer is cached; after a failure the next call asks again.
    if (!_status && _management) {
        CMMDriverLib::CThreadSafeCMMProtocolStatus* status = nullptr;
        if (SUCCEEDED(_management->GetProtocolStatus(&status))) _status = status;
    }
    return _status;
}

void CScriptEngineHost::forgetTimerHandler()
{
    // Both members are reset before the release, so code run by that release finds no handler to
    // call.
    IDispatch* handler = _timerHandler;
    _timerHandler = nullptr;
    _timerHandlerId = DISPID_UNKNOWN;
    if (handler) handler->Release();
}

bool CScriptEngineHost::timerEnabled()
{
    VARIANT_BOOL enabled = VARIANT_FALSE;
    // No timer or a failing query counts as disabled, so ShowMessageBox then leaves the timer
    // alone.
    return _timer && SUCCEEDED(_timer->get_Enabled(&enabled)) && enabled;
}

void CScriptEngineHost::setTimerEnabled(bool enabled)
{
    if (_timer) _timer->put_Enabled(enabled ? VARIANT_TRUE : VARIANT_FALSE);
}

// ---- the timer sink ----

HRESULT CScriptEngineHost::TimerSink::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The event interface is a dispinterface, called through IDispatch::Invoke, so one pointer
    // answers all three ids.
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__ITimerEvents) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

HRESULT CScriptEngineHost::TimerSink::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT CScriptEngineHost::TimerSink::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT CScriptEngineHost::TimerSink::GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) { return E_NOTIMPL; }

// The timer calls by the fixed event id, which is why GetIDsOfNames need not work. What
// OnTimerEvent returns is dropped: the timer does not learn of a skipped tick or a failing
// handler.
HRESULT CScriptEngineHost::TimerSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                             UINT*)
{
    // The one event is the tick; anything else is ignored. S_OK in every case.
    if (id == 1) _host.OnTimerEvent();
    return S_OK;
}

}  // namespace scriptbridge
