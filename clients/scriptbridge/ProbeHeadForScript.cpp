/*
 * Answers a script's probe-head calls on behalf of the object that contains it, and tells
 * connected sinks when the angles change. A move or a trust question goes out through a fresh
 * adaptor to the script; the VARIANT that comes back is turned into a status or a boolean. An
 * accepted move and a report from the script meet in reportAngles, which stores the pair, raises
 * the flag and fires the event. AnglesAreTrusted falls back on that flag when the script gives no
 * answer.
 */
#include "clients/scriptbridge/ProbeHeadForScript.h"

#include <memory>
#include <vector>

#include "clients/scriptbridge/ScriptProtocolAdaptor.h"

namespace scriptbridge {

namespace {

constexpr LCID kHeadEventLocale = 0x0400;

// The status of a head move from the script's call: ActionDenied when it
// failed, ActionOK for no value, else the value as a 32-bit integer
// (ActionError when it is none).
status moveStatus(HRESULT call, const VARIANT& result)
{
    // The call's result comes first: after a failure the VARIANT is not looked at.
    if (FAILED(call)) return ActionDenied;
    if (result.vt == VT_EMPTY) return ActionOK;
    VARIANT number;
    VariantInit(&number);
    // Converted into a second VARIANT, so the caller still owns and clears the original. The
    // converted value is a plain integer and needs no clearing. A returned string "2", for
    // example, becomes status 2.
    if (FAILED(VariantChangeType(&number, &result, 0, VT_I4))) return ActionError;
    return static_cast<status>(number.lVal);
}

}  // namespace

// The owner is kept as a plain reference without AddRef: the object is a member of it, and a
// counted reference would keep the owner alive for good.
ProbeHeadForScript::ProbeHeadForScript(IUnknown& owner, Owner* host)
    : _owner(owner), _host(host), _events(*this, DIID__IIndexableProbeHeadProtocolEvents)
{
}

HRESULT ProbeHeadForScript::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void* p = nullptr;
    // Several bases derive from IUnknown, so one of them has to stand for it. It must stay the
    // same one, because COM clients compare IUnknown pointers to tell objects apart.
    if (iid == IID_IUnknown || iid == IID_ISupportErrorInfo) p = static_cast<ISupportErrorInfo*>(this);
    else if (iid == IID_IConnectionPointContainer) p = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IIndexableProbeHeadProtocol || iid == IID_IDispatch)
        p = static_cast<IIndexableProbeHeadProtocol*>(this);
    else if (iid == IID_IProvideClassInfo) p = static_cast<IProvideClassInfo*>(this);
    else if (iid == IID_IProvideClassInfo2) p = static_cast<IProvideClassInfo2*>(this);
    else if (iid == IID_IObjectSafety) p = static_cast<IObjectSafety*>(this);
    if (!p) return E_NOINTERFACE;
    *ppv = p;
    AddRef();
    return S_OK;
}

HRESULT ProbeHeadForScript::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == IID_IIndexableProbeHeadProtocol ? S_OK : S_FALSE;
}

HRESULT ProbeHeadForScript::EnumConnectionPoints(IEnumConnectionPoints** ppEnum)
{
    return com::createConnectionPointEnumerator({&_events}, ppEnum);
}

HRESULT ProbeHeadForScript::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    // There is one connection point, so any other event interface is refused with the output
    // already null.
    if (riid != _events.iid()) return CONNECT_E_NOCONNECTION;
    *ppCP = &_events;
    _events.AddRef();
    return S_OK;
}

HRESULT ProbeHeadForScript::reportAngles(double A, double B)
{
    // Stored before the event goes out, so a sink that calls GetAngles from its handler reads the
    // new pair.
    _angleA = A;
    _angleB = B;
    _anglesChanged = true;
    fireAnglesChanged(A, B);
    return S_OK;
}

void ProbeHeadForScript::fireAnglesChanged(double A, double B)
{
    // Held first: a sink may unadvise itself or another during its call.
    std::vector<IUnknown*> sinks = _events.sinks();
    // All sinks are held before the first call, not one by one, because an early sink may cause
    // the release of a later one still in the list.
    for (IUnknown* sink : sinks) sink->AddRef();
    for (IUnknown* sink : sinks) {
        // For A = 10 and B = 20, args[0] holds 20 and args[1] holds 10.
        VARIANT args[2];  // last argument first
        args[0].vt = VT_R8;
        args[0].dblVal = B;
        args[1].vt = VT_R8;
        args[1].dblVal = A;
        DISPPARAMS params{args, nullptr, 2, 0};
        // The cast relies on every stored sink being an IDispatch pointer. The event is member 1
        // of the dispatch interface.
        static_cast<IDispatch*>(sink)->Invoke(1, GUID_NULL, kHeadEventLocale, DISPATCH_METHOD, &params, nullptr,
                                              nullptr, nullptr);
    }
    for (IUnknown* sink : sinks) sink->Release();
}

HRESULT ProbeHeadForScript::SetAngles(double A, double B, status* retVal)
{
    if (!retVal) return E_POINTER;
    // Stays the answer when there is no adaptor, that is without a host or when memory runs out.
    status answer = ActionDenied;
    if (const std::unique_ptr<CScriptProtocolAdaptor> adaptor{scriptCaller()}) {
        VARIANT result;
        VariantInit(&result);
        // moveStatus takes the result by reference, so it reads what the call wrote whatever the
        // order in which the two arguments are evaluated.
        answer = moveStatus(adaptor->SetProbeHeadAngles(A, B, &result), result);
        VariantClear(&result);
    }
    // Any other status leaves the stored angles and the flag alone and fires nothing. The sinks
    // are called before the status reaches the caller.
    if (answer == ActionOK) reportAngles(A, B);
    *retVal = answer;
    return S_OK;
}

HRESULT ProbeHeadForScript::GetAngles(double* A, double* B)
{
    // Both pointers are checked before either is written, so a failed call leaves no half result.
    if (!A || !B) return E_POINTER;
    *A = _angleA;
    *B = _angleB;
    return S_OK;
}

HRESULT ProbeHeadForScript::AnglesAreTrusted(VARIANT_BOOL TrustInitialValues, VARIANT_BOOL* pTrusted)
{
    if (!pTrusted) return E_POINTER;
    // Kept apart from the value, since VARIANT_FALSE is a valid answer and must not lead to the
    // fallback.
    bool answered = false;
    VARIANT_BOOL trusted = VARIANT_FALSE;
    if (const std::unique_ptr<CScriptProtocolAdaptor> adaptor{scriptCaller()}) {
        VARIANT result;
        VariantInit(&result);
        if (SUCCEEDED(adaptor->GetProbeHeadAnglesAreTrusted(TrustInitialValues, &result)) && result.vt != VT_EMPTY) {
            VARIANT flag;
            VariantInit(&flag);
            // A boolean is taken as it is; other types are converted, so the number 5 counts as
            // true. A value that does not convert, such as an arbitrary word, counts as no answer.
            if (result.vt == VT_BOOL) {
                trusted = result.boolVal;
                answered = true;
            } else if (SUCCEEDED(VariantChangeType(&flag, &result, 0, VT_BOOL))) {
                trusted = flag.boolVal;
                answered = true;
            }
            VariantClear(&flag);
        }
        VariantClear(&result);
    }
    // The script gave no answer: initial values trusted on request, or
    // angles accepted or reported since the last reset.
    if (!answered) trusted = TrustInitialValues == VARIANT_TRUE || _anglesChanged ? VARIANT_TRUE : VARIANT_FALSE;
    *pTrusted = trusted;
    return S_OK;
}

HRESULT ProbeHeadForScript::GetClassInfo(ITypeInfo** ppTI)
{
    if (!ppTI) return E_POINTER;
    *ppTI = nullptr;
    return probeHeadClassInfo().get(ppTI);
}

HRESULT ProbeHeadForScript::GetGUID(DWORD dwGuidKind, GUID* pGUID)
{
    return defaultSourceGuid(dwGuidKind, pGUID, DIID__IIndexableProbeHeadProtocolEvents);
}

HRESULT ProbeHeadForScript::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled)
{
    return _safety.get(static_cast<ISupportErrorInfo*>(this), riid, supported, enabled);
}

HRESULT ProbeHeadForScript::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled)
{
    return _safety.set(static_cast<ISupportErrorInfo*>(this), riid, mask, enabled);
}

}  // namespace scriptbridge
