/*
 * Keeps an eye point, a target and an up vector and turns them into a left-handed view matrix. The
 * single setters re-square the up vector through updateUp, while setParams stores its three values
 * as given.
 */
#include "ui/components/spaceview/Camera.h"

#include "platform/d3d/D3dx9.h"

namespace v3ddx {

void Camera::setParams(const Vec3D& p, const Vec3D& t, const Vec3D& u)
{
    pos = p;
    target = t;
    up = u;
}

void Camera::setPos(const Vec3D& p)
{
    pos = p;
    updateUp();
}

void Camera::setTarget(const Vec3D& t)
{
    target = t;
    updateUp();
}

void Camera::setUp(const Vec3D& u)
{
    up = u;
    updateUp();
}

void Camera::updateUp()
{
    Vec3D d = target - pos;
    d.normalize();
    up.normalize();
    // For a unit d this is up minus its part along d. Looking along (0, 0.6, 0.8), an up of (0, 1,
    // 0) becomes (0, 0.64, -0.48), then (0, 0.8, -0.6) once normalised.
    up = d.cross(up.cross(d));
    up.normalize();
}

D3DXMATRIX Camera::getDxTransfoMatrix() const
{
    const D3DXVECTOR3 eye(float(pos.x), float(pos.y), float(pos.z));
    const D3DXVECTOR3 at(float(target.x), float(target.y), float(target.z));
    const D3DXVECTOR3 u(float(up.x), float(up.y), float(up.z));
    D3DXMATRIX m;
    D3DXMatrixLookAtLH(&m, &eye, &at, &u);
    return m;
}

D3DXMATRIX Camera::applyToDevice(IDirect3DDevice9* device) const
{
    const D3DXMATRIX m = getDxTransfoMatrix();
    if (device) device->SetTransform(D3DTS_VIEW, &m);
    return m;
}

}  // namespace v3ddx
