#pragma once

#include <boost/array.hpp>
#include <map>
#include <vector>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

namespace Rb {
class Stiffset;
}

// The calibrated measuring volume of the stereo head, a rotated box, and the
// near and far clipping planes across its depth (z of the sensor frame, in
// the unit of the 3D points, default 1500 and 3500).
//
// Threads: none; used on the server's main thread only.
class VolumeChecker {
public:
    VolumeChecker();
    VolumeChecker(const VolumeChecker& other);
    VolumeChecker& operator=(const VolumeChecker& other);
    ~VolumeChecker();

    // Sizes A, B, C; centre X, Y, Z; angles Chi, Beta, Alpha (the numeric
    // library's Euler convention); element 9 unused.
    void initVolume(const boost::array<double, 10>& volume);
    bool isVolumeDefined() const;
    void setClippingPlanes(unsigned int nearPlane, unsigned int farPlane);
    unsigned int getNearPlane() const { return _nNearPlane; }
    unsigned int getFarPlane() const { return _nFarPlane; }
    void setClippingZ(bool on) { _bClippingZ = on; }
    bool getClippingZ() const { return _bClippingZ; }

    // Point in the sensor frame (3 values). False when no volume is defined.
    bool checkPtInVolume(const Vector& point) const;
    // True when clipping is off, else near < z < far.
    bool checkPtInPlanes(const Vector& point) const;
    // pose: sensor frame to the body's frame. Only the targets flagged true
    // in identified are tested; every target of the body must be in it.
    bool checkRbInPlanes(MatrixTH& pose, Rb::Stiffset& body,
                         const std::map<int, bool>& identified) const;
    bool checkRbInVolume(MatrixTH& pose, Rb::Stiffset& body,
                         const std::map<int, bool>& identified) const;
    // The same tests with toSensor, the inverse of pose, made once by the
    // caller for both, and the flags in the order of the body's targets
    // (everyTargetId), one for each.
    bool checkIdentifiedInPlanes(const MatrixTH& toSensor, const Rb::Stiffset& body,
                                 const std::vector<bool>& identified) const;
    bool checkIdentifiedInVolume(const MatrixTH& toSensor, const Rb::Stiffset& body,
                                 const std::vector<bool>& identified) const;

private:
    bool inPlanes(double z) const;
    template <typename Identified>
    bool inPlanesOf(const MatrixTH& toSensor, const Rb::Stiffset& body,
                    Identified identified) const;
    template <typename Identified>
    bool inVolumeOf(const MatrixTH& toSensor, const Rb::Stiffset& body,
                    Identified identified) const;

    bool _bClippingZ = false;
    MatrixTH _volumeTransform;  // sensor frame to box frame
    Vector _vHalfSizes;
    unsigned int _nNearPlane = 1500;
    unsigned int _nFarPlane = 3500;
};
