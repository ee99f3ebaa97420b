/*
 * Computes the 3D point of paired targets from the stamped positions of their two blobs. The
 * setters store the camera values and the camera-0 to camera-1 transform and derive the matrix to
 * the central reference; doIt checks that these are present and passes each target to doTarget.
 * There either the temperature compensation or the plain ray intersection gives a point and a gap,
 * which are then moved to the central reference and written into the target's current state.
 */
#include "targets/triangulation/Triangulator.h"

#include <cmath>

#include "correction/temperature/CorrectTemperatureXYZ.h"
#include "targets/triangulation/DepthSpotLog.h"
#include "targets/triangulation/Target3DHistory.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/Intersection.h"
#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/Point3DProj.h"

namespace ocip {

Triangulator::Triangulator()
{
    DEPTHSPOT_TRACE("Triangulator::Triangulator()");
}

Triangulator::~Triangulator()
{
    DEPTHSPOT_TRACE("Triangulator::~Triangulator()");
}

void Triangulator::setCameraParams(CamIdx camId, Vector params)
{
    DEPTHSPOT_TRACE("Triangulator::setCameraParams(camId=" << static_cast<unsigned>(camId)
                                                           << ", ...)");
    // Checked first because camId indexes the two-element array below.
    if (camId != CamIdx0 && camId != CamIdx1)
        DEPTHSPOT_THROW("Incorrect Triangulator CamId " << static_cast<unsigned>(camId));
    if (params.size() != 10)
        DEPTHSPOT_THROW("Bad Triangulator Camera Param size for cam "
                        << static_cast<unsigned>(camId));
    _camParams[camId] = params;
}

void Triangulator::setCam0to1Transform(Vector stereo)
{
    DEPTHSPOT_TRACE("Triangulator::setCam0to1Transform(...)");
    // Tested before anything is assigned, so a wrong size leaves the previous transform in force.
    if (stereo.size() != 6) DEPTHSPOT_THROW("Bad Triangulator Stereo Param size");
    try {
        _cam0to1 = stereo;
        _mCam0to1 = MatrixTH(stereo[0], stereo[1], stereo[2], stereo[3], stereo[4], stereo[5]);
        vis::cam0ToCentralRef(_mCam0to1, _mCam0ToCentral);
    } catch (const Error& e) {
        // An empty vector fails the size test in doIt, which then refuses to run until a transform
        // is set successfully.
        _cam0to1 = Vector();
        DEPTHSPOT_THROW("Could not set Triangulator Cam0to1 Transform : " << errorMessage(e));
    }
}

void Triangulator::setSensorCompensation(boost::shared_ptr<ttool::CorrectTemperatureXYZ> p)
{
    DEPTHSPOT_TRACE("Triangulator::setSensorCompensation(...)");
    // Null is refused here; resetSensorCompensation is the way back to the plain intersection.
    if (!p) DEPTHSPOT_THROW("Temperature 3D Compensation Parameters are not Defined!");
    _sensorCompensation = std::move(p);
}

boost::shared_ptr<ttool::CorrectTemperatureXYZ> Triangulator::getSensorCompensation()
{
    DEPTHSPOT_TRACE("Triangulator::getSensorCompensation()");
    return _sensorCompensation;
}

void Triangulator::resetSensorCompensation()
{
    DEPTHSPOT_TRACE("Triangulator::resetSensorCompensation()");
    _sensorCompensation.reset();
}

void Triangulator::doIt(std::vector<boost::shared_ptr<Target3DHistory>> targets) const
{
    DEPTHSPOT_TRACE("Triangulator::doIt(...)");
    // Both cameras and the transform are checked before the first target, so a missing parameter
    // throws with the targets untouched. doTarget does not repeat these checks.
    for (unsigned c = 0; c < 2; ++c)
        if (_camParams[c].size() != 10)
            DEPTHSPOT_THROW("No Triangulator Camera Param defined for " << c);
    if (_cam0to1.size() != 6) DEPTHSPOT_THROW("No Triangulator Stereo Param defined");
    for (const auto& t : targets) doTarget(t);
}

void Triangulator::doTarget(boost::shared_ptr<Target3DHistory> target) const
{
    DEPTHSPOT_TRACE("Triangulator::doTarget(...)");
    if (!target) return;
    Target3DHistory& t = *target;
    const boost::shared_ptr<Blob2D> b0 = t.getBlob(CamIdx0), b1 = t.getBlob(CamIdx1);
    Vector u0 = b0->get3DStampedV(), u1 = b1->get3DStampedV();
    Vector X(3), E;
    bool ok;
    // The compensation is handed the stamped positions with their distortion still in them;
    // unDisto runs afterwards, just to obtain the 2D positions to store. If it fails, the stored
    // 2D positions stay as they were.
    if (_sensorCompensation) {
        ok = _sensorCompensation->correct(u0, u1, X, E);
        if (ok) {
            vis::unDisto(_camParams[0], u0[0], u0[1]);
            vis::unDisto(_camParams[1], u1[0], u1[1]);
            t.set2DImgCoord(CamIdx0, Ipp::Point<double>(u0[0], u0[1]));
            t.set2DImgCoord(CamIdx1, Ipp::Point<double>(u1[0], u1[1]));
        }
    } else {
        vis::unDisto(_camParams[0], u0[0], u0[1]);
        vis::unDisto(_camParams[1], u1[0], u1[1]);
        // Must come before pixelToUnit, which overwrites u0 and u1 in place. On this path the
        // positions are stored even when the intersection then fails.
        t.set2DImgCoord(CamIdx0, Ipp::Point<double>(u0[0], u0[1]));
        t.set2DImgCoord(CamIdx1, Ipp::Point<double>(u1[0], u1[1]));
        vis::pixelToUnit(_camParams[0], u0[0], u0[1]);
        vis::pixelToUnit(_camParams[1], u1[0], u1[1]);
        ok = vis::intersect(X, u0, u1, _cam0to1, &E);
    }
    // X and E are still in the frame of the intersection here.
    if (ok) {
        // P = R X + t in the central reference; the gap only turns.
        const double* m = _mCam0ToCentral.data();
        // The matrix is read as rows of four, three rotation terms then the translation: for i = 1
        // the terms are m[4], m[5], m[6] and m[7].
        double P[3], RE[3];
        for (int i = 0; i < 3; ++i) {
            P[i] = m[4 * i] * X[0] + m[4 * i + 1] * X[1] + m[4 * i + 2] * X[2] + m[4 * i + 3];
            // A gap vector that was not filled has no three elements and counts as zero.
            RE[i] =
                E.size() == 3 ? m[4 * i] * E[0] + m[4 * i + 1] * E[1] + m[4 * i + 2] * E[2] : 0.0;
        }
        t.x() = P[0];
        t.y() = P[1];
        t.z() = P[2];
        // A rotation keeps lengths, so a gap of (0.3, 0, 0.4) gives an error of 0.5 in either
        // frame.
        t.setError(std::sqrt(RE[0] * RE[0] + RE[1] * RE[1] + RE[2] * RE[2]));
        t.setStatus(Triangulated, true);
        t.setValid();
    } else {
        // Cleared explicitly because a state made by newTarget inherits the item from its
        // predecessor. Coordinates and error keep their former values, so validity has to be
        // tested before they are used.
        t.setStatus(Triangulated, false);
        t.setNotValid("Triangulation failed");
    }
}

}  // namespace ocip
