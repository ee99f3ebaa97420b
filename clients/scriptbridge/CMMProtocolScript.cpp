/*
 * Forwards the host framework's calls on a measuring machine protocol to a script, and turns the
 * script's answers back into HRESULTs, action statuses and CNC status. A call opens a CallScope,
 * goes to the adaptor made for the engine's version, and from there to an engine living on its own
 * thread. StartScriptEngine builds engine, thread and adaptor together; TearDownEngine and
 * FinalRelease take them apart in a fixed order. Because the host can call in again while a script
 * call is waited for, the count kept by CallScope and the BUSY status decide what is refused
 * meanwhile. The Connector gives engines a way back to the protocol without keeping it alive.
 */
#include "clients/scriptbridge/CMMProtocolScript.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <vector>

#include <log4cplus/loggingmacros.h>

#include "clients/scriptbridge/DriverDialogs.h"
#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "clients/scriptbridge/ScriptEngines.h"
#include "clients/scriptbridge/ScriptProtocolAdaptor.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/Resources.h"

namespace scriptbridge {

namespace {

constexpr const char16_t* kErrorSource = u"ScriptBridge.CMMProtocolScript.1";

// `text` as the calling thread's error information; DISP_E_EXCEPTION.
HRESULT reportError(const char* text)
{
    ICreateErrorInfo* create = nullptr;
    // A failure in here loses only the text: the caller still gets DISP_E_EXCEPTION.
    if (SUCCEEDED(CreateErrorInfo(&create)) && create) {
        BSTR description = com::toBstr(text);
        create->SetGUID(GUID_NULL);
        create->SetSource(kErrorSource);
        create->SetDescription(description);
        // SetDescription keeps its own copy, so the string is freed here.
        SysFreeString(description);
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
            // Replaces the thread's earlier error object and takes a reference of its own, which
            // is why `info` and `create` are both released afterwards.
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return DISP_E_EXCEPTION;
}

void debugLine(const char* format, const char* name)
{
    char line[256];
    // A longer text is cut to 255 characters and still terminated. `format` must hold exactly one
    // %s.
    std::snprintf(line, sizeof line, format, name);
    win::OutputDebugStringA(line);
}

}  // namespace

// The protocol owns the first reference and drops it in its destructor. The pointer back is plain
// and uncounted, so the two form no cycle; detach() clears it under the mutex before the protocol
// goes, while an engine may still hold the connector.
class CMMProtocolScript::Connector final : public ICMMProtocolScriptManagement {
public:
    explicit Connector(CMMProtocolScript& owner) : _owner(&owner) {}

    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // One pointer answers all three ids, so the object keeps a single identity.
        if (iid != IID_IUnknown && iid != IID_ICMMProtocolScriptManagement &&
            iid != CMMDriverLib::IID__ICMMProtocolConnector)
            return E_NOINTERFACE;
        *ppv = static_cast<ICMMProtocolScriptManagement*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++_refs; }
    ULONG Release() override
    {
        // The new count is kept in a local: once it is lowered, another thread's Release may
        // delete the object, and the members must not be read again.
        const ULONG n = --_refs;
        if (n == 0) delete this;
        return n;
    }
    HRESULT GetProtocol(IUnknown** ppProtocol) override
    {
        if (!ppProtocol) return E_POINTER;
        // The lock covers both the read of the owner and the AddRef. Without it, detach() on the
        // protocol's thread could come between them. The caller owns the reference it gets.
        std::lock_guard<std::mutex> lock(_mutex);
        *ppProtocol = _owner ? _owner->GetControllingUnknown() : nullptr;
        if (!*ppProtocol) return E_UNEXPECTED;
        (*ppProtocol)->AddRef();
        return S_OK;
    }
    HRESULT CreateObject(BSTR progId, REFIID riid, void** ppv) override
    {
        return CMMDriverLib::createObjectByProgId(progId, riid, ppv);
    }
    HRESULT ProbeHeadArrangementChanged() override { return S_OK; }
    HRESULT GetProtocolStatus(CMMDriverLib::CThreadSafeCMMProtocolStatus** ppStatus) override
    {
        // Unlike GetProtocol, this lends a plain pointer into the owner and takes no reference, so
        // the caller must not outlive the protocol with it. After detach() the pointer is null and
        // the answer E_UNEXPECTED.
        if (!ppStatus) return E_POINTER;
        std::lock_guard<std::mutex> lock(_mutex);
        *ppStatus = _owner ? &_owner->ProtocolStatus() : nullptr;
        return _owner ? S_OK : E_UNEXPECTED;
    }

    // Waits for a GetProtocol or GetProtocolStatus in progress, then makes later ones fail.
    // Calling it twice does no harm, and both FinalRelease and the destructor do.
    void detach()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _owner = nullptr;
    }

private:
    // Private, so that the object ends through Release and cannot be deleted or put on the stack
    // from outside.
    ~Connector() = default;

    std::atomic<ULONG> _refs{1};
    std::mutex _mutex;
    CMMProtocolScript* _owner;
};

// The members receive a protocol that is still being built; the Connector stores just the address.
// It is declared last and so is created after the other members.
CMMProtocolScript::CMMProtocolScript()
    : _creatingThread(std::this_thread::get_id()), _connectorChild(static_cast<ICMMProtocol&>(*this)),
      _configurator(*this), _commands(*this),
      _connector(new Connector(*this))
{
    ProtocolStatus().SetConnector(_connector);
}

// Repeats the end of FinalRelease, so that an object destroyed without it is detached too. The
// Release gives up the protocol's own reference; the connector lives on if someone else still
// holds one.
CMMProtocolScript::~CMMProtocolScript()
{
    ProtocolStatus().SetConnector(nullptr);
    _connector->detach();
    _connector->Release();
}

ICMMProtocolScriptManagement* CMMProtocolScript::management() { return _connector; }

// While FinalRelease runs, `_self` stays null: a reference taken then and dropped at the scope's
// end could bring the count to zero a second time.
CMMProtocolScript::CallScope::CallScope(CMMProtocolScript& protocol, bool engineCall)
    : _protocol(protocol), _self(protocol._releasing ? nullptr : protocol.GetControllingUnknown()),
      _engineCall(engineCall)
{
    if (_self) _self->AddRef();
    // A count and not a flag, because scopes nest. DoConnect makes it 1, StartScriptEngine 2 and
    // InstallProbeDatabase 3; InEngineCall turns false only when the outermost scope has ended.
    if (_engineCall) ++_protocol._engineCalls;
}

CMMProtocolScript::CallScope::~CallScope()
{
    if (_engineCall) --_protocol._engineCalls;
    if (_self) _self->Release();
}

HRESULT CMMProtocolScript::FinalConstruct()
{
    const HRESULT hr = CMMDriverLib::CCNCProtocolImpl::FinalConstruct();
    if (hr != S_OK) return hr;
    for (UINT id : {kRestartCommand, kInformationCommand}) {
        // Zeroed, so the command has a valid empty text if the load writes nothing.
        char text[512] = {};
        win::LoadString(nullptr, id, text, sizeof text);
        _commands.Add(id, text);
        _commands.AddCommand(std::make_unique<CScriptUICommand>(*this, id, text));
    }
    // Must follow the loop, since the command is looked up by id. It stays disabled until
    // StartScriptEngine has an engine to restart.
    setRestartEnabled(false);
    return S_OK;
}

void CMMProtocolScript::FinalRelease()
{
    // No scope takes a reference from here on.
    _releasing = true;
    // Comes first, while adaptor and engine still exist, so that DoConnect can tell the script
    // about the disconnection.
    put_Connected(VARIANT_FALSE);
    if (_engine) _engine->Shutdown();
    CMMDriverLib::CCNCProtocolImpl::FinalRelease();
    // The adaptor was built on the engine pointer and goes before the engine's last reference
    // here; the thread that runs the engine goes after both.
    _adaptor.reset();
    if (_engine) _engine->Release();
    _engine = nullptr;
    _engineThread.reset();
    _configurator.clear();
    _commands.RemoveAll();
    ProtocolStatus().SetConnector(nullptr);
    _connector->detach();
}

HRESULT CMMProtocolScript::internalQueryInterface(REFIID iid, void** ppv)
{
    // The class inherits IUnknown along several paths. The same one must be given out each time,
    // because COM clients compare IUnknown pointers to tell objects apart.
    if (iid == IID_IUnknown || iid == IID_ISupportErrorInfo) return answer(static_cast<ISupportErrorInfo*>(this), ppv);
    if (iid == IID_IProvideClassInfo) return answer(static_cast<IProvideClassInfo*>(this), ppv);
    if (iid == IID_IProvideClassInfo2) return answer(static_cast<IProvideClassInfo2*>(this), ppv);
    if (iid == IID_IObjectSafety) return answer(static_cast<IObjectSafety*>(this), ppv);
    if (iid == IID__IScriptEngineCallback) return answer(static_cast<_IScriptEngineCallback*>(this), ppv);
    // The connector child is a member and not a base, so its address is given out instead of a
    // cast of `this`.
    if (iid == IID_IConnectorChild) return answer(static_cast<IConnectorChild*>(&_connectorChild), ppv);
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
    CallScope call(*this);
    if (!InstalledProbeDatabase()) return S_FALSE;
    // The outcome is not passed on: S_OK says that a database was there to replace, not that the
    // new one went in.
    InstallProbeDatabase();
    return S_OK;
}

// ---- ICMMProtocol ----

HRESULT CMMProtocolScript::get_Configurator(ICMMProtocolConfigurator** pVal)
{
    if (!pVal) return E_POINTER;
    // The configurator counts its references on the protocol, so a caller holding it keeps the
    // whole protocol alive.
    return _configurator.QueryInterface(IID_ICMMProtocolConfigurator, reinterpret_cast<void**>(pVal));
}

HRESULT CMMProtocolScript::StartTransaction()
{
    CallScope call(*this);
    const HRESULT hr = CCNCProtocolImpl::StartTransaction();
    if (FAILED(hr)) return hr;
    if (_adaptor) _adaptor->OnStartTransaction();
    return S_OK;
}

HRESULT CMMProtocolScript::StopTransaction()
{
    CallScope call(*this);
    const HRESULT hr = CCNCProtocolImpl::StopTransaction();
    if (FAILED(hr)) return hr;
    if (_adaptor) _adaptor->OnStopTransaction();
    return S_OK;
}

HRESULT CMMProtocolScript::ForceCurrentPositionUpdate()
{
    CallScope call(*this);
    if (_adaptor) _adaptor->UpdateCurrentPosition();
    return S_OK;
}

HRESULT CMMProtocolScript::get_UIExtensionCommands(ICMMUIExtensionCommands** pVal)
{
    if (!pVal) return E_POINTER;
    return _commands.QueryInterface(IID_ICMMUIExtensionCommands, reinterpret_cast<void**>(pVal));
}

HRESULT CMMProtocolScript::put_Connected(VARIANT_BOOL newVal)
{
    // Not counted as an engine call, since DoConnect opens a counting scope of its own. This one
    // keeps the object alive for the base's code that runs after the hook.
    CallScope alive(*this, false);
    return CCNCProtocolImpl::put_Connected(newVal);
}

// ---- the engine's life ----

HRESULT CMMProtocolScript::StartScriptEngine()
{
    CallScope call(*this);
    // An engine that exists but is stopped skips the creation below and is simply run again.
    if (_engine && _engine->IsRunning() == S_OK) return S_OK;
    if (!_engine) {
        // Read once, so that engine and adaptor match: flag 1 gives the version 3 pair, any other
        // value the version 2 pair.
        const bool protocolScript = _configurator.protocolScriptFlag() == 1;
        void* made = nullptr;
        HRESULT hr = CreateEngineInApartment(protocolScript ? &createScript3Engine : &createScript2Engine,
                                             IID__IScriptEngine, &made, _engineThread);
        if (FAILED(hr)) return hr;
        // Takes over the reference in `made`; TearDownEngine, FinalRelease or the failure path
        // below releases it.
        _engine = static_cast<_IScriptEngine*>(made);
        if (protocolScript)
            _adaptor.reset(new (std::nothrow) CScriptProtocolAdaptor3(_engine));
        else
            _adaptor.reset(new (std::nothrow) CScriptProtocolAdaptor2(_engine));
        CMMDriverLib::_ICMMProtocolConnector* connector = nullptr;
        // A null adaptor from the nothrow new becomes E_OUTOFMEMORY and shares the failure path
        // below.
        hr = _adaptor ? ProtocolStatus().get_Connector(&connector) : E_OUTOFMEMORY;
        if (SUCCEEDED(hr)) hr = _engine->put_ManagementObject(connector);
        // Drops the reference from get_Connector whether or not the engine accepted the connector.
        if (connector) connector->Release();
        // Goes back to having no engine at all, so the next start creates everything afresh and
        // does not run an engine without a connector.
        if (FAILED(hr)) {
            LOG4CPLUS_WARN(logger(), "the script engine takes no connector: 0x" << std::hex << hr);
            _adaptor.reset();
            // The timer's sink holds the engine until it is shut down.
            _engine->Shutdown();
            _engine->Release();
            _engine = nullptr;
            _engineThread.reset();
            return hr;
        }
    }
    // Enabled before the run and left so if it fails: the engine is kept, and the restart command
    // can try again once the script is corrected.
    setRestartEnabled(true);
    if (FAILED(_engine->Run()))
        return reportError(" Cannot run script : Check the Protocol Script or the script file name ");
    // Has to follow Run, because InstallProbeDatabase answers S_FALSE while the engine is not
    // running.
    if (ExpectsProbeDatabase() && !InstalledProbeDatabase()) InstallProbeDatabase();
    return S_OK;
}

HRESULT CMMProtocolScript::TearDownEngine()
{
    // The adaptor and the engine in use stay until the call returns.
    if (InEngineCall()) {
        LOG4CPLUS_WARN(logger(), "the script engine is not replaced while the protocol waits on it");
        return RPC_E_CALL_REJECTED;
    }
    if (!_engine) return S_OK;
    // Opened after the InEngineCall test above; opened earlier, it would raise the count itself
    // and each teardown would be rejected.
    CallScope call(*this);
    // The script's own database goes first: it would keep the engine, and
    // its thread, alive.
    if (_customDatabase) {
        SetProbeDatabase(nullptr);
        _customDatabase = false;
    }
    // Same order as in FinalRelease: adaptor, Shutdown, the reference, then the thread. With
    // `_engine` null, the next start chooses the engine version again from the flag.
    _adaptor.reset();
    _engine->Shutdown();
    _engine->Release();
    _engine = nullptr;
    _engineThread.reset();
    setRestartEnabled(false);
    return S_OK;
}

void CMMProtocolScript::setRestartEnabled(bool enabled)
{
    // Does nothing when the command is not in the list, as before FinalConstruct or after
    // RemoveAll.
    if (CScriptUICommand* restart = _commands.command(kRestartCommand)) restart->SetEnabled(enabled);
}

HRESULT CMMProtocolScript::DoConnect(BOOL connect)
{
    CallScope call(*this);
    if (connect) {
        const HRESULT hr = StartScriptEngine();
        if (FAILED(hr)) return hr;
        if (_engine) {
            // An engine can outlast a connection, so what it gathered earlier is reset on each
            // connect.
            _engine->ResetAveragedTrackingPoints();
            _engine->ResetProbeHeadAnglesChanged();
        }
        // Starts as yes: a script that leaves the answer alone, or a missing adaptor, counts as
        // accepting the connection.
        BOOL answer = 1;
        if (_adaptor) _adaptor->DoConnection(&answer);
        if (!answer) return reportError("Cannot establish a connection");
        return S_OK;
    }
    // Told before the Stop below, while the script can still react.
    if (_adaptor) _adaptor->DoDisconnection();
    // A protocol script keeps running between connections.
    if (_engine && _configurator.protocolScriptFlag() == 0) _engine->Stop();
    put_CalibrationMode(VARIANT_FALSE);
    return S_OK;
}

HRESULT CMMProtocolScript::Configure()
{
    ManageModuleState state;
    CallScope call(*this);
    // Without an adaptor the answer is the same as for a script that has no such function, which
    // arrives below as DISP_E_UNKNOWNNAME.
    if (!_adaptor) return E_NOTIMPL;
    CMMDriverLib::CClientDisableModeless modeless(ProtocolStatus());
    VARIANT result;
    VariantInit(&result);
    // Window handles have 32 significant bits on 64-bit Windows too, so the narrowing loses
    // nothing.
    const LONG parent = static_cast<LONG>(reinterpret_cast<std::intptr_t>(ProtocolStatus().GetParentWnd()));
    HRESULT hr = _adaptor->ShowParametersDialog(parent, &result);
    if (hr == DISP_E_UNKNOWNNAME) {
        hr = E_NOTIMPL;
    } else if (SUCCEEDED(hr) && result.vt != VT_EMPTY) {
        // Only an answer that converts to false changes the result: 0 gives S_FALSE, while 1, or a
        // text that is no boolean, leaves `hr` as it was.
        VARIANT truth;
        VariantInit(&truth);
        if (SUCCEEDED(VariantChangeType(&truth, &result, 0, VT_BOOL)) && truth.boolVal == VARIANT_FALSE)
            hr = S_FALSE;
        VariantClear(&truth);
    }
    VariantClear(&result);
    return hr;
}

HRESULT CMMProtocolScript::ExecuteCommand(UINT id)
{
    ManageModuleState state;
    // Must not count as an engine call, or the InEngineCall test below would be true each time and
    // the script could never be restarted.
    CallScope alive(*this, false);
    if (id == kRestartCommand) {
        if (_engine && InEngineCall()) {
            // The engine would stop once the call returns and not run again.
            LOG4CPLUS_WARN(logger(), "the script is not restarted while the protocol waits on it");
        } else if (_engine) {
            CallScope call(*this);
            // A restart keeps engine and adaptor: Stop here, then Run again inside
            // StartScriptEngine.
            if (_engine->IsRunning() == S_OK) _engine->Stop();
            StartScriptEngine();
        }
    } else if (id == kInformationCommand) {
        bool running = false;
        {
            // The scope closes before the dialog opens. DoModal dispatches messages, and a count
            // still raised would make TearDownEngine refuse for as long as the dialog is up.
            CallScope call(*this);
            running = _engine && _engine->IsRunning() == S_OK;
        }
        CMMDriverLib::CClientDisableModeless modeless(ProtocolStatus());
        CScriptInfoDialog dialog(CWnd::FromHandle(ProtocolStatus().GetParentWnd()));
        dialog.m_running = running ? 1 : 0;
        dialog.m_scriptPath = _configurator.fileName();
        dialog.m_engineVersion = _configurator.protocolScriptFlag() == 1 ? 3 : 2;
        dialog.DoModal();
    }
    return S_OK;
}

// ---- probe tips, locks, parameters, probe head and database ----

HRESULT CMMProtocolScript::CancelCNCAction()
{
    CallScope call(*this);
    if (_adaptor) _adaptor->CancelCurrentCNCAction();
    return S_OK;
}

void CMMProtocolScript::OnProbeTipChanged(IDispatch* oldTip, IDispatch* newTip)
{
    CallScope call(*this);
    // The base handles the change first; the offset is read afterwards, and the script receives
    // that offset, not the tips.
    CCNCProtocolImpl::OnProbeTipChanged(oldTip, newTip);
    double x = 0, y = 0, z = 0;
    GetErrorMapProbeOffset(&x, &y, &z);
    if (_adaptor) _adaptor->ErrorMapProbeOffsetChanged(x, y, z);
}

void CMMProtocolScript::OnCNCControllingLockChanged(BOOL locked)
{
    CallScope call(*this);
    if (_adaptor) _adaptor->CNCControllingLockChanged(locked);
}

void CMMProtocolScript::OnManualModeChanged(BOOL manual)
{
    CallScope call(*this);
    if (_adaptor) _adaptor->ManualModeChanged(manual);
}

void CMMProtocolScript::OnCMMParameterChanged(ICMMParameter* parameter)
{
    CallScope call(*this);
    if (_adaptor) _adaptor->OnCMMParameterChanged(parameter);
}

void CMMProtocolScript::OnCMMParameterChangeRequested(ICMMParameter* parameter, VARIANT newValue, BOOL* accept)
{
    CallScope call(*this);
    if (!_adaptor) return;
    // The framework's answer as the script's by-reference boolean.
    VARIANT answer;
    // A null `accept` is shown to the script as false, and any nonzero value as VARIANT_TRUE,
    // which is -1.
    VariantInit(&answer);
    answer.vt = VT_BOOL;
    answer.boolVal = accept && *accept ? VARIANT_TRUE : VARIANT_FALSE;
    _adaptor->OnCMMParameterChangeRequested(parameter, newValue, &answer);
    VARIANT truth;
    VariantInit(&truth);
    // Converted into a second variant, since the script may have put another type into `answer`. A
    // number 0 gives 0 and a number 5 gives 1; a failed conversion leaves `*accept` untouched.
    if (accept && SUCCEEDED(VariantChangeType(&truth, &answer, 0, VT_BOOL))) *accept = truth.boolVal ? 1 : 0;
    VariantClear(&truth);
    VariantClear(&answer);
}

HRESULT CMMProtocolScript::QueryProbeHeadProtocol(IIndexableProbeHeadProtocol** ppHead)
{
    if (!ppHead) return E_POINTER;
    *ppHead = nullptr;
    CallScope call(*this);
    // Without an engine this is a success with a null head.
    return _engine ? _engine->GetProbeHeadProtocol(ppHead) : S_OK;
}

HRESULT CMMProtocolScript::InstallProbeDatabase()
{
    CallScope call(*this);
    // The custom database is asked of the engine, so it has to be running.
    if (!_engine || _engine->IsRunning() != S_OK) return S_FALSE;
    ISimpleProbeDatabase* custom = nullptr;
    _engine->GetCustomProbeDatabase(&custom);
    if (custom) {
        const HRESULT hr = SetProbeDatabase(custom);
        custom->Release();
        // Tells TearDownEngine that the installed database holds the engine and must be removed
        // first. It is set only if the installation succeeded.
        _customDatabase = SUCCEEDED(hr);
        return hr;
    }
    _customDatabase = false;
    std::string folder;
    const HRESULT hr = GetProbeDatabaseFolder(&folder);
    if (FAILED(hr)) return hr;
    return InstallStandardProbeDatabase(folder);
}

// ---- moves ----

void CMMProtocolScript::ScriptResultToStatus(const char* name, HRESULT outcome, VARIANT* result, status* out)
{
    CMMDriverLib::CThreadSafeCMMProtocolStatus& cnc = ProtocolStatus();
    // Covers a script call that failed and also a move without an adaptor, where the outcome is
    // still E_FAIL.
    if (FAILED(outcome)) {
        debugLine(" the script function \"%s\"  is probably not implemented ... assuming ActionDenied\n", name);
        *out = ActionDenied;
        cnc.SetCNCStatus(WAITING_FOR_COMMAND);
        return;
    }
    if (result->vt == VT_EMPTY) {
        debugLine(" the script function \"%s\"  did not return a value ... assuming ActionOK\n", name);
        cnc.SetCNCStatus(WAITING_FOR_COMMAND);
        *out = ActionOK;
        return;
    }
    // Converts in place, so a text "2" counts as the number 2. VARIANT_NOVALUEPROP keeps an
    // object's default property from being read, so an object is not turned into a number that
    // way.
    if (FAILED(VariantChangeType(result, result, VARIANT_NOVALUEPROP, VT_I4))) {
        // No number: the action failed, and the machine is not left busy.
        *out = ActionError;
        cnc.SetCNCStatus(WAITING_FOR_COMMAND);
        return;
    }
    *out = static_cast<status>(result->lVal);
    // Among numeric answers only ActionOK frees the machine here. With another one the CNC status
    // stays as it was, which is BUSY when a move is calling.
    if (*out == ActionOK) cnc.SetCNCStatus(WAITING_FOR_COMMAND);
}

// Shared course of the single moves: refuse or mark BUSY, let `move` call the adaptor, then
// translate the answer. `move` runs before this returns, so the callers' lambdas may capture their
// arguments by reference. `modal` disables the host's modeless windows during the call.
template <class Move>
HRESULT CMMProtocolScript::verifiedMove(const char* name, status* result, bool modal, Move move, const char* leaving)
{
    if (!result) return E_POINTER;
    CallScope call(*this);
    CMMDriverLib::CThreadSafeCMMProtocolStatus& cnc = ProtocolStatus();
    const CNCSTATUS now = cnc.GetCNCStatus();
    if (now == BUSY || now == UNINITIALIZED) {
        *result = ActionDenied;
        return S_OK;
    }
    // Set before the script is called: waiting on the engine dispatches messages, and a second
    // move arriving that way finds BUSY and is denied.
    cnc.SetCNCStatus(BUSY);
    VARIANT answer;
    VariantInit(&answer);
    HRESULT outcome = E_FAIL;
    if (_adaptor) {
        // Ends with this block, so the host's windows are released before the answer is evaluated.
        std::unique_ptr<CMMDriverLib::CClientDisableModeless> guard;
        if (modal) guard = std::make_unique<CMMDriverLib::CClientDisableModeless>(cnc);
        outcome = move(*_adaptor, &answer);
    }
    ScriptResultToStatus(name, outcome, &answer, result);
    VariantClear(&answer);
    if (leaving) win::OutputDebugStringA(leaving);
    return S_OK;
}

HRESULT CMMProtocolScript::LockVerified_Home(status* result)
{
    // The one move that passes `modal` as true.
    return verifiedMove("Home", result, true, [](CScriptProtocolAdaptor& a, VARIANT* v) { return a.Home(v); });
}

HRESULT CMMProtocolScript::LockVerified_RapidMoveTo(double x, double y, double z, status* result)
{
    return verifiedMove(
        "RapidMoveTo", result, false,
        [&](CScriptProtocolAdaptor& a, VARIANT* v) { return a.RapidMoveTo(x, y, z, v); },
        "Leaving LockVerified_RapidMoveTo\n");
}

HRESULT CMMProtocolScript::LockVerified_MeasureTo(double x, double y, double z, double i, double j, double k,
                                                  status* result)
{
    return verifiedMove("MeasureTo", result, false, [&](CScriptProtocolAdaptor& a, VARIANT* v) {
        return a.MeasureTo(x, y, z, i, j, k, v);
    });
}

HRESULT CMMProtocolScript::LockVerified_SafeMoveTo(double x, double y, double z, status* result)
{
    return verifiedMove("SafeMoveTo", result, false, [&](CScriptProtocolAdaptor& a, VARIANT* v) {
        return a.SafeMoveTo(x, y, z, v);
    });
}

HRESULT CMMProtocolScript::LockVerified_TouchPoint(double x, double y, double z, status* result)
{
    return verifiedMove("TouchPoint", result, false, [&](CScriptProtocolAdaptor& a, VARIANT* v) {
        return a.TouchPoint(x, y, z, v);
    });
}

HRESULT CMMProtocolScript::LockVerified_MultiMoveTo(const double* points, LONG count, status* result)
{
    if (!result) return E_POINTER;
    CallScope call(*this);
    // Keeps C++ exceptions from leaving through the framework's call; they become E_FAIL.
    try {
        CMMDriverLib::CThreadSafeCMMProtocolStatus& cnc = ProtocolStatus();
        const CNCSTATUS now = cnc.GetCNCStatus();
        if (now == BUSY || now == UNINITIALIZED) {
            *result = ActionDenied;
            return S_OK;
        }
        cnc.SetCNCStatus(BUSY);
        // 3 x count coordinates; a count that gives no array fails as the
        // array does (the adaptor answers E_OUTOFMEMORY for it).
        const bool fits = count >= 0 && count <= std::numeric_limits<LONG>::max() / 3 && (count == 0 || points);
        VARIANT answer;
        VariantInit(&answer);
        // The largest count that fits is 715827882, giving 2147483646 coordinates; one more would
        // pass the LONG maximum. A negative count, or a null `points` with a count above 0, takes
        // the same path. A count of 0 is let through, even with null `points`.
        HRESULT outcome = fits ? E_FAIL : E_OUTOFMEMORY;
        if (fits && _adaptor) outcome = _adaptor->MultiMoveTo(points, static_cast<ULONG>(count) * 3, &answer);
        // Handled apart from ScriptResultToStatus, which would report the missing array as a
        // script function that is not implemented.
        if (outcome == E_OUTOFMEMORY) {
            VariantClear(&answer);
            *result = ActionDenied;
            // Nothing reached the script: the machine is free again.
            cnc.SetCNCStatus(WAITING_FOR_COMMAND);
            return reportError("An Internal Error has occured while trying to convert a VT_ARRAY");
        }
        ScriptResultToStatus("MultiMoveTo", outcome, &answer, result);
        VariantClear(&answer);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace scriptbridge
