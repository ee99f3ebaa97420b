// The members of _ICMMDriver3Script ("Protocol" of a protocol script) and
// the version-3 answers of _IScriptEngine.

#include <cstdint>

#include <log4cplus/loggingmacros.h>

#include "clients/scriptbridge/HtmlDialog.h"
#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "clients/scriptbridge/ScriptEngines.h"
#include "platform/com/Guid.h"
#include "platform/com/OleAuto.h"
#include "platform/win/ShellPath.h"
#include "platform/win/Window.h"

namespace scriptbridge {

namespace {

using Status = CMMDriverLib::CThreadSafeCMMProtocolStatus;

VARIANT_BOOL boolValue(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// An optional argument as a double; fails for one left out.
bool optionalDouble(const VARIANT* value, double* out)
{
    return value && SUCCEEDED(CScriptEngineHost::VariantToDouble(*value, out));
}

// An optional argument holds a value: neither left out nor empty.
bool given(const VARIANT* value)
{
    return value && value->vt != VT_EMPTY && value->vt != VT_ERROR;
}

}  // namespace

// ---- errors and dispatch ----

HRESULT CMMDriverScript3Internal::raise(const char16_t* message)
{
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        BSTR source = com::toBstr(com::guidText(CLSID_CMMDriverScript3Internal));
        create->SetGUID(GUID_NULL);
        create->SetSource(source);
        create->SetDescription(message);
        SysFreeString(source);
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return DISP_E_EXCEPTION;
}

HRESULT CMMDriverScript3Internal::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                         DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                         EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    SetErrorInfo(0, nullptr);
    const HRESULT hr = DispatchImpl::Invoke(dispIdMember, riid, lcid, wFlags, pDispParams,
                                            pVarResult, pExcepInfo, puArgErr);
    if (SUCCEEDED(hr)) return hr;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return hr;
    if (pExcepInfo) {
        *pExcepInfo = EXCEPINFO();
        info->GetSource(&pExcepInfo->bstrSource);
        info->GetDescription(&pExcepInfo->bstrDescription);
        pExcepInfo->scode = hr;
    }
    info->Release();
    return DISP_E_EXCEPTION;
}

HRESULT CMMDriverScript3Internal::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == IID__ICMMDriver3Script ? S_OK : S_FALSE;
}

// ---- _IScriptEngine ----

HRESULT CMMDriverScript3Internal::GetProbeHeadProtocol(
    IIndexableProbeHeadProtocol** ppProbeHeadProtocol)
{
    if (!ppProbeHeadProtocol) return E_POINTER;
    *ppProbeHeadProtocol = nullptr;
    if (_usePH9PH10) return CScriptEngineHost::GetProbeHeadProtocol(ppProbeHeadProtocol);
    if (_externalProbeHeadProtocol)
        return _externalProbeHeadProtocol->QueryInterface(
            IID_IIndexableProbeHeadProtocol, reinterpret_cast<void**>(ppProbeHeadProtocol));
    return S_FALSE;
}

HRESULT CMMDriverScript3Internal::GetCustomProbeDatabase(ISimpleProbeDatabase** ppProbeDatabase)
{
    if (!ppProbeDatabase) return E_POINTER;
    *ppProbeDatabase = nullptr;
    if (!_probeDatabase.useCustom()) return E_NOTIMPL;
    return _probeDatabase.QueryInterface(IID_ISimpleProbeDatabase,
                                         reinterpret_cast<void**>(ppProbeDatabase));
}

HRESULT CMMDriverScript3Internal::ResetAveragedTrackingPoints()
{
    _averagedPoint.Reset();
    return S_OK;
}

// ---- points ----

HRESULT CMMDriverScript3Internal::SendTrackingPoint(double X, double Y, double Z, VARIANT* I,
                                                    VARIANT* J, VARIANT* K)
{
    _averagedPoint.AddPoint(X, Y, Z);
    Status* status = protocolStatus();
    if (!status) return S_OK;
    double i = 0, j = 0, k = 0;
    if (optionalDouble(I, &i) && optionalDouble(J, &j) && optionalDouble(K, &k))
        status->SendTrackingPoint(X, Y, Z, i, j, k);
    else
        status->SendTrackingPoint(X, Y, Z);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::SendContactPoint(double X, double Y, double Z, VARIANT* I,
                                                   VARIANT* J, VARIANT* K)
{
    double i = 0, j = 0, k = 0;
    if (!optionalDouble(I, &i) || !optionalDouble(J, &j) || !optionalDouble(K, &k)) {
        if (!_useAveragedTrackingForContactIJK)
            return raise(
                u"I,J,K not provided (or type mismatch) with UseAveragedTrackingForContactIJK "
                u"disabled");
        i = j = k = 0;
        _averagedPoint.GetVector(X, Y, Z, &i, &j, &k);
    }
    Status* status = protocolStatus();
    if (!status) return S_OK;
    const win::DWORD now = win::GetTickCount();
    // Signed: a wrap of the tick counter between two points drops nothing.
    const auto elapsed = static_cast<std::int32_t>(now - _lastContactTick);
    if (_discardExcessContactPoints && elapsed < status->GetAutoRepeatIncScanMode()) return S_OK;
    status->SendContactPoint(X, Y, Z, i, j, k);
    _lastContactTick = now;
    return S_OK;
}

HRESULT CMMDriverScript3Internal::SendIntermediatePoint(double X, double Y, double Z)
{
    if (Status* status = protocolStatus()) status->SendIntermediatePoint(X, Y, Z);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_DiscardExcessContactPoints(VARIANT_BOOL newVal)
{
    _discardExcessContactPoints = newVal;  // widened with its sign
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_DiscardExcessContactPoints(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = boolValue(_discardExcessContactPoints != 0);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_UseAveragedTrackingForContactIJK(VARIANT_BOOL newVal)
{
    _useAveragedTrackingForContactIJK = newVal;
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_UseAveragedTrackingForContactIJK(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _useAveragedTrackingForContactIJK;
    return S_OK;
}

HRESULT CMMDriverScript3Internal::SendVirtualCommand(VirtualCommand Command)
{
    if (Status* status = protocolStatus()) status->SendVirtualCommand(Command);
    return S_OK;
}

// ---- CNC status, completion and errors ----

HRESULT CMMDriverScript3Internal::put_CNCSTATUS(CNCSTATUS newVal)
{
    if (Status* status = protocolStatus()) status->SetCNCStatus(newVal);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_CNCSTATUS(CNCSTATUS* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    *pVal = status ? status->GetCNCStatus() : UNINITIALIZED;
    return S_OK;
}

HRESULT CMMDriverScript3Internal::ReportCNCError(LONG, BSTR Description, SEVERITY SEVERITY)
{
    Status* status = protocolStatus();
    if (!status) return S_OK;
    status->SetLastCNCErrorText(com::fromBstr(Description));
    if (SEVERITY == FATAL) {
        if (status->GetCNCStatus() == BUSY) status->SetCompletion(ERROR_UNSPECIFIED);
        status->SetConnected(false);
    }
    return S_OK;
}

HRESULT CMMDriverScript3Internal::NotifyCompletion(CNCCOMPLETION completion)
{
    if (Status* status = protocolStatus()) status->SetCompletion(completion);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::RaiseError(LONG errId, BSTR strMessage, LONG* retVal)
{
    ReportCNCError(errId, strMessage, FATAL);
    int button = 0;
    ShowMessageBox(com::fromBstr(strMessage), 0, button);
    if (retVal) *retVal = button;
    put_ErrorRaised(VARIANT_TRUE);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::MessageBox(BSTR message, LONG flag, LONG* retVal)
{
    int button = 0;
    ShowMessageBox(com::fromBstr(message), static_cast<UINT>(flag), button);
    if (retVal) *retVal = button;
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_LastCNCErrorDescription(BSTR* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    *pVal = com::toBstr(status ? status->GetLastCNCErrorText() : std::string());
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMMDriverScript3Internal::put_ErrorMappingType(ERROR_MAPPING_TYPE newVal)
{
    if (Status* status = protocolStatus()) status->SetErrorMappingType(newVal);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_ErrorMappingType(ERROR_MAPPING_TYPE* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    *pVal = status ? status->GetErrorMappingType() : CAN_ACCEPT_ERROR_MAP;
    return S_OK;
}

// ---- the host timer ----

HRESULT CMMDriverScript3Internal::put_TimerInterval(LONG newVal)
{
    if (!hostTimer()) return timerMissing();
    hostTimer()->put_Interval(newVal);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_TimerInterval(LONG* pVal)
{
    if (!pVal) return E_POINTER;
    if (!hostTimer()) return timerMissing();
    return hostTimer()->get_Interval(pVal);
}

HRESULT CMMDriverScript3Internal::put_TimerEnabled(VARIANT_BOOL newVal)
{
    if (!hostTimer()) return timerMissing();
    hostTimer()->put_Enabled(newVal);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_TimerEnabled(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    if (!hostTimer()) return timerMissing();
    return hostTimer()->get_Enabled(pVal);
}

// ---- the probe head ----

HRESULT CMMDriverScript3Internal::put_usePH9PH10(VARIANT_BOOL newVal)
{
    const bool use = newVal != 0;
    if (use && _externalProbeHeadProtocol)
        return raise(
            u"usePH9PH10 can not be set to True when ProbeHeadProtocol has been set to an external "
            u"probe "
            u"head protocol");
    if (use == _usePH9PH10) return S_OK;
    _usePH9PH10 = use;
    if (ICMMProtocolScriptManagement* connector = managementObject())
        connector->ProbeHeadArrangementChanged();
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_usePH9PH10(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = boolValue(_usePH9PH10);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::putref_ProbeHeadProtocol(IIndexableProbeHeadProtocol* newVal)
{
    if (newVal && _usePH9PH10)
        return raise(u"Can not use an external probe head protocol when usePH9PH10 is set to True");
    if (newVal == _externalProbeHeadProtocol) return S_OK;
    if (newVal) newVal->AddRef();
    if (_externalProbeHeadProtocol) _externalProbeHeadProtocol->Release();
    _externalProbeHeadProtocol = newVal;
    if (ICMMProtocolScriptManagement* connector = managementObject())
        connector->ProbeHeadArrangementChanged();
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_ProbeHeadProtocol(IIndexableProbeHeadProtocol** pVal)
{
    return GetProbeHeadProtocol(pVal);
}

HRESULT CMMDriverScript3Internal::ProbeHeadAngles(double A, double B)
{
    return probeHead().reportAngles(A, B);
}

// ---- what the device supports ----

HRESULT CMMDriverScript3Internal::get_SupportMultipointMove(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    *pVal = boolValue(status && status->GetMaxMultiPointPoints() != 0);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_SupportMultipointMove(VARIANT_BOOL newVal)
{
    if (Status* status = protocolStatus()) status->SetMaxMultiPointPoints(newVal ? -1 : 0);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_MaximumMultipointMovePoints(LONG* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    *pVal = status ? static_cast<LONG>(status->GetMaxMultiPointPoints()) : 0;
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_MaximumMultipointMovePoints(LONG newVal)
{
    if (Status* status = protocolStatus()) status->SetMaxMultiPointPoints(newVal);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_CMMTYPE(CMMTYPE newVal)
{
    if (Status* status = protocolStatus()) status->SetCMMType(newVal);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_CMMTYPE(CMMTYPE* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    *pVal = status ? status->GetCMMType() : CMM_UNDEFINED;
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_Homed(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    // True is stored as -1: it reads back as -1.
    *pVal = boolValue(status && status->GetHomed());
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_Homed(VARIANT_BOOL newVal)
{
    if (Status* status = protocolStatus()) status->SetHomed(newVal != 0);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_TrackingSupported(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    // The status keeps the flag as 1: so it reads.
    *pVal = status && status->GetTrackingSupported() ? 1 : 0;
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_TrackingSupported(VARIANT_BOOL newVal)
{
    if (Status* status = protocolStatus()) status->SetTrackingSupported(newVal != 0);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_BeepOnContact(VARIANT_BOOL newVal)
{
    if (Status* status = protocolStatus()) status->SetBeepOnContact(newVal != 0);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_BeepOnContact(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    *pVal = boolValue(status && status->GetBeepOnContact());
    return S_OK;
}

// ---- the host's state ----

HRESULT CMMDriverScript3Internal::get_Connected(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    *pVal = boolValue(status && status->GetConnected());
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_CNCControllingLock(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = VARIANT_FALSE;
    if (CMMDriverLib::CProtocolImpl* framework = protocolFramework())
        if (auto* cnc = dynamic_cast<CMMDriverLib::CCNCProtocolImpl*>(framework))
            *pVal = boolValue(cnc->LockHolder() != nullptr);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_ManualMode(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    CMMDriverLib::CProtocolImpl* framework = protocolFramework();
    *pVal = boolValue(framework && framework->ManualMode());
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_CurrentPosition(IPoint3D** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = &_currentPosition;
    _currentPosition.AddRef();
    return S_OK;
}

HRESULT CMMDriverScript3Internal::GetCurrentPosition(double* X, double* Y, double* Z, double* I,
                                                     double* J, double* K)
{
    if (!X || !Y || !Z || !I || !J || !K) return E_POINTER;
    *X = *Y = *Z = *I = *J = *K = 0;
    if (Status* status = protocolStatus()) status->GetCurrentPosition(X, Y, Z);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_CMM2UserTransformation(ITransform2** pVal)
{
    if (!pVal) return E_POINTER;
    return _cmmToUserTransformation.QueryInterface(IID_ITransform2, reinterpret_cast<void**>(pVal));
}

HRESULT CMMDriverScript3Internal::get_CMMParameters(ICMMParameters** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    Status* status = protocolStatus();
    return status ? status->get_CMMParameters(pVal) : S_OK;
}

HRESULT CMMDriverScript3Internal::get_ParentWindow(LONG* pVal)
{
    if (!pVal) return E_POINTER;
    Status* status = protocolStatus();
    *pVal = status ? static_cast<LONG>(reinterpret_cast<std::intptr_t>(status->GetParentWnd())) : 0;
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_ScriptFilename(BSTR* pVal)
{
    if (!pVal) return E_POINTER;
    std::string name;
    if (!GetScriptFileNameText(name)) name.clear();
    *pVal = com::toBstr(name);
    return S_OK;
}

// ---- the probe database ----

HRESULT CMMDriverScript3Internal::get_ProbeDatabase(ISimpleProbeDatabase** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (ICMMProtocol* protocol = GetProtocol()) {
        protocol->get_ProbeDatabase(pVal);
        protocol->Release();
    }
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_UseCustomProbeDatabase(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _probeDatabase.useCustom();
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_UseCustomProbeDatabase(VARIANT_BOOL newVal)
{
    _probeDatabase.setUseCustom(newVal);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_ProbeDiameter(double* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _probeDatabase.diameter();
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_ProbeDiameter(double newVal)
{
    _probeDatabase.setDiameter(newVal);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_ProbeName(BSTR* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = com::toBstr(_probeDatabase.name());
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_ProbeName(BSTR newVal)
{
    _probeDatabase.setName(com::fromBstr(newVal));
    return S_OK;
}

HRESULT CMMDriverScript3Internal::put_ProbeType(_PROBESENSORTYPE newVal)
{
    _probeDatabase.setType(newVal);
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_ProbeType(_PROBESENSORTYPE* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = static_cast<_PROBESENSORTYPE>(_probeDatabase.type());
    return S_OK;
}

// ---- the protocol's storage ----

ICMMProtocolManagementQuery* CMMDriverScript3Internal::managementQuery()
{
    ICMMProtocol* protocol = GetProtocol();
    if (!protocol) return nullptr;
    ICMMProtocolManagementQuery* query = nullptr;
    protocol->QueryInterface(IID_ICMMProtocolManagementQuery, reinterpret_cast<void**>(&query));
    protocol->Release();
    return query;
}

CMMDriverLib::CProtocolImpl* CMMDriverScript3Internal::protocolFramework()
{
    ICMMProtocol* protocol = GetProtocol();
    if (!protocol) return nullptr;
    CMMDriverLib::CProtocolImpl* framework = nullptr;
    CMMDriverLib::IProtocolFramework* access = nullptr;
    if (SUCCEEDED(protocol->QueryInterface(CMMDriverLib::IID_IProtocolFramework,
                                           reinterpret_cast<void**>(&access)))) {
        framework = access->Framework();
        access->Release();
    }
    protocol->Release();
    return framework;
}

HRESULT CMMDriverScript3Internal::get_Properties(IRegPropertyBag** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    ICMMProtocolManagementQuery* query = managementQuery();
    if (!query) return S_OK;
    IUnknown* storage = nullptr;
    if (SUCCEEDED(query->GetPropertyStorage(&storage)) && storage) {
        storage->QueryInterface(IID_IRegPropertyBag, reinterpret_cast<void**>(pVal));
        storage->Release();
    }
    query->Release();
    return S_OK;
}

HRESULT CMMDriverScript3Internal::get_StorageFolder(BSTR* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (ICMMProtocolManagementQuery* query = managementQuery()) {
        BSTR folder = nullptr;
        if (SUCCEEDED(query->GetStorageFolder(&folder)) && folder) *pVal = folder;
        query->Release();
    }
    if (!*pVal) *pVal = com::toBstr("C:");
    return S_OK;
}

// ---- objects for the script ----

HRESULT CMMDriverScript3Internal::CreateObject(BSTR strProgID, VARIANT prefix, IDispatch** retVal)
{
    if (!retVal) return E_POINTER;
    std::string events;
    if (given(&prefix)) {
        VARIANT text;
        VariantInit(&text);
        if (SUCCEEDED(VariantChangeType(&text, &prefix, 0, VT_BSTR)))
            events = com::fromBstr(text.bstrVal);
        VariantClear(&text);
    }
    return ScriptEngineImpl::CreateObject(com::fromBstr(strProgID), events, retVal);
}

HRESULT CMMDriverScript3Internal::CreateProtocolObject(BSTR strProgID, IDispatch** retVal)
{
    if (!retVal) return E_POINTER;
    *retVal = nullptr;
    ICMMProtocolScriptManagement* connector = managementObject();
    if (!connector) return E_UNEXPECTED;
    return connector->CreateObject(strProgID, IID_IDispatch, reinterpret_cast<void**>(retVal));
}

HRESULT CMMDriverScript3Internal::ConnectObject(IDispatch* pObj, BSTR prefix)
{
    return ScriptEngineImpl::ConnectObject(pObj, com::fromBstr(prefix));
}

HRESULT CMMDriverScript3Internal::DisconnectObject(IDispatch* pObj)
{
    return ScriptEngineImpl::DisconnectObject(pObj);
}

HRESULT CMMDriverScript3Internal::get_srcElement(IDispatch** pVal)
{
    return ScriptEngineImpl::get_srcElement(pVal);
}

// ---- HTML dialogs ----

HRESULT CMMDriverScript3Internal::ShowHTMLDialog(BSTR url, VARIANT* arguments, VARIANT* features,
                                                 VARIANT* retVal)
{
    const char16_t* page = url ? url : u"";
    char16_t path[win::kMaxPathChars] = {};
    bool valid = true;
    if (win::PathIsRelativeW(page)) {
        // Relative pages are found beside the script.
        std::string script;
        if (!GetScriptFileNameText(script)) return E_FAIL;
        const std::u16string name = com::toUtf16(script);
        valid = name.size() < win::kMaxPathChars;
        if (valid) {
            name.copy(path, name.size());
            win::PathRemoveFileSpecW(path);
            valid = win::PathAppendW(path, page) != 0;
        }
    } else {
        const std::u16string name(page);
        valid = name.size() < win::kMaxPathChars;
        if (valid) name.copy(path, name.size());
    }
    if (!valid || !win::PathFileExistsW(path) || !win::PathIsContentTypeW(path, u"text/html"))
        return raise(u"URL to dialog HTML page is invalid");

    VARIANT options;
    VariantInit(&options);
    if (given(features)) {
        const HRESULT hr = VariantChangeType(&options, features, 0, VT_BSTR);
        if (FAILED(hr)) return hr;
    }
    if (retVal) VariantInit(retVal);
    HRESULT hr;
    if (Status* status = protocolStatus()) {
        CMMDriverLib::CClientDisableModeless guard(*status);
        hr =
            scriptbridge::ShowHTMLDialog(status->GetParentWnd(), path, arguments,
                                         options.vt == VT_BSTR ? options.bstrVal : nullptr, retVal);
    } else {
        hr = scriptbridge::ShowHTMLDialog(
            nullptr, path, arguments, options.vt == VT_BSTR ? options.bstrVal : nullptr, retVal);
    }
    VariantClear(&options);
    if (FAILED(hr))
        LOG4CPLUS_WARN(logger(),
                       "the HTML dialog " << com::toUtf8(path) << " failed: 0x" << std::hex << hr);
    return hr;
}

}  // namespace scriptbridge
