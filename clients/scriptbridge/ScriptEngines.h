#pragma once

#include <memory>

#include "clients/scriptbridge/EngineGeometry.h"
#include "clients/scriptbridge/ScriptEngineHost.h"
#include "clients/scriptbridge/ScriptProbeDatabase.h"
#include "clients/scriptbridge/ScriptProtocolAdaptor.h"
#include "clients/scriptbridge/ScripterProbeDatabase.h"
#include "clients/scriptbridge/ThreadMessageHook.h"
#include "platform/cmmdriver/AveragePoint.h"
#include "platform/cmmdriver/ProtocolImpl.h"

namespace scriptbridge {

com::TypeInfoHolder& driver3ScriptTypeInfo();  // _ICMMDriver3Script, the driver's library
com::TypeInfoHolder& driver2ScriptTypeInfo();  // _ICMMDriver2Script, the driver's library

// The engine of scripts written against _ICMMDriver3Script. Interfaces:
// _ICMMDriver3Script with IDispatch (the script's "Protocol"),
// ISupportErrorInfo, _IScriptEngine. Its named items: "Protocol", "Debug"
// and "Timer" (the host timer); its timer handler is the script's
// "Protocol_OnTimer". It carries the script's probe database and the
// geometry objects of the status (members on its reference count).
//
// Errors it raises to the script: the message as description, its class id
// as source, DISP_E_EXCEPTION. Members that reach the protocol status do
// nothing without one (gets answer their zero value).
class CMMDriverScript3Internal : public CScriptEngineHost,
                                 public com::DispatchImpl<_ICMMDriver3Script, &driver3ScriptTypeInfo>,
                                 public ISupportErrorInfo {
public:
    CMMDriverScript3Internal();
    ~CMMDriverScript3Internal() override;

    // A failing member with error information set answers
    // DISP_E_EXCEPTION with that information in `pExcepInfo`.
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    // S_OK for _ICMMDriver3Script.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // _IScriptEngine: the probe head in use (the embedded one with
    // usePH9PH10, else the script's; null and S_FALSE for none); the
    // script's probe database while it is used (E_NOTIMPL otherwise).
    HRESULT GetProbeHeadProtocol(IIndexableProbeHeadProtocol** ppProbeHeadProtocol) override;
    HRESULT GetCustomProbeDatabase(ISimpleProbeDatabase** ppProbeDatabase) override;

    CScriptProbeDatabase& probeDatabase() { return _probeDatabase; }

    // ConnectTimer.
    HRESULT FinalConstruct();
    void FinalRelease();
    HRESULT internalQueryInterface(REFIID iid, void** ppv);

    // The script start of the host; once the script runs, its
    // "Protocol_OnTimer" and the debugger line "Script has started". The
    // averaged tracking point is emptied in every case.
    bool RunScript() override;
    void AddNamedItems() override;
    CScriptProtocolAdaptor* CreateAdaptor() override;
    // The host's part, then one read of the CMM parameters, told on the
    // debugger output (got them, did not, or an exception); S_OK.
    HRESULT put_ManagementObject(IUnknown* newVal) override;

    // Serves the thread's messages for `lTime` ms (input discarded); S_OK.
    HRESULT Sleep(LONG lTime) override;

    HRESULT SendTrackingPoint(double X, double Y, double Z, VARIANT* I, VARIANT* J, VARIANT* K) override;
    HRESULT SendContactPoint(double X, double Y, double Z, VARIANT* I, VARIANT* J, VARIANT* K) override;
    HRESULT SendIntermediatePoint(double X, double Y, double Z) override;
    HRESULT put_CNCSTATUS(CNCSTATUS newVal) override;
    HRESULT get_CNCSTATUS(CNCSTATUS* pVal) override;
    HRESULT ReportCNCError(LONG number, BSTR Description, SEVERITY SEVERITY) override;
    HRESULT NotifyCompletion(CNCCOMPLETION status) override;
    HRESULT put_TimerInterval(LONG newVal) override;
    HRESULT get_TimerInterval(LONG* pVal) override;
    HRESULT put_TimerEnabled(VARIANT_BOOL newVal) override;
    HRESULT get_TimerEnabled(VARIANT_BOOL* pVal) override;
    HRESULT put_usePH9PH10(VARIANT_BOOL newVal) override;
    HRESULT get_usePH9PH10(VARIANT_BOOL* pVal) override;
    HRESULT putref_ProbeHeadProtocol(IIndexableProbeHeadProtocol* newVal) override;
    HRESULT get_ProbeHeadProtocol(IIndexableProbeHeadProtocol** pVal) override;
    HRESULT ProbeHeadAngles(double A, double B) override;
    HRESULT get_SupportMultipointMove(VARIANT_BOOL* pVal) override;
    HRESULT put_SupportMultipointMove(VARIANT_BOOL newVal) override;
    HRESULT get_MaximumMultipointMovePoints(LONG* pVal) override;
    HRESULT put_MaximumMultipointMovePoints(LONG newVal) override;
    HRESULT get_CMMParameters(ICMMParameters** pVal) override;
    HRESULT put_CMMTYPE(CMMTYPE newVal) override;
    HRESULT get_CMMTYPE(CMMTYPE* pVal) override;
    HRESULT get_Homed(VARIANT_BOOL* pVal) override;
    HRESULT put_Homed(VARIANT_BOOL newVal) override;
    HRESULT get_ProbeDatabase(ISimpleProbeDatabase** pVal) override;
    HRESULT get_UseCustomProbeDatabase(VARIANT_BOOL* pVal) override;
    HRESULT put_UseCustomProbeDatabase(VARIANT_BOOL newVal) override;
    HRESULT get_ProbeDiameter(double* pVal) override;
    HRESULT put_ProbeDiameter(double newVal) override;
    HRESULT get_ProbeName(BSTR* pVal) override;
    HRESULT put_ProbeName(BSTR newVal) override;
    HRESULT put_ProbeType(_PROBESENSORTYPE newVal) override;
    HRESULT get_ProbeType(_PROBESENSORTYPE* pVal) override;
    HRESULT get_ParentWindow(LONG* pVal) override;
    HRESULT get_ScriptFilename(BSTR* pVal) override;
    HRESULT CreateObject(BSTR strProgID, VARIANT prefix, IDispatch** retVal) override;
    HRESULT CreateProtocolObject(BSTR strProgID, IDispatch** retVal) override;
    HRESULT ConnectObject(IDispatch* pObj, BSTR prefix) override;
    HRESULT DisconnectObject(IDispatch* pObj) override;
    HRESULT get_srcElement(IDispatch** pVal) override;
    HRESULT get_TrackingSupported(VARIANT_BOOL* pVal) override;
    HRESULT put_TrackingSupported(VARIANT_BOOL newVal) override;
    HRESULT RaiseError(LONG errId, BSTR strMessage, LONG* retVal) override;
    HRESULT get_CurrentPosition(IPoint3D** pVal) override;
    HRESULT GetCurrentPosition(double* X, double* Y, double* Z, double* I, double* J, double* K) override;
    HRESULT MessageBox(BSTR message, LONG flag, LONG* retVal) override;
    HRESULT get_LastCNCErrorDescription(BSTR* pVal) override;
    HRESULT get_Properties(IRegPropertyBag** pVal) override;
    HRESULT get_StorageFolder(BSTR* pVal) override;
    HRESULT put_ErrorMappingType(ERROR_MAPPING_TYPE newVal) override;
    HRESULT get_ErrorMappingType(ERROR_MAPPING_TYPE* pVal) override;
    HRESULT put_UseAveragedTrackingForContactIJK(VARIANT_BOOL newVal) override;
    HRESULT get_UseAveragedTrackingForContactIJK(VARIANT_BOOL* pVal) override;
    HRESULT ResetAveragedTrackingPoints() override;
    HRESULT SendVirtualCommand(VirtualCommand Command) override;
    HRESULT get_Connected(VARIANT_BOOL* pVal) override;
    HRESULT put_BeepOnContact(VARIANT_BOOL newVal) override;
    HRESULT get_BeepOnContact(VARIANT_BOOL* pVal) override;
    HRESULT get_CNCControllingLock(VARIANT_BOOL* pVal) override;
    HRESULT get_ManualMode(VARIANT_BOOL* pVal) override;
    HRESULT ShowHTMLDialog(BSTR url, VARIANT* arguments, VARIANT* features, VARIANT* retVal) override;
    HRESULT get_CMM2UserTransformation(ITransform2** pVal) override;
    HRESULT get_DiscardExcessContactPoints(VARIANT_BOOL* pVal) override;
    HRESULT put_DiscardExcessContactPoints(VARIANT_BOOL newVal) override;

protected:
    HRESULT OnTimerEvent() override { return OnTimerTick(); }

private:
    // Sets the thread's error information; DISP_E_EXCEPTION.
    static HRESULT raise(const char16_t* message);
    HRESULT timerMissing() { return raise(u"Cannot access the intrusive timer object"); }
    // The protocol's management query interface (counted), or null.
    ICMMProtocolManagementQuery* managementQuery();
    // The framework base of the protocol (in this process), or null.
    CMMDriverLib::CProtocolImpl* protocolFramework();

    win::LONG _discardExcessContactPoints = 0;
    CScriptProbeDatabase _probeDatabase;
    CurrentPositionPoint _currentPosition;
    UserTransformation _cmmToUserTransformation;
    win::DWORD _lastContactTick;
    CMMDriverLib::CAveragePoint _averagedPoint;
    VARIANT_BOOL _useAveragedTrackingForContactIJK = VARIANT_FALSE;
    IIndexableProbeHeadProtocol* _externalProbeHeadProtocol = nullptr;
    bool _usePH9PH10 = false;
};

// The engine of the older scripts, written against _ICMMDriver2Script.
// Interfaces: _ICMMDriver2Script with IDispatch (the script's "Scripter"),
// ISupportErrorInfo, _IScriptEngine. Its named items: "Scripter" and
// "StringTools" (members global), "Debug", and the toolbox's "Comm"
// (PWIToolbox.CommDevice) and "Socket" (PWIToolbox.TCPIPSocket), made when
// the script's engine is (one that cannot be made is left out); its timer
// handler is the script's "Scripter_OnTimer". It holds the script's probe
// database and forwards the string members to its own string tools.
// RaiseError shows the error, stops the timer and posts the thread message
// "CMM_SCRIPT_2_DISCONNECT" to the engine's thread, whose hook then stops
// the script, marks the protocol status disconnected and goes. Errors raised
// to the script carry the class id as source and DISP_E_EXCEPTION.
class CMMDriverScript2Internal : public CScriptEngineHost,
                                 public com::DispatchImpl<_ICMMDriver2Script, &driver2ScriptTypeInfo>,
                                 public ISupportErrorInfo {
public:
    CMMDriverScript2Internal();
    ~CMMDriverScript2Internal() override;

    // ConnectTimer, the string tools (PWIToolbox.StringTools: without them
    // no engine), then the disconnect hook on the calling thread.
    HRESULT FinalConstruct();
    void FinalRelease();
    HRESULT internalQueryInterface(REFIID iid, void** ppv);

    // The status's tracking (on), CMM type (manual Cartesian) and homed
    // flag, a timer interval of 100 ms, the script run, its timer handler.
    bool RunScript() override;
    void AddNamedItems() override;
    CScriptProtocolAdaptor* CreateAdaptor() override;

    // E_NOTIMPL: the older scripts average no tracking points.
    HRESULT ResetAveragedTrackingPoints() override { return E_NOTIMPL; }
    // The probe head only while usePH9PH10 is set (else null, S_FALSE).
    HRESULT GetProbeHeadProtocol(IIndexableProbeHeadProtocol** ppProbeHeadProtocol) override;
    // The script's probe database only while ProbeHandling is set (else
    // null, S_FALSE).
    HRESULT GetCustomProbeDatabase(ISimpleProbeDatabase** ppProbeDatabase) override;

    // S_OK for _ICMMDriver2Script.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // The registered number of "CMM_SCRIPT_2_DISCONNECT".
    static win::UINT disconnectMessage();
    bool disconnectHooked() { return _hook && _hook->IsHooked(); }
    CScripterProbeDatabase& probeDatabase() { return _probeDatabase; }

    HRESULT put_usePH9PH10(VARIANT_BOOL newVal) override;
    HRESULT get_usePH9PH10(VARIANT_BOOL* pVal) override;
    HRESULT put_TrackingSupported(VARIANT_BOOL newVal) override;
    HRESULT get_TrackingSupported(VARIANT_BOOL* pVal) override;
    HRESULT put_TimerInterval(LONG newVal) override;
    HRESULT get_TimerInterval(LONG* pVal) override;
    HRESULT put_TimerEnabled(VARIANT_BOOL newVal) override;
    HRESULT get_TimerEnabled(VARIANT_BOOL* pVal) override;
    HRESULT put_AcceptIntermediatePoint(VARIANT_BOOL newVal) override;
    HRESULT get_AcceptIntermediatePoint(VARIANT_BOOL* pVal) override;
    HRESULT put_ProbeHandling(VARIANT_BOOL newVal) override;
    HRESULT get_ProbeHandling(VARIANT_BOOL* pVal) override;
    HRESULT put_ProbeDiameter(double newVal) override;
    HRESULT get_ProbeDiameter(double* pVal) override;
    HRESULT put_ProbeID(LONG newVal) override;
    HRESULT get_ProbeID(LONG* pVal) override;
    HRESULT put_RigidProbe(VARIANT_BOOL newVal) override;
    HRESULT get_RigidProbe(VARIANT_BOOL* pVal) override;
    HRESULT put_BeepOnContact(VARIANT_BOOL newVal) override;
    HRESULT get_BeepOnContact(VARIANT_BOOL* pVal) override;
    HRESULT SendTrackPoint(double X, double Y, double Z, VARIANT* I, VARIANT* J, VARIANT* K) override;
    HRESULT SendContactPoint(double X, double Y, double Z, double I, double J, double K) override;
    HRESULT SplitString(BSTR what, BSTR splitItem, VARIANT* resArray, int* retVal) override;
    HRESULT Match(BSTR pattern, BSTR stringToAnalyze, VARIANT_BOOL* retVal) override;
    HRESULT MatchEx(BSTR pattern, BSTR stringToAnalyze, VARIANT* start, VARIANT* len, VARIANT_BOOL* retVal) override;
    HRESULT RaiseError(LONG id, BSTR message, LONG* retVal) override;
    HRESULT MsgBox(BSTR message, LONG flags, LONG* retVal) override;
    HRESULT Search(BSTR pattern, BSTR stringToAnalyze, VARIANT_BOOL* retVal) override;
    HRESULT SearchEx(BSTR pattern, BSTR stringToAnalyze, VARIANT* start, VARIANT* len, VARIANT_BOOL* retVal) override;
    HRESULT CheckPattern(BSTR pattern, VARIANT* errorMsg, VARIANT_BOOL* retVal) override;
    HRESULT SendVirtualCommand(LONG commandType) override;
    HRESULT SendIntermediatePoint(double X, double Y, double Z) override;
    HRESULT ReportProbeAngle(double A, double B) override;
    HRESULT ReportCNCError(LONG errCode) override;
    HRESULT LastPointProcessed(VARIANT_BOOL* retVal) override;

protected:
    HRESULT OnTimerEvent() override { return OnTimerTick(); }

private:
    class DisconnectHook final : public CThreadMessageHook {
    public:
        explicit DisconnectHook(CMMDriverScript2Internal& owner);
        ~DisconnectHook() override;
        const win::UINT* GetHookedMessages() override;
        void OnHookedMessage(const win::MSG& msg) override;

    private:
        CMMDriverScript2Internal& _owner;
        win::UINT _messages[2];
    };

    void onDisconnect();
    // The error for the script: `message`, this class as its source;
    // DISP_E_EXCEPTION.
    HRESULT scriptError(const char* message);

    std::unique_ptr<DisconnectHook> _hook;
    IStringTools* _stringTools = nullptr;
    CScripterProbeDatabase _probeDatabase;
    VARIANT_BOOL _probeHandling = VARIANT_FALSE;
    bool _usePH9PH10 = false;
};

// Makes an engine object on the calling thread (its apartment), stand-alone
// or, with `outer`, aggregated (`riid` then IID_IUnknown), and asks it for
// `riid`; what FinalConstruct answers on failure. A stand-alone engine posts
// WM_QUIT to the thread that destroys it (a failed creation included).
HRESULT createScript3Engine(IUnknown* outer, REFIID riid, void** ppv);
HRESULT createScript2Engine(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace scriptbridge
