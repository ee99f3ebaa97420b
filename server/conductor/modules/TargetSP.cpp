/*
 * Locates a probe and a reference frame in each image pair and expresses the probe tip in that
 * reference. The setters store bodies, thresholds and tip data, and resetRbToLocalize hands the
 * bodies to the detection steps as one search list. For each pair, detect runs the steps, reads
 * back the poses, reports both statuses to the monitor and leaves two flags and two transforms,
 * from which compute updates the reference and derives the tip. A reference must be set before
 * resetRbToLocalize or detect, since both raise without one.
 */
#include "server/conductor/modules/TargetSP.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <list>

#include "bodies/stiffset/Stiffset.h"
#include "detection/ProbeDirection.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/RBProbe.h"
#include "library/processing/math/MatrixR.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "support/tracer/ScopeTrace.h"

namespace targetsp_detail {

[[noreturn]] void raise(int line, const char* text)
{
    throw Error(line, "TargetSP", text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

// Monitor status of the probe or the reference frame; tests in this order:
// detected, dazzled, the bits.
int detectionStatus(bool detected, const std::bitset<4>& bits, bool dazzled)
{
    // Bit 2 tells good (1) from poor (2) and never prevents a detection.
    if (detected) return bits[2] ? 1 : 2;
    if (dazzled) return 5;
    // Bits 0 and 1 without bit 3 mean found but out of the depth range, the "outZ" of the log. A
    // probe with bits 0, 1 and 3 set that fails its direction check ends as 4.
    if (bits[0] && bits[1] && !bits[3]) return 3;
    return 4;
}

MatrixTH poseOf(const boost::array<double, 6>& p)
{
    return MatrixTH(p[0], p[1], p[2], p[3], p[4], p[5]);
}

}  // namespace targetsp_detail


TargetSP::TargetSP(OmbrelDetection& detector, VolumeChecker& volumeChecker)
    : TargetSP(detector, volumeChecker, engineSteps(detector))
{
}

TargetSP::TargetSP(OmbrelDetection& detector, VolumeChecker& volumeChecker,
                   std::shared_ptr<DetectionSteps> steps)
    : SensorProcessor(detector), _pSteps(std::move(steps)), _rVolumeChecker(volumeChecker)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TargetSP::TargetSP(...)");
}

TargetSP::~TargetSP()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TargetSP::~TargetSP()");
    // The steps are shared and may outlive this object, so its search lists are removed from them.
    // An exception leaving a destructor would end the program, hence the catch-all.
    try {
        _pSteps->clearRbSearchList();
        _pSteps->clearTgtSearchList();
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "TargetSP: search lists not cleared");
    }
}

void TargetSP::setThresholds(double probeRmsTh, double rfRmsTh)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "TargetSP::setThresholds(" << probeRmsTh << ", " << rfRmsTh << ")");
    _fProbeRmsThreshold = probeRmsTh;
    _fRfRmsThreshold = rfRmsTh;
    // Bodies already set are updated at once; later ones receive the stored limits in setProbeRB
    // and resetRbToLocalize, so either order of calls works.
    if (_pProbeRb) _pProbeRb->setBestFitRmsThreshold(probeRmsTh);
    if (_pRfRb) _pRfRb->setBestFitRmsThreshold(rfRmsTh);
}

void TargetSP::setMaximalProbeAngle(const double& degrees) { _fMaxProbeAngle = degrees; }

void TargetSP::setProbeTargets(const unsigned int& mask, const unsigned short& nTargetMaxAngle)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "TargetSP::setProbeTargets(" << mask << ", " << nTargetMaxAngle << ")");
    // The mask is only stored here and takes effect in setProbeRB, so it has to be set before the
    // probe body. The angle goes to the steps immediately.
    _nProbeTargetsMask = mask;
    _pSteps->setMaxTargetAngle(nTargetMaxAngle);
}

void TargetSP::setTipData(Vector& position, Vector& direction)
{
    _vTipPos = position;
    _vTipDir = direction;
}

void TargetSP::clearTipData()
{
    // Empty vectors mean no tip: detect then does not look for the probe and reports status 0.
    _vTipPos = Vector();
    _vTipDir = Vector();
}

void TargetSP::setProbeRB(boost::shared_ptr<Rb::Stiffset> pProbeRb)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TargetSP::setProbeRB(...)");
    _pProbeRb = std::move(pProbeRb);
    // A null body or one with an empty id is accepted and means no probe.
    if (!_pProbeRb || _pProbeRb->getId().empty()) return;
    std::list<int> ids, selected;
    _pProbeRb->getTargetsList(ids);
    // Targets are chosen by id modulo 32, so ids 3 and 35 share bit 3 of the mask. A mask of 10
    // (bits 1 and 3) keeps ids 1, 3, 33 and 35.
    for (int id : ids)
        if (_nProbeTargetsMask & (1u << (static_cast<unsigned int>(id) % 32u)))
            selected.push_back(id);
    _pProbeRb->setListTargetsToDetect(selected);
    _pProbeRb->setBestFitRmsThreshold(_fProbeRmsThreshold);
}

void TargetSP::setTargetRf(boost::shared_ptr<RBCoordSystem> pTargetRf)
{
    if (!pTargetRf) targetsp_detail::raise(__LINE__, "pTargetRf.get() != NULL");
    _pTargetRf = std::move(pTargetRf);
}

void TargetSP::setRbToLocalize(std::vector<boost::shared_ptr<Rb::Stiffset>> bodies)
{
    // The steps see the new list only after resetRbToLocalize.
    _vRbToLocalize = std::move(bodies);
}

void TargetSP::resetRbToLocalize()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TargetSP::resetRbToLocalize()");
    // Works on a copy, so that repeated calls do not pile up probes and references in the member
    // list.
    std::vector<boost::shared_ptr<Rb::Stiffset>> list(_vRbToLocalize);
    // One flag per body in the same order as the list: 1 for the probe, 0 for the others. Both
    // must grow together.
    std::vector<std::bitset<1>> flags(list.size(), std::bitset<1>(0));
    if (_pProbeRb && !_pProbeRb->getId().empty()) {
        list.push_back(_pProbeRb);
        flags.emplace_back(1);
    }
    if (shouldRfBeDetected()) {
        if (!_pTargetRf->isDefined()) targetsp_detail::raise(__LINE__, "_pTargetRf->isDefined()");
        // Kept as a member so that setThresholds can reach the reference body later.
        _pRfRb = _pTargetRf->getPStiffset();
        _pRfRb->setBestFitRmsThreshold(_fRfRmsThreshold);
        list.push_back(_pRfRb);
        flags.emplace_back(0);
    }
    _pSteps->setSearchList(list, flags);
}

void TargetSP::setTargetList(const TargetSearchList& targets) { _pSteps->setSearchList(targets); }

void TargetSP::init()
{
    // With both flags down, the result getters raise until a detection succeeds; bodies, tip and
    // thresholds stay.
    _bProbeDetected = false;
    _bRfDetected = false;
    _nDetectCount = 0;
    _state = Initialized;
}

bool TargetSP::shouldRfBeDetected() const
{
    if (!_pTargetRf) targetsp_detail::raise(__LINE__, "pTargetRf.get() != NULL");
    return _pTargetRf->detectionRequired();
}

bool TargetSP::detect(grabMaster::GrabParams& params, const ImageSample& cam0,
                      const ImageSample& cam1)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TargetSP::detect(...)");
    ++_nDetectCount;
    // The steps must process the pair before getRbDetection is asked for its bodies. The dazzled
    // flag concerns the pair and enters the status of both reference and probe.
    const bool dazzled = _pSteps->detect(params, cam0, cam1);
    _bShutterChange = _pSteps->shouldShutterChange();
    LOG4CPLUS_TRACE(g_conductorLogger, "DetectorSP::referential");

    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    _bRfDetected = false;
    unsigned int nbIdent = 0;
    const bool rfRequired = shouldRfBeDetected();
    if (rfRequired) {
        boost::array<double, 6> pose{};
        std::vector<std::bitset<7>> targets;
        const std::bitset<4> bits =
            _pSteps->getRbDetection(_pTargetRf->getRefId(), nbIdent, pose, targets);
        _bRfDetected = bits[0] && bits[1] && bits[3];
        if (_bRfDetected) {
            _mRfTransform = targetsp_detail::poseOf(pose);
            // The inverse of the detected pose is what compute passes to setTransform.
            _mRfTransform.invert();
        }
        LOG4CPLUS_DEBUG(g_conductorLogger, "Rf detected " << _bRfDetected << " poor " << !bits[2]
                                                          << " dazzled " << dazzled << " outZ "
                                                          << !bits[3]);
        monitor.setCSStatus(
            static_cast<StatusData::CSStatus>(targetsp_detail::detectionStatus(_bRfDetected, bits, dazzled)));
        monitor.setCSNbIdent(static_cast<unsigned short>(nbIdent));
    }

    const bool defined = _pProbeRb && !_pProbeRb->getId().empty();
    const bool lookedFor = defined && _vTipPos.size() != 0 && _vTipDir.size() != 0;
    // False only when the reference is required and enabled but was not found in this pair.
    const bool refOk = (rfRequired && _pTargetRf->enabled() && _bRfDetected) || !rfRequired ||
                       !_pTargetRf->enabled();
    _bProbeDetected = false;
    std::bitset<4> bits;
    if (lookedFor) {
        unsigned int nb = 0;
        boost::array<double, 6> pose{};
        std::vector<std::bitset<7>> targets;
        bits = _pSteps->getRbDetection(_pProbeRb->getId(), nb, pose, targets);
        const MatrixTH probePose = targetsp_detail::poseOf(pose);
        if (bits[0]) {
            // Checked as soon as bit 0 is set; a failed check rejects the probe even if its other
            // bits are good.
            _bProbeDirOk = checkProbeDirection(probePose, _fMaxProbeAngle);
            _bProbeDetected = bits[1] && _bProbeDirOk;
        }
        if (_bProbeDetected) {
            _bProbeDetected = bits[3];
            // Without a usable reference the probe still counts as detected, but the previous pose
            // is kept; detect returns false in that case.
            if (_bProbeDetected && refOk) _mProbePose = probePose;
        }
    }
    LOG4CPLUS_DEBUG(g_conductorLogger, "Probe detected " << _bProbeDetected << " poor " << !bits[2]
                                                         << " dazzled " << dazzled << " outZ "
                                                         << !bits[3]);
    monitor.setProbeDetected(static_cast<StatusData::ProbeDetectStatus>(
        lookedFor ? targetsp_detail::detectionStatus(_bProbeDetected, bits, dazzled) : 0));
    // A missing probe does not fail the pair: only a required reference that was not found gives
    // false.
    return rfRequired ? _bRfDetected : true;
}

bool TargetSP::compute()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TargetSP::compute()");
    _bShutterChange = false;
    // The reference has to be updated first, because sensorToRef below must use the transform of
    // the same image pair.
    if (_bRfDetected) _pTargetRf->setTransform(_mRfTransform);
    if (_bProbeDetected) {
        const MatrixR r = _mProbePose.getMatrixRot();
        // The position is rotated and shifted, the direction only rotated. With a quarter turn
        // about Z and a shift of (100, 0, 0), a tip at (10, 0, 0) lands at (100, 10, 0) and
        // direction (1, 0, 0) becomes (0, 1, 0).
        Vector pos = r * _vTipPos;
        pos += _mProbePose.getVectorPos();
        Vector dir = r * _vTipDir;
        _pTargetRf->sensorToRef(pos, dir);
        _vProbeTipPos = pos;
        _vProbeTipDir = dir;
    }
    return true;
}

bool TargetSP::probeReliable() const
{
    if (!_bProbeDetected) targetsp_detail::raise(__LINE__, "probeDetected()");
    return _bProbeDirOk;
}

void TargetSP::getProbeData(Vector& position, Vector& direction) const
{
    if (!_bProbeDetected) targetsp_detail::raise(__LINE__, "probeDetected()");
    // The flag comes from detect but these values from compute, so between the two calls they
    // still belong to an earlier pair.
    position = _vProbeTipPos;
    direction = _vProbeTipDir;
}

void TargetSP::getRfData(MatrixTH& refToSensor) const
{
    if (!_bRfDetected) targetsp_detail::raise(__LINE__, "rfDetected()");
    refToSensor = _pTargetRf->getRefToSensorTransf();
}

Rb::Stiffset TargetSP::getProbeRb() const
{
    if (!_pProbeRb) targetsp_detail::raise(__LINE__, "_pProbeRb.get()");
    return *_pProbeRb;
}

bool TargetSP::isRfDetected(std::string sId, MatrixTH& pose, std::vector<std::bitset<7>>& targets)
{
    unsigned int nb = 0;
    boost::array<double, 6> p{};
    const std::bitset<4> bits = _pSteps->getRbDetection(std::move(sId), nb, p, targets);
    // The same three bits as for the reference in detect. The pose is written only on success and
    // is not inverted, unlike _mRfTransform.
    const bool ok = bits[0] && bits[1] && bits[3];
    if (ok) pose = targetsp_detail::poseOf(p);
    return ok;
}

const TargetSP::DetectedTargets& TargetSP::getDetectedTargets() const
{
    return _pSteps->getDetectedTargets();
}

const TargetSP::RbDetectedTargets& TargetSP::getRbDetectedTargets()
{
    return _pSteps->getRbDetectedTargets();
}

std::bitset<7> TargetSP::getTgtDetection(std::string tgtId, boost::array<double, 3>& position,
                                         bool& shared)
{
    return _pSteps->getTgtDetection(std::move(tgtId), position, shared);
}

void TargetSP::setProbe(const RBProbe& probe)
{
    // The new body is searched for only after the next resetRbToLocalize.
    setProbeRB(probe.getPStiffset());
    if (probe.isProbeTipDefined() && probe.isProbeTipCalibrated()) {
        // Local copies, because setTipData takes non-const references.
        Vector pos = probe.getTipPos(), dir = probe.getTipDir();
        setTipData(pos, dir);
    } else {
        // Drops the tip of the previous probe, which would otherwise be applied to the new body's
        // pose.
        clearTipData();
    }
}

void TargetSP::getBlobs(Blobs& blobs0, Blobs& blobs1) { _pSteps->getBlobs(blobs0, blobs1); }
