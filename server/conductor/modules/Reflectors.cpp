/*
 * Turns each image pair into a list of targets and a probe tip for the client, and averages one
 * chosen target over several pairs. onImages() runs the processor afresh for each pair, then
 * sendTargets() reports what was found and, during a measurement, adds to _vMeasures or
 * _nMissCount; onImages() next compares those with their limits and closes the run. clearDetect()
 * opens and closes a run and is the one place that empties both counters. _vChosenTarget and
 * _vMeasures are held in reference coordinates, while the positions sent in target lists are in
 * the sensor frame. setTargetCS() must precede the first image pair or target request.
 */
#include "server/conductor/modules/Reflectors.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cfloat>
#include <cmath>

#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/ImageSample.h"
#include "comm/doortalk/ReflectorToUCB.h"
#include "detection/OmbrelDetection.h"
#include "detection/ProbeDirection.h"
#include "detection/VolumeChecker.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/RBProbe.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/TargetSP.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"

namespace oapm {

namespace reflectors_detail {

// The caller passes its own __LINE__, so the error points to the failed check and not to this
// helper.
[[noreturn]] void raise(int line, const char* text)
{
    throw Error(line, "Reflectors", text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

// m * p, or its rotation part only for a direction.
Vector transformed(const MatrixTH& m, const Vector& p, bool point)
{
    Vector out = m.getMatrixRot() * p;
    if (point) out += m.getVectorPos();
    return out;
}

double distance(const Vector& a, const Vector& b)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

Vector point3(const double* p) { return Vector(p, 3); }

// Status of a free target in message 162: 0 in the planes and the volume,
// 1 in the planes only, 2 outside the planes.
unsigned short targetStatus(const std::bitset<7>& flags)
{
    // The planes are tested first: a target with only bit 1 set is still reported as 2, one with
    // only bit 2 as 1, and one with both as 0.
    if (!flags[2]) return 2;
    return flags[1] ? 0 : 1;
}

}  // namespace reflectors_detail


Reflectors::Reflectors(boost::shared_ptr<GearHub> devices, OmbrelDetection& detector,
                       VolumeChecker& volumeChecker,
                       boost::shared_ptr<oisa::ReflectorToUCB> pAnswerCB,
                       const RBEditSettings& rbEditSettings,
                       const ProbeDetectorSettings& probeSettings,
                       const RFDetectorSettings& rfSettings)
    : Action(std::move(devices)), _pAnswerCB(std::move(pAnswerCB)), _rVolumeChecker(volumeChecker)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Reflectors::Reflectors(...)");
    detector.setImageLogPath(OmbrelSurvey::getInstance().getDetectionDirPath());
    // init() uses the processor through clearDetect() and reset(), so it is created before that
    // call. _pTargetCS is still empty then, which both of them allow for when no measurement is
    // started.
    _pProcessor.reset(new TargetSP(detector, volumeChecker));
    init(rbEditSettings, probeSettings, rfSettings);
}

Reflectors::~Reflectors()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Reflectors::~Reflectors()");
    _pProcessor.reset();
    _pTargetCS.reset();
    _pAnswerCB.reset();
}

void Reflectors::init(const RBEditSettings& rbEditSettings,
                      const ProbeDetectorSettings& probeSettings,
                      const RFDetectorSettings& rfSettings)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Reflectors::init(...)");
    _pProcessor->setThresholds(probeSettings._probeRmsThreshold, rfSettings._csRmsThreshold);
    _fStaticRmsTh = probeSettings._oneShotStaticRmsLimit;
    _fDynamicRmsTh = probeSettings._oneShotDynamicRmsLimit;
    _fStaticOutTh = probeSettings._oneShotStaticOutlierLimit;
    _fDynamicOutTh = probeSettings._oneShotDynamicOutlierLimit;
    _pProcessor->setProbeTargets(probeSettings._mandatoryTargetMask, 180);
    _nAcqCount = static_cast<unsigned short>(probeSettings._oneShotAcqCount);
    // Tested after the narrowing cast, so a setting that becomes 0 in an unsigned short is caught
    // as well.
    if (_nAcqCount == 0) {
        // A centroid of no positions would be sent at the first frame.
        LOG4CPLUS_WARN(g_conductorLogger, "Reflectors: one shot count "
                                              << probeSettings._oneShotAcqCount << " taken as 1");
        _nAcqCount = 1;
    }
    _nAcqCountToResign = static_cast<unsigned short>(probeSettings._oneShotAcqCountToResign);
    _fProbeDetectRadius = static_cast<double>(rbEditSettings._probeDetectRadius);
    _fConfusedTargetsThreshold = rbEditSettings._dConfusedTargetsThreshold;
    // Drops a measurement in progress, whose counts were gathered under the old limits, before the
    // processor is set up again.
    clearDetect(false);
    reset();
}

// sendTargets(), onDetectTarget() and clearDetect(true) dereference this pointer without a test,
// hence the refusal of an empty one here.
void Reflectors::setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Reflectors::setTargetCS(...)");
    if (!pTargetCs) reflectors_detail::raise(__LINE__, "pTargetCs.get() != NULL");
    _pTargetCS = std::move(pTargetCs);
    reset();
}

// A probe model without an active probe defines none.
bool Reflectors::probeDefined() const
{
    // An Error from the probe model is read as "no probe", so reset() and notifyMeasured() can
    // simply skip it. Other exceptions pass through.
    try {
        return _pProbe && _pProbe->isProbeDefined();
    } catch (const Error&) {
        return false;
    }
}

void Reflectors::notifyMeasured(bool ok)
{
    if (probeDefined()) _pProbe->notifyMeasured(ok);
}

void Reflectors::sendError(int code)
{
    if (_pAnswerCB) _pAnswerCB->onError(static_cast<ReflectorData::Error>(code));
}

// Hands the current probe and reference body to the processor again. It leaves _bMeasuring,
// _vMeasures and _nMissCount alone, so a run survives a sensor failure and continues with the next
// pair.
void Reflectors::reset()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Reflectors::reset()");
    try {
        if (probeDefined()) _pProcessor->setProbe(*_pProbe);
        if (_pTargetCS) {
            _pProcessor->setTargetRf(_pTargetCS);
            _pProcessor->resetRbToLocalize();
        }
        // Comes after the probe and the reference are set. If one of those steps throws, this call
        // is skipped too and the caller sees only the log entry.
        _pProcessor->init();
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "Error in Reflectors::reset");
    }
}

void Reflectors::clearCB(bool) { _pAnswerCB.reset(); }

// The new probe reaches the processor through the setProbe() call in reset().
void Reflectors::onChangeProbe() { reset(); }

void Reflectors::sendNoTargets()
{
    if (!_pAnswerCB) return;
    double zero[3] = {0.0, 0.0, 0.0}, zeroDir[3] = {0.0, 0.0, 0.0};
    // Empty lists and a selection of -1 clear the client's view of the targets once images have
    // stopped coming.
    _pAnswerCB->onTargets(_bProbeMeasured, zero, zeroDir, std::vector<Vector>(),
                          std::vector<unsigned short>(), -1);
}

void Reflectors::onSensorFailed()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Reflectors::onSensorFailed()");
    reset();
    sendNoTargets();
}

void Reflectors::onVideoFailed()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Reflectors::onVideoFailed()");
    reset();
    sendNoTargets();
}

void Reflectors::onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                          const ImageSample& image1)
{
    try {
        LOG4CPLUS_INFO(g_conductorLogger, "Reflectors:: onImages ");
        // When the system is not ready the pair is ignored altogether: nothing is sent and neither
        // the hits nor the misses of a run move.
        if (!OmbrelMonitor::getInstance().systemReadyFor(OAData::Measure)) return;
        // Each pair starts from a fresh processor state. What has to last from pair to pair,
        // namely the positions and misses of a run, is kept in this class.
        _pProcessor->init();
        const SensorProcessor::ProcessResult state = _pProcessor->process(params, image0, image1);
        if (_pProcessor->shouldShutterChange()) {
            LOG4CPLUS_DEBUG(g_conductorLogger,
                            "setDefaultStreamingParams : reflector shutter change");
            const boost::shared_ptr<grabMaster::GrabMaster> grabber =
                _pGearHub ? _pGearHub->getVideoGrabber()
                          : boost::shared_ptr<grabMaster::GrabMaster>();
            // process() receives params by reference, so the values given to the grabber are those
            // it left there.
            if (grabber) grabber->setDefaultStreamingParams(params);
        }
        bool probeMeasured = false;
        if (state == SensorProcessor::Acquired) {
            if (_pProcessor->process() == SensorProcessor::Computed) {
                if (_pProcessor->probeDetected()) {
                    _pProcessor->getProbeData(_vTipPos, _vTipDir);
                    probeMeasured = true;
                }
            } else {
                // A failed computation is reported even when no measurement is running, whereas a
                // pair that was not acquired is reported only during one.
                sendError(ReflectorData::DetectionFailedToo);
                clearDetect(false);
                notifyMeasured(false);
            }
        } else if (_bMeasuring) {
            sendError(ReflectorData::DetectionFailedToo);
            clearDetect(false);
            notifyMeasured(false);
        }
        // Must be set before sendTargets(), which uses it to decide whether _vTipPos and _vTipDir
        // belong to this pair. After either failure above, _bMeasuring is already false, so the
        // targets are still sent but no centroid is tried.
        _bProbeMeasured = probeMeasured;
        sendTargets();
        if (_bMeasuring) {
            // Equality is enough, because sendTargets() adds at most one position per pair and
            // clearDetect() empties the list. With a count of 3 and a resign limit of 10, hits on
            // pairs 1, 2 and 4 and a miss on pair 3 reach size 3 at pair 4, with one miss, and the
            // centroid is computed.
            if (_vMeasures.size() == _nAcqCount) {
                // The dynamic limits apply when the reference frame has to be detected along with
                // the target, the static ones otherwise.
                const bool dynamic = _pProcessor->shouldRfBeDetected();
                Vector centroid;
                double rms = 0.0;
                int nbOutliers = 0;
                std::vector<bool> outliers;
                const bool ok = computeRobustCentroid(
                    _vMeasures, centroid, dynamic ? _fDynamicRmsTh : _fStaticRmsTh,
                    dynamic ? _fDynamicOutTh : _fStaticOutTh, rms, nbOutliers, outliers);
                if (!ok) {
                    sendError(ReflectorData::DetectionFailedToo);
                } else {
                    LOG4CPLUS_INFO(g_conductorLogger, "Reflectors:onMeasure : "
                                                          << centroid[0] << " " << centroid[1]
                                                          << " " << centroid[2]);
                    double pos[3] = {centroid[0], centroid[1], centroid[2]};
                    // A centroid of positions has no direction of its own, so a fixed one is sent
                    // with it.
                    double dir[3] = {0.0, 0.0, -1.0};
                    if (_pAnswerCB) _pAnswerCB->onMeasure(pos, dir, OAData::OneShot);
                }
                // Only now may the run be closed, since this empties the _vMeasures that the
                // centroid was computed from.
                clearDetect(false);
                notifyMeasured(ok);
            } else if (_nMissCount == _nAcqCountToResign) {
                sendError(ReflectorData::DetectionFailed);
                clearDetect(false);
                notifyMeasured(false);
            }
        } else if (probeMeasured) {
            double pos[3] = {_vTipPos[0], _vTipPos[1], _vTipPos[2]};
            double dir[3] = {_vTipDir[0], _vTipDir[1], _vTipDir[2]};
            if (_pAnswerCB) _pAnswerCB->onMeasure(pos, dir, OAData::Tracking);
        }
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "Error in Reflectors::onImages");
    }
}

void Reflectors::sendTargets()
{
    // Back into the sensor frame as sensorToRef took the tip out of it.
    Vector tipPos(3), tipDir(3);
    if (_bProbeMeasured) {
        tipPos = reflectors_detail::point3(_vTipPos.data());
        tipDir = reflectors_detail::point3(_vTipDir.data());
        // With the coordinate system disabled or the sensor itself as reference, the tip is
        // already in sensor coordinates and is sent as it is.
        if (_pTargetCS->enabled() && !_pTargetCS->isSensorRefUsed()) {
            const MatrixTH refToSensor = _pTargetCS->getRefToSensorTransf();
            tipPos = reflectors_detail::transformed(refToSensor, _vTipPos, true);
            tipDir = reflectors_detail::transformed(refToSensor, _vTipDir, false);
        }
    }
    std::vector<Vector> positions;
    std::vector<unsigned short> statuses;
    int selected = -1;
    // If the reference frame is required but was not seen, the lists stay empty. During a run such
    // a pair therefore counts as a miss.
    if (!_pTargetCS->detectionRequired() || _pProcessor->rfDetected()) {
        for (const auto& t : _pProcessor->getDetectedTargets()) {
            // Bit 0 marks the target that the processor singled out. The index refers to
            // positions, so it is taken before the push; if several carry the bit, the last one
            // wins.
            if (t.second[0]) selected = static_cast<int>(positions.size());
            positions.push_back(reflectors_detail::point3(t.first.data()));
            statuses.push_back(reflectors_detail::targetStatus(t.second));
        }
        const std::string& refId = _pTargetCS->getRefId();
        for (const auto& t : _pProcessor->getRbDetectedTargets()) {
            // Of the targets that belong to rigid bodies, only those of the reference body are
            // listed. They join the free ones in the search below, so the tip can choose them too.
            if (t.second != refId) continue;
            positions.push_back(reflectors_detail::point3(t.first.data()));
            statuses.push_back(0);
        }
    }
    // Decided anew for each pair, so a button click acts only on a target that was near the tip in
    // the latest pair. It stays false throughout a run.
    _bTargetChosen = false;
    double best = FLT_MAX;
    bool found = false;
    bool retained = false;
    Vector kept;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (!_bMeasuring && _bProbeMeasured) {
            const double d = reflectors_detail::distance(positions[i], tipPos);
            // Keeps the nearest target strictly inside the radius. With a radius of 20 and
            // distances of 15, 8 and 12, the first is taken, the second replaces it and the third
            // is refused, so selected ends as 1. The distance is taken in the sensor frame, but
            // the target is stored in reference coordinates, where it stays valid if the sensor
            // moves.
            if (d < best && d < _fProbeDetectRadius) {
                best = d;
                Vector chosen = reflectors_detail::point3(positions[i].data());
                _pTargetCS->sensorToRef(chosen);
                _vChosenTarget = chosen;
                selected = static_cast<int>(i);
                _bTargetChosen = true;
            }
        }
        if (_bMeasuring && !found) {
            Vector p = reflectors_detail::point3(positions[i].data());
            _pTargetCS->sensorToRef(p);
            // The first target within the threshold is taken, not the nearest, and found then
            // stops the search. Comparing in reference coordinates lets the match hold while
            // sensor and object move relative to each other.
            if (reflectors_detail::distance(p, _vChosenTarget) < _fConfusedTargetsThreshold) {
                found = true;
                // A match outside the planes is neither a hit nor a miss: found prevents the miss,
                // and the position is not kept.
                if (statuses[i] != 2) {
                    kept = p;
                    retained = true;
                }
            }
        }
    }
    if (retained) _vMeasures.push_back(kept);
    if (_bMeasuring && !found) ++_nMissCount;
    if (_pAnswerCB) _pAnswerCB->onTargets(_bProbeMeasured, tipPos.data(), tipDir.data(), positions,
                                          statuses, selected);
}

// Takes three sensor-frame coordinates and starts a run on that point. A request during a run is
// answered with NotReady and leaves the run untouched.
void Reflectors::onDetectTarget(double* const position)
{
    LOG4CPLUS_INFO(g_conductorLogger, "onDetectTarget");
    try {
        if (_bMeasuring) {
            sendError(ReflectorData::NotReady);
            return;
        }
        Vector p = reflectors_detail::point3(position);
        const bool finite =
            std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        // The finite test comes first so that a NaN or infinity does not reach the plane check.
        // That check needs the sensor-frame position, so it precedes the conversion below.
        if (!finite || !_rVolumeChecker.checkPtInPlanes(p)) {
            sendError(ReflectorData::OutOfVolume);
            return;
        }
        _pTargetCS->sensorToRef(p);
        _vChosenTarget = p;
        clearDetect(true);
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "Error in Reflectors::onDetectTarget");
    }
}

// With true, _vChosenTarget must already hold the target in reference coordinates. With false, the
// processor is given an empty search list.
void Reflectors::clearDetect(bool measuring)
{
    _bMeasuring = measuring;
    TargetSP::TargetSearchList targets;
    if (measuring) {
        LOG4CPLUS_INFO(g_conductorLogger, "clearDetect(TRUE)");
        const bool sensorRef = _pTargetCS->isSensorRefUsed();
        // The position is tied to the reference body's id, or to an empty id when the sensor is
        // the reference and there is no body to follow.
        targets["C0"] = {{{_vChosenTarget[0], _vChosenTarget[1], _vChosenTarget[2]}},
                         sensorRef ? std::string() : _pTargetCS->getRefId()};
        Vector sensorPos = reflectors_detail::point3(_vChosenTarget.data());
        // The chosen target is converted back because the client is told of the start in sensor
        // coordinates.
        _pTargetCS->refToSensor(sensorPos);
        if (_pAnswerCB) _pAnswerCB->onStartMeasure(sensorPos.data());
    }
    _pProcessor->setTargetList(targets);
    _vMeasures.clear();
    _nMissCount = 0;
}

void Reflectors::onButton(unsigned long, ButtonsStatus, ButtonsEvents events)
{
    if (events.button[1] != BE_Clicked || !_bTargetChosen || _bMeasuring) return;
    Vector p = reflectors_detail::point3(_vChosenTarget.data());
    // onDetectTarget() expects a sensor-frame point and converts it itself, so the stored one is
    // turned back first. A click thus passes the same plane check as a request.
    _pTargetCS->refToSensor(p);
    onDetectTarget(p.data());
}

}  // namespace oapm
