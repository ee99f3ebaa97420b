/*
 * Locates the probe and, when the target system needs it, the reference body in pairs of camera
 * images, and turns the kept poses into one tip position and direction. The setters only store
 * their values or pass them on; resetRbToLocalize() then hands the bodies to the detector. A
 * measurement starts with init(), then each detect() adds at most one probe pose, canCompute() and
 * mustCancel() tell whether to go on, and compute() leaves the result that getProbeData() returns.
 * The kept poses, the mode flags and the target system's transforms are shared state, so the order
 * of these calls matters.
 */
#include "server/conductor/modules/DetectorSP.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/array.hpp>
#include <cmath>
#include <limits>
#include <list>

#include "bodies/stiffset/Stiffset.h"
#include "cameras/ImageSample.h"
#include "detection/OmbrelDetection.h"
#include "detection/ProbeDirection.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "library/processing/math/MatrixR.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OmbrelSurvey.h"
#include "support/tracer/ScopeTrace.h"

namespace {

// Status of a rigid body for the monitor (probe and coordinate system alike).
int detectionStatus(bool accepted, const std::bitset<4>& bits, bool dazzled)
{
    // Bit 2 only separates a good acceptance (1) from a poor one (2). For a rejected body the
    // order counts: dazzling hides every other cause, and 3 is left for a body with bits 0 and 1
    // set but bit 3 clear, logged as outZ. A probe refused for its direction alone therefore ends
    // as 4.
    if (accepted) return bits[2] ? 1 : 2;
    if (dazzled) return 5;
    if (bits[0] && bits[1] && !bits[3]) return 3;
    return 4;
}

// The line comes in as a parameter because __LINE__ used in here would always name this function
// instead of the failed check.
[[noreturn]] void raise(int line, const char* text)
{
    throw Error(line, __FILE__, text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

MatrixTH poseOf(const boost::array<double, 6>& p)
{
    return MatrixTH(p[0], p[1], p[2], p[3], p[4], p[5]);
}

}  // namespace

// The NaN angle compares false with any limit, so probeReliable() cannot be true before a real
// angle replaces it. Starting through enableLogs(false, false) also puts the object in tracking
// mode.
DetectorSP::DetectorSP(OmbrelDetection& detector, VolumeChecker& volumeChecker)
    : SensorProcessor(detector),
      _volumeChecker(volumeChecker),
      _dProbeAngle(std::numeric_limits<double>::quiet_NaN())
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::DetectorSP(...)");
    enableLogs(false, false);
}

DetectorSP::~DetectorSP()
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::~DetectorSP(...)");
}

// An empty pointer raises before the member changes, so the previous system stays. The new
// system's body is searched for only after resetRbToLocalize(), while compute() uses the new
// system at once, even for poses already kept.
void DetectorSP::setTargetRf(boost::shared_ptr<RBCoordSystem> pTargetRf)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::setTargetRf(...)");
    if (!pTargetRf) raise(__LINE__, "pTargetRf.get() != NULL");
    _pTargetRf = pTargetRf;
}

// Both vectors are in the probe's own frame; compute() rotates them by each kept pose, so a change
// also affects poses already collected.
void DetectorSP::setTipData(Vector& position, Vector& direction)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::setTipData(...)");
    _tipPos = position;
    _tipDir = direction;
}

void DetectorSP::setAcqCountNeeded(unsigned short n)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::setAcqCountNeeded(" << n << ")");
    _nAcqCountNeeded = n;
}

void DetectorSP::setAcqCountToResign(unsigned short n)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::setAcqCountToResign(" << n << ")");
    _nAcqCountToResign = n;
}

// The limits are kept for bodies set later and also applied at once to the current ones.
void DetectorSP::setThresholds(double probeRmsTh, double rfRmsTh)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "DetectorSP::setThresholds(probeRmsTh= " << probeRmsTh << ",rfRmsTh= " << rfRmsTh
                                                         << ")");
    _dProbeRmsTh = probeRmsTh;
    _dRfRmsTh = rfRmsTh;
    if (_pProbeRb) _pProbeRb->setBestFitRmsThreshold(probeRmsTh);
    if (_pRfRb) _pRfRb->setBestFitRmsThreshold(rfRmsTh);
}

void DetectorSP::setOneShotThresholds(double staticRmsTh, double dynamicRmsTh, double staticOutTh,
                                      double dynamicOutTh)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "DetectorSP::setOneShotThresholds(staticRmsTh= "
                    << staticRmsTh << ",dynamicRmsTh= " << dynamicRmsTh << ",staticOutTh= "
                    << staticOutTh << ",dynamicOutTh= " << dynamicOutTh << ")");
    _dStaticRmsTh = staticRmsTh;
    _dDynamicRmsTh = dynamicRmsTh;
    _dStaticOutTh = staticOutTh;
    _dDynamicOutTh = dynamicOutTh;
}

void DetectorSP::setMaximalProbeAngle(const double& degrees)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::setMaximalProbeAngle(void= " << degrees << ")");
    _dMaxProbeAngle = degrees;
}

// The mask is read only in setProbeRB(), so it must be set before the probe body to have an effect
// on it; the angle goes straight to the detector.
void DetectorSP::setProbeTargets(const unsigned int& mask, const unsigned short& nTargetMaxAngle)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "DetectorSP::setProbeTargets(mask= " << mask << ",nTargetMaxAngle= "
                                                     << nTargetMaxAngle << ")");
    _nTargetMask = mask;
    _detector.setMaxTargetAngle(nTargetMaxAngle);
}

void DetectorSP::setProbeRB(boost::shared_ptr<Rb::Stiffset> pProbeRb)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::setProbeRB(...)");
    _pProbeRb = pProbeRb;
    // A missing body or one with an empty id counts as no probe in detect() and
    // resetRbToLocalize() too, so there is nothing to prepare.
    if (!_pProbeRb || _pProbeRb->getId().empty()) return;
    std::list<int> ids, selected;
    _pProbeRb->getTargetsList(ids);
    // The modulo keeps the shift below the 32 bits of the mask, so ids 32 apart share a bit. With
    // mask 5 (bits 0 and 2), ids 2 and 34 are kept and id 1 is dropped.
    for (int id : ids)
        if (_nTargetMask & (1u << (static_cast<unsigned int>(id) % 32u))) selected.push_back(id);
    _pProbeRb->setListTargetsToDetect(selected);
    _pProbeRb->setBestFitRmsThreshold(_dProbeRmsTh);
}

void DetectorSP::setRbToLocalize(std::vector<boost::shared_ptr<Rb::Stiffset>> bodies)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::setRbToLocalize(...)");
    _rbToLocalize = std::move(bodies);
}

// Builds two parallel lists, bodies and flags, which must keep the same length and order. Two
// named bodies, a probe and a reference give the flags 0, 0, 1, 0.
void DetectorSP::resetRbToLocalize()
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::resetRbToLocalize()");
    std::vector<boost::shared_ptr<Rb::Stiffset>> list(_rbToLocalize);
    std::vector<std::bitset<1>> process(list.size(), std::bitset<1>(0));
    bool contributed = !_rbToLocalize.empty();
    if (_pProbeRb && !_pProbeRb->getId().empty()) {
        list.push_back(_pProbeRb);
        process.emplace_back(1);
        contributed = true;
    }
    if (_pTargetRf && _pTargetRf->detectionRequired()) {
        // Raised before the detector is called, so its earlier search list stays in force.
        if (!_pTargetRf->isDefined()) raise(__LINE__, "_pTargetRf->isDefined()");
        _pRfRb = _pTargetRf->getPStiffset();
        _pRfRb->setBestFitRmsThreshold(_dRfRmsTh);
        list.push_back(_pRfRb);
        // The flag marks the probe only.
        process.emplace_back(0);
        contributed = true;
    }
    if (contributed) _detector.setSearchList(list, process);
}

void DetectorSP::setSingle(bool oneShot)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::setSingle(" << oneShot << ")");
    _bOneShot = oneShot;
}

// Sets the measuring mode as well as the logs: both arguments false means tracking with the
// detector's logs off. The survey's setting is asked only for a shot mode.
void DetectorSP::enableLogs(bool bOneShot, bool bMultiShot)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "DetectorSP::enableLogs(bOneShot= " << bOneShot << ",bMultiShot= " << bMultiShot
                                                    << ")");
    bool on = false;
    if (bOneShot || bMultiShot)
        on = OmbrelSurvey::getInstance().isLogEnabled(OmbrelSurvey::DETECTION, OmbrelSurvey::DATA,
                                                      true, false);
    _detector.enableLogs(on);
    _bOneShot = bOneShot;
    _bMultiShot = bMultiShot;
}

// Must run before each new measurement, or old poses would enter the next result. It also drops
// the one-shot mode, so setSingle(true) or enableLogs(true, ...) has to come after it.
void DetectorSP::init()
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::init()");
    _probePoses.clear();
    _rfInvPoses.clear();
    _bOneShot = false;
    _bProbeDetected = false;
    _bRfDetected = false;
    _nAcqCount = 0;
    _state = Initialized;
}

// Stricter than resetRbToLocalize(), which does not look at enabled(): a disabled system's body
// may be searched for, yet detect() does not wait for it.
bool DetectorSP::rfToDetect() const
{
    return _pTargetRf && _pTargetRf->enabled() && _pTargetRf->detectionRequired();
}

const char* DetectorSP::modeText() const
{
    return _bOneShot ? "One Shot" : _bMultiShot ? "MultiShot" : "Tracking";
}

// Returns true exactly when this pair added a pose to _probePoses. The reference is handled first
// because a probe pose is worth keeping only if its frame was seen in the same pair.
bool DetectorSP::detect(grabMaster::GrabParams& params, const ImageSample& cam0,
                        const ImageSample& cam1)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::detect(...)");
    _bShutterChanged = false;
    // Counts every pair, with or without a detection; mustCancel() relies on this to end a shot
    // that never collects enough poses.
    ++_nAcqCount;
    logShotMode();

    const bool dazzled = _detector.detect(params, cam0, cam1);
    _bShutterChanged = _detector.shouldShutterChange();
    LOG4CPLUS_TRACE(g_conductorLogger, "DetectorSP::referential");

    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    _bRfDetected = false;
    const bool withRf = rfToDetect();
    MatrixTH rfInv;
    if (withRf) {
        unsigned int nb = 0;
        boost::array<double, 6> pose{};
        std::vector<std::bitset<7>> targets;
        const std::bitset<4> bits =
            _detector.getRbDetection(_pTargetRf->getRefId(), nb, pose, targets);
        // Bit 2 is left out on purpose of acceptance: a poor fit still counts and shows only in
        // the status.
        _bRfDetected = bits[0] && bits[1] && bits[3];
        if (_bRfDetected) {
            rfInv = poseOf(pose);
            // The detector gives the reference's pose in the sensor frame; its inverse takes
            // sensor coordinates into the reference frame.
            rfInv.invert();
            _pTargetRf->setTransform(rfInv);
        }
        LOG4CPLUS_DEBUG(g_conductorLogger, "Rf detected " << _bRfDetected << " poor " << !bits[2]
                                                          << " dazzled " << dazzled << " outZ "
                                                          << !bits[3]);
        monitor.setCSStatus(
            static_cast<StatusData::CSStatus>(detectionStatus(_bRfDetected, bits, dazzled)));
        monitor.setCSNbIdent(static_cast<unsigned short>(nb));
    }

    const bool frameOk = withRf ? _bRfDetected : true;
    _bProbeDetected = false;
    std::bitset<4> probeBits;
    const bool withProbe = _pProbeRb && !_pProbeRb->getId().empty();
    if (withProbe) {
        unsigned int nb = 0;
        boost::array<double, 6> pose{};
        std::vector<std::bitset<7>> targets;
        probeBits = _detector.getRbDetection(_pProbeRb->getId(), nb, pose, targets);
        const MatrixTH probePose = poseOf(pose);
        if (probeBits[0]) {
            _bProbeDirOk = checkProbeDirection(probePose, _dMaxProbeAngle);
            _bProbeDetected = probeBits[1] && _bProbeDirOk;
        }
        _bProbeDetected = _bProbeDetected && probeBits[3];
        // Both vectors grow together when a reference is needed, so index i means the same image
        // pair in each; compute() depends on that. Without a reference _rfInvPoses stays empty.
        if (_bProbeDetected && frameOk) {
            _probePoses.push_back(probePose);
            if (withRf) _rfInvPoses.push_back(rfInv);
        }
    }
    LOG4CPLUS_DEBUG(g_conductorLogger, "Probe detected " << _bProbeDetected << " poor "
                                                         << !probeBits[2] << " dazzled " << dazzled
                                                         << " outZ " << !probeBits[3]);
    monitor.setProbeDetected(static_cast<StatusData::ProbeDetectStatus>(
        withProbe ? detectionStatus(_bProbeDetected, probeBits, dazzled) : 0));

    // An Error while logging is reported and swallowed, so it cannot cost a pose that has already
    // been kept.
    try {
        const unsigned long id = OmbrelDetection::frameNumber(cam0.getSWDate());
        logDetectionStatus(id);
        logDetailledDetectionInfo(id);
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(g_conductorLogger, "Detection Log error " << e.what());
    }
    return _bProbeDetected && frameOk;
}

// With 5 poses needed and a limit of 20, a shot with 4 poses after the 20th pair is to be
// cancelled. If that pair brings the fifth pose, canCompute() is true as well, so the caller's
// order of the two questions decides.
bool DetectorSP::mustCancel()
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::mustCancel()");
    return _bOneShot && _nAcqCount >= _nAcqCountToResign;
}

// One-shot counts kept poses, not pairs. Otherwise it holds only after the first detect() since
// init(), so tracking needs an init() before each pair.
bool DetectorSP::canCompute()
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::canCompute()");
    if (_bOneShot) return _probePoses.size() == _nAcqCountNeeded;
    return _nAcqCount == 1;
}

bool DetectorSP::isAcquiring() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::isAcquiring()");
    return _bOneShot && (_state == AgainSuccess || _state == AgainFailed);
}

bool DetectorSP::probeDetected() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::probeDetected()");
    return _bProbeDetected;
}

bool DetectorSP::rfDetected() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::rfDetected()");
    return _bRfDetected;
}

bool DetectorSP::shouldShutterChange() const { return _bShutterChanged; }

bool DetectorSP::probeReliable() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::probeReliable()");
    if (!_bProbeDetected) raise(__LINE__, "probeDetected()");
    return _dProbeAngle < _dMaxProbeAngle;
}

// The values are written by compute(), which must have returned true first; the check here covers
// only the detection in the last pair.
void DetectorSP::getProbeData(Vector& position, Vector& direction) const
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::getProbeData(...)");
    if (!_bProbeDetected) raise(__LINE__, "probeDetected()");
    position = _measPos;
    direction = _measDir;
}

const Rb::Stiffset DetectorSP::getProbeRb() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::getProbeRb()");
    if (!_pProbeRb) raise(__LINE__, "_pProbeRb.get()");
    return *_pProbeRb;
}

// Works for any body id, not just the reference, and reads the detector's results without starting
// a detection. The pose is in the sensor frame and is left untouched when the body is not
// accepted.
bool DetectorSP::isRfDetected(std::string sId, MatrixTH& pose,
                              std::vector<std::bitset<7>>& targets)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::isRfDetected(sId= " << sId << "...)");
    unsigned int nb = 0;
    boost::array<double, 6> p{};
    const std::bitset<4> bits = _detector.getRbDetection(sId, nb, p, targets);
    const bool ok = bits[0] && bits[1] && bits[3];
    if (ok) pose = poseOf(p);
    return ok;
}

// Needs a target system, even one without detection, and at least one kept pose, which a true
// detect() provides. False comes only from the one-shot averaging, and by then the target system's
// transforms have already been changed.
bool DetectorSP::compute()
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::compute()");
    // Clears the flag set by detect(), so shouldShutterChange() has to be read before this call.
    _bShutterChanged = false;
    const std::size_t n = _probePoses.size();
    const bool logs = _detector.areLogsEnabled();
    std::vector<Vector> positions, directions;
    for (std::size_t i = 0; i < n; ++i) {
        const MatrixTH& pose = _probePoses[i];
        // Puts back the frame seen with pose i, since detect() left that of the latest pair. After
        // the loop the last pair's frame is in place, which the step back to the sensor frame
        // below needs.
        if (_bRfDetected) _pTargetRf->setTransform(_rfInvPoses[i]);
        _pTargetRf->setStylusToSensorTransform(pose);
        const MatrixR r = pose.getMatrixRot();
        Vector pos = r * _tipPos;
        pos += pose.getVectorPos();
        Vector dir = r * _tipDir;
        _pTargetRf->sensorToRef(pos, dir);
        if (logs) logComputedTip(i, pose, pos, dir);
        positions.push_back(pos);
        directions.push_back(dir);
    }
    double rms = 0.0;
    int nbOutliers = 0;
    if (!_bOneShot) {
        _measPos = positions.front();
        _measDir = directions.front();
    } else {
        const bool dynamic = _pTargetRf->detectionRequired();
        // A tip 80 long with direction (0, 1, 0) is standard and gets the configured limits; a
        // length of 81 or a y component of 0.7 sends -1 for both instead.
        const bool standard = _tipPos.length() < 81.0 && _tipDir[1] >= 0.8;
        const double rmsTh = !standard ? -1.0 : dynamic ? _dDynamicRmsTh : _dStaticRmsTh;
        const double outTh = !standard ? -1.0 : dynamic ? _dDynamicOutTh : _dStaticOutTh;
        std::vector<bool> outliers(n, false);
        if (!computeRobustCentroid(positions, _measPos, rmsTh, outTh, rms, nbOutliers, outliers))
            return false;
        // Below four poses no robust estimate runs and the flags come back
        // empty: every direction counts.
        if (outliers.size() != n) outliers.assign(n, false);
        if (!computeMeanDir(directions, _measDir, outliers)) return false;
        // Keeps the last pose's rotation and moves its origin so that the tip lands on the
        // averaged point. With no rotation, a tip at (0, 0, 100) and an averaged point at (10, 20,
        // 1100) in the sensor frame, the origin becomes (10, 20, 1000).
        MatrixTH adjusted(_probePoses.back());
        Vector tip(_measPos);
        _pTargetRf->refToSensor(tip);
        Vector offset = adjusted.getMatrixRot() * _tipPos;
        Vector t = tip;
        for (int k = 0; k < 3; ++k) t[k] -= offset[k];
        adjusted.setVectorPos(t);
        _pTargetRf->setStylusToSensorTransform(adjusted);
    }
    if (logs) logResult(rms, nbOutliers);
    return true;
}
