#include "clients/scriptbridge/ScriptProtocolAdaptor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/com/OleAuto.h"

namespace scriptbridge {

namespace {

// A script call's arguments, added in the order the script sees them and
// handed over last first; cleared afterwards.
class Arguments {
public:
    Arguments() = default;
    Arguments(std::initializer_list<double> numbers)
    {
        for (double d : numbers) number(d);
    }
    ~Arguments()
    {
        for (VARIANT& v : _args) VariantClear(&v);
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    Arguments& number(double d)
    {
        add(VT_R8).dblVal = d;
        return *this;
    }
    Arguments& flag(BOOL b)
    {
        add(VT_BOOL).boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return *this;
    }
    Arguments& shortInteger(std::int16_t n)
    {
        add(VT_I2).iVal = n;
        return *this;
    }
    Arguments& integer(LONG n)
    {
        add(VT_I4).lVal = n;
        return *this;
    }
    Arguments& dispatch(IDispatch* d)
    {
        add(VT_DISPATCH).pdispVal = d;
        if (d) d->AddRef();
        return *this;
    }
    Arguments& copy(const VARIANT& value)
    {
        VARIANT& v = add(VT_EMPTY);
        const HRESULT hr = VariantCopy(&v, &value);
        if (FAILED(hr)) {
            v.vt = VT_ERROR;
            v.scode = hr;
        }
        return *this;
    }
    Arguments& reference(VARIANT* target)
    {
        add(VT_BYREF | VT_VARIANT).pvarVal = target;
        return *this;
    }
    // Takes the array (the argument owns it).
    Arguments& array(SAFEARRAY* a)
    {
        add(VT_ARRAY | VT_VARIANT).parray = a;
        return *this;
    }

    HRESULT call(CScriptFunctionCaller& caller, const OLECHAR* name, VARIANT* result)
    {
        std::reverse(_args.begin(), _args.end());
        return caller.CallScriptFunction(name, _args.data(), UINT(_args.size()), result);
    }

private:
    VARIANT& add(VARTYPE vt)
    {
        _args.emplace_back();
        VariantInit(&_args.back());
        _args.back().vt = vt;
        return _args.back();
    }

    std::vector<VARIANT> _args;
};

HRESULT callWithout(CScriptFunctionCaller& caller, const OLECHAR* name)
{
    return Arguments().call(caller, name, nullptr);
}

// The truth of a script's answer: a boolean as it is, else a non-zero
// number; nothing and anything without a number are false.
bool truthOf(const VARIANT& value)
{
    const VARIANT& v = value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal ? *value.pvarVal : value;
    if (v.vt == VT_BOOL) return v.boolVal != VARIANT_FALSE;
    VARIANT d;
    VariantInit(&d);
    if (FAILED(VariantChangeType(&d, &v, 0, VT_R8))) return false;
    return d.dblVal != 0.0;
}

// ActionOK as the caller's result.
void presetActionOk(VARIANT* result)
{
    if (!result) return;
    VariantClear(result);
    result->vt = VT_I4;
    result->lVal = 1;
}

}  // namespace

CScriptProtocolAdaptor::~CScriptProtocolAdaptor() = default;

// ---- version 3 ----

HRESULT CScriptProtocolAdaptor3::OnCMMParameterChanged(ICMMParameter* parameter)
{
    return Arguments().dispatch(parameter).call(*this, u"Protocol_OnCMMParameterChanged", nullptr);
}

HRESULT CScriptProtocolAdaptor3::OnCMMParameterChangeRequested(ICMMParameter* parameter, const VARIANT& newValue,
                                                               VARIANT* answer)
{
    return Arguments().dispatch(parameter).copy(newValue).reference(answer).call(
        *this, u"Protocol_OnCMMParameterChangeRequested", nullptr);
}

HRESULT CScriptProtocolAdaptor3::OnStartTransaction() { return callWithout(*this, u"Protocol_OnStartTransaction"); }

HRESULT CScriptProtocolAdaptor3::OnStopTransaction() { return callWithout(*this, u"Protocol_OnStopTransaction"); }

HRESULT CScriptProtocolAdaptor3::UpdateCurrentPosition()
{
    return callWithout(*this, u"Protocol_UpdateCurrentPosition");
}

HRESULT CScriptProtocolAdaptor3::DoConnection(BOOL* answer)
{
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = Arguments().call(*this, u"Protocol_DoConnection", &result);
    if (SUCCEEDED(hr) && answer) *answer = truthOf(result) ? 1 : 0;
    VariantClear(&result);
    return hr;
}

HRESULT CScriptProtocolAdaptor3::DoDisconnection() { return callWithout(*this, u"Protocol_DoDisconnection"); }

HRESULT CScriptProtocolAdaptor3::Home(VARIANT* result) { return Arguments().call(*this, u"Protocol_Home", result); }

HRESULT CScriptProtocolAdaptor3::RapidMoveTo(double x, double y, double z, VARIANT* result)
{
    return Arguments{x, y, z}.call(*this, u"Protocol_RapidMoveTo", result);
}

HRESULT CScriptProtocolAdaptor3::MeasureTo(double x, double y, double z, double i, double j, double k,
                                           VARIANT* result)
{
    return Arguments{x, y, z, i, j, k}.call(*this, u"Protocol_MeasureTo", result);
}

HRESULT CScriptProtocolAdaptor3::SafeMoveTo(double x, double y, double z, VARIANT* result)
{
    return Arguments{x, y, z}.call(*this, u"Protocol_SafeMoveTo", result);
}

HRESULT CScriptProtocolAdaptor3::TouchPoint(double x, double y, double z, VARIANT* result)
{
    return Arguments{x, y, z}.call(*this, u"Protocol_TouchPoint", result);
}

HRESULT CScriptProtocolAdaptor3::MultiMoveTo(const double* coordinates, ULONG count, VARIANT* result)
{
    if (count && !coordinates) return E_POINTER;
    SAFEARRAY* points = SafeArrayCreateVector(VT_VARIANT, 0, count);
    if (!points) return E_OUTOFMEMORY;
    Arguments args;
    args.array(points);
    for (ULONG n = 0; n < count; ++n) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = coordinates[n];
        LONG index = LONG(n);
        const HRESULT hr = SafeArrayPutElement(points, &index, &v);
        if (FAILED(hr)) return hr;
    }
    return args.call(*this, u"Protocol_MultiMoveTo", result);
}

HRESULT CScriptProtocolAdaptor3::CancelCurrentCNCAction()
{
    return callWithout(*this, u"Protocol_CancelCurrentCNCAction");
}

HRESULT CScriptProtocolAdaptor3::ErrorMapProbeOffsetChanged(double x, double y, double z)
{
    return Arguments{x, y, z}.call(*this, u"Protocol_ErrorMapProbeOffsetChanged", nullptr);
}

HRESULT CScriptProtocolAdaptor3::SetProbeHeadAngles(double a, double b, VARIANT* result)
{
    return Arguments{a, b}.call(*this, u"Protocol_SetProbeHeadAngles", result);
}

HRESULT CScriptProtocolAdaptor3::CNCControllingLockChanged(BOOL locked)
{
    return Arguments().flag(locked).call(*this, u"Protocol_CNCControllingLockChanged", nullptr);
}

HRESULT CScriptProtocolAdaptor3::ManualModeChanged(BOOL manual)
{
    return Arguments().flag(manual).call(*this, u"Protocol_ManualModeChanged", nullptr);
}

HRESULT CScriptProtocolAdaptor3::ShowParametersDialog(LONG parentWindow, VARIANT* result)
{
    return Arguments().integer(parentWindow).call(*this, u"Protocol_ShowParametersDialog", result);
}

HRESULT CScriptProtocolAdaptor3::GetProbeHeadAnglesAreTrusted(BOOL trustInitialValues, VARIANT* result)
{
    return Arguments()
        .shortInteger(trustInitialValues ? -1 : 0)
        .call(*this, u"Protocol_GetProbeHeadAnglesAreTrusted", result);
}

// ---- version 2 ----

HRESULT CScriptProtocolAdaptor2::OnCMMParameterChanged(ICMMParameter*) { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::OnCMMParameterChangeRequested(ICMMParameter*, const VARIANT&, VARIANT*)
{
    return DISP_E_UNKNOWNNAME;
}

HRESULT CScriptProtocolAdaptor2::OnStartTransaction() { return callWithout(*this, u"Scripter_OnStartTransaction"); }

HRESULT CScriptProtocolAdaptor2::OnStopTransaction() { return callWithout(*this, u"Scripter_OnStopTransaction"); }

HRESULT CScriptProtocolAdaptor2::UpdateCurrentPosition() { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::DoConnection(BOOL* answer)
{
    if (engine()) engine()->put_ErrorRaised(VARIANT_FALSE);
    const HRESULT hr = callWithout(*this, u"Scripter_OnPostConnection");
    BOOL accepted = 1;
    if (SUCCEEDED(hr)) {
        VARIANT_BOOL raised = VARIANT_TRUE;
        if (!engine() || FAILED(engine()->get_ErrorRaised(&raised))) raised = VARIANT_TRUE;
        accepted = raised == VARIANT_FALSE ? 1 : 0;
    }
    if (answer) *answer = accepted;
    return hr;
}

HRESULT CScriptProtocolAdaptor2::DoDisconnection() { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::Home(VARIANT*) { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::RapidMoveTo(double x, double y, double z, VARIANT* result)
{
    presetActionOk(result);
    return Arguments{x, y, z}.call(*this, u"Scripter_OnCNCFastMove", nullptr);
}

HRESULT CScriptProtocolAdaptor2::MeasureTo(double x, double y, double z, double i, double j, double k,
                                           VARIANT* result)
{
    presetActionOk(result);
    return Arguments{x, y, z, i, j, k}.call(*this, u"Scripter_OnCNCMeasureMove", nullptr);
}

HRESULT CScriptProtocolAdaptor2::SafeMoveTo(double, double, double, VARIANT*) { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::TouchPoint(double, double, double, VARIANT*) { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::MultiMoveTo(const double*, ULONG, VARIANT*) { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::CancelCurrentCNCAction() { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::ErrorMapProbeOffsetChanged(double, double, double) { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::SetProbeHeadAngles(double a, double b, VARIANT* result)
{
    presetActionOk(result);
    return Arguments{a, b, 0.0}.integer(0).call(*this, u"Scripter_OnSetPH9PH10ProbeAngle", nullptr);
}

HRESULT CScriptProtocolAdaptor2::CNCControllingLockChanged(BOOL) { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::ManualModeChanged(BOOL) { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::ShowParametersDialog(LONG, VARIANT*) { return DISP_E_UNKNOWNNAME; }

HRESULT CScriptProtocolAdaptor2::GetProbeHeadAnglesAreTrusted(BOOL, VARIANT*) { return DISP_E_UNKNOWNNAME; }

}  // namespace scriptbridge
