#pragma once

#include "platform/cmmdriver/GeometryObjects.h"

namespace scriptbridge {

class CScriptEngineHost;

// The geometry objects a version-3 engine shows its script, members of the
// engine (their AddRef and Release are the engine's). They hold no values:
// each access goes to the protocol status that the engine reaches (E_FAIL
// when it reaches none).

// The status's current position, read at every access; setting a
// coordinate fails with E_FAIL.
class CurrentPositionPoint final
    : public com::DispatchImpl<IPoint3D, &pwiCOMGeometry::pointTypeInfo> {
public:
    CurrentPositionPoint(IUnknown& owner, CScriptEngineHost& host) : _owner(owner), _host(host) {}

    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override { return _owner.AddRef(); }
    ULONG Release() override { return _owner.Release(); }
    HRESULT get_X(double* pVal) override { return coordinate(0, pVal); }
    HRESULT put_X(double) override { return E_FAIL; }
    HRESULT get_Y(double* pVal) override { return coordinate(1, pVal); }
    HRESULT put_Y(double) override { return E_FAIL; }
    HRESULT get_Z(double* pVal) override { return coordinate(2, pVal); }
    HRESULT put_Z(double) override { return E_FAIL; }

private:
    HRESULT coordinate(int index, double* out);

    IUnknown& _owner;
    CScriptEngineHost& _host;
};

// The status's CMM-to-user transformation as an origin and three axes (the
// matrix's columns). Reading takes the status's isometry; changing a part
// (an axis scaled back to length 1, as the geometry library's unit vectors
// are) writes the transformation back at once.
class UserTransformation final
    : public com::DispatchImpl<ITransform2, &pwiCOMGeometry::transformTypeInfo> {
public:
    UserTransformation(IUnknown& owner, CScriptEngineHost& host);

    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override { return _owner.AddRef(); }
    ULONG Release() override { return _owner.Release(); }
    HRESULT TransformPoint(double X, double Y, double Z, double* pX, double* pY,
                           double* pZ) override;
    HRESULT TransformVector(double I, double J, double K, double* pI, double* pJ,
                            double* pK) override;
    HRESULT get_Origin(IPoint3D** pVal) override;
    // Axis 0, 1 or 2 (E_INVALIDARG otherwise).
    HRESULT get_Axis(LONG index, IUnitVector3D** pVal) override;

private:
    // Column 0 to 2: an axis; 3: the origin.
    HRESULT column(int index, double out[3]);
    HRESULT setColumn(int index, const double value[3]);

    class Origin final : public com::DispatchImpl<IPoint3D, &pwiCOMGeometry::pointTypeInfo> {
    public:
        explicit Origin(UserTransformation& t) : _t(t) {}
        HRESULT QueryInterface(REFIID iid, void** ppv) override;
        ULONG AddRef() override { return _t.AddRef(); }
        ULONG Release() override { return _t.Release(); }
        HRESULT get_X(double* pVal) override { return get(0, pVal); }
        HRESULT put_X(double v) override { return put(0, v); }
        HRESULT get_Y(double* pVal) override { return get(1, pVal); }
        HRESULT put_Y(double v) override { return put(1, v); }
        HRESULT get_Z(double* pVal) override { return get(2, pVal); }
        HRESULT put_Z(double v) override { return put(2, v); }

    private:
        HRESULT get(int index, double* out);
        HRESULT put(int index, double value);
        UserTransformation& _t;
    };

    class Axis final
        : public com::DispatchImpl<IUnitVector3D, &pwiCOMGeometry::unitVectorTypeInfo> {
    public:
        Axis(UserTransformation& t, int index) : _t(t), _index(index) {}
        HRESULT QueryInterface(REFIID iid, void** ppv) override;
        ULONG AddRef() override { return _t.AddRef(); }
        ULONG Release() override { return _t.Release(); }
        HRESULT get_X(double* pVal) override { return get(0, pVal); }
        HRESULT put_X(double v) override { return put(0, v); }
        HRESULT get_Y(double* pVal) override { return get(1, pVal); }
        HRESULT put_Y(double v) override { return put(1, v); }
        HRESULT get_Z(double* pVal) override { return get(2, pVal); }
        HRESULT put_Z(double v) override { return put(2, v); }
        HRESULT get_Length(double* pVal) override;
        HRESULT SetDirection(double X, double Y, double Z) override;

    private:
        HRESULT get(int index, double* out);
        HRESULT put(int index, double value);
        UserTransformation& _t;
        int _index;
    };

    IUnknown& _owner;
    CScriptEngineHost& _host;
    Origin _origin;
    Axis _axes[3];
};

}  // namespace scriptbridge
