/*
 * Runs the operator's side of a stereo calibration as a state machine held in _eStatus: 8 until a
 * mode is chosen, 0 while measuring, 1 and 2 for the computation and its result, 3 to 5 for the
 * save, 6 for refused settings, 7 once ended. onSetMode() checks the files through trajectoryOk(),
 * loads bars and targets through init(), and enters state 0 through reset(), suspended until the
 * operator resumes. suspend() handles pauses and the active-time clock, for the operator and for
 * video loss alike. After end(), the operator's calls return at once.
 */
#include "server/conductor/modules/StereoCalib.h"

#include <boost/make_shared.hpp>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <limits>

#include "comm/doortalk/StereoCalibToUCB.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "platform/timekeep/Clock.h"
#include "scalebar/ScaleBar.h"
#include "sensor/CamData.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDesc.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/SBTargetsColl.h"
#include "server/conductor/modules/StereoCalibSP.h"
#include "settings/Detector2DSettings.h"
#include "support/admin/FileTools.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "StereoCalib"

namespace oapm {

namespace {

// An existing file, opened; false for an empty, badly formed or missing path
// (an invalid name raises an Error that logs itself).
bool openTrajectory(const std::string& path, std::ifstream& file)
{
    if (path.empty()) return false;
    try {
        if (!admin::exist(path)) return false;
    } catch (const std::exception&) {
        return false;
    }
    file.open(path, std::ios::binary);
    return file.is_open();
}

double nowMs() { return timekeep::Clock::instance().nowMs(); }

// A name that exist() raises on counts as absent, both for callers that need the file and for
// those that need the name to be free.
bool pathExists(const std::string& path)
{
    try {
        return admin::exist(path);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool StereoCalib::isTrajectoryValid(const std::string& path, boost::array<double, 10>& volume)
{
    std::ifstream file;
    if (!openTrajectory(path, file)) return false;
    try {
        SBTargetsColl coll;
        file >> coll;
        volume = coll.getUserVolume();
        // The sum is taken over the parsed values, not over the file's text.
        const unsigned short computed = coll.computeChecksum();
        // Tested before the checksum, so a file without targets is logged as having no data
        // whatever its stored sum is.
        if (coll.size() == 0) {
            LOG4CPLUS_WARN(g_conductorLogger, "No data in Trajectory " << path);
            return false;
        }
        if (computed != coll.getChecksum()) {
            LOG4CPLUS_ERROR(g_conductorLogger, "Bad Trajectory Checksum for " << path);
            LOG4CPLUS_TRACE(g_conductorLogger, "Bad Checksum (" << coll.getChecksum() << " instead of "
                                                                << computed << " in Trajectory "
                                                                << path);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_conductorLogger, "Error reading Trajectory file " << path);
        return false;
    }
}

// 0 can also be the CRC of a readable file, so a caller cannot tell failure from that value alone.
unsigned short StereoCalib::computeTrajectoryChecksum(const std::string& path)
{
    std::ifstream file;
    if (!openTrajectory(path, file)) return 0;
    try {
        SBTargetsColl coll;
        file >> coll;
        return coll.computeChecksum();
    } catch (const std::exception&) {
        return 0;
    }
}

StereoCalib::StereoCalib(boost::shared_ptr<GearHub> devices, OmbrelDetection& detection,
                         VolumeChecker& volumeChecker,
                         boost::shared_ptr<oisa::StereoCalibToUCB> callback, bool revertY,
                         const Detector2DSettings& detector2D, const StereoCalibSettings& settings)
    : Action(std::move(devices)),
      _eGaussModelType(detector2D._eGaussModelType),
      _tStart(nowMs()),
      _oSettings(settings)
{
    // Created in the body, once the image lists, the dazzle flag and the last measure exist: _pSP
    // is declared before them, so an initialiser would hand them over unconstructed. report()
    // reads these members after each processed pair.
    _pSP = boost::make_shared<StereoCalibSP>(detection, volumeChecker, _v2DTImg0, _v2DTImg1,
                                             _bDazzled, _oLastMeasure, false);
    _pSP->setBinaryThreshold(detector2D._binaryThreshold);
    _pCB = std::move(callback);
    _pSP->revertCameraY(revertY);
    if (_pCB) _pCB->onStart();
    OmbrelSurvey::getInstance().startItemLog(OmbrelSurvey::STEREO_CALIBRATION);
    _bSensorReady = true;
    _bSuspended = true;
}

StereoCalib::~StereoCalib() = default;

// Milliseconds in, seconds out: a start of 1000 read at 3500 gives 2.5.
double StereoCalib::elapsed(double startMs) { return (nowMs() - startMs) * 0.001; }

// The state changes first, so whatever the next two calls set off already finds the action ended
// and canBeDestroyed() true.
void StereoCalib::end(int next)
{
    _eStatus = 7;
    OmbrelSurvey::getInstance().stopItemLog(OmbrelSurvey::STEREO_CALIBRATION);
    autoDestroy(next);
}

// `volume` is touched only by the last step, so a refusal over the bar files or the mode leaves
// the caller's values as they were.
bool StereoCalib::trajectoryOk(const StereoCalibSettings& settings,
                               boost::array<double, 10>& volume, OAData::SensorCalibMode mode)
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalib::trajectoryOk ");
    if (pathExists(settings._sbName)) return false;
    const std::string xy = settings.buildXYName();
    const std::string z = settings.buildZName();
    if (!pathExists(xy) || !pathExists(z)) return false;
    try {
        // The bar is thrown away; all that counts is whether restore() raises on either file.
        // init() reads both again for the processor.
        sbc::ScaleBar bar;
        bar.restore(xy);
        bar.restore(z);
    } catch (const std::exception&) {
        return false;
    }
    // A free calibration has no trajectory to approve, so the answer is false even with good bar
    // files; callers then go by _bAllowFreeCalib.
    if (mode == OAData::NoTrajectory) return false;
    try {
        return isTrajectoryValid(settings._sTrajectoryFullPath, volume);
    } catch (...) {
        return false;
    }
}

// Hands settings, volume, bars and targets to the processor, stopping at the first problem with
// its code in `error`. In a trajectory mode trajectoryOk() has already looked at the bar files: a
// missing Z file gives 8 there, while the same file missing in a free calibration gives 5. It can
// run again on new settings, so each part replaces what an earlier run left.
bool StereoCalib::init(const StereoCalibSettings& settings, StereoCalibData::Error& error)
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalib::init ");
    _pSP->estimateOpticalCenters(settings._estimateOpticalCenters);
    _pSP->setAcqCountToResign(settings._maxTryCount);
    _pSP->setThresholds(settings._epipolarRmsThreshold, settings._metricRmsThreshold);
    _pSP->setVolumePercentage(0.95);
    _pSP->setWeights(settings._epipolarWeight, settings._metricWeight);

    // Stays all zero in a free calibration, and is passed to the processor like that.
    boost::array<double, 10> volume{};
    bool trajOk = false;
    if (_eMode != OAData::NoTrajectory) {
        try {
            trajOk = trajectoryOk(settings, volume, _eMode);
        } catch (...) {
            LOG4CPLUS_ERROR(g_conductorLogger, "StereoCalib::init Error evaluating trajectory Ok!");
            trajOk = false;
        }
    }
    if (_eMode != OAData::NoTrajectory && !trajOk) {
        error = static_cast<StereoCalibData::Error>(8);
        return false;
    }
    if (_eMode == OAData::NoTrajectory && !settings._bAllowFreeCalib) {
        error = static_cast<StereoCalibData::Error>(7);
        return false;
    }
    LOG4CPLUS_INFO(g_conductorLogger, "StereoCalib::init with mode "
                                          << _eMode << " and bTrajectoryOk " << (trajOk ? 1 : 0)
                                          << " and _bAllowFreeCalib "
                                          << (settings._bAllowFreeCalib ? 1 : 0));
    _pSP->setCalibVolume(volume);
    if (pathExists(settings._sbName)) {
        error = static_cast<StereoCalibData::Error>(4);
        return false;
    }
    const std::string xy = settings.buildXYName();
    const std::string z = settings.buildZName();
    if (!pathExists(xy) || !pathExists(z)) {
        error = static_cast<StereoCalibData::Error>(5);
        return false;
    }
    try {
        // Without this a second init(), after a change of mode or settings, would add the two bars
        // to those already held.
        _pSP->clearScaleBars();
        sbc::ScaleBar xyBar;
        xyBar.restore(xy);
        _pSP->addScaleBar(xyBar, settings._xySbDetectionCount);
        sbc::ScaleBar zBar;
        zBar.restore(z);
        _pSP->addScaleBar(zBar, settings._zSbDetectionCount);
    } catch (const Error& e) {
        error = static_cast<StereoCalibData::Error>(6);
        LOG4CPLUS_ERROR(g_conductorLogger, e.what());
        return false;
    }
    if (_eMode == OAData::NoTrajectory) {
        // A trajectory of an earlier mode choice is not followed any more.
        _bHasTrajectory = false;
        _oTargetsColl = SBTargetsColl();
        _pSP->setTrajectory(nullptr);
        return true;
    }
    // trajectoryOk() parsed the file into a temporary collection; this second read fills the one
    // the processor follows.
    std::ifstream file(settings._sTrajectoryFullPath);
    if (!file.is_open()) {
        LOG4CPLUS_WARN(g_conductorLogger,
                       "Could not load SB trajectory " << settings._sTrajectoryFullPath);
        _bHasTrajectory = false;
        return true;
    }
    try {
        file >> _oTargetsColl;
        // The processor gets the address of the member, not a collection of its own, so the
        // targets and cursor that report() reads are the ones it was given.
        _pSP->setTrajectory(&_oTargetsColl);
        _bHasTrajectory = true;
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "Loading SB trajectory ");
        _bHasTrajectory = false;
    }
    return true;
}

// A refused trajectory falls back to a free calibration when the settings allow one, and ends the
// action with error 7 when they do not. The mode reported by onModeSet may therefore differ from
// the one requested.
void StereoCalib::onSetMode(OAData::SensorCalibMode mode)
{
    if (_eStatus == 7) {
        LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalib::onSetMode ignored, the action has ended");
        return;
    }
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalib::onSetMode " << mode);
    boost::array<double, 10> volume{};
    bool ok = false;
    try {
        ok = trajectoryOk(_oSettings, volume, mode);
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "Error evaluating trajectory Ok!");
        ok = false;
    }
    if (ok) {
        _eMode = mode;
    } else if (_oSettings._bAllowFreeCalib) {
        // A file refused for its checksum has already filled the volume, so it is cleared before
        // the free calibration takes it.
        volume = boost::array<double, 10>{};
        _eMode = OAData::NoTrajectory;
    } else {
        if (_pCB) _pCB->onError(static_cast<StereoCalibData::Error>(7));
        end(0);
        return;
    }
    _pSP->setCalibVolume(volume);
    if (_eMode != OAData::NoTrajectory) _pSP->disableVolumeLimits();
    StereoCalibData::Error error = StereoCalibData::NoError;
    if (!init(_oSettings, error)) {
        _eStatus = 6;
        LOG4CPLUS_TRACE(g_conductorLogger, "Stereo Calib onSetMode error " << error);
        if (_pCB) _pCB->onError(error);
        end(0);
        return;
    }
    // Smallest box around both cubes of every target, for onModeSet. The start values are reversed
    // extremes, so the first cube replaces them; lowest() is needed since min() of a double is a
    // tiny positive number. With no targets lo stays above hi.
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::numeric_limits<double>::max();
        hi[i] = std::numeric_limits<double>::lowest();
    }
    for (unsigned int t = 0; t < _oTargetsColl.size(); ++t) {
        const SBTarget& target = _oTargetsColl[t];
        const std::int32_t* centres[2] = {target._aBox1Center, target._aBox2Center};
        const std::int32_t edges[2] = {target._nBox1Size, target._nBox2Size};
        for (int b = 0; b < 2; ++b) {
            // Integer half, rounded down: centre 100 with edge 25 spans 88 to 112, whereas the
            // isPtInsideBox tests round up and reach 113.
            const std::int32_t half = edges[b] / 2;
            for (int i = 0; i < 3; ++i) {
                hi[i] = std::max(hi[i], static_cast<double>(centres[b][i] + half));
                lo[i] = std::min(lo[i], static_cast<double>(centres[b][i] - half));
            }
        }
    }
    if (_pCB) {
        _pCB->onModeSet(_eMode, lo, hi);
        _pCB->onInfo(volume[9]);
    }
    reset();
    _nCurBar = 0;
    if (_pCB) _pCB->onChangeBar(_pSP->getXYScaleBarId(), 0);
}

// Restarts the measuring and leaves the action suspended in state 0. _nCurBar is not touched:
// callers that go back to the XY bar set it and announce it themselves.
void StereoCalib::reset()
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalib::reset ");
    try {
        // Caught just below: without a sensor the processor is not initialised with camera data,
        // yet the action still reaches state 0.
        if (!_pGearHub || !_pGearHub->getSDC()) CONDUCTOR_THROW("no sensor data coder");
        // Minimum and maximum start equal, so the drift onImages() watches is counted from this
        // reset.
        for (unsigned char c = 0; c < 2; ++c)
            _aTempMin[c] = _aTempMax[c] = _pGearHub->getCurrentTemperature(c);
        const boost::shared_ptr<SensorDataCoder> sdc = _pGearHub->getSDC();
        SensorDesc desc = sdc->getSensorDescription();
        CamData cam0 = sdc->getCameraData(CamIdx0);
        CamData cam1 = sdc->getCameraData(CamIdx1);
        _pSP->initialize(cam0, cam1, desc, _eGaussModelType);
        if (_eMode != OAData::NoTrajectory) _pSP->disableVolumeLimits();
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "Could not reset StereoCalib (sbcInitialize error), "
                                           "ignore if no sensor is connected");
    }
    _pSP->init();
    _eStatus = 0;
    _bSuspended = true;
}

void StereoCalib::resetCurrent()
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalib::resetCurrent");
    reset();
}

// Suspending is always let through by the monitor, resuming only when the system is ready. Total
// time runs from the first resume and includes pauses; active time does not. Resumed at 0 s,
// paused at 20, resumed at 30 and changing bar at 50, the XY bar gets 50 s in total and 40 active.
void StereoCalib::suspend(bool bSuspend)
{
    _bAutoSuspended = false;
    if (bSuspend || OmbrelMonitor::getInstance().systemReadyFor(OAData::StereoCalib)) {
        if (_bSensorReady || !_bSuspended) _bSuspended = bSuspend;
    }
    if (bSuspend) {
        if (_pTimer) {
            (_nCurBar == 0 ? _dXYActiveTime : _dZActiveTime) += elapsed(*_pTimer);
            _pTimer.reset();
        }
    } else {
        if (!_bStarted) {
            _tStart = nowMs();
            _bStarted = true;
        }
        _pTimer.reset(new double(nowMs()));
    }
    // Sends the flag as it now stands, not the request, so a refused resume is shown as still
    // suspended.
    if (_pCB) _pCB->onSuspended(_bSuspended);
}

void StereoCalib::onSuspend()
{
    if (_eStatus == 7) {
        LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalib::onSuspend ignored, the action has ended");
        return;
    }
    suspend(!_bSuspended);
}

void StereoCalib::onAbort()
{
    // onSensorDataSaved() passes through state 4 on the way to its own end(), so an abort coming
    // from inside its onSaved callback must not end the action first.
    if (_eStatus == 4 || _eStatus == 7) return;
    end(0);
}

void StereoCalib::onReset()
{
    if (_eStatus == 7) {
        LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalib::onReset ignored, the action has ended");
        return;
    }
    // Noted before resetCurrent(), which puts the state back to 0. Only a reset from a computed
    // result returns to the XY bar; during measuring the current bar is kept.
    const bool wasComputed = _eStatus == 2;
    resetCurrent();
    if (_pCB) _pCB->onResetDone(_bSuspended);
    if (wasComputed) {
        _nCurBar = 0;
        if (_pCB) _pCB->onChangeBar(_pSP->getXYScaleBarId(), 0);
    }
}

void StereoCalib::changeSettings(bool revertY, const Detector2DSettings& detector2D,
                                 const StereoCalibSettings& settings)
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalib::changeSettings " << _pSP->state());
    if (_eStatus == 7) return;
    _oSettings = settings;
    // Relies on the order of the processor's states: from Acquired on, the measures are complete
    // and keep the settings they were taken with. _oSettings has already been replaced.
    if (_pSP->state() >= SensorProcessor::Acquired) return;
    _eGaussModelType = detector2D._eGaussModelType;
    _pSP->setBinaryThreshold(detector2D._binaryThreshold);
    _pSP->revertCameraY(revertY);
    StereoCalibData::Error error = StereoCalibData::NoError;
    if (init(_oSettings, error)) {
        reset();
        _nCurBar = 0;
        if (_pCB) {
            // init() keeps its volume in a local, so the value is read back from the processor.
            _pCB->onInfo(_pSP->getCalibVolume()[9]);
            _pCB->onChangeBar(_pSP->getXYScaleBarId(), 0);
        }
    } else {
        _eStatus = 6;
        LOG4CPLUS_TRACE(g_conductorLogger, "Stereo Calib error " << error);
        if (_pCB) _pCB->onError(error);
        end(0);
    }
    _bSuspended = true;
}

void StereoCalib::onVideoReady()
{
    if (OmbrelMonitor::getInstance().systemReadyFor(OAData::StereoCalib)) _bSensorReady = true;
    // Resumes only a pause that onVideoFailed() made; one the operator asked for stays.
    if (_bAutoSuspended && _bSensorReady) {
        _bAutoSuspended = false;
        suspend(false);
    }
}

void StereoCalib::onSensorDataKnown(bool) { onVideoReady(); }

void StereoCalib::onVideoFailed()
{
    _bSensorReady = false;
    if (_eStatus == 0 && !_bSuspended) {
        suspend(true);
        // Set after suspend(), which clears this flag on every call; the other way round the
        // action would never resume by itself.
        _bAutoSuspended = true;
    }
}

void StereoCalib::onSensorFailed()
{
    onVideoFailed();
    // The answer to a save can no longer be expected, so it is reported as failed. Leaving state 3
    // also makes a late onSensorDataSaved() or onSensorDataError() do nothing.
    if (_eStatus == 3) {
        _eStatus = 5;
        if (_pCB) _pCB->onSaved(false);
    }
}

// State 5 is left out: after a failed save the computed result stays available for another
// onSave().
bool StereoCalib::canBeDestroyed() const
{
    return _eStatus == 4 || _eStatus == 6 || _eStatus == 7;
}

void StereoCalib::clearCB(bool bEnd)
{
    // onEnd goes out before the pointer is dropped; from then on every `if (_pCB)` is false and
    // the action runs silently.
    if (bEnd && _pCB) _pCB->onEnd();
    _pCB.reset();
}

void StereoCalib::setProbe(boost::shared_ptr<RBProbe> probe) { Action::setProbe(std::move(probe)); }

}  // namespace oapm
