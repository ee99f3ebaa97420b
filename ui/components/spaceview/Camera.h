#pragma once

#include "ui/components/spaceview/Pose.h"

class IDirect3DDevice9;
struct D3DXMATRIX;

namespace v3ddx {

// Eye position, target and up vector.
struct Camera {
    Camera() : up(0, 1, 0) {}

    void setParams(const Vec3D& p, const Vec3D& t, const Vec3D& u);
    // Each keeps the up vector perpendicular to the viewing direction.
    void setPos(const Vec3D& p);
    void setTarget(const Vec3D& t);
    void setUp(const Vec3D& u);
    Vec3D getPos() const { return pos; }
    Vec3D getTarget() const { return target; }
    Vec3D getUp() const { return up; }

    // Camera coordinates to scene coordinates.
    Pose getPose() const { return Pose(pos, target, up); }
    D3DXMATRIX getDxTransfoMatrix() const;
    // The view transform onto the device; answers it.
    D3DXMATRIX applyToDevice(IDirect3DDevice9* device) const;

    Vec3D pos, target, up;

protected:
    void updateUp();
};

}  // namespace v3ddx
