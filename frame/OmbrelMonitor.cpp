/*
 * Keeps the latest probe, tip, coordinate-system and sensor statuses and derives from them whether
 * an action may run. Setters of calibration inputs store their value and go through
 * determineAction, which works out one calibration state afresh; systemReadyFor reads that state
 * together with the raw statuses. Changed and sent marks record what the clients still have to be
 * told, until the matching Sent method is called. Warm-up notices leave through the callback,
 * which may be absent.
 */
#include "frame/OmbrelMonitor.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <chrono>
#include <ctime>

#include "frame/BackboneLogger.h"
#include "frame/LocalTime.h"
#include "platform/timekeep/WallClock.h"
#include "settings/OmbrelMonitorSettings.h"

namespace {

// The wall time of timekeep as local date and time, microseconds kept.
boost::posix_time::ptime localNow()
{
    const auto since = timekeep::wallNow().time_since_epoch();
    // localDateTime resolves whole seconds only, so the rest is split off and added back:
    // 12.345678 s becomes second 12 plus 345678 microseconds.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(since - seconds).count();
    return localDateTime(static_cast<std::time_t>(seconds.count())) +
           boost::posix_time::microseconds(micros);
}

bool isMonitorWarmingStatus(int s)
{
    return s == 10 || s == 11 || s == 12;
}

}  // namespace

OmbrelMonitor::OmbrelMonitor() = default;

OmbrelMonitor::~OmbrelMonitor() = default;

void OmbrelMonitor::init(OmbrelMonitorSettings& settings)
{
    _maxStereoCalibLife = settings._maxStereoCalibLife;
    _imageCompressionMode = static_cast<ICompressionMode>(settings._imageCompressionMode);
    _bAllowWarmingMeasure = settings._bAllowWarmingMeasure;
    // Forgets the last notice, so the next addAcqData call reports at once instead of waiting out
    // the 30 seconds.
    _lastWarming = boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    // A date that came before these settings was judged by the former calibration life, so it is
    // evaluated again.
    if (!_calibrationDate.is_not_a_date_time()) setCalibrationData(_calibrationDate);
}

void OmbrelMonitor::setProbeStatus(StatusData::ProbeStatus status)
{
    // The comparison must come before the store, or the two values would always be equal.
    _bProbeStatusChanged = status != _probeStatus;
    _probeStatus = status;
    if (_bProbeStatusChanged) _bProbeStatusSent = false;
}

void OmbrelMonitor::setProbeDetected(StatusData::ProbeDetectStatus status)
{
    _bProbeDetectChanged = status != _probeDetectStatus;
    _probeDetectStatus = status;
    if (_bProbeDetectChanged) _bProbeDetectSent = false;
}

void OmbrelMonitor::setTipStatus(StatusData::TipStatus status)
{
    _tipStatus = status;
    if (status != 0) return;
    // Marked as changed only if a detection status was really set, so repeated reports of no tip
    // do not clear the sent mark again.
    _bProbeDetectChanged = _probeDetectStatus != 0;
    _probeDetectStatus = StatusData::ProbeDetectNone;
    if (_bProbeDetectChanged) _bProbeDetectSent = false;
}

void OmbrelMonitor::setCSStatus(StatusData::CSStatus status)
{
    _bCSChanged = status != _csStatus;
    _csStatus = status;
    if (_bCSChanged) _bCSSent = false;
}

void OmbrelMonitor::setCSNbIdent(unsigned short count)
{
    // Status and count share one mark. Keeping its earlier value stops an equal count from hiding
    // a status change set just before.
    _bCSChanged = _bCSChanged || count != _csNbIdent;
    _csNbIdent = count;
    if (_bCSChanged) _bCSSent = false;
}

void OmbrelMonitor::setProbeStatusSent()
{
    _bProbeStatusSent = true;
    _bProbeStatusChanged = false;
}

void OmbrelMonitor::setProbeDetectStatusSent()
{
    _bProbeDetectSent = true;
    _bProbeDetectChanged = false;
}

void OmbrelMonitor::setCSStatusSent()
{
    _bCSSent = true;
    _bCSChanged = false;
}

void OmbrelMonitor::setSensorStatus(StatusData::SensorStatus status, double)
{
    _sensorStatus = status;
    switch (static_cast<int>(status)) {
        case 1:
        case 3:
        case 6:
        case 7:
        case 8:
        case 9:
            // These statuses are stored, but the calibration state keeps its last result.
            return;
        default:
            determineAction();
    }
}

void OmbrelMonitor::setCalibrationData(const boost::posix_time::ptime& date)
{
    LOG4CPLUS_INFO(g_backboneLogger,
                   "Calibration date is " << boost::posix_time::to_simple_string(date));
    _calibrationDate = date;
    determineAction();
}

void OmbrelMonitor::setTxTypeCompatible(bool compatible)
{
    _bTxTypeCompatible = compatible;
    determineAction();
}

void OmbrelMonitor::setUserTxTrajChecksum(unsigned short checksum)
{
    _userTrajChecksum = checksum;
    // Whichever checksum arrives second starts the evaluation; until then the other one is still
    // -1.
    if (_settingsTrajChecksum >= 0) determineAction();
}

void OmbrelMonitor::setSettingsTrajChecksum(unsigned short checksum)
{
    _settingsTrajChecksum = checksum;
    if (_userTrajChecksum >= 0) determineAction();
}

void OmbrelMonitor::determineAction()
{
    // The tests below run in order of precedence and the first that applies decides the state. The
    // previous state is kept so that a message is logged on entering a state, not at each
    // evaluation.
    const int previous = _calibrationState;
    _calibrationState = CalibOk;
    const boost::posix_time::ptime now = localNow();

    if (!_bTxTypeCompatible) {
        _calibrationState = CalibIncompatible;
        if (previous != CalibIncompatible)
            LOG4CPLUS_INFO(
                g_backboneLogger,
                "Calibration type not compatible with current temperature compensation ");
        return;
    }
    const int s = _sensorStatus;
    if (s == 13 || s == 14) {
        _calibrationState = CalibSensorStatus;
        return;
    }
    if (_userTrajChecksum != _settingsTrajChecksum) {
        _calibrationState = CalibTrajectory;
        return;
    }
    // Without a date the age cannot be judged, and the state stays CalibOk.
    if (_calibrationDate.is_not_a_date_time()) return;
    // Calendar days count, not hours: with a life of 5, a date 5 days back still passes and one 6
    // days back gives CalibTooOld.
    const long ageDays = (now.date() - _calibrationDate.date()).days();
    if (ageDays > _maxStereoCalibLife) {
        _calibrationState = CalibTooOld;
        if (previous != CalibTooOld)
            LOG4CPLUS_INFO(g_backboneLogger,
                           "Calibration date older than days : " << _maxStereoCalibLife);
    }
}

bool OmbrelMonitor::sensorReady() const
{
    const int s = _sensorStatus;
    // Statuses above 12 are ready in any case, 10 to 12 only if the settings allow measuring
    // during warm-up.
    return s > 12 || (_bAllowWarmingMeasure && isMonitorWarmingStatus(s));
}

bool OmbrelMonitor::systemReadyFor(OAData::Actions action) const
{
    const int s = _sensorStatus;
    // Incompatibility is the one calibration state that blocks actions here; CalibTooOld and
    // CalibTrajectory do not.
    const bool compatible = _calibrationState != CalibIncompatible;
    switch (static_cast<int>(action)) {
        case 1:
            return sensorReady();
        case 2:
        case 3:
            return sensorReady() && _probeStatus == 13 && _tipStatus != 0 && compatible;
        case 4:
        case 5:
            return sensorReady() && _csStatus != 0 && compatible;
        case 7:
            return compatible && sensorReady();
        case 9:
            // Warming statuses 10 to 12 are enough here, whatever the settings allow.
            return s >= 10;
        case 10:
        case 11:
        case 12:
            return (s > 12 && compatible) || (_bAllowWarmingMeasure && isMonitorWarmingStatus(s));
        default:  // 6, 8 and any other value
            return true;
    }
}

void OmbrelMonitor::addAcqData(long seconds)
{
    const boost::posix_time::ptime now = localNow();
    if (seconds < 1) {
        _lastWarming = now;
        if (_callback) _callback->onTemperatureInfo();
        return;
    }
    // The first notice passes because no time is stored yet; a call exactly 30 seconds after the
    // last one is still held back.
    if (!_lastWarming.is_not_a_date_time() && now - _lastWarming <= boost::posix_time::seconds(30))
        return;
    _lastWarming = now;
    // Rounds up, so 60 seconds give 1 minute, 61 give 2, and 0 is never reported while time
    // remains.
    if (_callback) _callback->onWarming(static_cast<int>((seconds + 59) / 60));
}
