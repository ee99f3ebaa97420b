#pragma once

#include <string>

#include "clients/scriptbridge/Debug.h"
#include "clients/scriptbridge/ProbeHeadForScript.h"
#include "clients/scriptbridge/ScriptManagement.h"
#include "platform/cmmdriver/Toolbox_i.h"
#include "platform/com/ComObject.h"
#include "platform/script/ScriptEngineImpl.h"

namespace scriptbridge {

// Calls a named function of the script that an engine runs; holds a counted
// reference to the engine for its life.
class CScriptFunctionCaller {
public:
    explicit CScriptFunctionCaller(_IScriptEngine* engine);
    virtual ~CScriptFunctionCaller() = 0;
    CScriptFunctionCaller(const CScriptFunctionCaller&) = delete;
    CScriptFunctionCaller& operator=(const CScriptFunctionCaller&) = delete;

    // `args` holds the arguments last first, as automation expects.
    // DISP_E_UNKNOWNNAME when the script has no such function; any other
    // failure of the engine's dispatch, its lookup or the call as it came.
    HRESULT CallScriptFunction(const OLECHAR* name, VARIANT* args, UINT count, VARIANT* result);

protected:
    _IScriptEngine* engine() const { return _engine; }

private:
    _IScriptEngine* _engine;
};

// The common base of the two script engine classes: a script site whose
// engine the protocol object manages through _IScriptEngine, with the
// host's timer (its ticks call the script's timer handler), message boxes
// and the modal state through the protocol status, the debug object and the
// probe-head object. Lives on an apartment thread of its own.
class CScriptEngineHost : public com::ObjectRoot,
                          public _IScriptEngine,
                          public script::ScriptEngineImpl,
                          public ProbeHeadForScript::Owner {
public:
    CScriptEngineHost();
    ~CScriptEngineHost() override;

    // _IScriptEngine (the derived classes give GetProbeHeadProtocol,
    // ResetAveragedTrackingPoints and GetCustomProbeDatabase).
    HRESULT Shutdown() override;
    HRESULT get_Dispatch(IDispatch** pVal) override;
    HRESULT Run() override;
    HRESULT Stop() override;
    HRESULT IsRunning() override;
    HRESULT put_ManagementObject(IUnknown* newVal) override;
    HRESULT GetProbeHeadProtocol(IIndexableProbeHeadProtocol** ppProbeHeadProtocol) override;
    HRESULT GetCustomProbeDatabase(ISimpleProbeDatabase** ppProbeDatabase) override;
    HRESULT get_ErrorRaised(VARIANT_BOOL* pVal) override;
    HRESULT put_ErrorRaised(VARIANT_BOOL newVal) override;
    HRESULT ResetProbeHeadAnglesChanged() override;

    // The script site.
    // Disables the host timer, stops the script, "Stoping Script\n" to the
    // debugger output.
    void StopScript() override;
    // The management object's protocol, its configurator as script
    // configurator, its ScriptFilename; false (text unchanged) when any is
    // missing.
    bool GetScriptFileNameText(std::string& text) override;
    std::string GetScriptFileName() override;
    // "ScriptBridge".
    std::string GetEngineTag() override;
    // Through the protocol status, caption "Generic Protocol", the style with
    // 0x51000; the host timer is disabled while the box is up when it was
    // enabled. Without a protocol status no box shows and the result is 0.
    bool ShowMessageBox(const std::string& text, UINT style, int& result) override;
    // The protocol status's parent window, else the library's answer.
    HRESULT GetWindow(win::HWND* window) override;
    // The host timer's Paused is the opposite of `enable`; the protocol
    // status is told.
    HRESULT EnableModeless(BOOL enable) override;
    // Disconnected or closed: the timer handler is forgotten.
    HRESULT OnStateChange(script::ScriptState state) override;

    // Creates the host timer and connects to its events; the first failure.
    HRESULT ConnectTimer();
    // The management object's protocol as ICMMProtocol (counted), or null.
    ICMMProtocol* GetProtocol();
    // The management object (the protocol's connector; no reference added),
    // or null.
    ICMMProtocolScriptManagement* managementObject() const { return _management; }
    // Keeps `dispatch` (counted) when it has the function `name`, else keeps
    // none.
    HRESULT PrepareTimerHandler(IDispatch* dispatch, const OLECHAR* name);
    // Calls the timer handler (S_OK when there is none). S_FALSE at once
    // while any host's handler runs in the process: that tick is dropped.
    HRESULT OnTimerTick();
    // Stops a running script (StopScript), then runs it (the library's).
    bool RestartScript();
    // A double as it is, anything else through the automation conversion.
    static HRESULT VariantToDouble(const VARIANT& value, double* out);

    // The protocol status (from the management object on first need), or null.
    CMMDriverLib::CThreadSafeCMMProtocolStatus* protocolStatus();
    // Whether the destruction ends the thread's message loop: a stand-alone
    // engine's does, an aggregated one's does not.
    bool quitsThreadOnDestroy() const { return _quitThreadOnDestroy; }
    ProbeHeadForScript& probeHead() { return _probeHead; }
    Debug& debugObject() { return _debug; }
    ITimer* hostTimer() const { return _timer; }
    win::DWORD timerThread() const { return _timerThread; }

protected:
    // The derived class's handler of the timer's events: OnTimerTick.
    virtual HRESULT OnTimerEvent() = 0;
    IUnknown* identity() { return static_cast<_IScriptEngine*>(this); }
    // At the start of FinalConstruct: a stand-alone engine (its own identity)
    // quits its thread when destroyed.
    void noteAggregation() { _quitThreadOnDestroy = controllingUnknown() == identity(); }
    // From the destructor: WM_QUIT to the calling thread when stand-alone.
    void quitThreadIfStandAlone();

private:
    // The object's identity toward the host timer: answers its events
    // (_ITimerEvents) and counts on the host.
    class TimerSink final : public IDispatch {
    public:
        explicit TimerSink(CScriptEngineHost& host) : _host(host) {}
        HRESULT QueryInterface(REFIID iid, void** ppv) override;
        ULONG AddRef() override { return _host.identity()->AddRef(); }
        ULONG Release() override { return _host.identity()->Release(); }
        HRESULT GetTypeInfoCount(UINT* pctinfo) override;
        HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;
        HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override;
        HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

    private:
        CScriptEngineHost& _host;
    };

    void forgetTimerHandler();
    bool timerEnabled();
    void setTimerEnabled(bool enabled);

    TimerSink _timerSink;
    win::DWORD _timerCookie = 0xFEFEFEFE;
    ICMMProtocolScriptManagement* _management = nullptr;
    CMMDriverLib::CThreadSafeCMMProtocolStatus* _status = nullptr;
    Debug _debug;
    ProbeHeadForScript _probeHead;
    IDispatch* _timerHandler = nullptr;
    DISPID _timerHandlerId = DISPID_UNKNOWN;
    ITimer* _timer = nullptr;
    VARIANT_BOOL _errorRaised = VARIANT_FALSE;
    win::DWORD _timerThread = 0;
    bool _quitThreadOnDestroy = true;
};

// Text of a script or an automation string in the ANSI code page (1252).
std::string ansiText(const std::string& utf8);

}  // namespace scriptbridge
