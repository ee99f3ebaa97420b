#pragma once

#include "platform/d3d/D3dx9.h"
#include "ui/components/spaceview/Vec3D.h"

namespace v3ddx {

// A projection transform for a drawing area of width x height pixels.
class Projection {
public:
    virtual ~Projection() = default;
    virtual D3DXMATRIX getDxTransfoMatrix(double width, double height) const = 0;
    // Sets the projection transform of the device; answers it.
    virtual D3DXMATRIX applyToDevice(IDirect3DDevice9* device, double width, double height);
    // The ray of window point (x, y) in camera coordinates (x right, y up,
    // +z towards the target), through the point the device draws at the
    // pixel's centre: screen point (x, y), as Direct3D 9 rasterises.
    virtual void toRay(double x, double y, double width, double height, Vec3D& origin,
                       Vec3D& direction) = 0;
};

// The near and far planes that both kinds of projection carry.
class DepthRangeProjection : public Projection {
public:
    void setZNear(double z) { _zNear = z; }
    double getZNear() const { return _zNear; }
    void setZFar(double z) { _zFar = z; }
    double getZFar() const { return _zFar; }

protected:
    DepthRangeProjection() = default;
    DepthRangeProjection(double zNear, double zFar) : _zNear(zNear), _zFar(zFar) {}

    double _zNear = 0.1, _zFar = 10000;
};

// Fixed visible height; the width follows the area's aspect ratio.
class OrthographicProjection : public DepthRangeProjection {
public:
    OrthographicProjection() = default;
    OrthographicProjection(double height, double zNear, double zFar)
        : DepthRangeProjection(zNear, zFar), _height(height)
    {
    }
    void setHeight(double h) { _height = h; }
    double getHeight() const { return _height; }

    D3DXMATRIX getDxTransfoMatrix(double width, double height) const override;
    void toRay(double x, double y, double width, double height, Vec3D& origin,
               Vec3D& direction) override;

protected:
    // The scene extent shown in an area of the size.
    virtual double visibleWidth(double width, double height) const;

    double _height = 2000;
};

// Fixed visible width and height: the picture stretches with the area.
class OrthographicRatioNotKeptProjection : public OrthographicProjection {
public:
    OrthographicRatioNotKeptProjection() = default;
    OrthographicRatioNotKeptProjection(double width, double height, double zNear, double zFar)
        : OrthographicProjection(height, zNear, zFar), _width(width)
    {
    }
    void setWidth(double w) { _width = w; }
    double getWidth() const { return _width; }

    D3DXMATRIX getDxTransfoMatrix(double width, double height) const override;

protected:
    double visibleWidth(double width, double height) const override;

    double _width = 2000;
};

// Vertical field of view in degrees.
class PerspectiveProjection : public DepthRangeProjection {
public:
    PerspectiveProjection() = default;
    PerspectiveProjection(double fovY, double zNear, double zFar)
        : DepthRangeProjection(zNear, zFar), _fovY(fovY)
    {
    }
    void setFieldOfViewY(double f) { _fovY = f; }
    double getFieldOfViewY() const { return _fovY; }

    D3DXMATRIX getDxTransfoMatrix(double width, double height) const override;
    void toRay(double x, double y, double width, double height, Vec3D& origin,
               Vec3D& direction) override;

private:
    double _fovY = 30;
};

}  // namespace v3ddx
