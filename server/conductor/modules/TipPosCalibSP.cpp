/*
 * Gathers the poses for a pivot calibration and gates the estimate made from them. detect inverts
 * a located probe's pose, checks it against the trajectory's current target if there is one and,
 * while not suspended, feeds it to the estimator. canCompute and mustCancel read the counts detect
 * raises: accepted measures and images spent. compute runs the estimator, isValid judges its
 * spread, and getRMS and getPivotPoint answer only in the Computed state. setThresholds and
 * setProbeTargets must come before setProbeRB, which reads the stored mask and RMS limit.
 */
#include "server/conductor/modules/TipPosCalibSP.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <bitset>
#include <boost/array.hpp>
#include <cmath>
#include <list>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "detection/OmbrelDetection.h"
#include "detection/PivotCalibration.h"
#include "frame/OmbrelMonitor.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/ProbeOrientationTarget.h"
#include "support/tracer/ScopeTrace.h"

namespace {

[[noreturn]] void raiseTipPos(int line, const char* text)
{
    throw Error(line, __FILE__, text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

const char* const kPivotNotEstimated = "Not yet estimated or estimation has failed";

}  // namespace

namespace tipcalib {

// Bits repeat every 32 ids: a mask of 0xA (bits 1 and 3) keeps targets 1, 3, 33 and 35. The
// refusal comes before anything is changed, so a rejected body leaves the detection as it was.
void prepareProbeBody(OmbrelDetection& detection, const boost::shared_ptr<Rb::Stiffset>& pRb,
                      unsigned int mask, double rmsThreshold, const char* refusal)
{
    if (!pRb || pRb->getId().empty()) raiseTipPos(__LINE__, refusal);
    std::list<int> ids, kept;
    pRb->getTargetsList(ids);
    for (int id : ids)
        if (mask & (1u << (static_cast<unsigned int>(id) % 32u))) kept.push_back(id);
    pRb->setListTargetsToDetect(kept);
    for (int id : ids)
        if (pRb->hasAngle(id)) pRb->setAngleTarget(id, -999.0);
    pRb->setBestFitRmsThreshold(rmsThreshold);
    detection.setSearchList({pRb}, {std::bitset<1>(1)});
}

bool probeLocated(unsigned long bits)
{
    const std::bitset<4> b(bits);
    return b[0] && b[1] && b[3];
}

// Being located outranks dazzling, and dazzling outranks the partial cases. Without dazzling, 15
// gives 1, 11 gives 2, 7 gives 3 and 8 gives 4; with it, 7 and 8 give 5 while 15 and 11 are
// unchanged.
int probeDetectStatus(unsigned long bits, bool dazzled)
{
    const std::bitset<4> b(bits);
    if (probeLocated(bits)) return b[2] ? 1 : 2;
    if (dazzled) return 5;
    if (b[0] && b[1]) return 3;
    return 4;
}

}  // namespace tipcalib

TipPosCalibSP::TipPosCalibSP(OmbrelDetection& detection, VolumeChecker& volumeChecker,
                             const std::string& name)
    : SensorProcessor(detection),
      _rVolumeChecker(volumeChecker),
      _pAlgorithm(new LinearPivotCalibration(name))
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalibSP::TipPosCalibSP(" << name << ")");
    _detector.enableLogs(false);
}

// The source is non-const because its estimator is moved out. Afterwards it must not detect or
// compute, since those go straight through the pointer; init alone tests it for null. Both objects
// point to the same trajectory and so share its measure count.
TipPosCalibSP::TipPosCalibSP(TipPosCalibSP& other)
    : SensorProcessor(other),
      _rVolumeChecker(other._rVolumeChecker),
      _pRb(other._pRb),
      _suspended(other._suspended),
      _lastDetectionOk(other._lastDetectionOk),
      _measuredOrientation(other._measuredOrientation),
      _targetOrientation(other._targetOrientation),
      _nbDetection(other._nbDetection),
      _acqCountToResign(other._acqCountToResign),
      _acqCount(other._acqCount),
      _probeRmsThreshold(other._probeRmsThreshold),
      _posStDevThreshold(other._posStDevThreshold),
      _posRmsThreshold(other._posRmsThreshold),
      _mandatoryTargetMask(other._mandatoryTargetMask),
      _pTrajectory(other._pTrajectory),
      _pAlgorithm(std::move(other._pAlgorithm))
{
}

TipPosCalibSP::~TipPosCalibSP()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalibSP::~TipPosCalibSP()");
    _detector.clearRbSearchList();
    _detector.clearTgtSearchList();
}

void TipPosCalibSP::setThresholds(double probeRms, double posStDev, double posRms)
{
    _probeRmsThreshold = probeRms;
    _posStDevThreshold = posStDev;
    _posRmsThreshold = posRms;
}

void TipPosCalibSP::setProbeTargets(const unsigned int& mask, const unsigned short& angle)
{
    _mandatoryTargetMask = mask;
    _detector.setMaxTargetAngle(angle);
}

void TipPosCalibSP::setProbeRB(boost::shared_ptr<Rb::Stiffset> pRb)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalibSP::setProbeRB(...)");
    tipcalib::prepareProbeBody(_detector, pRb, _mandatoryTargetMask, _probeRmsThreshold,
                               "pRb.get() && ! pRb->getId().empty()");
    // Stored only after the preparation went through, so a refused body leaves the previous one in
    // use.
    _pRb = pRb;
}

void TipPosCalibSP::init()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalibSP::init()");
    _state = Initialized;
    // Estimator and trajectory are emptied together because detect adds each accepted measure to
    // both; clearing one alone would leave progress and canCompute disagreeing.
    if (_pAlgorithm) _pAlgorithm->clearMeasures();
    if (_pTrajectory) _pTrajectory->resetMeasures();
    _acqCount = 0;
    // Each run starts suspended, so suspend(false) must follow before images count. Body, limits
    // and required counts are kept.
    _suspended = true;
    _detector.enableLogs(false);
}

void TipPosCalibSP::suspend(bool suspend)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalibSP::suspend(" << suspend << ")");
    if (_state != Initialized && _state != AgainFailed && _state != AgainSuccess)
        raiseTipPos(
            __LINE__,
            "state() == SensorProcessor::Initialized || state() == SensorProcessor::AgainFailed "
            "|| state() == SensorProcessor::AgainSuccess");
    _suspended = suspend;
    const bool logs =
        !suspend && OmbrelSurvey::getInstance().isLogEnabled(OmbrelSurvey::TIP_CALIBRATION,
                                                             OmbrelSurvey::DATA, true, false);
    _detector.enableLogs(logs);
}

void TipPosCalibSP::getLastDetectionResult(bool& ok, Euler& measured, Euler& target) const
{
    ok = _lastDetectionOk;
    measured = _measuredOrientation;
    target = _targetOrientation;
}

bool TipPosCalibSP::detect(grabMaster::GrabParams& params, const ImageSample& image0,
                           const ImageSample& image1)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalibSP::detect(...)");
    // Counts images, not successes: a probe out of view still uses up the allowance mustCancel
    // checks. While suspended, detection goes on and refreshes the last result and the monitor,
    // but nothing is counted or collected.
    if (!_suspended) ++_acqCount;
    const bool dazzled = _detector.detect(params, image0, image1);
    unsigned int nb = 0;
    boost::array<double, 6> pose{};
    std::vector<std::bitset<7>> targets;
    const unsigned long bits =
        _pRb ? _detector.getRbDetection(_pRb->getId(), nb, pose, targets).to_ulong() : 0ul;
    _lastDetectionOk = false;
    const bool located = tipcalib::probeLocated(bits);
    if (located) {
        // Sensor frame to probe frame.
        MatrixTH t(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
        t.invert();
        const Euler e = t.getEuler();
        const Vector p = t.getVectorPos();
        _lastDetectionOk = true;
        // Angles are negated only for the trajectory test and the reported result; the estimator
        // below gets them as they came from the inverted matrix.
        _measuredOrientation = Euler(-e[0], -e[1], -e[2]);
        if (_pTrajectory) {
            // Once the requested measures are complete there is no target left to compare with, so
            // the pose is turned down without indexing the trajectory.
            if (_pTrajectory->getNbMeasures() < _pTrajectory->getNbWholeRequestedMeasures()) {
                const ProbeOrientationTarget& target =
                    (*_pTrajectory)[_pTrajectory->getCurTargetIdx()];
                _targetOrientation = target.orientation;
                _lastDetectionOk = target.testOrientation(_measuredOrientation);
            } else {
                _lastDetectionOk = false;
            }
        }
        if (!_suspended && _lastDetectionOk) {
            _pAlgorithm->addMeasure(e[0], e[1], e[2], p[0], p[1], p[2]);
            if (_pTrajectory) _pTrajectory->addMeasure();
        }
    }
    OmbrelMonitor::getInstance().setProbeDetected(
        static_cast<StatusData::ProbeDetectStatus>(tipcalib::probeDetectStatus(bits, dazzled)));
    // A probe seen in the wrong orientation still returns true; getLastDetectionResult tells the
    // two cases apart.
    return located;
}

// With a limit of 30, the 30th counted image still passes and the 31st cancels.
bool TipPosCalibSP::mustCancel()
{
    return _acqCountToResign < _acqCount;
}

// Equality works because detect adds at most one measure per call. With a trajectory, the required
// count must not exceed its total, since detect accepts nothing beyond that.
bool TipPosCalibSP::canCompute()
{
    return _pAlgorithm->getNbMeasures() == _nbDetection;
}

bool TipPosCalibSP::compute()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalibSP::compute()");
    if (_pAlgorithm->getNbMeasures() != _nbDetection)
        raiseTipPos(__LINE__, "_pAlgorithm->getNbMeasures() == _nbDetection");
    if (_pAlgorithm->getNbMeasures() <= 2)
        raiseTipPos(__LINE__, "_pAlgorithm->getNbMeasures() > 2");
    return _pAlgorithm->compute();
}

int TipPosCalibSP::progress()
{
    double done = 0.0, total = 0.0;
    if (_pTrajectory) {
        done = _pTrajectory->getNbMeasures();
        total = _pTrajectory->getNbWholeRequestedMeasures();
    } else {
        done = _pAlgorithm->getNbMeasures();
        total = _nbDetection;
    }
    if (total <= 0.0) return 0;
    // 7 of 30 gives 23.3, cut to 23; 100 appears only once the full count is reached.
    return static_cast<int>(100.0 * done / total);
}

bool TipPosCalibSP::isValid()
{
    double x = 0.0, y = 0.0, z = 0.0;
    _pAlgorithm->getEstimStDev(x, y, z);
    const double rms = _pAlgorithm->getRms();
    LOG4CPLUS_INFO(g_conductorLogger, " Tip Pos Calibration rms" << rms << "dev x " << x << "dev y "
                                                                 << y << "dev z " << z);
    // Limits are strict, so a value equal to its limit fails, and so does a NaN. One bad axis
    // rejects the pivot however good the others are.
    return x < _posStDevThreshold && y < _posStDevThreshold && z < _posStDevThreshold &&
           rms < _posRmsThreshold;
}

double TipPosCalibSP::getRMS() const
{
    if (_state != Computed) raiseTipPos(__LINE__, kPivotNotEstimated);
    return _pAlgorithm->getRms();
}

void TipPosCalibSP::getPivotPoint(double& x, double& y, double& z) const
{
    if (_state != Computed) raiseTipPos(__LINE__, kPivotNotEstimated);
    _pAlgorithm->getPivotPoint(x, y, z);
}
