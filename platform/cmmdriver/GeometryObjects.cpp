/*
 * Provides COM objects for points, unit vectors and transforms. A transform owns one point and
 * three unit vectors, and builds its isometry from their current values at each use, so there is
 * no cached matrix to refresh. Callers receive those same objects, and changes made through them
 * take effect in the next transformation. The create functions return new objects carrying one
 * reference for the caller.
 */
#include "platform/cmmdriver/GeometryObjects.h"

#include <cmath>
#include <new>

namespace pwiCOMGeometry {

com::TypeInfoHolder& pointTypeInfo()
{
    // The holder is built on the first call and then shared by later callers.
    static com::TypeInfoHolder holder(LIBID_GeometryLib, 1, 0, IID_IPoint3D);
    return holder;
}

com::TypeInfoHolder& unitVectorTypeInfo()
{
    static com::TypeInfoHolder holder(LIBID_GeometryLib, 1, 0, IID_IUnitVector3D);
    return holder;
}

com::TypeInfoHolder& transformTypeInfo()
{
    static com::TypeInfoHolder holder(LIBID_GeometryLib, 1, 0, IID_ITransform2);
    return holder;
}

namespace {
HRESULT give(double value, double* out)
{
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}
}  // namespace

HRESULT CPoint3D::internalQueryInterface(REFIID iid, void** ppv)
{
    // IUnknown is answered with the same pointer on every query, which COM's identity rule
    // requires.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IPoint3D)
        return answer(static_cast<IPoint3D*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT CPoint3D::get_X(double* pVal) { return give(c[0], pVal); }
HRESULT CPoint3D::get_Y(double* pVal) { return give(c[1], pVal); }
HRESULT CPoint3D::get_Z(double* pVal) { return give(c[2], pVal); }
HRESULT CPoint3D::put_X(double v)
{
    c[0] = v;
    return S_OK;
}
HRESULT CPoint3D::put_Y(double v)
{
    c[1] = v;
    return S_OK;
}
HRESULT CPoint3D::put_Z(double v)
{
    c[2] = v;
    return S_OK;
}

HRESULT CUnitVector3D::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IVector3D || iid == IID_IUnitVector3D)
        return answer(static_cast<IUnitVector3D*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT CUnitVector3D::get_X(double* pVal) { return give(c[0], pVal); }
HRESULT CUnitVector3D::get_Y(double* pVal) { return give(c[1], pVal); }
HRESULT CUnitVector3D::get_Z(double* pVal) { return give(c[2], pVal); }
HRESULT CUnitVector3D::put_X(double v) { return set(0, v); }
HRESULT CUnitVector3D::put_Y(double v) { return set(1, v); }
HRESULT CUnitVector3D::put_Z(double v) { return set(2, v); }
HRESULT CUnitVector3D::get_Length(double* pVal) { return give(std::hypot(c[0], c[1], c[2]), pVal); }

// Changing one component rescales all three: on (1, 0, 0), put_Y(1) gives about (0.707, 0.707, 0),
// so get_X no longer returns 1. Setting X to 0 there instead would leave no direction, and is
// refused.
HRESULT CUnitVector3D::set(int index, double value)
{
    double v[3] = {c[0], c[1], c[2]};
    v[index] = value;
    return SetDirection(v[0], v[1], v[2]);
}

HRESULT CUnitVector3D::SetDirection(double X, double Y, double Z)
{
    const double length = std::hypot(X, Y, Z);
    // Zero, NaN and infinite lengths are refused before anything is written, so the old direction
    // survives a failure. For valid input, (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    if (!(length > 0) || !std::isfinite(length)) return E_INVALIDARG;
    c[0] = X / length;
    c[1] = Y / length;
    c[2] = Z / length;
    return S_OK;
}

CTransform::CTransform() : _origin(new com::Object<CPoint3D>())
{
    // This is the transform's own reference, given back in the destructor; a caller still holding
    // the point keeps it alive after the transform has gone.
    _origin->AddRef();
    for (int k = 0; k < 3; ++k) {
        _axes[k] = new com::Object<CUnitVector3D>();
        _axes[k]->AddRef();
        // The comparisons convert to 1 or 0, so axis k is the k-th unit axis and a new transform
        // is the identity.
        _axes[k]->c[0] = k == 0;
        _axes[k]->c[1] = k == 1;
        _axes[k]->c[2] = k == 2;
    }
}

CTransform::~CTransform()
{
    _origin->Release();
    for (auto* a : _axes) a->Release();
}

HRESULT CTransform::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITransform || iid == IID_ITransform2)
        return answer(static_cast<ITransform2*>(this), ppv);
    return E_NOINTERFACE;
}

geom::ERPmIsometrie3D CTransform::Isometry() const
{
    return geom::ERPmIsometrie3D::FromAxes(_origin->c, _axes[0]->c, _axes[1]->c, _axes[2]->c);
}

void CTransform::SetIsometry(const geom::ERPmIsometrie3D& isometry)
{
    // Values are written into the existing objects, so pointers handed out earlier show the new
    // motion. Column 3 is the origin and columns 0 to 2 are the axes, matching FromAxes. The axis
    // components are copied without normalising.
    for (int r = 0; r < 3; ++r) {
        _origin->c[r] = isometry(r, 3);
        for (int k = 0; k < 3; ++k) _axes[k]->c[r] = isometry(r, k);
    }
}

HRESULT CTransform::TransformPoint(double X, double Y, double Z, double* pX, double* pY, double* pZ)
{
    if (!pX || !pY || !pZ) return E_POINTER;
    const auto p = Isometry().ApplyToPoint(X, Y, Z);
    *pX = p[0];
    *pY = p[1];
    *pZ = p[2];
    return S_OK;
}

HRESULT CTransform::TransformVector(double I, double J, double K, double* pI, double* pJ, double* pK)
{
    if (!pI || !pJ || !pK) return E_POINTER;
    const auto v = Isometry().ApplyToVector(I, J, K);
    *pI = v[0];
    *pJ = v[1];
    *pK = v[2];
    return S_OK;
}

HRESULT CTransform::get_Origin(IPoint3D** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _origin;
    _origin->AddRef();
    return S_OK;
}

HRESULT CTransform::get_Axis(LONG index, IUnitVector3D** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // The result is already null here, so a bad index leaves no stale pointer.
    if (index < 0 || index > 2) return E_INVALIDARG;
    *pVal = _axes[index];
    _axes[index]->AddRef();
    return S_OK;
}

HRESULT createPoint(double x, double y, double z, IPoint3D** point)
{
    if (!point) return E_POINTER;
    auto* p = new (std::nothrow) com::Object<CPoint3D>();
    if (!p) return E_OUTOFMEMORY;
    p->c[0] = x;
    p->c[1] = y;
    p->c[2] = z;
    // This reference belongs to the caller, who must release it.
    p->AddRef();
    *point = p;
    return S_OK;
}

HRESULT createTransform(const geom::ERPmIsometrie3D& isometry, ITransform2** transform)
{
    if (!transform) return E_POINTER;
    auto* t = new (std::nothrow) com::Object<CTransform>();
    if (!t) return E_OUTOFMEMORY;
    // The default identity is overwritten before the transform is handed out.
    t->SetIsometry(isometry);
    t->AddRef();
    *transform = t;
    return S_OK;
}

}  // namespace pwiCOMGeometry
