/*
 * Gives scripts live COM views of the protocol status's position and CMM-to-user transformation.
 * Every read fetches from the status through the host, and every change to an origin or axis reads
 * the whole isometry, replaces one column and writes it back. Origin and Axis reach the status
 * only through column and setColumn of the UserTransformation that contains them. Reference counts
 * are passed up to the owner, so a pointer to any part keeps the owner alive.
 */
#include "clients/scriptbridge/EngineGeometry.h"

#include <cmath>

#include "clients/scriptbridge/ScriptEngineHost.h"

namespace scriptbridge {

namespace {

// Shared QueryInterface for the objects here. `own` is the object's interface and `base` the one
// it derives from, where that is not IDispatch itself; one pointer serves them all, because the
// interfaces form a single inheritance chain.
template <class I>
HRESULT answerAs(I* object, REFIID iid, void** ppv, const IID& own, const IID& base = IID_IDispatch)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != own && iid != base)
        return E_NOINTERFACE;
    *ppv = object;
    object->AddRef();
    return S_OK;
}

}  // namespace

// ---- CurrentPositionPoint ----

HRESULT CurrentPositionPoint::QueryInterface(REFIID iid, void** ppv)
{
    return answerAs(static_cast<IPoint3D*>(this), iid, ppv, IID_IPoint3D);
}

HRESULT CurrentPositionPoint::coordinate(int index, double* out)
{
    if (!out) return E_POINTER;
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = _host.protocolStatus();
    if (!status) return E_FAIL;
    double p[3];
    // All three coordinates are fetched for each one asked, so X, Y and Z read in turn can belong
    // to different positions if the status changes in between.
    status->GetCurrentPosition(&p[0], &p[1], &p[2]);
    *out = p[index];
    return S_OK;
}

// ---- UserTransformation ----

UserTransformation::UserTransformation(IUnknown& owner, CScriptEngineHost& host)
    : _owner(owner), _host(host), _origin(*this), _axes{{*this, 0}, {*this, 1}, {*this, 2}}
{
}

HRESULT UserTransformation::QueryInterface(REFIID iid, void** ppv)
{
    return answerAs(static_cast<ITransform2*>(this), iid, ppv, IID_ITransform2, IID_ITransform);
}

HRESULT UserTransformation::TransformPoint(double X, double Y, double Z, double* pX, double* pY,
                                           double* pZ)
{
    // The outputs are checked before the status is asked and written only at the end, so a failure
    // leaves them untouched.
    if (!pX || !pY || !pZ) return E_POINTER;
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = _host.protocolStatus();
    if (!status) return E_FAIL;
    const auto p = status->GetCMM2UserTransformation().ApplyToPoint(X, Y, Z);
    *pX = p[0];
    *pY = p[1];
    *pZ = p[2];
    return S_OK;
}

HRESULT UserTransformation::TransformVector(double I, double J, double K, double* pI, double* pJ,
                                            double* pK)
{
    if (!pI || !pJ || !pK) return E_POINTER;
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = _host.protocolStatus();
    if (!status) return E_FAIL;
    const auto v = status->GetCMM2UserTransformation().ApplyToVector(I, J, K);
    *pI = v[0];
    *pJ = v[1];
    *pK = v[2];
    return S_OK;
}

HRESULT UserTransformation::get_Origin(IPoint3D** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = &_origin;
    // The caller gets the member itself, not a copy: it shows later changes, and its count goes to
    // the owner.
    _origin.AddRef();
    return S_OK;
}

HRESULT UserTransformation::get_Axis(LONG index, IUnitVector3D** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (index < 0 || index > 2) return E_INVALIDARG;
    *pVal = &_axes[index];
    _axes[index].AddRef();
    return S_OK;
}

HRESULT UserTransformation::column(int index, double out[3])
{
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = _host.protocolStatus();
    if (!status) return E_FAIL;
    // One copy of the isometry supplies all three rows, so the column is consistent in itself.
    const geom::ERPmIsometrie3D isometry = status->GetCMM2UserTransformation();
    for (int r = 0; r < 3; ++r) out[r] = isometry(r, index);
    return S_OK;
}

HRESULT UserTransformation::setColumn(int index, const double value[3])
{
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = _host.protocolStatus();
    if (!status) return E_FAIL;
    const geom::ERPmIsometrie3D isometry = status->GetCMM2UserTransformation();
    // Columns 0 to 2 are the axes and 3 the origin, yet FromAxes takes the origin first. With
    // index 3 only the origin is replaced and the axes are passed on as read.
    double columns[4][3];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) columns[c][r] = c == index ? value[r] : isometry(r, c);
    status->SetCMM2UserTransformation(
        geom::ERPmIsometrie3D::FromAxes(columns[3], columns[0], columns[1], columns[2]));
    return S_OK;
}

HRESULT UserTransformation::Origin::QueryInterface(REFIID iid, void** ppv)
{
    return answerAs(static_cast<IPoint3D*>(this), iid, ppv, IID_IPoint3D);
}

HRESULT UserTransformation::Origin::get(int index, double* out)
{
    if (!out) return E_POINTER;
    double c[3];
    const HRESULT hr = _t.column(3, c);
    if (SUCCEEDED(hr)) *out = c[index];
    return hr;
}

HRESULT UserTransformation::Origin::put(int index, double value)
{
    // The other two coordinates are read first because only a whole column can be written.
    double c[3];
    const HRESULT hr = _t.column(3, c);
    if (FAILED(hr)) return hr;
    c[index] = value;
    return _t.setColumn(3, c);
}

HRESULT UserTransformation::Axis::QueryInterface(REFIID iid, void** ppv)
{
    return answerAs(static_cast<IUnitVector3D*>(this), iid, ppv, IID_IUnitVector3D, IID_IVector3D);
}

HRESULT UserTransformation::Axis::get(int index, double* out)
{
    if (!out) return E_POINTER;
    double c[3];
    const HRESULT hr = _t.column(_index, c);
    if (SUCCEEDED(hr)) *out = c[index];
    return hr;
}

HRESULT UserTransformation::Axis::get_Length(double* pVal)
{
    if (!pVal) return E_POINTER;
    double c[3];
    const HRESULT hr = _t.column(_index, c);
    // Computed from the stored column rather than assumed to be 1, since the status's
    // transformation can also be set elsewhere.
    if (SUCCEEDED(hr)) *pVal = std::hypot(c[0], c[1], c[2]);
    return hr;
}

// Each single change is scaled to length 1 at once. Putting Y = 1 on the axis (1, 0, 0) makes (1,
// 1, 0) and stores about (0.707, 0.707, 0), so Y reads back as 0.707. Setting three components in
// turn therefore differs from one SetDirection call with the same values.
HRESULT UserTransformation::Axis::put(int index, double value)
{
    double c[3];
    const HRESULT hr = _t.column(_index, c);
    if (FAILED(hr)) return hr;
    c[index] = value;
    return SetDirection(c[0], c[1], c[2]);
}

HRESULT UserTransformation::Axis::SetDirection(double X, double Y, double Z)
{
    // The library's unit vector scales it (or refuses a null one).
    com::Object<pwiCOMGeometry::CUnitVector3D> unit;
    // A refused direction returns here, before anything is written, so the old axis stays.
    const HRESULT hr = unit.SetDirection(X, Y, Z);
    if (FAILED(hr)) return hr;
    return _t.setColumn(_index, unit.c);
}

}  // namespace scriptbridge
