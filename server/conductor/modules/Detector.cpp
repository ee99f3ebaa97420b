/*
 * Turns camera image pairs into probe measurements, reference poses and named-body poses for the
 * client. onImages runs a pair through the processor, then hands the outcome to notifySuccess,
 * notifyFailed or notifyCancelled, which write to the coder and inform the probe. Flags set by
 * onButton choose between one shot, multi shot and tracking. reset rebuilds the processor's probe,
 * bodies and coordinate system together with _bActive; it runs after a change of probe or settings
 * and after a sensor or video failure, while a new coordinate system is taken over without it.
 */
#include "server/conductor/modules/Detector.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <bitset>
#include <exception>
#include <iomanip>
#include <sstream>
#include <vector>

#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/GrabParams.h"
#include "acquisition/grabmaster/PairTrace.h"
#include "bodies/stiffset/Stiffset.h"
#include "cameras/ImageSample.h"
#include "comm/doortalk/DetectorToUCB.h"
#include "detection/OmbrelDetection.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/RBProbe.h"
#include "frame/StiffsetDB.h"
#include "frame/TipDB.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/DetectorSP.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"

namespace oapm {

namespace {

// The line is a parameter so that the error carries the place of the failed check and not the
// place of this throw.
[[noreturn]] void raise(int line, const char* text)
{
    throw Error(line, "Detector", text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

// 16 values of a transform, row by row.
void rowOrder(const MatrixTH& m, double out[16])
{
    // Element m[1][3] lands in out[4 * 1 + 3], that is out[7].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * r + c] = m[r][c];
}

std::vector<unsigned long> widened(const std::vector<std::bitset<7>>& targets)
{
    std::vector<unsigned long> out;
    out.reserve(targets.size());
    // Each set of flags becomes a number with bit 0 as the lowest: flags 0 and 2 set give 5.
    for (const auto& t : targets) out.push_back(t.to_ulong());
    return out;
}

unsigned long shutterOf(const grabMaster::GrabParams& params, su::StereoCamId cam)
{
    return params.camVideoCfg(cam).getShutter();
}

const char* const kNoCoder = "Detector: no coder, message dropped";

// The probe's pose in the frame of the points: the stylus transform the
// processor left in the coordinate system, converted as the points are.
MatrixTH probeToPointFrame(const RBCoordSystem& cs)
{
    const MatrixTH stylus = cs.getStylusToSensorTransform();
    // Without a usable reference, or with the sensor itself as the reference, the points are in
    // the sensor frame and the stylus transform already fits them.
    if (!cs.enabled() || cs.isSensorRefUsed()) return stylus;
    MatrixTH inRef;
    // Read from right to left: stylus to sensor first, then sensor to reference. Swapping the
    // factors would give a different pose.
    inRef = cs.getSensorToRefTransf() * stylus;
    return inRef;
}

// A pair without a point: message 46 without a pose, then 45.
void sendFailed(oisa::DetectorToUCB* pCB, double date, OAData::ProbeMode mode)
{
    if (!pCB) {
        LOG4CPLUS_DEBUG(g_conductorLogger, kNoCoder);
        return;
    }
    // The message needs 16 values even without a pose; the false below tells that they carry none.
    double zeros[16] = {};
    pCB->onPose(false, date, zeros, mode);
    pCB->onMeasureFailed();
}

// The pair's messages leave together, in their order, when it ends (one send
// a connection instead of one a message).
class PairSends {
public:
    // A null coder is accepted and turns both ends of the bracket into no-ops, so callers need not
    // test first.
    explicit PairSends(oisa::DetectorToUCB* pCB) : _pCB(pCB)
    {
        if (_pCB) _pCB->pairBegin();
    }
    ~PairSends()
    {
        if (!_pCB) return;
        // A destructor must not let an exception out, which would end the program, so a failed
        // send is logged and the pair is given up.
        try {
            _pCB->pairEnd();
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(g_conductorLogger, "Detector: sending the pair's messages : " << e.what());
        }
    }
    // A copy would call pairEnd a second time for a single pairBegin.
    PairSends(const PairSends&) = delete;
    PairSends& operator=(const PairSends&) = delete;

private:
    // Not owned; the object is used in short scopes during which the detector's _pCB keeps the
    // coder alive.
    oisa::DetectorToUCB* _pCB;
};

}  // namespace

Detector::Detector(boost::shared_ptr<GearHub> devices, OmbrelDetection& detector,
                   VolumeChecker& volumeChecker, boost::shared_ptr<oisa::DetectorToUCB> pCB,
                   const std::set<std::string>& rbNames, boost::shared_ptr<StiffsetDB>& pStiffsetDB,
                   const ProbeDetectorSettings& probeSettings, const RFDetectorSettings& rfSettings)
    : Action(std::move(devices)), _rbNames(rbNames), _pStiffsetDB(pStiffsetDB)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::Detector(...)");
    _pCB = std::move(pCB);
    // Must exist before init, which dereferences the processor at once and ends in a reset that
    // uses it again.
    _pDetectorSP.reset(new DetectorSP(detector, volumeChecker));
    init(probeSettings, rfSettings);
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    survey.startItemLog(OmbrelSurvey::DETECTION);
    detector.setImageLogPath(survey.getDetectionDirPath());
    reset();
}

Detector::~Detector()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::~Detector(...)");
    // The processor is released before the detector's own hold on the coordinate system it was
    // given, and the coder goes last.
    _pStiffsetDB.reset();
    _pDetectorSP.reset();
    _pTargetCS.reset();
    _pCB.reset();
}

// Passes the settings to the processor and then resets, so a series begun under the old thresholds
// does not continue under the new ones.
void Detector::init(const ProbeDetectorSettings& probeSettings,
                    const RFDetectorSettings& rfSettings)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::init(...)");
    DetectorSP& sp = *_pDetectorSP;
    sp.setThresholds(probeSettings._probeRmsThreshold, rfSettings._csRmsThreshold);
    sp.setOneShotThresholds(
        probeSettings._oneShotStaticRmsLimit, probeSettings._oneShotDynamicRmsLimit,
        probeSettings._oneShotStaticOutlierLimit, probeSettings._oneShotDynamicOutlierLimit);
    sp.setMaximalProbeAngle(static_cast<double>(probeSettings._nProbeViewAngleThreshold));
    // Narrowed before the test for 0, so that a setting which becomes 0 through the cast, such as
    // 65536, is caught as well.
    unsigned short needed = static_cast<unsigned short>(probeSettings._oneShotAcqCount);
    if (needed == 0) {
        // A series needing no pose is refused by the processor at every pair.
        LOG4CPLUS_ERROR(g_conductorLogger, "One shot count 0 taken as 1");
        needed = 1;
    }
    sp.setAcqCountNeeded(needed);
    sp.setAcqCountToResign(static_cast<unsigned short>(probeSettings._oneShotAcqCountToResign));
    const unsigned int mask = probeSettings._mandatoryTargetMask;
    const unsigned short targetAngle = probeSettings._nTargetFixedAngle;
    sp.setProbeTargets(mask, targetAngle);
    if (probeSettings._nLaserLogicalId > 7) {
        LOG4CPLUS_ERROR(g_conductorLogger,
                        "Laser Logical Id > 7 ! " << probeSettings._nLaserLogicalId);
        // Identifiers run from 0 to 7; a setting of 9 is logged and taken as 7, and the detector
        // goes on working.
        _nLaserId = 7;
    } else {
        _nLaserId = static_cast<std::uint8_t>(probeSettings._nLaserLogicalId);
    }
    reset();
}

void Detector::setProbe(boost::shared_ptr<RBProbe> pProbe)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::setProbe(...)");
    // Checked before anything changes, so a refused call leaves the present probe in place. Taking
    // the probe away is the task of removeProbe.
    if (!pProbe) raise(__LINE__, "pProbe.get() != NULL");
    Action::setProbe(pProbe);
    // Comes after the base class call because reset derives the processor's probe and _bActive
    // from _pProbe.
    reset();
}

void Detector::removeProbe()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::removeProbe()");
    Action::removeProbe();
    reset();
}

void Detector::setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::setTargetCS(...)");
    if (!pTargetCs) raise(__LINE__, "pTargetCs.get() != NULL");
    _pTargetCS = std::move(pTargetCs);
    // The processor computes the points in it from the next pair on, as the
    // poses of 46 and 48 already are: no reset, a series under way goes on.
    _bActive = _bActiveBesidesCS;
    // _bActive was just set back to what probe and named bodies ask for, so the former coordinate
    // system no longer counts. If detection ran solely for its reference body and the new one uses
    // the sensor as reference, detection stops here.
    applyTargetCS();
    if (_bActive) _pDetectorSP->resetRbToLocalize();
}

// Can raise _bActive but never clears it, so the caller must first set it to the state without a
// coordinate system. With no coordinate system yet, nothing changes.
void Detector::applyTargetCS()
{
    if (!_pTargetCS) return;
    _pDetectorSP->setTargetRf(_pTargetCS);
    // The reference body has to be looked for in the images just when the sensor is not the
    // reference and the coordinate system asks for detection; that alone is reason enough to
    // process pairs.
    if (!_pTargetCS->isSensorRefUsed() && _pTargetCS->detectionRequired()) _bActive = true;
}

void Detector::clearCB(bool bNotify)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::clearCB(bNotify= " << bNotify << ")");
    // After this, the sending methods find no coder and drop their messages with a debug line,
    // while image processing itself goes on.
    _pCB.reset();
}

void Detector::acknowledge()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::acknowledge()");
    if (_pCB)
        _pCB->onAcknowledge();
    else
        LOG4CPLUS_DEBUG(g_conductorLogger, kNoCoder);
}

void Detector::stopLogger()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::stopLogger()");
    // Ends the item log that the constructor started.
    OmbrelSurvey::getInstance().stopItemLog(OmbrelSurvey::DETECTION);
}

bool Detector::isOneShot()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::isOneShot()");
    return _bOneShot;
}

bool Detector::isMultiShot()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::isMultiShot()");
    return _bMultiShot;
}

bool Detector::isDetectionActive() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::isDetectionActive()");
    // Two separate conditions: there is something to look for, and the monitor reports the system
    // ready to measure. The second is asked anew at each call, so detection can pause without a
    // reset.
    return _bActive && OmbrelMonitor::getInstance().systemReadyFor(OAData::Measure);
}

bool Detector::probeDetected() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::probeDetected()");
    return _pDetectorSP->probeDetected();
}

bool Detector::probeReliable() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::probeReliable()");
    // Reliability has a meaning just for a detected probe, so callers must ask probeDetected
    // first; otherwise this raises an error.
    if (!_pDetectorSP->probeDetected()) raise(__LINE__, "probeDetected()");
    return _pDetectorSP->probeReliable();
}

bool Detector::rfDetected() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::rfDetected()");
    return _pDetectorSP->rfDetected();
}

bool Detector::canBeDestroyed() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::canBeDestroyed()");
    return true;
}

// Gives the processor the probe's body and tip, or takes them away, and sets _bActive to match. It
// assigns the flag in both branches, which makes it the starting point for reset.
void Detector::resetFromProbe()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::resetFromProbe()");
    DetectorSP& sp = *_pDetectorSP;
    // A probe whose tip is undefined or uncalibrated counts as no probe, since the processor could
    // not derive a point from its pose.
    if (_pProbe && _pProbe->isProbeDefined() && _pProbe->isProbeTipDefined() &&
        _pProbe->isProbeTipCalibrated()) {
        sp.setProbeRB(_pProbe->getPStiffset());
        std::string name;
        double diameter = 0.0;
        bool bent = false;
        // The call fills three outputs, of which the name alone is used, for the log line.
        _pProbe->getTipDb()->getTipData(_pProbe->getTipId(), name, diameter, bent);
        Vector pos = _pProbe->getTipPos(), dir = _pProbe->getTipDir();
        sp.logTip(name, pos, dir);
        sp.setTipData(pos, dir);
        _bActive = true;
    } else {
        // An empty pointer removes the former probe from the processor, so it is not searched for
        // any more.
        sp.setProbeRB(boost::shared_ptr<Rb::Stiffset>());
        _bActive = false;
    }
}

// Brings the processor and the shot state back to a fresh start. The order matters for _bActive:
// the probe sets it, named bodies and coordinate system can then raise it, and the value before
// the coordinate system is remembered for setTargetCS.
void Detector::reset()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::reset()");
    DetectorSP& sp = *_pDetectorSP;
    // Has to come first, because it may clear _bActive and would undo what the later steps set.
    resetFromProbe();
    // The named bodies are read anew at every reset; those the database
    // lacks or cannot read are left out.
    std::vector<boost::shared_ptr<Rb::Stiffset>> bodies;
    for (const std::string& id : _rbNames) {
        boost::shared_ptr<Rb::Stiffset> body(new Rb::Stiffset(id));
        // A result of 0 from getRB means the body was read; with no database the list stays empty.
        if (_pStiffsetDB && _pStiffsetDB->exist(id) && _pStiffsetDB->getRB(id, *body) == 0)
            bodies.push_back(body);
    }
    // Noted before the list is moved away, after which its content can no longer be relied on.
    const bool named = !bodies.empty();
    sp.setRbToLocalize(std::move(bodies));
    if (named) _bActive = true;
    // Taken before applyTargetCS, so it holds the activity due to probe and named bodies alone.
    _bActiveBesidesCS = _bActive;
    applyTargetCS();
    if (_bActive) sp.resetRbToLocalize();
    sp.setSingle(false);
    sp.init();
    // Shot flags and visibility are dropped as well: a one shot or multi shot in progress ends,
    // and the next pair is treated as tracking.
    _bVisible = false;
    _bOneShot = false;
    _bMultiShot = false;
    sp.enableLogs(false, false);
}

void Detector::onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                        const ImageSample& image1)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onImages(...)");
    double date = 0.0;
    // The hardware date of the first image stands for the whole pair and goes into all messages
    // about it.
    image0.getHWDate(date);
    const boost::shared_ptr<grabMaster::GrabMaster> grabber = _pGearHub->getVideoGrabber();
    if (!grabber) {
        LOG4CPLUS_WARN(g_conductorLogger, "Receiving images while no VideoGrabber");
        return;
    }
    LOG4CPLUS_DEBUG(g_conductorLogger,
                    "Detector receive images "
                        << date << "default shutters "
                        << shutterOf(grabber->getDefaultStreamingParams(), su::Camera0) << " , "
                        << shutterOf(grabber->getDefaultStreamingParams(), su::Camera1));
    if (!isDetectionActive()) {
        // A defined probe without a usable tip does not count towards activity, so its detection
        // status is set to 0 here; otherwise the monitor would keep the last one.
        if (_pProbe && _pProbe->isProbeDefined() &&
            (!_pProbe->isProbeTipDefined() || !_pProbe->isProbeTipCalibrated()))
            OmbrelMonitor::getInstance().setProbeDetected(StatusData::ProbeDetectStatus(0));
        LOG4CPLUS_DEBUG(g_conductorLogger, "   detection inactive");
        return;
    }
    if (!_pTargetCS) {
        // The processor computes in the target coordinate system.
        LOG4CPLUS_DEBUG(g_conductorLogger, "Detector: no coordinate system, pair dropped");
        return;
    }
    DetectorSP& sp = *_pDetectorSP;
    // Stays OneShot when the pair arrives while the processor is still acquiring. With an idle
    // processor the flags decide: one shot goes before multi shot, and with neither flag the pair
    // is tracking.
    OAData::ProbeMode mode = OAData::OneShot;
    if (!sp.isAcquiring()) {
        LOG4CPLUS_TRACE(g_conductorLogger, "Detector::onImages model init");
        // init comes before setSingle, so the choice of a single series is made on the freshly
        // initialised processor.
        sp.init();
        if (isOneShot())
            sp.setSingle(true);
        else
            mode = isMultiShot() ? OAData::MultiShot : OAData::Tracking;
    }
    LOG4CPLUS_TRACE(g_conductorLogger, "Detector::onImages model process");
    const SensorProcessor::ProcessResult result = sp.process(params, image0, image1);
    if (sp.shouldShutterChange()) {
        LOG4CPLUS_DEBUG(g_conductorLogger, "setDefaultStreamingParams : detection shutter change "
                                               << shutterOf(params, su::Camera0) << " , "
                                               << shutterOf(params, su::Camera1));
        // The processor may have changed the shutter in params; making these the grabber's
        // defaults lets the new exposure apply to later streaming.
        grabber->setDefaultStreamingParams(params);
        LOG4CPLUS_DEBUG(g_conductorLogger,
                        "new default shutters "
                            << shutterOf(grabber->getDefaultStreamingParams(), su::Camera0) << " , "
                            << shutterOf(grabber->getDefaultStreamingParams(), su::Camera1));
    }
    // Named bodies are reported whatever the result for the probe is, and before the probe's own
    // messages.
    for (const std::string& id : _rbNames) {
        MatrixTH pose;
        std::vector<std::bitset<7>> targets;
        const bool detected = sp.isRfDetected(id, pose, targets);
        LOG4CPLUS_DEBUG(g_conductorLogger, "Detector::onImages "
                                               << id << (detected ? " detected " : " not detected ")
                                               << "nb targets " << targets.size());
        // A body that was not found sends nothing, so the client learns of it by the missing
        // message alone.
        if (!detected) continue;
        if (!_pCB) {
            LOG4CPLUS_DEBUG(g_conductorLogger, kNoCoder);
            continue;
        }
        double values[16];
        rowOrder(pose, values);
        _pCB->onPose(id, date, values, widened(targets), mode);
    }
    LOG4CPLUS_TRACE(g_conductorLogger, "Detector::onImages notify");
    switch (result) {
        case SensorProcessor::Acquired:
            LOG4CPLUS_TRACE(g_conductorLogger, "Detector::onImages compute");
            // Acquired means that enough pairs were collected; the process call without arguments
            // now computes the measurement from them, and this can still fail.
            if (sp.process() == SensorProcessor::Computed)
                notifySuccess(date, mode);
            else
                notifyFailed(date, mode);
            if (_bOneShot) {
                // The one shot is over whether it succeeded or not, and the next pair starts in
                // another mode unless the button is clicked again. Logging goes on just for a
                // multi shot.
                _bOneShot = false;
                sp.enableLogs(false, _bMultiShot);
            }
            break;
        case SensorProcessor::Cancelled:
            // The series was given up; a one shot ends here too, so that it does not restart by
            // itself at the next pair.
            notifyCancelled(date, mode);
            if (_bOneShot) {
                _bOneShot = false;
                sp.enableLogs(false, _bMultiShot);
            }
            break;
        case SensorProcessor::AgainFailed:
            // During a one shot the intermediate pairs stay silent, because the client expects a
            // single result; tracking and multi shot report each pair.
            if (!_bOneShot) notifyFailed(date, mode);
            break;
        case SensorProcessor::AgainSuccess:
            if (!_bOneShot) notifySuccess(date, mode);
            break;
        default:
            break;
    }
}

void Detector::notifySuccess(double fDate, OAData::ProbeMode eMode)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "Detector::notifySuccess(fDate= " << fDate << ",shotMode= " << eMode << ")");
    // In a multi shot the probe is told about visibility when it changes, and once for the first
    // result after the button press, even if the state is the same as before.
    if (eMode == OAData::MultiShot && (!_bVisible || _bVisibilityPending)) {
        if (_pProbe) _pProbe->notifyVisibleState(true);
        _bVisibilityPending = false;
    }
    _bVisible = true;
    Vector pos, dir;
    _pDetectorSP->getProbeData(pos, dir);
    double p[3] = {pos[0], pos[1], pos[2]}, d[3] = {dir[0], dir[1], dir[2]};
    {
        // The point leaves as soon as it is written; the reference's pose,
        // which takes its own work, follows in a send of its own.
        PairSends together(_pCB.get());
        // Pose first, point second, both inside one bracket. The bracket closes at the end of this
        // block, before notifyRef starts its own work.
        if (_pTargetCS) notifyStylus(fDate, probeToPointFrame(*_pTargetCS), eMode);
        if (pairtrace::enabled()) pairtrace::point(p, d);
        if (_pCB)
            _pCB->onMeasure(p, d, eMode);
        else
            LOG4CPLUS_DEBUG(g_conductorLogger, kNoCoder);
    }
    notifyRef(false, fDate, eMode);
    // Tracking is left out because it would write a line for each pair. The level is tested first
    // to spare the formatting when the line would be dropped.
    if (eMode != OAData::Tracking && g_conductorLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        g_conductorLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, shotLine(eMode, p, d), __FILE__,
                                    __LINE__);
    // A one shot reports its outcome to the probe once, with true here and false in the failed and
    // cancelled cases.
    if (eMode == OAData::OneShot && _pProbe) _pProbe->notifyMeasured(true);
}

std::string Detector::shotLine(OAData::ProbeMode eMode, const double* pos, const double* dir)
{
    std::ostringstream line;
    line << (eMode == OAData::OneShot ? "OneShot " : "MultiShot") << std::fixed
         << std::setprecision(3);
    // Three decimals in a width of 10 keep the columns aligned: 12.5 becomes 12.500 with four
    // blanks before it.
    for (int k = 0; k < 3; ++k) line << std::setw(10) << pos[k];
    line << " Dir ";
    for (int k = 0; k < 3; ++k) line << std::setw(10) << dir[k];
    return line.str();
}

void Detector::notifyFailed(double fDate, OAData::ProbeMode eMode)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "Detector::notifyFailed(fDate= " << fDate << ",shotMode= " << eMode << ")");
    // Mirror of the test in notifySuccess: the probe hears about the loss once, not at each
    // failing pair.
    if (eMode == OAData::MultiShot && (_bVisible || _bVisibilityPending)) {
        if (_pProbe) _pProbe->notifyVisibleState(false);
        _bVisibilityPending = false;
    }
    _bVisible = false;
    {
        // The inner block ends the bracket, so the failure messages leave before the reference's
        // pose is prepared.
        PairSends together(_pCB.get());
        sendFailed(_pCB.get(), fDate, eMode);
    }
    // The reference can be known although the probe was missed, so its pose is still offered.
    notifyRef(false, fDate, eMode);
    if (eMode == OAData::OneShot && _pProbe) _pProbe->notifyMeasured(false);
}

// A cancelled one shot informs the probe and sends no failure messages; a cancelled multi shot
// sends them; tracking does neither. Visibility is left as it was, and no reference pose follows.
void Detector::notifyCancelled(double fDate, OAData::ProbeMode eMode)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "Detector::notifyCancelled(fDate= " << fDate << ",shotMode= " << eMode << ")");
    if (eMode == OAData::OneShot) {
        if (_pProbe) _pProbe->notifyMeasured(false);
    } else if (eMode == OAData::MultiShot) {
        PairSends together(_pCB.get());
        sendFailed(_pCB.get(), fDate, eMode);
    }
}

void Detector::notifyRef(bool bInit, double fDate, OAData::ProbeMode eMode)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "Detector::notifyRef(bInit= " << bInit << ",fDate= " << fDate << ",eMode= " << eMode
                                              << ")");
    if (!_pTargetCS || !_pCB) {
        LOG4CPLUS_DEBUG(g_conductorLogger, kNoCoder);
        return;
    }
    MatrixTH pose;
    std::vector<std::bitset<7>> targets;
    // Called for the target flags it fills in. The pose sent below comes from the coordinate
    // system, and the result of the call is not read.
    _pDetectorSP->isRfDetected(_pTargetCS->getRefId(), pose, targets);
    if (!_pTargetCS->isDefined()) return;
    const bool detectedInImages = !_pTargetCS->isSensorRefUsed() && _pTargetCS->detectionRequired();
    if (detectedInImages) {
        const int status = OmbrelMonitor::getInstance().getCSStatus();
        // For a reference found in the images, the pose goes out just with status 1 or 2 and not
        // during initialisation. A reference that needs no detection skips this test.
        if (bInit || (status != 1 && status != 2)) return;
    }
    double values[16];
    rowOrder(_pTargetCS->getRefToSensorTransf(), values);
    _pCB->onPose(_pTargetCS->getRefId(), fDate, values, widened(targets), eMode);
}

void Detector::notifyStylus(double fDate, const MatrixTH& pose, OAData::ProbeMode eMode)
{
    SCOPE_TRACE(t_, g_conductorLogger,
                "Detector::notifyStylus(fDate= " << fDate << ", ...,eMode= " << eMode << ")");
    if (!_pCB) {
        LOG4CPLUS_DEBUG(g_conductorLogger, kNoCoder);
        return;
    }
    double values[16];
    rowOrder(pose, values);
    // The true marks a valid pose, where sendFailed passes false through the same call.
    _pCB->onPose(true, fDate, values, eMode);
}

// Translates button events into the shot flags that onImages reads at the next pair. Button 1
// drives the measurements, while buttons 0 and 2 just log a probe event.
void Detector::onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onButton(id= " << id << ",...)");
    const std::uint32_t e1 = events.button[1], s1 = status.button[1];
    // A new shot starts when none is under way, so a click during a multi shot does not turn it
    // into a one shot.
    if (!_bOneShot && !_bMultiShot) {
        _bOneShot = e1 == BE_Clicked;
        if (!_bOneShot) {
            _bMultiShot = e1 == BE_Pressed;
            // Makes the first result of this multi shot reach the probe, whatever the visibility
            // was before.
            _bVisibilityPending = e1 == BE_Pressed;
        }
    }
    // The multi shot lasts as long as the status of button 1 is 0. The test also runs for the
    // event that started it, so a press arriving with another status ends at once.
    if (_bMultiShot) _bMultiShot = s1 == 0;
    if (events.button[0] == BE_Clicked) _pDetectorSP->logProbeEvent(false);
    if (events.button[2] == BE_Clicked) _pDetectorSP->logProbeEvent(true);
    // Comes last, when both flags have their final values for this event.
    _pDetectorSP->enableLogs(_bOneShot, _bMultiShot);
}

void Detector::onSensorFound()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onSensorFound()");
}

void Detector::onSensorFailed()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onSensorFailed()");
    // Results from before the failure must not be continued, so an unfinished shot is dropped and
    // has to be started again.
    reset();
}

void Detector::onSensorDataKnown(bool)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onSensorDataKnown()");
}

void Detector::onSensorDataSaved()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onSensorDataSaved()");
}

void Detector::onSensorDataError()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onSensorDataError()");
}

void Detector::onProbeStreamOpened(bool)
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onProbeStreamOpened()");
}

void Detector::onVideoReady()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onVideoReady()");
}

void Detector::onVideoFailed()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onVideoFailed()");
    // Treated like a sensor failure: the series cannot go on with pairs from before the
    // interruption.
    reset();
}

void Detector::onChangeProbe()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onChangeProbe()");
    // Reads body, tip position and tip direction anew from _pProbe, as the processor works with
    // the data it was handed at the last reset.
    reset();
}

// Leaves the processor's state alone; taking the probe out of the search is done by removeProbe.
void Detector::onNoProbe()
{
    SCOPE_TRACE(t_, g_conductorLogger, "Detector::onNoProbe()");
}

}  // namespace oapm
