#pragma once

#include "platform/cmmdriver/Geom.h"
#include "platform/cmmdriver/Geometry_i.h"
#include "platform/com/ComObject.h"
#include "platform/com/OAIdl.h"

// The host's automation geometry (pwiCOMGeometry): points, unit vectors and
// transformations, with IDispatch through the registered geometry library.
// Apartment model.
namespace pwiCOMGeometry {

com::TypeInfoHolder& pointTypeInfo();
com::TypeInfoHolder& unitVectorTypeInfo();
com::TypeInfoHolder& transformTypeInfo();

class CPoint3D : public com::ObjectRoot, public com::DispatchImpl<IPoint3D, &pointTypeInfo> {
public:
    HRESULT internalQueryInterface(REFIID iid, void** ppv);
    HRESULT get_X(double* pVal) override;
    HRESULT put_X(double newVal) override;
    HRESULT get_Y(double* pVal) override;
    HRESULT put_Y(double newVal) override;
    HRESULT get_Z(double* pVal) override;
    HRESULT put_Z(double newVal) override;

    double c[3] = {0, 0, 0};
};

// A direction of length 1: (1, 0, 0) at first. Setting one coordinate
// scales the vector back to length 1 (E_INVALIDARG, unchanged, when that
// leaves it null).
class CUnitVector3D : public com::ObjectRoot, public com::DispatchImpl<IUnitVector3D, &unitVectorTypeInfo> {
public:
    HRESULT internalQueryInterface(REFIID iid, void** ppv);
    HRESULT get_X(double* pVal) override;
    HRESULT put_X(double newVal) override;
    HRESULT get_Y(double* pVal) override;
    HRESULT put_Y(double newVal) override;
    HRESULT get_Z(double* pVal) override;
    HRESULT put_Z(double newVal) override;
    HRESULT get_Length(double* pVal) override;
    HRESULT SetDirection(double X, double Y, double Z) override;

    double c[3] = {1, 0, 0};

private:
    HRESULT set(int index, double value);
};

// A transformation made of an origin and three axes (the images of x, y
// and z), which stay its parts: changing one changes the transformation.
class CTransform : public com::ObjectRoot, public com::DispatchImpl<ITransform2, &transformTypeInfo> {
public:
    CTransform();
    ~CTransform() override;
    HRESULT internalQueryInterface(REFIID iid, void** ppv);

    HRESULT TransformPoint(double X, double Y, double Z, double* pX, double* pY, double* pZ) override;
    HRESULT TransformVector(double I, double J, double K, double* pI, double* pJ, double* pK) override;
    HRESULT get_Origin(IPoint3D** pVal) override;
    // Axis 0, 1 or 2 (E_INVALIDARG otherwise).
    HRESULT get_Axis(LONG index, IUnitVector3D** pVal) override;

    geom::ERPmIsometrie3D Isometry() const;
    void SetIsometry(const geom::ERPmIsometrie3D& isometry);

private:
    com::Object<CPoint3D>* _origin;
    com::Object<CUnitVector3D>* _axes[3];
};

// A new point or transformation, counted for the caller.
HRESULT createPoint(double x, double y, double z, IPoint3D** point);
HRESULT createTransform(const geom::ERPmIsometrie3D& isometry, ITransform2** transform);

}  // namespace pwiCOMGeometry
