#include "detection/TemperatureHandlerR.h"

#include <log4cplus/loglevel.h>

#include <cmath>

#include "detection/AnalyzerLogger.h"
#include "detection/TemperatureCommon.h"

using thcommon::detailLoggerR;

TemperatureHandlerR::TemperatureHandlerR()
{
    setSlidingWindow(1);
    log4cplus::Logger summary = thcommon::summaryLogger();
    TEMPERATURE_LOG(summary, log4cplus::INFO_LOG_LEVEL, thcommon::summaryHeader);
}

TemperatureHandlerR::TemperatureHandlerR(const TemperatureHandlerR& other) = default;
TemperatureHandlerR& TemperatureHandlerR::operator=(const TemperatureHandlerR& other) = default;
TemperatureHandlerR::~TemperatureHandlerR() = default;

void TemperatureHandlerR::reevaluate()
{
    updateMeanTemperature(0);
    updateMeanTemperature(1);
}

void TemperatureHandlerR::resetTemperatureData(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    TEMPERATURE_LOG(detailLoggerR, log4cplus::INFO_LOG_LEVEL,
                    "resetTemperatureData;" << static_cast<int>(camId));
    _camRawData[camId].clear();
    _camSlideData[camId].clear();
    _status[camId] = Analysing;
    _bAnalysed[camId] = false;
    if (!_bConstantWarm && _bCheckEnabled) _nFirstTime = NotATime;
}

void TemperatureHandlerR::setResolution(double resolution)
{
    _dResolution = resolution;
}

void TemperatureHandlerR::setTimeDelay(unsigned long ms)
{
    _nTimeDelay = ms;
}

void TemperatureHandlerR::setItWarm(double t0, double t1, unsigned int status)
{
    _dWarmTemperature[0] = t0;
    _dWarmTemperature[1] = t1;
    _nWarmStatus = status;
    _bItWarm = true;
}

void TemperatureHandlerR::setSlidingWindow(unsigned short n)
{
    TEMPERATURE_LOG(detailLoggerR, log4cplus::INFO_LOG_LEVEL, "SlidingWindow;" << n);
    if (n == 0) n = 1;
    _nSlidingWindow = n;
    _nTableSize = _nbTempForCheck * n + 1;
    if (_nTableSize < _nSmoothSize) _nTableSize = _nSmoothSize;
    reevaluate();
}

void TemperatureHandlerR::setAnalysisDelay(unsigned int seconds)
{
    TEMPERATURE_LOG(detailLoggerR, log4cplus::INFO_LOG_LEVEL, "AnalysisDelay;" << seconds);
    _nAnalysisDelay = seconds;
    reevaluate();
}

void TemperatureHandlerR::setWarmDelay(unsigned int seconds)
{
    TEMPERATURE_LOG(detailLoggerR, log4cplus::INFO_LOG_LEVEL, "WarmDelay;" << seconds);
    _nWarmDelay = seconds;
    if ((_bConstantWarm || !_bCheckEnabled) && _status[2] >= Warming)
        for (unsigned int& w : _nWarmingTime) w = seconds;
    reevaluate();
}

void TemperatureHandlerR::setWorkingTemperatureRange(double range)
{
    thcommon::checkWorkingRange(range, __LINE__, __FILE__);
    TEMPERATURE_LOG(detailLoggerR, log4cplus::INFO_LOG_LEVEL, "WorkingTemperatureRange;" << range);
    _dWorkingRange = range;
    reevaluate();
}

void TemperatureHandlerR::setValidTemperatureRange(double tMin, double tMax)
{
    thcommon::checkValidRange(tMin, tMax, __LINE__, __FILE__);
    TEMPERATURE_LOG(detailLoggerR, log4cplus::INFO_LOG_LEVEL,
                    "ValidTemperatureRange;" << tMin << ";" << tMax);
    _dTMin = tMin;
    _dTMax = tMax;
    reevaluate();
}

void TemperatureHandlerR::setTempGradientThresholds(double high, double low)
{
    thcommon::checkGradientThresholds(high, low, __LINE__, __FILE__);
    TEMPERATURE_LOG(detailLoggerR, log4cplus::INFO_LOG_LEVEL,
                    "GradientThresholds;" << low << ";" << high);
    _dHighGradientThreshold = high / 3600;
    _dLowGradientThreshold = low / 3600;
    reevaluate();
}

double TemperatureHandlerR::clampReference(double t, unsigned char camId) const
{
    const char* limit = nullptr;
    if (t < _dTMin) {
        t = _dTMin;
        limit = " out of low limit ";
    } else if (t > _dTMax) {
        t = _dTMax;
        limit = " out of high limit ";
    }
    if (limit && camId == 2)
        TEMPERATURE_LOG(g_analyzerLogger, log4cplus::ERROR_LOG_LEVEL,
                        "reference Temperature" << limit << t);
    else if (limit)
        TEMPERATURE_LOG(g_analyzerLogger, log4cplus::ERROR_LOG_LEVEL,
                        "reference Temperature " << static_cast<int>(camId) << limit << t);
    return t;
}

void TemperatureHandlerR::setReferenceTemperature(double t)
{
    _dRefTemperature[2] = clampReference(t, 2);
    TEMPERATURE_LOG(detailLoggerR, log4cplus::INFO_LOG_LEVEL,
                    "ReferenceTemperatureGlobal;" << _dRefTemperature[2]);
    updateMeanTemperature();
}

void TemperatureHandlerR::setReferenceTemperature(unsigned char camId, double t)
{
    TEMPERATURE_CHECK_CAM(camId);
    _dRefTemperature[camId] = clampReference(t, camId);
    TEMPERATURE_LOG(
        detailLoggerR, log4cplus::INFO_LOG_LEVEL,
        "ReferenceTemperature;" << static_cast<int>(camId) << ";" << _dRefTemperature[camId]);
    updateMeanTemperature(camId);
}

void TemperatureHandlerR::useConstantWarm(bool on)
{
    TEMPERATURE_LOG(detailLoggerR, log4cplus::INFO_LOG_LEVEL, "ConstantWarm;" << on);
    _bConstantWarm = on;
    if (!on || _status[2] < Warming) return;
    if (_nFirstTime == NotATime) {
        _startTime = thcommon::now();
        _nFirstTime = 0;
    }
    for (TempStatus& s : _status) s = Warming;
    for (int cam = 0; cam < _nbCam; ++cam)
        _nWarmingTime[cam] = thcommon::constantWarmLeft(_nWarmDelay, _nFirstTime, _camRawData[cam]);
    computeWarmingTime();
}

void TemperatureHandlerR::temperatureCheckEnabled(bool on)
{
    TEMPERATURE_LOG(detailLoggerR, log4cplus::INFO_LOG_LEVEL, "CheckEnabled;" << on);
    _bCheckEnabled = on;
    if (!on && _status[2] >= Warming) useConstantWarm(true);
}

TemperatureHandlerR::TempStatus TemperatureHandlerR::getTemperatureStatus() const
{
    return _status[2];
}

TemperatureHandlerR::TempStatus TemperatureHandlerR::getTemperatureStatus(unsigned char camId) const
{
    TEMPERATURE_CHECK_CAM(camId);
    return _status[camId];
}

double TemperatureHandlerR::getTemperature() const
{
    return _dTemperature[2];
}

double TemperatureHandlerR::getTemperature(unsigned char camId) const
{
    TEMPERATURE_CHECK_CAM(camId);
    return _dTemperature[camId];
}

double TemperatureHandlerR::getCurrentTemperature(unsigned char camId) const
{
    TEMPERATURE_CHECK_CAM(camId);
    return _camRawData[camId].empty() ? NotATemperature : thcommon::lastValue(_camRawData[camId]);
}

double TemperatureHandlerR::getCurrentTemperature() const
{
    return (getTemperature(1) + getTemperature(0)) * 0.5;
}

double TemperatureHandlerR::getReferenceTemperature(unsigned char camId) const
{
    TEMPERATURE_CHECK_CAM(camId);
    return _dRefTemperature[camId];
}

double TemperatureHandlerR::getMaxDiffToRef() const
{
    const double d0 = std::fabs(getTemperature(0) - _dRefTemperature[0]);
    const double d1 = std::fabs(getTemperature(1) - _dRefTemperature[1]);
    return d1 > d0 ? d1 : d0;
}

bool TemperatureHandlerR::isTemperatureCheckEnabled() const
{
    return _bCheckEnabled;
}

long TemperatureHandlerR::getTimeFromFirstTemperature() const
{
    if (_startTime.is_not_a_date_time()) return -1;
    return static_cast<long>(thcommon::elapsedMs(_startTime, thcommon::now()));
}

long TemperatureHandlerR::getTimeToIdle()
{
    if (_status[2] == Analysing || _status[2] == WarmingAgain) ANALYZER_THROW("Analysis onGoing ");
    if (_bConstantWarm || !_bCheckEnabled)
        thcommon::countDown(
            _nWarmDelay,
            thcommon::since(thcommon::elapsedMs(_startTime, thcommon::now()), _nFirstTime) / 1000,
            _status, _nWarmingTime);
    if (_status[2] == Warming)
        return _nWarmingTime[2] == UnknownUI ? -1 : static_cast<long>(_nWarmingTime[2]);
    return 0;
}
