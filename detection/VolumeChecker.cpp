/*
 * Decides whether points, or the identified targets of a body, lie inside a rotated box and
 * between two depth planes. initVolume stores the box as a sensor-to-box transform and three half
 * sizes, which reduces the box test to comparing absolute coordinates. The body tests bring each
 * flagged target into the sensor frame and share two templates, which differ from caller to caller
 * only in how a target's flag is found. Call initVolume before the volume tests: without three
 * half sizes the body tests throw, while the point test returns false.
 */
#include "detection/VolumeChecker.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <list>

#include "bodies/stiffset/Stiffset.h"
#include "detection/AnalyzerLogger.h"

namespace {

// R x + t of a pose.
void vcApply(const MatrixTH& m, const double in[3], double out[3])
{
    // Each output is written while the inputs are still needed, so in and out must be different
    // arrays.
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3];
}

void vcCheckPoint(const Vector& p)
{
    if (p.getSize() != 3) ANALYZER_THROW("Bad point size");
}

}  // namespace

VolumeChecker::VolumeChecker() = default;
VolumeChecker::VolumeChecker(const VolumeChecker& other) = default;
VolumeChecker& VolumeChecker::operator=(const VolumeChecker& other) = default;
VolumeChecker::~VolumeChecker() = default;

void VolumeChecker::initVolume(const boost::array<double, 10>& d)
{
    // Built from the angles and the centre, this pose maps box coordinates to the sensor frame.
    // Its inverse is kept because the tests go from sensor to box.
    const MatrixTH box(d[6], d[7], d[8], d[3], d[4], d[5]);
    _volumeTransform = MatrixTH(box.inverse());
    Vector half(3);
    // The box is centred on its own origin, so a size of 1000 becomes the limit 500 on either
    // side.
    for (int i = 0; i < 3; ++i) half[i] = 0.5 * d[i];
    _vHalfSizes = half;
    LOG4CPLUS_INFO(g_analyzerLogger, "Sensor Volume Transf Chi,Beta,Alpha("
                                         << d[6] << "," << d[7] << "," << d[8] << ") X,Y,Z(" << d[3]
                                         << "," << d[4] << "," << d[5] << ")");
    LOG4CPLUS_INFO(g_analyzerLogger,
                   "Sensor Volume Size A,B,C(" << d[0] << "," << d[1] << "," << d[2] << ")");
}

bool VolumeChecker::isVolumeDefined() const
{
    // Stricter than the guards of the tests, which look at the first half size only. A zero in
    // another axis still rejects every point there, since no absolute value is below zero.
    return _vHalfSizes.getSize() == 3 && _vHalfSizes[0] > 0 && _vHalfSizes[1] > 0 &&
           _vHalfSizes[2] > 0;
}

void VolumeChecker::setClippingPlanes(unsigned int nearPlane, unsigned int farPlane)
{
    _nNearPlane = nearPlane;
    _nFarPlane = farPlane;
}

bool VolumeChecker::inPlanes(double z) const
{
    // Both ends are exclusive: with the default planes a depth of 1500 is out and 1500.5 is in. A
    // NaN depth is out as well.
    return static_cast<double>(_nNearPlane) < z && z < static_cast<double>(_nFarPlane);
}

bool VolumeChecker::checkPtInVolume(const Vector& point) const
{
    // The size check comes first, so a malformed point throws even when no volume is defined.
    vcCheckPoint(point);
    if (_vHalfSizes.getSize() != 3 || !(_vHalfSizes[0] > 0)) return false;
    const double p[3] = {point[0], point[1], point[2]};
    double q[3];
    vcApply(_volumeTransform, p, q);
    // The negated comparison makes a NaN coordinate count as outside, which a plain >= test would
    // let through. Points exactly on a face are outside too.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(q[i]) < _vHalfSizes[i])) return false;
    return true;
}

bool VolumeChecker::checkPtInPlanes(const Vector& point) const
{
    // With clipping off the point is not looked at, so its size goes unchecked.
    if (!_bClippingZ) return true;
    vcCheckPoint(point);
    return inPlanes(point[2]);
}

namespace {

// The identified flag of a target; every target of the body must be listed.
bool vcIdentified(const std::map<int, bool>& identified, int id)
{
    const auto iterIdent = identified.find(id);
    // A target missing from the map is an error, not an unidentified target; treating it as false
    // would silently leave it out of the test.
    if (iterIdent == identified.end()) ANALYZER_THROW("iterIdent != mIdentifiedTargets.end()");
    return iterIdent->second;
}

// Sensor position of a body target under the inverse of pose.
void vcSensorPosition(const MatrixTH& toSensor, const Rb::Stiffset& body, int id, double p[3])
{
    // The body gives the position in its own frame; toSensor, the inverse of the pose, carries it
    // into the sensor frame.
    double t[3];
    body.getTargetPosition(id, t[0], t[1], t[2]);
    vcApply(toSensor, t, p);
}

}  // namespace

// identified(k, id): the flag of the body's k-th target, id.
template <typename Identified>
bool VolumeChecker::inPlanesOf(const MatrixTH& toSensor, const Rb::Stiffset& body,
                               Identified identified) const
{
    unsigned int k = 0;
    return body.everyTargetId([&](int id) {
        // k advances for unflagged targets too, which keeps it in step with flags passed by
        // position. An unflagged target passes, so a body with no identified target does not fail
        // here.
        if (!identified(k++, id)) return true;
        double p[3];
        vcSensorPosition(toSensor, body, id, p);
        if (!inPlanes(p[2])) {
            LOG4CPLUS_WARN(g_analyzerLogger, " Rb " << body.getId() << " target " << id << " ("
                                                    << p[0] << " , " << p[1] << " , " << p[2]
                                                    << ") out of planes :" << _nNearPlane << " to "
                                                    << _nFarPlane);
            return false;
        }
        return true;
    });
}

template <typename Identified>
bool VolumeChecker::inVolumeOf(const MatrixTH& toSensor, const Rb::Stiffset& body,
                               Identified identified) const
{
    unsigned int k = 0;
    return body.everyTargetId([&](int id) {
        if (!identified(k++, id)) return true;
        double p[3];
        vcSensorPosition(toSensor, body, id, p);
        if (!_bClippingZ && !inPlanes(p[2])) return false;
        double q[3];
        vcApply(_volumeTransform, p, q);
        bool out[3];
        // All three axes are evaluated before deciding so that the log can name each one exceeded.
        // With half sizes of 500, a target at (500, 0, -620) is logged as X-Z.
        for (int i = 0; i < 3; ++i) out[i] = !(std::fabs(q[i]) < _vHalfSizes[i]);
        if (out[0] || out[1] || out[2]) {
            LOG4CPLUS_WARN(g_analyzerLogger, " Rb " << body.getId() << " target " << id << " ("
                                                    << q[0] << " , " << q[1] << " , " << q[2]
                                                    << ") out of volume :" << (out[0] ? "X" : "-")
                                                    << (out[1] ? "Y" : "-")
                                                    << (out[2] ? "Z" : "-"));
            return false;
        }
        return true;
    });
}

bool VolumeChecker::checkRbInPlanes(MatrixTH& pose, Rb::Stiffset& body,
                                    const std::map<int, bool>& identified) const
{
    // Returning early also spares the matrix inversion and means that missing map entries go
    // unnoticed while clipping is off.
    if (!_bClippingZ) return true;
    return inPlanesOf(MatrixTH(pose.inverse()), body,
                      [&](unsigned int, int id) { return vcIdentified(identified, id); });
}

bool VolumeChecker::checkRbInVolume(MatrixTH& pose, Rb::Stiffset& body,
                                    const std::map<int, bool>& identified) const
{
    // No volume at all is a caller's error and throws; a volume whose first size is not positive
    // merely contains nothing.
    if (_vHalfSizes.getSize() != 3) ANALYZER_THROW("Calibration Volume not Defined");
    if (!(_vHalfSizes[0] > 0)) return false;
    // The pose is inverted once here, before the targets are visited, and not for each of them.
    return inVolumeOf(MatrixTH(pose.inverse()), body,
                      [&](unsigned int, int id) { return vcIdentified(identified, id); });
}

namespace {

// The k-th flag; one for every target of the body.
bool vcIdentifiedAt(const std::vector<bool>& identified, unsigned int k)
{
    // Too few flags throw as soon as the walk reaches the first target without one; surplus flags
    // are never read.
    if (k >= identified.size()) ANALYZER_THROW("iterIdent != mIdentifiedTargets.end()");
    return identified[k];
}

}  // namespace

// The caller supplies the inverse pose, so one inversion can serve this test and the volume test.
// Passing the pose itself would put the targets in the wrong place without any error.
bool VolumeChecker::checkIdentifiedInPlanes(const MatrixTH& toSensor, const Rb::Stiffset& body,
                                            const std::vector<bool>& identified) const
{
    if (!_bClippingZ) return true;
    return inPlanesOf(toSensor, body,
                      [&](unsigned int k, int) { return vcIdentifiedAt(identified, k); });
}

bool VolumeChecker::checkIdentifiedInVolume(const MatrixTH& toSensor, const Rb::Stiffset& body,
                                            const std::vector<bool>& identified) const
{
    if (_vHalfSizes.getSize() != 3) ANALYZER_THROW("Calibration Volume not Defined");
    if (!(_vHalfSizes[0] > 0)) return false;
    // Flags are matched by position and the id is ignored, so their order must be that of
    // everyTargetId.
    return inVolumeOf(toSensor, body,
                      [&](unsigned int k, int) { return vcIdentifiedAt(identified, k); });
}
