#include "clients/scriptbridge/SynchronousCNCCall.h"

namespace scriptbridge {

SynchronousCNCCall::~SynchronousCNCCall()
{
    if (_protocol) _protocol->Release();
}

void SynchronousCNCCall::FinalRelease()
{
    if (_protocol) _protocol->Release();
    _protocol = nullptr;
}

HRESULT SynchronousCNCCall::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID_ISupportErrorInfo) return answer(static_cast<ISupportErrorInfo*>(this), ppv);
    if (iid == IID_ISynchronousCNCCall || iid == IID_IDispatch)
        return answer(static_cast<ISynchronousCNCCall*>(this), ppv);
    if (iid == IID_IObjectSafety) return answer(static_cast<IObjectSafety*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT SynchronousCNCCall::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == IID_ISynchronousCNCCall ? S_OK : S_FALSE;
}

HRESULT SynchronousCNCCall::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled)
{
    return _safety.get(controllingUnknown(), riid, supported, enabled);
}

HRESULT SynchronousCNCCall::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled)
{
    return _safety.set(controllingUnknown(), riid, mask, enabled);
}

HRESULT SynchronousCNCCall::get_CMMProtocol(ICMMProtocol** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _protocol;
    if (_protocol) _protocol->AddRef();
    return S_OK;
}

HRESULT SynchronousCNCCall::put_CMMProtocol(ICMMProtocol* newVal)
{
    if (newVal) newVal->AddRef();
    if (_protocol) _protocol->Release();
    _protocol = newVal;
    return S_OK;
}

HRESULT SynchronousCNCCall::get_Asynchronous(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _asynchronous ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT SynchronousCNCCall::put_Asynchronous(VARIANT_BOOL newVal)
{
    _asynchronous = newVal != VARIANT_FALSE;
    return S_OK;
}

HRESULT SynchronousCNCCall::WaitForCompletion(status*) { return E_NOTIMPL; }
HRESULT SynchronousCNCCall::Home(status*) { return E_NOTIMPL; }
HRESULT SynchronousCNCCall::RapidMoveTo(double, double, double, status*) { return E_NOTIMPL; }
HRESULT SynchronousCNCCall::MeasureTo(double, double, double, double, double, double, status*) { return E_NOTIMPL; }
HRESULT SynchronousCNCCall::MultipointMove(VARIANT, status*) { return E_NOTIMPL; }
HRESULT SynchronousCNCCall::SafeMoveTo(double, double, double, status*) { return E_NOTIMPL; }
HRESULT SynchronousCNCCall::TouchPoint(double, double, double, status*) { return E_NOTIMPL; }

}  // namespace scriptbridge
