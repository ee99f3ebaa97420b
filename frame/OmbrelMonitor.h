#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "comm/doortalk/OAData.h"
#include "comm/doortalk/StatusData.h"
#include "platform/pixops/ICompressionMode.h"

class OmbrelMonitorSettings;

namespace Loki {
template <class T>
struct CreateUsingNew;
}

// Receiver of the monitor's events (the application core). The monitor
// itself sends only onTemperatureInfo and onWarming.
class OmbrelMonitorCB {
public:
    OmbrelMonitorCB() = default;
    OmbrelMonitorCB(const OmbrelMonitorCB&) = default;
    OmbrelMonitorCB& operator=(const OmbrelMonitorCB&) = default;

    // The sensor has finished warming up.
    virtual void onTemperatureInfo() = 0;
    virtual void onAdvice(OAData::OAMessages message, const std::string& text) = 0;
    virtual void onRequire(OAData::OAMessages message, const std::string& text) = 0;
    // The sensor warms up; minutes left.
    virtual void onWarming(int minutes) = 0;

protected:
    ~OmbrelMonitorCB() = default;
};

// The state of the system as the clients are told it: the probe, probe
// detection and coordinate-system statuses with their changed and sent
// marks, the tip and sensor statuses, the evaluation of the stereo
// calibration, the readiness for each action and the pacing of the warm-up
// notices. "Now" is the wall time of timekeep (local time). Server main
// thread only.
class OmbrelMonitor {
public:
    // Result of the last calibration evaluation.
    enum CalibrationState {
        CalibOk = 0,
        CalibTooOld = 1,        // older than the calibration life
        CalibSensorStatus = 2,  // sensor status 13 or 14
        CalibTrajectory = 3,    // the two trajectory checksums differ
        CalibIncompatible = 4,  // type not suited to the temperature compensation
    };

    // Made on first use, destroyed at process exit; afterwards a call
    // throws std::logic_error "Dead Reference Detected".
    static OmbrelMonitor& getInstance();

    OmbrelMonitor(const OmbrelMonitor& other) = default;
    OmbrelMonitor& operator=(const OmbrelMonitor& other) = default;

    void init(OmbrelMonitorSettings& settings);
    void setCallback(std::shared_ptr<OmbrelMonitorCB> callback) { _callback = std::move(callback); }
    void removeCB() { _callback.reset(); }

    ICompressionMode getImageCompressionMode() const { return _imageCompressionMode; }
    bool isWarmingMeasureAllowed() const { return _bAllowWarmingMeasure; }

    void setProbeStatus(StatusData::ProbeStatus status);
    void setProbeDetected(StatusData::ProbeDetectStatus status);
    // Tip status 0 also sets the detection status to 0.
    void setTipStatus(StatusData::TipStatus status);
    void setCSStatus(StatusData::CSStatus status);
    void setCSNbIdent(unsigned short count);
    StatusData::ProbeStatus getProbeStatus() const { return _probeStatus; }
    StatusData::ProbeDetectStatus getProbeDetectStatus() const { return _probeDetectStatus; }
    StatusData::TipStatus getTipStatus() const { return _tipStatus; }
    StatusData::CSStatus getCSStatus() const { return _csStatus; }
    unsigned short getCSNbIdent() const { return _csNbIdent; }
    StatusData::SensorStatus getSensorStatus() const { return _sensorStatus; }

    void setProbeStatusSent();
    void setProbeDetectStatusSent();
    void setCSStatusSent();
    bool hasProbeStatusChanged() const { return _bProbeStatusChanged; }
    bool hasProbeDetectionChanged() const { return !_bProbeDetectSent; }
    bool hasCsStatusChanged() const { return !_bCSSent; }

    // Evaluates the calibration unless the status is 1, 3 or 6 to 9; the
    // value is not used.
    void setSensorStatus(StatusData::SensorStatus status, double value);

    // Each evaluates the calibration (the checksums only once both are known).
    void setCalibrationData(const boost::posix_time::ptime& date);
    void setTxTypeCompatible(bool compatible);
    void setUserTxTrajChecksum(unsigned short checksum);
    void setSettingsTrajChecksum(unsigned short checksum);
    int getCalibrationState() const { return _calibrationState; }

    bool systemReadyFor(OAData::Actions action) const;

    // Warm-up time still needed, seconds: below 1 the end of the warm-up is
    // told at once; otherwise the minutes left, at most once in 30 seconds.
    void addAcqData(long seconds);

protected:
    OmbrelMonitor();
    ~OmbrelMonitor();

    void determineAction();

private:
    friend struct Loki::CreateUsingNew<OmbrelMonitor>;

    bool sensorReady() const;

    std::int32_t _maxStereoCalibLife = 5;  // days
    ICompressionMode _imageCompressionMode = ICM_Deflate;
    std::shared_ptr<OmbrelMonitorCB> _callback;
    bool _bTxTypeCompatible = false;
    bool _bAllowWarmingMeasure = false;
    std::int32_t _userTrajChecksum = -1;  // -1: unknown
    std::int32_t _settingsTrajChecksum = -1;
    StatusData::SensorStatus _sensorStatus = StatusData::SensorStatusInitial;
    StatusData::ProbeStatus _probeStatus = StatusData::ProbeStatusInitial;
    StatusData::ProbeDetectStatus _probeDetectStatus = StatusData::ProbeDetectNone;
    StatusData::TipStatus _tipStatus = StatusData::NoTip;
    StatusData::CSStatus _csStatus = StatusData::NoCS;
    unsigned short _csNbIdent = 0;
    bool _bProbeStatusChanged = true;
    bool _bProbeDetectChanged = true;
    bool _bCSChanged = true;
    bool _bProbeStatusSent = false;
    bool _bProbeDetectSent = false;
    bool _bCSSent = false;
    int _calibrationState = CalibOk;
    boost::posix_time::ptime _lastWarming;      // not a date: none yet
    boost::posix_time::ptime _calibrationDate;  // not a date: unknown
};
