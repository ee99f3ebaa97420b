/*
 * Gives TemperatureHandlerR its construction, settings and queries, most of them passed to the
 * Alike template with the handler itself and the calling site. Simple settings are stored
 * directly, and the sensor queries read slot 2 of arrays whose slots 0 and 1 belong to the
 * cameras. A reference outside the valid range is clamped and logged here, where
 * TemperatureHandler refuses it. The clamp uses the range in force at the call, so the valid range
 * has to be set before the references.
 */
#include "detection/TemperatureHandlerR.h"

#include <log4cplus/loglevel.h>

#include "detection/AnalyzerLogger.h"
#include "detection/TemperatureAlike.h"
#include "detection/TemperatureCommon.h"

namespace {

using HandlerRAlike = thcommon::Alike<TemperatureHandlerR>;

}  // namespace

TemperatureHandlerR::TemperatureHandlerR()
{
    // Goes through the public setter, so the initial window is applied by the same shared code as
    // a later change.
    setSlidingWindow(1);
    log4cplus::Logger summary = thcommon::summaryLogger();
    TEMPERATURE_LOG(summary, log4cplus::INFO_LOG_LEVEL, thcommon::summaryHeader);
}

// Member-wise copies; unlike the default constructor, they write no summary header.
TemperatureHandlerR::TemperatureHandlerR(const TemperatureHandlerR& other) = default;
TemperatureHandlerR& TemperatureHandlerR::operator=(const TemperatureHandlerR& other) = default;
TemperatureHandlerR::~TemperatureHandlerR() = default;

void TemperatureHandlerR::resetTemperatureData(unsigned char camId)
{
    HandlerRAlike::reset(*this, camId, TEMPERATURE_SITE);
}

void TemperatureHandlerR::setResolution(double resolution)
{
    // Taken as given, with no check and no record.
    _dResolution = resolution;
}

void TemperatureHandlerR::setTimeDelay(unsigned long ms)
{
    _nTimeDelay = ms;
}

void TemperatureHandlerR::setItWarm(double t0, double t1, unsigned int status)
{
    // Slot 0 and slot 1 match the camera numbers. The flag is set last, once the values that go
    // with it are in place; none of them is checked here.
    _dWarmTemperature[0] = t0;
    _dWarmTemperature[1] = t1;
    _nWarmStatus = status;
    _bItWarm = true;
}

void TemperatureHandlerR::setSlidingWindow(unsigned short n)
{
    HandlerRAlike::slidingWindow(*this, n, TEMPERATURE_SITE);
}

void TemperatureHandlerR::setAnalysisDelay(unsigned int seconds)
{
    HandlerRAlike::analysisDelay(*this, seconds, TEMPERATURE_SITE);
}

void TemperatureHandlerR::setWarmDelay(unsigned int seconds)
{
    HandlerRAlike::warmDelay(*this, seconds, TEMPERATURE_SITE);
}

void TemperatureHandlerR::setWorkingTemperatureRange(double range)
{
    HandlerRAlike::workingRange(*this, range, TEMPERATURE_SITE);
}

void TemperatureHandlerR::setValidTemperatureRange(double tMin, double tMax)
{
    HandlerRAlike::validRange(*this, tMin, tMax, TEMPERATURE_SITE);
}

void TemperatureHandlerR::setTempGradientThresholds(double high, double low)
{
    HandlerRAlike::thresholds(*this, high, low, TEMPERATURE_SITE);
}

double TemperatureHandlerR::clampReference(double t, unsigned char camId) const
{
    // Doubles as the flag for a clamped value: it stays null inside the range, limits included,
    // and then nothing is logged. With a range of 0 to 70, a value of 75 returns 70 and logs the
    // high limit, while 70 passes silently.
    const char* limit = nullptr;
    if (t < _dTMin) {
        t = _dTMin;
        limit = " out of low limit ";
    } else if (t > _dTMax) {
        t = _dTMax;
        limit = " out of high limit ";
    }
    // The camera number affects only the wording, 2 being the sensor. By now t is already the
    // limit, so the record shows the value that will be used, not the one requested.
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
    // The shared setter receives the clamped value, so an out-of-range request still changes the
    // reference.
    HandlerRAlike::reference(*this, 2, clampReference(t, 2), TEMPERATURE_SITE);
}

void TemperatureHandlerR::setReferenceTemperature(unsigned char camId, double t)
{
    // Checked before clamping, so a wrong camera number leaves no clamp record and 2 cannot reach
    // the sensor's slot this way.
    TEMPERATURE_CHECK_CAM(camId);
    HandlerRAlike::reference(*this, camId, clampReference(t, camId), TEMPERATURE_SITE);
}

void TemperatureHandlerR::useConstantWarm(bool on)
{
    HandlerRAlike::constantWarm(*this, on, TEMPERATURE_SITE);
}

void TemperatureHandlerR::temperatureCheckEnabled(bool on)
{
    HandlerRAlike::checkEnabled(*this, on, TEMPERATURE_SITE);
}

TemperatureHandlerR::TempStatus TemperatureHandlerR::getTemperatureStatus() const
{
    return _status[2];
}

TemperatureHandlerR::TempStatus TemperatureHandlerR::getTemperatureStatus(unsigned char camId) const
{
    return HandlerRAlike::status(*this, camId, TEMPERATURE_SITE);
}

double TemperatureHandlerR::getTemperature() const
{
    return _dTemperature[2];
}

double TemperatureHandlerR::getTemperature(unsigned char camId) const
{
    return HandlerRAlike::temperature(*this, camId, TEMPERATURE_SITE);
}

double TemperatureHandlerR::getCurrentTemperature(unsigned char camId) const
{
    return HandlerRAlike::currentTemperature(*this, camId, TEMPERATURE_SITE);
}

double TemperatureHandlerR::getCurrentTemperature() const
{
    // Mean of the two getTemperature(camId) values, so 30 and 31 give 30.5.
    return (getTemperature(1) + getTemperature(0)) * 0.5;
}

double TemperatureHandlerR::getReferenceTemperature(unsigned char camId) const
{
    return HandlerRAlike::referenceTemperature(*this, camId, TEMPERATURE_SITE);
}

double TemperatureHandlerR::getMaxDiffToRef() const
{
    return HandlerRAlike::maxDiffToRef(*this);
}

bool TemperatureHandlerR::isTemperatureCheckEnabled() const
{
    return _bCheckEnabled;
}

long TemperatureHandlerR::getTimeFromFirstTemperature() const
{
    return HandlerRAlike::timeFromFirst(*this);
}

long TemperatureHandlerR::getTimeToIdle()
{
    // Needs a modifiable handler, unlike the const queries above, so it cannot be called on a
    // const object.
    return HandlerRAlike::timeToIdle(*this, TEMPERATURE_SITE);
}
