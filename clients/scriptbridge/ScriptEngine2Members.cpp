// What the older scripts see of their engine: the Scripter object's members,
// its named items and run, and the engine's answers to the protocol.

#include <string>

#include <log4cplus/loggingmacros.h>

#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "clients/scriptbridge/ScriptEngines.h"
#include "platform/com/Guid.h"
#include "platform/com/ObjBase.h"
#include "platform/com/OleAuto.h"
#include "platform/win/DebugOutput.h"

namespace scriptbridge {

namespace {

constexpr char kNoTimer[] = "Cannot access the intrusive timer object";
constexpr LONG kStartInterval = 100;

VARIANT_BOOL flagOf(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// "CMM_SCRIPT_2_DISCONNECT" is registered once, when the library loads.
const win::UINT g_disconnectMessage = CMMDriverScript2Internal::disconnectMessage();

// A toolbox object of the named item `name`, by its ProgID; null, with the
// engine's debug line, when it cannot be made.
IDispatch* namedToolboxObject(const char* name, const char* progId)
{
    CLSID clsid;
    IDispatch* object = nullptr;
    BSTR id = com::toBstr(progId);
    HRESULT hr = CLSIDFromProgID(id, &clsid);
    SysFreeString(id);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) {
        const std::string line =
            std::string("GENERIC SCRIPT ENGINE 2 : CANNOT CREATE OBJECT ") + name + " {PROGID:" + progId + "}";
        win::OutputDebugStringA(line.c_str());
        LOG4CPLUS_WARN(logger(), line << ": 0x" << std::hex << hr);
        return nullptr;
    }
    return object;
}

}  // namespace

bool CMMDriverScript2Internal::RunScript()
{
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus()) {
        status->SetTrackingSupported(true);
        status->SetCMMType(CONVENTIONAL_CARTESIAN_MANUAL_CMM);
        status->SetHomed(true);
    }
    if (FAILED(put_TimerInterval(kStartInterval))) SetErrorInfo(0, nullptr);  // no timer: ignored
    if (!RestartScript()) return false;
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(GetCommandDispatch(&dispatch))) {
        PrepareTimerHandler(dispatch, u"Scripter_OnTimer");
        dispatch->Release();
    }
    win::OutputDebugStringA("Script has started\n");
    return true;
}

void CMMDriverScript2Internal::AddNamedItems()
{
    AddNamedItem("Scripter", static_cast<_ICMMDriver2Script*>(this), true);
    AddNamedItem("Debug", &debugObject());
    if (_stringTools) AddNamedItem("StringTools", _stringTools, true);
    const struct {
        const char* name;
        const char* progId;
    } sources[] = {{"Comm", "PWIToolbox.CommDevice"}, {"Socket", "PWIToolbox.TCPIPSocket"}};
    for (const auto& item : sources)
        if (IDispatch* object = namedToolboxObject(item.name, item.progId)) {
            AddNamedItem(item.name, object);
            ConnectObject(object, item.name);  // "<item>_<event>"; an object without events has none
            object->Release();                 // the engine keeps its own reference
        }
}

HRESULT CMMDriverScript2Internal::GetProbeHeadProtocol(IIndexableProbeHeadProtocol** ppProbeHeadProtocol)
{
    if (!ppProbeHeadProtocol) return E_POINTER;
    *ppProbeHeadProtocol = nullptr;
    if (!_usePH9PH10) return S_FALSE;
    return CScriptEngineHost::GetProbeHeadProtocol(ppProbeHeadProtocol);
}

HRESULT CMMDriverScript2Internal::GetCustomProbeDatabase(ISimpleProbeDatabase** ppProbeDatabase)
{
    if (!ppProbeDatabase) return E_POINTER;
    *ppProbeDatabase = nullptr;
    if (!_probeHandling) return S_FALSE;
    return _probeDatabase.QueryInterface(IID_ISimpleProbeDatabase, reinterpret_cast<void**>(ppProbeDatabase));
}

HRESULT CMMDriverScript2Internal::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == IID__ICMMDriver2Script ? S_OK : S_FALSE;
}

HRESULT CMMDriverScript2Internal::scriptError(const char* message)
{
    ICreateErrorInfo* created = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&created))) {
        BSTR source = com::toBstr(com::guidText(CLSID_CMMDriverScript2Internal));
        BSTR description = com::toBstr(message);
        created->SetGUID(GUID_NULL);
        created->SetSource(source);
        created->SetDescription(description);
        SysFreeString(source);
        SysFreeString(description);
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            SetErrorInfo(0, info);
            info->Release();
        }
        created->Release();
    }
    return DISP_E_EXCEPTION;
}

// ---- _ICMMDriver2Script ----

HRESULT CMMDriverScript2Internal::put_usePH9PH10(VARIANT_BOOL newVal)
{
    const bool use = newVal != VARIANT_FALSE;
    if (use == _usePH9PH10) return S_OK;
    _usePH9PH10 = use;
    if (ICMMProtocolScriptManagement* management = managementObject()) management->ProbeHeadArrangementChanged();
    return S_OK;
}

HRESULT CMMDriverScript2Internal::get_usePH9PH10(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = flagOf(_usePH9PH10);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::put_TrackingSupported(VARIANT_BOOL newVal)
{
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus())
        status->SetTrackingSupported(newVal != VARIANT_FALSE);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::get_TrackingSupported(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus();
    *pVal = flagOf(status && status->GetTrackingSupported());
    return S_OK;
}

HRESULT CMMDriverScript2Internal::put_TimerInterval(LONG newVal)
{
    if (!hostTimer()) return scriptError(kNoTimer);
    return hostTimer()->put_Interval(newVal);
}

HRESULT CMMDriverScript2Internal::get_TimerInterval(LONG* pVal)
{
    if (!pVal) return E_POINTER;
    if (!hostTimer()) return scriptError(kNoTimer);
    return hostTimer()->get_Interval(pVal);
}

HRESULT CMMDriverScript2Internal::put_TimerEnabled(VARIANT_BOOL newVal)
{
    if (!hostTimer()) return scriptError(kNoTimer);
    return hostTimer()->put_Enabled(newVal);
}

HRESULT CMMDriverScript2Internal::get_TimerEnabled(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    if (!hostTimer()) return scriptError(kNoTimer);
    return hostTimer()->get_Enabled(pVal);
}

HRESULT CMMDriverScript2Internal::put_AcceptIntermediatePoint(VARIANT_BOOL) { return S_OK; }

HRESULT CMMDriverScript2Internal::get_AcceptIntermediatePoint(VARIANT_BOOL*) { return S_OK; }

HRESULT CMMDriverScript2Internal::put_ProbeHandling(VARIANT_BOOL newVal)
{
    if (newVal == _probeHandling) return S_OK;
    _probeHandling = newVal;
    if (ICMMProtocol* protocol = GetProtocol()) {
        _IScriptEngineCallback* callback = nullptr;
        if (SUCCEEDED(protocol->QueryInterface(IID__IScriptEngineCallback, reinterpret_cast<void**>(&callback))) &&
            callback) {
            callback->ProbeDatabaseHasChanged();
            callback->Release();
        }
        protocol->Release();
    }
    return S_OK;
}

HRESULT CMMDriverScript2Internal::get_ProbeHandling(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _probeHandling;
    return S_OK;
}

HRESULT CMMDriverScript2Internal::put_ProbeDiameter(double newVal)
{
    if (newVal == _probeDatabase.diameter()) return S_OK;
    _probeDatabase.setDiameter(newVal);
    _probeDatabase.fireTipChanged();
    return S_OK;
}

HRESULT CMMDriverScript2Internal::get_ProbeDiameter(double* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _probeDatabase.diameter();
    return S_OK;
}

HRESULT CMMDriverScript2Internal::put_ProbeID(LONG newVal)
{
    _probeDatabase.setProbeNumber(newVal);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::get_ProbeID(LONG* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _probeDatabase.probeNumber();
    return S_OK;
}

HRESULT CMMDriverScript2Internal::put_RigidProbe(VARIANT_BOOL newVal)
{
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus())
        status->SetCMMType(newVal ? ARTICULATED_ARM : CONVENTIONAL_CARTESIAN_MANUAL_CMM);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::get_RigidProbe(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus();
    *pVal = flagOf(status && status->GetCMMType() == ARTICULATED_ARM);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::put_BeepOnContact(VARIANT_BOOL newVal)
{
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus())
        status->SetBeepOnContact(newVal != VARIANT_FALSE);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::get_BeepOnContact(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus();
    *pVal = flagOf(status && status->GetBeepOnContact());
    return S_OK;
}

HRESULT CMMDriverScript2Internal::SendTrackPoint(double X, double Y, double Z, VARIANT* I, VARIANT* J, VARIANT* K)
{
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus();
    if (!status) return S_OK;
    double i = 0, j = 0, k = 0;
    if (I && J && K && SUCCEEDED(VariantToDouble(*I, &i)) && SUCCEEDED(VariantToDouble(*J, &j)) &&
        SUCCEEDED(VariantToDouble(*K, &k)))
        status->SendTrackingPoint(X, Y, Z, i, j, k);
    else
        status->SendTrackingPoint(X, Y, Z);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::SendContactPoint(double X, double Y, double Z, double I, double J, double K)
{
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus())
        status->SendContactPoint(X, Y, Z, I, J, K);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::SplitString(BSTR what, BSTR splitItem, VARIANT* resArray, int* retVal)
{
    return _stringTools->SplitString(what, splitItem, resArray, retVal);
}

HRESULT CMMDriverScript2Internal::Match(BSTR pattern, BSTR stringToAnalyze, VARIANT_BOOL* retVal)
{
    return _stringTools->Match(pattern, stringToAnalyze, retVal);
}

HRESULT CMMDriverScript2Internal::MatchEx(BSTR pattern, BSTR stringToAnalyze, VARIANT* start, VARIANT* len,
                                          VARIANT_BOOL* retVal)
{
    return _stringTools->MatchEx(pattern, stringToAnalyze, start, len, retVal);
}

HRESULT CMMDriverScript2Internal::Search(BSTR pattern, BSTR stringToAnalyze, VARIANT_BOOL* retVal)
{
    return _stringTools->Search(pattern, stringToAnalyze, retVal);
}

HRESULT CMMDriverScript2Internal::SearchEx(BSTR pattern, BSTR stringToAnalyze, VARIANT* start, VARIANT* len,
                                           VARIANT_BOOL* retVal)
{
    return _stringTools->SearchEx(pattern, stringToAnalyze, start, len, retVal);
}

HRESULT CMMDriverScript2Internal::CheckPattern(BSTR pattern, VARIANT* errorMsg, VARIANT_BOOL* retVal)
{
    return _stringTools->CheckPattern(pattern, errorMsg, retVal);
}

HRESULT CMMDriverScript2Internal::RaiseError(LONG id, BSTR message, LONG* retVal)
{
    if (hostTimer()) hostTimer()->put_Enabled(VARIANT_FALSE);
    const std::string text = " System Error : #" + std::to_string(id) + "\n" + com::fromBstr(message);
    int button = 0;
    ShowMessageBox(text, 0, button);
    if (retVal) *retVal = button;
    if (!_hook) _hook.reset(new (std::nothrow) DisconnectHook(*this));
    else if (!_hook->IsHooked()) _hook->Hook();
    if (!_hook || !_hook->PostHookedMessage(disconnectMessage(), 0, 0))
        LOG4CPLUS_ERROR(logger(), "the script's disconnection could not be posted");
    put_ErrorRaised(VARIANT_TRUE);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::MsgBox(BSTR message, LONG flags, LONG* retVal)
{
    int button = 0;
    ShowMessageBox(com::fromBstr(message), static_cast<UINT>(flags), button);
    if (retVal) *retVal = button;
    return S_OK;
}

HRESULT CMMDriverScript2Internal::SendVirtualCommand(LONG commandType)
{
    if (commandType != 3 && commandType != 4) return E_NOTIMPL;
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus())
        status->SendVirtualCommand(commandType == 3 ? VIRTUAL_OK : VIRTUAL_CANCEL);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::SendIntermediatePoint(double X, double Y, double Z)
{
    if (CMMDriverLib::CThreadSafeCMMProtocolStatus* status = protocolStatus()) status->SendIntermediatePoint(X, Y, Z);
    return S_OK;
}

HRESULT CMMDriverScript2Internal::ReportProbeAngle(double A, double B)
{
    probeHead().reportAngles(A, B);
    if (A != _probeDatabase.angleA() || B != _probeDatabase.angleB()) {
        _probeDatabase.setAngles(A, B);
        _probeDatabase.fireTipChanged();
    }
    return S_OK;
}

HRESULT CMMDriverScript2Internal::ReportCNCError(LONG) { return S_OK; }

HRESULT CMMDriverScript2Internal::LastPointProcessed(VARIANT_BOOL* retVal)
{
    if (!retVal) return E_POINTER;
    *retVal = VARIANT_TRUE;
    return S_OK;
}

}  // namespace scriptbridge
