/*
 * Builds Direct3D projection matrices and the matching picking rays in camera coordinates. Each
 * toRay maps a window point to the range -1 to 1 and scales it by the extent its matrix shows, so
 * both must use the same extent for picking to agree with drawing. Width and height must be
 * non-zero, since both are divisors.
 */
#include "ui/components/spaceview/Projection.h"

#include <cmath>

namespace v3ddx {

namespace {

// Normalised device coordinates of a pixel centre. The device samples pixel
// (x, y) at screen point (x, y), as Direct3D 9 does, where the screen spans
// 0 to width and 0 to height.
void toNdc(double x, double y, double width, double height, double& u, double& v)
{
    // In an area of 800 x 600, point (200, 150) gives u = -0.5 and v = 0.5; v is flipped because
    // window y grows downward.
    u = 2 * x / width - 1;
    v = 1 - 2 * y / height;
}

}  // namespace

D3DXMATRIX Projection::applyToDevice(IDirect3DDevice9* device, double width, double height)
{
    const D3DXMATRIX m = getDxTransfoMatrix(width, height);
    if (device) device->SetTransform(D3DTS_PROJECTION, &m);
    return m;
}

D3DXMATRIX OrthographicProjection::getDxTransfoMatrix(double width, double height) const
{
    D3DXMATRIX m;
    D3DXMatrixOrthoLH(&m, float(visibleWidth(width, height)), float(_height), float(_zNear),
                      float(_zFar));
    return m;
}

double OrthographicProjection::visibleWidth(double width, double height) const
{
    // An area of 800 x 400 with a _height of 2000 shows a width of 4000.
    return float(width) / float(height) * float(_height);
}

void OrthographicProjection::toRay(double x, double y, double width, double height,
                                   Vec3D& origin, Vec3D& direction)
{
    double u, v;
    toNdc(x, y, width, height, u, v);
    // The rays are parallel and start in the camera's plane z = 0. The virtual visibleWidth lets
    // the fixed-width variant reuse this method.
    origin = Vec3D(u * visibleWidth(width, height) / 2, v * _height / 2, 0);
    direction = Vec3D(0, 0, 1);
}

D3DXMATRIX OrthographicRatioNotKeptProjection::getDxTransfoMatrix(double, double) const
{
    D3DXMATRIX m;
    D3DXMatrixOrthoLH(&m, float(_width), float(_height), float(_zNear), float(_zFar));
    return m;
}

double OrthographicRatioNotKeptProjection::visibleWidth(double, double) const { return _width; }

D3DXMATRIX PerspectiveProjection::getDxTransfoMatrix(double width, double height) const
{
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, float(_fovY * 0.017453293), float(width) / float(height),
                               float(_zNear), float(_zFar));
    return m;
}

void PerspectiveProjection::toRay(double x, double y, double width, double height,
                                  Vec3D& origin, Vec3D& direction)
{
    double u, v;
    toNdc(x, y, width, height, u, v);
    const double t = std::tan(_fovY * 0.017453293 / 2);
    origin = Vec3D();
    // Not of unit length: z is 1 and t is half the visible height at that depth, so 90 degrees
    // gives t = 1.
    direction = Vec3D(u * t * width / height, v * t, 1);
}

}  // namespace v3ddx
