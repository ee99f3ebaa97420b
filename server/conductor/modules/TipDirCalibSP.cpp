/*
 * Collects the tip's positions in the sensor frame and derives the tip direction from them.
 * detect() runs for each image pair and publishes the probe status, but stores a point only when a
 * measure was requested and the probe was located. Once the required number is reached, compute()
 * builds the plane normal and turns it into the probe frame through the pose kept from the first
 * shot. Body, tip data and thresholds must be set before the first pair, and init() discards the
 * points.
 */
#include "server/conductor/modules/TipDirCalibSP.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <bitset>
#include <boost/array.hpp>

#include "bodies/stiffset/Stiffset.h"
#include "detection/OmbrelDetection.h"
#include "frame/OmbrelMonitor.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixR.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/modules/TipPosCalibSP.h"
#include "support/tracer/ScopeTrace.h"

namespace {

// The caller passes its own __LINE__, while __FILE__ is taken here, so the pair is only right for
// calls from this file.
[[noreturn]] void raiseTipDir(int line, const char* text)
{
    throw Error(line, __FILE__, text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

// Shorter vectors count as degenerate shots.
const double kMinShotLength = 1e-9;

}  // namespace

TipDirCalibSP::TipDirCalibSP(OmbrelDetection& detection, VolumeChecker& volumeChecker)
    : SensorProcessor(detection), _rVolumeChecker(volumeChecker)
{
}

// The detector is only borrowed; clearing its lists keeps it from searching on for this probe
// after the calibration.
TipDirCalibSP::~TipDirCalibSP()
{
    _detector.clearRbSearchList();
    _detector.clearTgtSearchList();
}

// The angle reaches the detector at once, while the mask waits for the next setProbeRB().
void TipDirCalibSP::setProbeTargets(const unsigned int& mask, const unsigned short& angle)
{
    _mandatoryTargetMask = mask;
    _detector.setMaxTargetAngle(angle);
}

void TipDirCalibSP::setProbeRB(boost::shared_ptr<Rb::Stiffset> pRb)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipDirCalibSP::setProbeRB(...)");
    tipcalib::prepareProbeBody(_detector, pRb, _mandatoryTargetMask, _probeRmsThreshold,
                               "pRb.get() && !pRb->getId().empty()");
    // Assigned last, so the former body is kept if the preparation raises.
    _pRb = pRb;
}

// Applies to shots still to come; points already stored were computed with the earlier tip and are
// not converted again.
void TipDirCalibSP::setTipData(Vector& position, Vector& direction)
{
    _tipPosition = position;
    _tipDefaultDirection = direction;
}

// After init() the state is Initialized, so switching on or off is refused until a pair has been
// processed.
void TipDirCalibSP::useMeasure(bool use)
{
    if (_state != AgainSuccess && _state != AgainFailed)
        raiseTipDir(__LINE__, "state() == AgainSuccess || state() == AgainFailed");
    _useMeasure = use;
}

void TipDirCalibSP::cancelLastShot()
{
    if (!_vPts.empty()) _vPts.pop_back();
    // Leaves Acquired or Computed, so that measures are accepted again and getDirection() refuses
    // the result that no longer matches the points.
    _state = AgainSuccess;
}

void TipDirCalibSP::getDirection(double& x, double& y, double& z) const
{
    if (_state != Computed) raiseTipDir(__LINE__, "Not yet estimated or estimation has failed");
    x = _direction[0];
    y = _direction[1];
    z = _direction[2];
}

void TipDirCalibSP::init()
{
    _state = Initialized;
    _vPts.clear();
}

bool TipDirCalibSP::detect(grabMaster::GrabParams& params, const ImageSample& image0,
                           const ImageSample& image1)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipDirCalibSP::detect(...)");
    const bool dazzled = _detector.detect(params, image0, image1);
    unsigned int nb = 0;
    boost::array<double, 6> pose{};
    std::vector<std::bitset<7>> targets;
    // Without a body the bits are 0, so the pair goes on as one without a located probe.
    const unsigned long bits =
        _pRb ? _detector.getRbDetection(_pRb->getId(), nb, pose, targets).to_ulong() : 0ul;
    const bool located = tipcalib::probeLocated(bits);
    if (located && _useMeasure) {
        // Probe frame to sensor frame.
        const MatrixTH t(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
        // The direction is later expressed in the probe frame of this pose. When cancelling has
        // emptied the list, the next shot replaces it.
        if (_vPts.empty()) _referencePose = t;
        // Rotation first, then translation. With no rotation, a translation of (100, 0, 800) and a
        // tip at (0, 0, -150), the stored point is (100, 0, 650).
        Vector p = t.getMatrixRot() * _tipPosition;
        p += t.getVectorPos();
        _vPts.push_back(p);
    }
    OmbrelMonitor::getInstance().setProbeDetected(
        static_cast<StatusData::ProbeDetectStatus>(tipcalib::probeDetectStatus(bits, dazzled)));
    return located;
}

bool TipDirCalibSP::canCompute()
{
    return _vPts.size() == _nbMeasures;
}

// The normal comes from P0, P1 and P2, its sign from P3. For (0,0,0), (10,0,0), (10,10,0) the unit
// edges are (1,0,0) and (0,1,0), giving n = (0,0,1). With P3 = (5,5,-20) the product with P0 - P3
// is 20 and n stays; with P3 = (5,5,20) it is -20 and n becomes (0,0,-1).
bool TipDirCalibSP::compute()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipDirCalibSP::compute()");
    if (_vPts.size() != _nbMeasures) raiseTipDir(__LINE__, "_vPts.size() == _nbMeasures");
    if (_vPts.size() != 4) raiseTipDir(__LINE__, "_vPts.size() == 4");
    Vector a = _vPts[1] - _vPts[0];
    Vector b = _vPts[2] - _vPts[1];
    const double la = a.length(), lb = b.length();
    // Written as a negated comparison so that NaN lengths are rejected as well, before the
    // divisions below.
    if (!(la >= kMinShotLength) || !(lb >= kMinShotLength)) {
        LOG4CPLUS_WARN(g_conductorLogger, "Tip direction: two equal consecutive shots");
        return false;
    }
    a /= la;
    b /= lb;
    Vector n = a.cross(b);
    // Both edges have unit length, so this length is the sine of the angle between them and does
    // not depend on how far apart the shots were.
    if (!(n.length() >= kMinShotLength)) {
        LOG4CPLUS_WARN(g_conductorLogger, "Tip direction: three shots on one line");
        return false;
    }
    if (n.dot(_vPts[0] - _vPts[3]) < 0.0) n = -n;
    // Only the rotation is needed, because a direction is not affected by the translation.
    const Matrix sensorToProbe = _referencePose.getMatrixRot().inverse();
    Vector d = sensorToProbe * n;
    // n is not a unit vector in general: edges at 30 degrees give a length of 0.5.
    d /= d.length();
    _direction = d;
    return true;
}
