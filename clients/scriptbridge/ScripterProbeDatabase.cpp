#include "clients/scriptbridge/ScripterProbeDatabase.h"

#include <cstdio>
#include <vector>

#include <log4cplus/loggingmacros.h>

#include "clients/scriptbridge/DriverDialogs.h"
#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "clients/scriptbridge/ScriptEngineHost.h"
#include "platform/com/OleAuto.h"
#include "platform/mfc/WinUser.h"
#include "platform/win/Resources.h"
#include "platform/win/Threads.h"

namespace scriptbridge {

namespace {

constexpr LCID kTipEventLocale = 0x0400;
constexpr UINT kChangeProbeText = 204;
constexpr UINT kOkCancelInformation = 0x41;

// String 204 filled with the probe number.
std::string changeProbeText(LONG number)
{
    char pattern[256] = {};
    win::LoadString(nullptr, kChangeProbeText, pattern, sizeof pattern);
    char text[512] = {};
    const win::DWORD_PTR args[] = {static_cast<win::DWORD_PTR>(static_cast<win::DWORD>(number))};
    if (!win::FormatMessage(win::FORMAT_MESSAGE_FROM_STRING | win::FORMAT_MESSAGE_ARGUMENT_ARRAY, pattern, 0, 0, text,
                            sizeof text, reinterpret_cast<va_list*>(const_cast<win::DWORD_PTR*>(args))))
        return pattern;
    return text;
}

}  // namespace

CScripterProbeDatabase::CScripterProbeDatabase(IUnknown& owner, CScriptEngineHost& host)
    : _owner(owner), _host(host), _events(*this, DIID__ISimpleProbeDatabaseEvents),
      _link(static_cast<ISimpleProbeDatabase&>(*this))
{
}

HRESULT CScripterProbeDatabase::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void* p = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ISimpleProbeDatabase)
        p = static_cast<ISimpleProbeDatabase*>(this);
    else if (iid == IID_IConnectionPointContainer)
        p = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IConnectorChild)
        p = static_cast<IConnectorChild*>(&_link);
    if (!p) return E_NOINTERFACE;
    *ppv = p;
    AddRef();
    return S_OK;
}

HRESULT CScripterProbeDatabase::EnumConnectionPoints(IEnumConnectionPoints** ppEnum)
{
    return com::createConnectionPointEnumerator({&_events}, ppEnum);
}

HRESULT CScripterProbeDatabase::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != _events.iid()) return CONNECT_E_NOCONNECTION;
    *ppCP = &_events;
    _events.AddRef();
    return S_OK;
}

HRESULT CScripterProbeDatabase::get_ActiveSensorName(BSTR* pVal)
{
    if (!pVal) return E_POINTER;
    char text[128];
    std::snprintf(text, sizeof text, "GENERIC, Diameter %.4f mm", _diameter);
    *pVal = com::toBstr(text);
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CScripterProbeDatabase::get_ActiveSensorType(_PROBESENSORTYPE* pVal)
{
    if (!pVal) return E_POINTER;
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = _host.protocolStatus();
    *pVal = status && status->GetCMMType() == ARTICULATED_ARM ? RIGIDPROBE_SPHERE : TRIGGERPROBE_SPHERE;
    return S_OK;
}

HRESULT CScripterProbeDatabase::chooseNumber(LONG& chosen)
{
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = _probeNumber;
    VARIANT ref;
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &number;
    if (SUCCEEDED(_host.InvokeScriptMethod("Scripter_OpenProbeSelectionDialogBox", &ref, 1, nullptr))) {
        VARIANT converted;
        VariantInit(&converted);
        const HRESULT hr = VariantChangeType(&converted, &number, 0, VT_I4);
        VariantClear(&number);
        if (FAILED(hr)) return hr;
        chosen = converted.lVal;
        return S_OK;
    }
    VariantClear(&number);
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = _host.protocolStatus();
    if (!status) return E_UNEXPECTED;
    ManageModuleState state;
    CProbeSelectionDialog dialog(*status);
    dialog.m_probeNumber = _probeNumber > 0 ? _probeNumber : 1;
    if (dialog.DoModal() != win::IDOK) return S_FALSE;
    chosen = dialog.m_probeNumber;
    return S_OK;
}

HRESULT CScripterProbeDatabase::confirmNumber(LONG chosen, bool& accepted)
{
    VARIANT flag;
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_FALSE;
    VARIANT args[2];  // last argument first
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &flag;
    args[1].vt = VT_I4;
    args[1].lVal = chosen;
    if (SUCCEEDED(_host.InvokeScriptMethod("Scripter_SelectProbe", args, 2, nullptr))) {
        VARIANT converted;
        VariantInit(&converted);
        const HRESULT hr = VariantChangeType(&converted, &flag, 0, VT_BOOL);
        VariantClear(&flag);
        if (FAILED(hr)) return hr;
        accepted = converted.boolVal != VARIANT_FALSE;
        return S_OK;
    }
    VariantClear(&flag);
    int button = 0;
    if (!_host.ShowMessageBox(changeProbeText(chosen), kOkCancelInformation, button)) return E_FAIL;
    accepted = button == win::IDOK;
    return S_OK;
}

HRESULT CScripterProbeDatabase::EditDatabase()
{
    LONG chosen = 0;
    HRESULT hr = chooseNumber(chosen);
    if (hr != S_OK) return hr;
    if (chosen == _probeNumber) return S_FALSE;
    bool accepted = false;
    hr = confirmNumber(chosen, accepted);
    if (FAILED(hr)) return hr;
    if (!accepted) return S_FALSE;
    _probeNumber = chosen;
    return S_OK;
}

HRESULT CScripterProbeDatabase::get_Property(_SENSORPROPERTY prop, VARIANT* pVal)
{
    if (!pVal) return E_POINTER;
    VARIANT value;
    VariantInit(&value);
    switch (prop) {
    case sp_DIAMETER:
    case sp_ANGLE_A:
    case sp_ANGLE_B:
        value.vt = VT_R8;
        value.dblVal = prop == sp_DIAMETER ? _diameter : prop == sp_ANGLE_A ? _angleA : _angleB;
        break;
    case sp_CALIBRATIONSTATE:
        value.vt = VT_BOOL;
        value.boolVal = VARIANT_TRUE;
        break;
    default: return E_FAIL;
    }
    const HRESULT hr = VariantClear(pVal);
    if (FAILED(hr)) return hr;
    *pVal = value;
    return S_OK;
}

HRESULT CScripterProbeDatabase::get_Protocol(ICMMProtocol** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _host.GetProtocol();
    return *pVal ? S_OK : E_FAIL;
}

HRESULT CScripterProbeDatabase::ActivateSensor(BSTR, LONG, _ACTIVATESENSORRESULT* pResult)
{
    if (pResult) *pResult = asr_FAILED;
    return E_NOTIMPL;
}

HRESULT CScripterProbeDatabase::get_SensorProperty(BSTR, _SENSORPROPERTY, VARIANT*) { return E_NOTIMPL; }

void CScripterProbeDatabase::fireTipChanged()
{
    // Held first: a sink may unadvise itself or another during its call.
    std::vector<IUnknown*> sinks = _events.sinks();
    for (IUnknown* sink : sinks) sink->AddRef();
    for (IUnknown* sink : sinks) {
        VARIANT args[2];
        args[0].vt = VT_DISPATCH;
        args[0].pdispVal = nullptr;
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = nullptr;
        DISPPARAMS params{args, nullptr, 2, 0};
        static_cast<IDispatch*>(sink)->Invoke(1, GUID_NULL, kTipEventLocale, DISPATCH_METHOD, &params, nullptr,
                                              nullptr, nullptr);
    }
    for (IUnknown* sink : sinks) sink->Release();
}

}  // namespace scriptbridge
