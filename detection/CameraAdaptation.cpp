/*
 * Relates exposure time to the camera's shutter value through exposure = shutter * time base +
 * offset, and picks the shutter that should bring a measured grey level to the wanted one.
 * Changing the time base, the offset or the exposure limits ends with recomputeShutterMax. The
 * checkShutter overloads only propose a value, while changeShutter also makes it the current one,
 * from which the next proposal is computed.
 */
#include "detection/CameraAdaptation.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <sstream>

#include "detection/AnalyzerLogger.h"

CameraAdaptation::CameraAdaptation() = default;
CameraAdaptation::~CameraAdaptation() = default;

void CameraAdaptation::setGreyLevel(unsigned short greyLevel)
{
    LOG4CPLUS_TRACE(g_analyzerLogger, "setGreyLevel " << greyLevel);
    // This is the level checkShutter steers towards; the current shutter does not change until
    // changeShutter is called.
    _nGreyLevel = greyLevel;
}

void CameraAdaptation::setShutterTimeBase(unsigned short timeBase)
{
    LOG4CPLUS_TRACE(g_analyzerLogger, "setShutterTimeBase " << timeBase);
    _dShutterTimeBase = timeBase;
    recomputeShutterMax();
}

void CameraAdaptation::setOffset(double offset)
{
    LOG4CPLUS_TRACE(g_analyzerLogger, "setOffset " << offset);
    _dOffset = offset;
    recomputeShutterMax();
}

// Versions below 27 get 36.0, version 30 gets 20.4, and the rest, 27 to 29 included, get 0. This
// overwrites a value given to setOffset, so the later of the two calls counts.
void CameraAdaptation::setFirmware(unsigned short version)
{
    if (version < 27)
        _dOffset = 36.0;
    else if (version == 30)
        _dOffset = 20.4;
    else
        _dOffset = 0.0;
    recomputeShutterMax();
}

// Returns true if the default had to be lowered to the maximum, and then changes the caller's
// variable too: with a maximum of 500, a default of 800 comes back as 500.
bool CameraAdaptation::setDefaultExposureTimes(unsigned short maxExposure,
                                               unsigned short& defaultExposure)
{
    LOG4CPLUS_DEBUG(g_analyzerLogger, "CameraAdaptation::setDefaultExposureTimes("
                                          << maxExposure << ", " << defaultExposure << ")");
    const bool reset = defaultExposure > maxExposure;
    if (reset) {
        LOG4CPLUS_ERROR(g_analyzerLogger, "max exposure "
                                              << maxExposure << "should be bigger than default"
                                              << defaultExposure << "! default reset to max");
        defaultExposure = maxExposure;
    }
    _nMaxExposureTime = maxExposure;
    _nDefaultExposureTime = defaultExposure;
    recomputeShutterMax();
    return reset;
}

// Both bounds are allowed values. A shutter outside them throws before the assignment, so the
// current one is kept.
void CameraAdaptation::initShutter(unsigned short shutter)
{
    LOG4CPLUS_TRACE(g_analyzerLogger, "initShutter " << shutter);
    if (shutter < _nShutterMin) {
        std::ostringstream m;
        m << "shutter " << shutter << " should be bigger than min " << _nShutterMin << " !";
        ANALYZER_THROW(m.str());
    }
    if (shutter > _nShutterMax) {
        std::ostringstream m;
        m << "shutter " << shutter << " should be smaller than max " << _nShutterMax << " !";
        ANALYZER_THROW(m.str());
    }
    _nShutter = shutter;
}

// s(t) = (t - offset) / time base toward zero; a negative or zero result
// gives 1, one beyond the register's range gives its largest value.
unsigned short CameraAdaptation::shutterOf(unsigned short exposure) const
{
    // With an offset of 36 and a time base of 10, an exposure of 1000 gives 96.4 and so 96.
    const double s = std::trunc((exposure - _dOffset) / _dShutterTimeBase);
    if (!(s >= 1.0)) return 1;  // also NaN
    if (s > 65535.0) return 65535;
    // The two tests above keep s within 1 to 65535; converting a double outside the target's range
    // would be undefined.
    return static_cast<unsigned short>(s);
}

unsigned short CameraAdaptation::getShutterMax() const
{
    // Worked out from the exposure time on each call, not read from _nShutterMax.
    return shutterOf(_nMaxExposureTime);
}

unsigned short CameraAdaptation::getShutterDefault() const
{
    return shutterOf(_nDefaultExposureTime);
}

bool CameraAdaptation::isShutterReached(unsigned short shutter) const
{
    if (shutter == _nShutter) return true;
    LOG4CPLUS_INFO(g_analyzerLogger,
                   "Shutter not reached yet " << _nShutter << " current( " << shutter << ")");
    return false;
}

double CameraAdaptation::computeIntensity(double greyLevel, double shutter) const
{
    return greyLevel / (shutter * _dShutterTimeBase + _dOffset);
}

double CameraAdaptation::computeGreyLevel(double intensity, double shutter) const
{
    // The shutter is cut to a whole number first, whereas computeIntensity uses it as given.
    return (std::floor(shutter) * _dShutterTimeBase + _dOffset) * intensity;
}

double CameraAdaptation::computeShutter(double greyLevel, double intensity) const
{
    return (greyLevel / intensity - _dOffset) / _dShutterTimeBase;
}

// s' = s g* / g + (g* - g) offset / (g time base): the intensity
// g / (s time base + offset) does not change with the shutter.
double CameraAdaptation::computeNewShutter(double greyLevel) const
{
    // Two 16-bit values can multiply to 4294836225, which overflows a 32-bit int but fits an
    // unsigned long.
    const unsigned long product = static_cast<unsigned long>(_nShutter) * _nGreyLevel;
    // Shutter 100, wanted level 120, measured 60, offset 36, time base 10: 200 + 60 * 36 / 600 =
    // 203.6. The divisor requires a level other than zero, which checkShutter ensures.
    const double s = static_cast<double>(product) / greyLevel +
                     (_nGreyLevel - greyLevel) * _dOffset / (greyLevel * _dShutterTimeBase);
    LOG4CPLUS_TRACE(g_analyzerLogger, "computeNewShutter " << greyLevel << " is " << s);
    return s;
}

// Returns false without touching shutter when the level is not positive. Otherwise shutter is
// written even if the result is false because it equals the current one.
bool CameraAdaptation::checkShutter(double greyLevel, unsigned short& shutter) const
{
    LOG4CPLUS_TRACE(g_analyzerLogger, "Check shutter f " << _nShutter << " to nvg " << greyLevel);
    // NaN (the mean of no pixel) is no level either.
    if (!(greyLevel > 0)) return false;
    double s = computeNewShutter(greyLevel);
    // s turns negative when the exposure needed is shorter than the offset; the lower limit then
    // decides.
    if (!(s >= 0)) s = 0;  // also the NaN of an infinite level
    const double low = std::floor(s);
    double n = low;
    const double intensity = computeIntensity(greyLevel, _nShutter);
    const double gLow = computeGreyLevel(intensity, low);
    const double gHigh = computeGreyLevel(intensity, low + 1.0);
    // Takes whichever whole shutter is predicted to land nearer the wanted level; a tie keeps the
    // lower. For 203.6 in the example above, 203 gives about 119.65 and 204 about 120.23, so 204
    // is chosen.
    if (std::fabs(gHigh - _nGreyLevel) < std::fabs(gLow - _nGreyLevel)) n += 1.0;
    if (n < _nShutterMin) n = _nShutterMin;
    // Applied last, so the maximum wins should the limits ever cross.
    if (n > _nShutterMax) n = _nShutterMax;
    shutter = static_cast<unsigned short>(n);
    return shutter != _nShutter;
}

bool CameraAdaptation::changeShutter(double greyLevel, unsigned short& shutter)
{
    const bool changed = checkShutter(greyLevel, shutter);
    if (changed) _nShutter = shutter;
    return changed;
}

// Two or more levels lead to the default shutter whatever their values, a single one is handled by
// the other overload, and an empty list returns false with shutter untouched.
bool CameraAdaptation::checkShutter(std::vector<unsigned short> greyLevels,
                                    unsigned short& shutter) const
{
    if (greyLevels.size() >= 2) {
        shutter = getShutterDefault();
        return shutter != _nShutter;
    }
    if (greyLevels.size() == 1) return checkShutter(static_cast<double>(greyLevels[0]), shutter);
    return false;
}

bool CameraAdaptation::changeShutter(std::vector<unsigned short> greyLevels,
                                     unsigned short& shutter)
{
    // Preset so that the caller gets the current shutter even where checkShutter writes nothing,
    // as for an empty list or a single level of 0.
    shutter = _nShutter;
    const bool changed = checkShutter(std::move(greyLevels), shutter);
    if (changed) _nShutter = shutter;
    return changed;
}
