#pragma once

#include <string>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "platform/pixops/Point.h"

namespace ocip {

class Dot3D;

// Is an image position (pixels) inside the accepted region?
class Filter2DPos {
public:
    virtual ~Filter2DPos();
    virtual bool valid(Ipp::Point<double>& p, std::string& sCause) const = 0;
};

// Inside the ellipse of centre (cX, cY), larger semi-axis along theta (rad),
// border excluded; else "Out Of Ellipse".
class Filter2DEllipse : public Filter2DPos {
public:
    Filter2DEllipse(double cX, double cY, double theta, double a, double b);
    Filter2DEllipse(const Filter2DEllipse& other) = default;
    Filter2DEllipse& operator=(const Filter2DEllipse& other) = default;
    ~Filter2DEllipse() override;
    bool valid(Ipp::Point<double>& p, std::string& sCause) const override;

private:
    Filter2DEllipse() = default;
    Vector _vQuadParams;
};

// Is a triangulated point (sensor frame, mm) acceptable?
class Filter3DPos {
public:
    virtual ~Filter3DPos();
    virtual bool valid(Dot3D const& p, std::string& sCause) const = 0;
};

// Strictly inside an oriented box (the calibration volume); else
// "Out of Calibration volume". Inside leaves sCause as it was.
class Box3DFilter : public Filter3DPos {
public:
    // Three values each: the box centre in the sensor frame, its full sizes
    // and its rotation angles (rad, in the MatrixTH order).
    Box3DFilter(double* const vPos, double* const vSize, double* const vOrientation);
    Box3DFilter(const Box3DFilter& other) = default;
    Box3DFilter& operator=(const Box3DFilter& other) = default;
    ~Box3DFilter() override;
    bool valid(Dot3D const& p, std::string& sCause) const override;

private:
    Box3DFilter() = default;
    MatrixTH _boxFromSensor;
    double _fHalfX = 0.0, _fHalfY = 0.0, _fHalfZ = 0.0;
};

// Depth z within [zMin, zMax]; else "Too near from sensor" or
// "Too far from sensor".
class Ombrel3DFilter : public Filter3DPos {
public:
    Ombrel3DFilter(double zMin, double zMax);
    Ombrel3DFilter(const Ombrel3DFilter& other) = default;
    Ombrel3DFilter& operator=(const Ombrel3DFilter& other) = default;
    ~Ombrel3DFilter() override;
    void setLimits(double zMin, double zMax);
    bool valid(Dot3D const& p, std::string& sCause) const override;

private:
    Ombrel3DFilter() = default;
    double _fZMin = 0.0;
    double _fZMax = 0.0;
};

// Bases for rigid-body pose filters and pose computers; nothing here derives
// from them.
class FilterRbPose {
public:
    virtual ~FilterRbPose();
    virtual bool valid(MatrixTH const& pose, std::string& sCause) const = 0;
};

class PoseComputer {
public:
    virtual ~PoseComputer();
    virtual bool compute(MatrixTH& pose) = 0;
};

}  // namespace ocip
