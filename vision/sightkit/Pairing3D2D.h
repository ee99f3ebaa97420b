#pragma once

#include <utility>
#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

namespace vis {

// Assigns known 3D points to the 2D observations of one camera: the cost of
// a pair is the reprojection distance in pixels, beyond the gate a finite
// cost above any sum of in-gate costs, and the Hungarian method chooses the
// assignment of least total cost: the most in-gate pairs, then the cheapest.
// Queries answer kNoIndex for an unassigned item or a pair not within the
// gate. Any change of data, pose or camera calls for a new computeAssignment.
class Pairing3D2D {
public:
    static constexpr unsigned int kNoIndex = static_cast<unsigned int>(-1);

    Pairing3D2D();
    Pairing3D2D(const Pairing3D2D&) = delete;
    Pairing3D2D& operator=(const Pairing3D2D&) = delete;
    ~Pairing3D2D();

    void addPoint3D(const Vector& point);  // 3 values, in the frame the pose maps
    void addObs2D(const Vector& obs);      // 2 values, measured pixel position
    void reset2DData();
    void resetAllData();
    // pose maps the points' frame into the camera frame.
    void setProjParams(const MatrixTH& pose, const Vector& camParams);
    void setGateSize(double gate);  // pixels; keeps the current assignment
    double getGateSize() const;
    unsigned int getNbPoint3D() const;
    unsigned int getNbObs2D() const;

    void computeAssignment();
    unsigned int getObsIdx(unsigned int point3DIdx) const;
    unsigned int getPoint3DIdx(unsigned int obsIdx) const;

protected:
    void initAssignmentMatrix();

private:
    void checkComputed() const;
    bool isReported(const std::pair<unsigned int, unsigned int>& pair) const;

    std::vector<Vector> _points3D;
    std::vector<Vector> _obs2D;
    std::vector<std::pair<unsigned int, unsigned int>> _assignment;  // (point, observation)
    Matrix _mCost;
    MatrixTH _mPose;
    Vector _vCamParams;
    double _dGate = 15.0;
    double _dOutOfGateCost = 0.0;  // cost of the pairs beyond the gate in _mCost
    bool _bComputed = false;
};

}  // namespace vis
