// The stereo calibration module's image pairs, computation, result files,
// usage history and save into the sensor.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <iomanip>
#include <sstream>

#include "acquisition/grabmaster/GrabMaster.h"
#include "comm/doortalk/StereoCalibToUCB.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "platform/timekeep/Clock.h"
#include "sensor/CamData.h"
#include "sensor/SensorDataCoder.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/HistoryUseLog.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/StereoCalib.h"
#include "server/conductor/modules/StereoCalibSP.h"
#include "vision/sightkit/Serializer.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "StereoCalib"

namespace oapm {

namespace {

double clockMs() { return timekeep::Clock::instance().nowMs(); }

// Three decimals, padded or rounded: 2.5 becomes "2.500" and 0.12345 becomes "0.123".
std::string fixed3(double value)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(3) << value;
    return out.str();
}

// The vector needs its three elements beforehand, as getPt3D() writes straight into them. `obs`
// picks the observation and `tgt` the end of the bar.
Vector point3D(const OSBMeasure& measure, unsigned int obs, unsigned char tgt)
{
    Vector p(3);
    measure.getPt3D(obs, tgt, p[0], p[1], p[2]);
    return p;
}

}  // namespace

// The line puts no separator between the first field and the outcome, which is why callers pass
// outcomes that begin with ";". Total (tt) and active (et) times are in seconds, both bars added
// together.
std::string StereoCalib::historyLine(const std::string& outcome) const
{
    using conductor::historyField;
    const std::string id = _pSP->getXYScaleBarId();
    // Drops the last six characters of the id: "BAR1000-00042" gives "BAR1000". An id of six
    // characters or fewer is kept whole, which also keeps the unsigned subtraction from wrapping.
    const std::string bar = id.size() > 6 ? id.substr(0, id.size() - 6) : id;
    const bool computed = _pSP->state() == SensorProcessor::Computed;
    const std::string ep = computed ? fixed3(_pSP->getEpipolarRMS()) : std::string();
    const std::string me = computed ? fixed3(_pSP->getMetricRMS()) : std::string();
    std::string line = historyField("StereoCalib", 15) + historyField(outcome, 20) + ";sb=;" +
                       historyField(bar, 30) + ";" + "ep=;" + historyField(ep, 10) + ";" +
                       "me=;" + historyField(me, 10) + ";" + "tt=;" +
                       historyField(fixed3(_dXYTime + _dZTime), 10) + ";" + "et=;" +
                       historyField(fixed3(_dXYActiveTime + _dZActiveTime), 10) + ";" +
                       "vol=;" + historyField(fixed3(_pSP->getCalibVolume()[9]), 10) + ";";
    return line;
}

// Starts again from the XY bar, suspended. onReset() returns to that bar only from a computed
// result, and the callers come here while still measuring, so the bar is set and announced here.
void StereoCalib::restartAfter(StereoCalibData::Error error)
{
    if (_pCB) _pCB->onError(error);
    onReset();
    _nCurBar = 0;
    if (_pCB) _pCB->onChangeBar(_pSP->getXYScaleBarId(), 0);
}

// Takes each image pair through the same order: readiness, temperatures, drift, then the measure
// itself. An exception that gets past the inner handlers is logged and ends the action with
// OAData::Error.
void StereoCalib::onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                           const ImageSample& image1)
{
    if (_eStatus == 8) return;
    try {
        // This pause is not marked as automatic, so onVideoReady() does not lift it; the operator
        // has to resume.
        if (_eStatus == 0 && !_bSuspended &&
            !OmbrelMonitor::getInstance().systemReadyFor(OAData::StereoCalib)) {
            suspend(true);
            if (_pCB) _pCB->onError(static_cast<StereoCalibData::Error>(3));
        }
        // Followed in every state but 8, paused or not, so a drift during a pause counts and
        // onSave() can log the range up to the save.
        if (_pGearHub) {
            for (unsigned char c = 0; c < 2; ++c) {
                const double t = _pGearHub->getCurrentTemperature(c);
                if (t < _aTempMin[c]) _aTempMin[c] = t;
                if (t > _aTempMax[c]) _aTempMax[c] = t;
            }
        }
        // Reaching the limit is enough: with the limit at 2.0, camera 0 going from 20.5 to 22.5
        // restarts the measuring even if camera 1 has not moved. Once all measures are acquired, a
        // drift no longer matters here.
        if (_eStatus == 0 && (_aTempMax[0] - _aTempMin[0] >= _dMaxTempRange ||
                              _aTempMax[1] - _aTempMin[1] >= _dMaxTempRange)) {
            LOG4CPLUS_ERROR(g_conductorLogger,
                            "StereoCalib Temperature over valid range  "
                                << _dMaxTempRange << " cam0 [" << _aTempMin[0] << ","
                                << _aTempMax[0] << "]" << " cam1 [" << _aTempMin[1] << ","
                                << _aTempMax[1] << "]");
            restartAfter(static_cast<StereoCalibData::Error>(9));
        }
        // Both checks above leave the action suspended, so the pair that set one off is not
        // measured.
        if (!_bSuspended && _eStatus == 0) {
            bool processed = false;
            SensorProcessor::ProcessResult r = SensorProcessor::Initialized;
            // A raise in process() costs only this pair: `processed` stays false, `r` is not
            // looked at and the next pair is tried.
            try {
                r = _pSP->process(params, image0, image1);
                processed = true;
            } catch (...) {
            }
            if (processed) {
                switch (r) {
                    case SensorProcessor::AgainSuccess:
                    case SensorProcessor::AgainFailed:
                        report(r);
                        break;
                    case SensorProcessor::Cancelled:
                        restartAfter(static_cast<StereoCalibData::Error>(0));
                        break;
                    case SensorProcessor::Acquired:
                        // Runs to its end inside this call, so no further pair is handled until
                        // the result is known.
                        compute();
                        break;
                    default:
                        break;
                }
            }
        }
        if (_pSP->shutterChanged()) {
            LOG4CPLUS_DEBUG(g_conductorLogger, "setDefaultStreamingParams : stereo calib shutter change");
            if (_pGearHub && _pGearHub->getVideoGrabber())
                _pGearHub->getVideoGrabber()->setDefaultStreamingParams(params);
        }
    } catch (const Error& e) {
        _sError = e.what();
        // compute() has the grabber ignore acquisition timeouts and may raise before it turns them
        // on again, so that is done here.
        if (_pGearHub && _pGearHub->getVideoGrabber() &&
            _pGearHub->getVideoGrabber()->isAcqTimeoutIgnored())
            _pGearHub->getVideoGrabber()->ignoreAcqTimeout(false);
        LOG4CPLUS_ERROR(g_conductorLogger, " StereoCalib Error : " << e.what());
        // A callback may already have ended the action; a second end() would post it twice.
        if (_eStatus != 7) end(OAData::Error);
    } catch (...) {
        if (_pGearHub && _pGearHub->getVideoGrabber() &&
            _pGearHub->getVideoGrabber()->isAcqTimeoutIgnored())
            _pGearHub->getVideoGrabber()->ignoreAcqTimeout(false);
        LOG4CPLUS_ERROR(g_conductorLogger, " StereoCalib Error : unknown");
        if (_eStatus != 7) end(OAData::Error);
    }
}

// Tells the operator how the last pair went: overall progress in a free calibration, and the
// current target with its boxes and bar ends along a trajectory. It also moves on from the XY to
// the Z bar, so it has to run after rejected pairs as well as accepted ones.
void StereoCalib::report(int result)
{
    try {
        const bool accepted = result == SensorProcessor::AgainSuccess;
        if (_oTargetsColl.size() == 0) {
            if (_pCB)
                _pCB->onProgress(_pSP->progress(), accepted, _v2DTImg0, _v2DTImg1, _bDazzled);
        } else {
            unsigned int idx = _oTargetsColl.getCurTargetIdx();
            // The cursor equals size() once the last target is complete; the last target is then
            // shown instead of reading past the end.
            if (idx >= _oTargetsColl.size()) idx = _oTargetsColl.size() - 1;
            const SBTarget& target = _oTargetsColl[idx];
            // Feeds the target's percentage, which is cut off and not rounded: 3 measures out of 8
            // give 37.5 and are sent as 37.
            const unsigned int n = _oTargetsColl.getNbMeasuresInCurTarget();
            // A target asking for no measure is complete.
            const unsigned int p =
                target._nNbMeasures > 0
                    ? static_cast<unsigned int>(n * 100.0 / target._nNbMeasures)
                    : 100u;
            Vector a(3), b(3), c(3), d(3);
            if (accepted) {
                // a and d are the two ends of the longer observation, b and c those of the other.
                // With l = 1, a and d come from observation 1, and b and c from observation 0.
                const unsigned int l = _oTargetsColl.getLongestObs();
                a = point3D(_oLastMeasure, l, 0);
                b = point3D(_oLastMeasure, 1 - l, 0);
                c = point3D(_oLastMeasure, 1 - l, 1);
                d = point3D(_oLastMeasure, l, 1);
                // The boxes are in the central reference frame, so the points must be converted
                // before they are compared with them.
                _pSP->camToCentralRef(0, a, true);
                _pSP->camToCentralRef(0, b, true);
                _pSP->camToCentralRef(0, c, true);
                _pSP->camToCentralRef(0, d, true);
            }
            // Either end may be in either box, since the bar can be held both ways round. The
            // boxes are judged separately: with one end in place the operator sees one box reached
            // and the other not.
            const bool inBox1 =
                target.isPtInsideBox1(a[0], a[1], a[2]) || target.isPtInsideBox1(d[0], d[1], d[2]);
            const bool inBox2 =
                target.isPtInsideBox2(a[0], a[1], a[2]) || target.isPtInsideBox2(d[0], d[1], d[2]);
            const Vector box1(std::vector<double>{
                double(target._aBox1Center[0]), double(target._aBox1Center[1]),
                double(target._aBox1Center[2])}.data(), 3);
            const Vector box2(std::vector<double>{
                double(target._aBox2Center[0]), double(target._aBox2Center[1]),
                double(target._aBox2Center[2])}.data(), 3);
            // Has its own handler so that a failing callback does not skip the bar change below,
            // which the outer one would.
            try {
                if (_pCB)
                    _pCB->OnNewMeasure(accepted, static_cast<unsigned int>(_pSP->progress()), p,
                                       inBox1, box1, target._nBox1Size, inBox2, box2,
                                       target._nBox2Size, a, b, c, d, _bDazzled);
            } catch (...) {
            }
        }
        // The test on _nCurBar lets this happen once per run, even if changeBar() stays true for
        // later pairs.
        if (_pSP->changeBar() && _nCurBar < 1) {
            _nCurBar = 1;
            if (_pCB) _pCB->onChangeBar(_pSP->getZScaleBarId(), 1);
            // Closes the XY bar's two times and starts the Z bar's from now. Without the restarts,
            // compute() would count the XY time again as Z time.
            _dXYTime = elapsed(_tStart);
            _tStart = clockMs();
            if (_pTimer) _dXYActiveTime += elapsed(*_pTimer);
            _pTimer.reset(new double(clockMs()));
        }
    } catch (...) {
    }
}

// Both the result files and the save take their camera data from here, so they carry the same
// optical centres. The new centres go into the caller's objects.
void StereoCalib::cameraCopies(CamData& cam0, CamData& cam1) const
{
    const boost::shared_ptr<SensorDataCoder> sdc = _pGearHub ? _pGearHub->getSDC() : nullptr;
    if (!sdc) CONDUCTOR_THROW("no sensor data coder");
    cam0 = sdc->getCameraData(CamIdx0);
    cam1 = sdc->getCameraData(CamIdx1);
    if (_pSP->getEstimOpticalCentersStatus()) {
        CamData::Pair c0(0.0, 0.0), c1(0.0, 0.0);
        _pSP->getComputedOpticalCenter0(c0.get<0>(), c0.get<1>());
        _pSP->getComputedOpticalCenter1(c1.get<0>(), c1.get<1>());
        cam0.setUserROICamParam(c0);
        cam1.setUserROICamParam(c1);
    }
}

// Called only for a valid result. An error on the way goes up through compute() to onImages(),
// which ends the action.
void StereoCalib::writeResults()
{
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    Vector tx;
    _pSP->getComputedRigidTransfo(tx);
    vis::saveRigidTx(survey.getStereoCalibFilePath(), "0", tx);
    CamData cams[2];
    cameraCopies(cams[0], cams[1]);
    std::string paths[2];
    for (unsigned char c = 0; c < 2; ++c) {
        const CamData::Params corr = cams[c].getUserCamCorr();
        paths[c] = survey.getStereoCalibCamFilePath(c);
        vis::saveCamera(paths[c], "0", c == 0 ? "0" : "1", vis::FirstLightMode,
                        Vector(corr.data(), 10));
    }
    LOG4CPLUS_TRACE(g_conductorLogger,
                    "StereoCalib data saved to " << paths[0] << " and " << paths[1]);
}

void StereoCalib::compute()
{
    _eStatus = 1;
    // The Z bar's total time, counted from the bar change in report(); the active time follows
    // only if the clock is running.
    _dZTime = elapsed(_tStart);
    if (_pTimer) _dZActiveTime += elapsed(*_pTimer);
    if (_pTimer) _pTimer.reset(new double(clockMs()));
    _tStart = clockMs();
    if (_pCB) _pCB->onCompute();
    const boost::shared_ptr<grabMaster::GrabMaster> grabber =
        _pGearHub ? _pGearHub->getVideoGrabber() : nullptr;
    // Images are not taken in while process() blocks this call, so the grabber must not treat the
    // gap as a lost acquisition.
    if (grabber) grabber->ignoreAcqTimeout(true);
    const SensorProcessor::ProcessResult r2 = _pSP->process();
    if (r2 == SensorProcessor::Computed) {
        _eStatus = 2;
        const bool valid = _pSP->isValid();
        if (_pCB) _pCB->onDone(valid, _pSP->getCalibVolume()[9], valid ? _pSP->getMetricRMS() : 0.0);
        if (valid) {
            LOG4CPLUS_INFO(g_conductorLogger, "StereoCalib computed and valid.");
            // The line is built first but logged only after the files are written, so a failed
            // write leaves no ComputeSuccess in the history.
            const std::string line = historyLine(";ComputeSuccess");
            writeResults();
            HistoryUseLog::getInstance().Info(line);
        } else {
            LOG4CPLUS_WARN(g_conductorLogger, "StereoCalib computed but not valid !");
            HistoryUseLog::getInstance().Info(historyLine(";ComputeFailure"));
        }
    } else if (r2 == SensorProcessor::ComputeFailed) {
        HistoryUseLog::getInstance().Info(historyLine(";ComputeFailure"));
        if (_pCB) _pCB->onFailed();
    }
    if (grabber) grabber->ignoreAcqTimeout(false);
}

// Only starts the save: the outcome arrives later through onSensorDataSaved() or
// onSensorDataError(), or through onSensorFailed() if the sensor is lost meanwhile.
void StereoCalib::onSave(bool)
{
    if (_eStatus == 7) {
        LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalib::onSave ignored, the action has ended");
        return;
    }
    const boost::array<double, 10> volume = _pSP->getCalibVolume();
    Vector tx;
    _pSP->getComputedRigidTransfo(tx);
    boost::array<double, 6> transfo{};
    // Copies at most six values; a shorter transform leaves the rest at zero, so four values give
    // two trailing zeros.
    for (unsigned int i = 0; i < 6 && i < tx.size(); ++i) transfo[i] = tx[i];
    const boost::shared_ptr<SensorDataCoder> sdc = _pGearHub ? _pGearHub->getSDC() : nullptr;
    if (!sdc) CONDUCTOR_THROW("no sensor data coder");
    CamData cam0, cam1;
    cameraCopies(cam0, cam1);
    // Set after the steps that raise without a result or a coder, so these leave the state as it
    // was, and before saveUserTx(), since an answer is ignored in any state but 3.
    _eStatus = 3;
    LOG4CPLUS_DEBUG(g_conductorLogger, "Saving User Tx " << transfo[0] << " , " << transfo[1]
                                                         << " , " << transfo[2] << " , "
                                                         << transfo[3] << " , " << transfo[4]
                                                         << " , " << transfo[5]);
    const log4cplus::Logger status =
        log4cplus::Logger::getInstance("RodGauge.RodGaugeServer.CalibStatus");
    LOG4CPLUS_INFO(status, "Trajectory " << _oSettings._sTrajectoryFullPath);
    LOG4CPLUS_INFO(status, "Temperature camera 0 min : " << _aTempMin[0]
                                                         << ", max : " << _aTempMax[0]);
    LOG4CPLUS_INFO(status, "Temperature camera 1 min : " << _aTempMin[1]
                                                         << ", max : " << _aTempMax[1]);
    // Computed again from the file, as _oTargetsColl is emptied for a free calibration. An
    // unreadable file gives 0 and does not stop the save.
    const unsigned short checksum = computeTrajectoryChecksum(_oSettings._sTrajectoryFullPath);
    try {
        sdc->saveUserTx(transfo, _pSP->getTemperature0(), _pSP->getTemperature1(), volume,
                        _pSP->isTemperatureCorrectionEnabled(), cam0.getUserROICamParam(),
                        cam1.getUserROICamParam(), checksum);
    } catch (const std::exception& e) {
        // Refused at once (another read or write under way, no data handler).
        LOG4CPLUS_ERROR(g_conductorLogger, "StereoCalib save refused : " << e.what());
        _eStatus = 5;
        if (_pCB) _pCB->onSaved(false);
    }
}

void StereoCalib::onSensorDataSaved()
{
    // Drops an answer that no save of this action is waiting for, such as one arriving after
    // onSensorFailed() has reported the failure.
    if (_eStatus != 3) return;
    _eStatus = 4;
    if (_pCB) _pCB->onSaved(true);
    // The sensor already holds the result, so a history line that cannot be written is only logged
    // and the action still ends.
    try {
        HistoryUseLog::getInstance().Info(historyLine(";SaveSuccess"));
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "StereoCalib history line not written");
    }
    end(0);
}

void StereoCalib::onSensorDataError()
{
    if (_eStatus != 3) return;
    // The action does not end here: from state 5 the operator can save again, reset or abort.
    _eStatus = 5;
    if (_pCB) _pCB->onSaved(false);
    try {
        HistoryUseLog::getInstance().Info(historyLine(";SaveFailure"));
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "StereoCalib history line not written");
    }
}

}  // namespace oapm
