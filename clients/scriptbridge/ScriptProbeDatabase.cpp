#include "clients/scriptbridge/ScriptProbeDatabase.h"

#include <cstdio>
#include <vector>

#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "clients/scriptbridge/ScriptEngineHost.h"

namespace scriptbridge {

namespace {
constexpr LCID kUserDefaultLocale = 0x0400;
}  // namespace

CScriptProbeDatabase::CScriptProbeDatabase(IUnknown& owner, CScriptEngineHost& host)
    : _owner(owner),
      _host(host),
      _events(*this, DIID__ISimpleProbeDatabaseEvents),
      _link(static_cast<ISimpleProbeDatabase&>(*this))
{
}

HRESULT CScriptProbeDatabase::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ISimpleProbeDatabase)
        *ppv = static_cast<ISimpleProbeDatabase*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *ppv = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IConnectorChild)
        *ppv = static_cast<IConnectorChild*>(&_link);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT CScriptProbeDatabase::get_ActiveSensorName(BSTR* pVal)
{
    if (!pVal) return E_POINTER;
    char diameter[64];
    std::snprintf(diameter, sizeof diameter, " ( %.3f mm )", _diameter);
    *pVal = com::toBstr(_name + diameter);
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CScriptProbeDatabase::get_ActiveSensorType(_PROBESENSORTYPE* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = static_cast<_PROBESENSORTYPE>(_type);
    return S_OK;
}

HRESULT CScriptProbeDatabase::EditDatabase()
{
    return _host.InvokeScriptMethod("Protocol_EditProbeDatabase", nullptr, 0, nullptr);
}

HRESULT CScriptProbeDatabase::get_Property(_SENSORPROPERTY property, VARIANT* pVal)
{
    ManageModuleState state;
    if (!pVal) return E_POINTER;
    VARIANT result;
    VariantInit(&result);
    if (property == sp_DIAMETER) {
        result.vt = VT_R8;
        result.dblVal = _diameter;
    } else if (property == sp_CALIBRATIONSTATE) {
        result.vt = VT_BOOL;
        result.boolVal = VARIANT_TRUE;
    } else {
        return E_FAIL;
    }
    const HRESULT hr = VariantClear(pVal);
    if (FAILED(hr)) return hr;
    *pVal = result;
    return S_OK;
}

HRESULT CScriptProbeDatabase::get_Protocol(ICMMProtocol** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _host.GetProtocol();
    return S_OK;
}

HRESULT CScriptProbeDatabase::ActivateSensor(BSTR, LONG, _ACTIVATESENSORRESULT* pResult)
{
    if (!pResult) return E_POINTER;
    *pResult = asr_OK;
    return S_OK;
}

HRESULT CScriptProbeDatabase::EnumConnectionPoints(IEnumConnectionPoints** ppEnum)
{
    return com::createConnectionPointEnumerator({&_events}, ppEnum);
}

HRESULT CScriptProbeDatabase::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != _events.iid()) return CONNECT_E_NOCONNECTION;
    *ppCP = &_events;
    _events.AddRef();
    return S_OK;
}

void CScriptProbeDatabase::setName(const std::string& name)
{
    _name = name;
    fireProbeTipChanged();
}

void CScriptProbeDatabase::setDiameter(double diameter)
{
    if (diameter == _diameter) return;
    _diameter = diameter;
    fireProbeTipChanged();
}

void CScriptProbeDatabase::setType(LONG type)
{
    if (type == _type) return;
    _type = type;
    fireProbeTipChanged();
}

void CScriptProbeDatabase::fireProbeTipChanged()
{
    // Each sink taken with a reference first: a sink may unadvise another
    // meanwhile.
    std::vector<IDispatch*> sinks;
    for (IUnknown* sink : _events.sinks()) {
        IDispatch* dispatch = nullptr;
        if (SUCCEEDED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            sinks.push_back(dispatch);
    }
    for (IDispatch* sink : sinks) {
        VARIANT args[2];  // new, then old (the last argument first)
        for (VARIANT& a : args) {
            VariantInit(&a);
            a.vt = VT_DISPATCH;
            a.pdispVal = nullptr;
        }
        DISPPARAMS params{args, nullptr, 2, 0};
        sink->Invoke(1, GUID_NULL, kUserDefaultLocale, DISPATCH_METHOD, &params, nullptr, nullptr,
                     nullptr);
        sink->Release();
    }
}

}  // namespace scriptbridge
