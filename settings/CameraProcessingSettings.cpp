/*
 * Holds the camera processing values and moves them between objects, a one-line text and a
 * versioned archive. The fields are split into a common and a hardware group, each with a copy and
 * a compare helper; setFrom and diffFrom work by group, while copy and differs use both groups
 * together. Text and archive each have their own field order, independent of the declaration
 * order. A new field therefore needs a place in the constructor, in one copy and compare pair, in
 * both text methods and in serialize.
 */
#include "settings/CameraProcessingSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

// These defaults also matter for older archives: serialize leaves the fields that a version lacks
// as they were, so a newly constructed object loaded from version 1 keeps 1000, 10 and 40 for the
// temperature periods and 240 and 250 for the exposure.
CameraProcessingSettings::CameraProcessingSettings()
    : _bRevertCameraY(false),
      _bTemperatureUVComp(true),
      _nSlidingTemperatureValue(20),
      _nTemperatureDelay(1000),
      _nTemperatureAnalysisPeriod(10),
      _nTemperatureWorkingPeriod(40),
      _bAdaptativeShutter(true),
      _nMeanGreyLevel(200),
      _nShutterTimeBase(20),
      _bEccentricityComp(false),
      _bRetroComp(false),
      _bMaskThicknessComp(false),
      _nSTBMin(1),
      _nSTBMax(10000),
      _nDefaultExposureTime(240),
      _nDefaultExposureMax(250)
{
}

CameraProcessingSettings::~CameraProcessingSettings() = default;

std::string CameraProcessingSettings::toString() const
{
    // The order must match fromString exactly, since the numbers carry no names. Flags print as 0
    // or 1, so a default object gives "0 1 1 20 200 0 0 0 20 1 10000 1000 10 40 240 250".
    return (boost::format("%1$d %2$d %3$d %4$d %5$d %6$d %7$d %8$d %9$d %10$d %11$d %12$d %13$d "
                          "%14$d %15$d %16$d") %
            _bRevertCameraY % _bTemperatureUVComp % _bAdaptativeShutter % _nShutterTimeBase %
            _nMeanGreyLevel % _bEccentricityComp % _bRetroComp % _bMaskThicknessComp %
            _nSlidingTemperatureValue % _nSTBMin % _nSTBMax % _nTemperatureDelay %
            _nTemperatureAnalysisPeriod % _nTemperatureWorkingPeriod % _nDefaultExposureTime %
            _nDefaultExposureMax)
        .str();
}

void CameraProcessingSettings::fromString(const std::string& str)
{
    TextReader in(str);
    // The chain stops at the first item that cannot be read, and atEnd refuses text left over
    // after the sixteenth. Values go straight into the fields, so when this throws, the fields
    // read before the failing item already hold their new values.
    if (in.readFlag(_bRevertCameraY) && in.readFlagFromReal(_bTemperatureUVComp) &&
        in.readFlag(_bAdaptativeShutter) && in.readUnsigned(_nShutterTimeBase) &&
        in.readUnsigned(_nMeanGreyLevel) && in.readFlagFromReal(_bEccentricityComp) &&
        in.readFlagFromReal(_bRetroComp) && in.readFlagFromSigned(_bMaskThicknessComp) &&
        in.readUnsigned(_nSlidingTemperatureValue) && in.readShort(_nSTBMin) &&
        in.readShort(_nSTBMax) && in.readUnsigned(_nTemperatureDelay) &&
        in.readUnsigned(_nTemperatureAnalysisPeriod) &&
        in.readUnsigned(_nTemperatureWorkingPeriod) && in.readShort(_nDefaultExposureTime) &&
        in.readShort(_nDefaultExposureMax) && in.atEnd())
        return;
    throwNotRecognized("CameraProcessingSettings", str);
}

// Must name the same fields as differsCommon; a field missing from one of them would be reported
// as different but not copied, or copied without ever being reported.
void CameraProcessingSettings::copyCommon(const CameraProcessingSettings& o)
{
    _nShutterTimeBase = o._nShutterTimeBase;
    _nMeanGreyLevel = o._nMeanGreyLevel;
    _bEccentricityComp = o._bEccentricityComp;
    _bRetroComp = o._bRetroComp;
    _bMaskThicknessComp = o._bMaskThicknessComp;
    _nSlidingTemperatureValue = o._nSlidingTemperatureValue;
    _nTemperatureDelay = o._nTemperatureDelay;
    _nTemperatureAnalysisPeriod = o._nTemperatureAnalysisPeriod;
    _nTemperatureWorkingPeriod = o._nTemperatureWorkingPeriod;
    _nSTBMin = o._nSTBMin;
    _nSTBMax = o._nSTBMax;
}

// The counterpart of differsHardware, under the same rule: both list the same five fields.
void CameraProcessingSettings::copyHardware(const CameraProcessingSettings& o)
{
    _bRevertCameraY = o._bRevertCameraY;
    _bTemperatureUVComp = o._bTemperatureUVComp;
    _bAdaptativeShutter = o._bAdaptativeShutter;
    _nDefaultExposureTime = o._nDefaultExposureTime;
    _nDefaultExposureMax = o._nDefaultExposureMax;
}

bool CameraProcessingSettings::differsCommon(const CameraProcessingSettings& o) const
{
    return _nShutterTimeBase != o._nShutterTimeBase || _nMeanGreyLevel != o._nMeanGreyLevel ||
           _bEccentricityComp != o._bEccentricityComp || _bRetroComp != o._bRetroComp ||
           _bMaskThicknessComp != o._bMaskThicknessComp ||
           _nSlidingTemperatureValue != o._nSlidingTemperatureValue ||
           _nTemperatureDelay != o._nTemperatureDelay ||
           _nTemperatureAnalysisPeriod != o._nTemperatureAnalysisPeriod ||
           _nTemperatureWorkingPeriod != o._nTemperatureWorkingPeriod || _nSTBMin != o._nSTBMin ||
           _nSTBMax != o._nSTBMax;
}

bool CameraProcessingSettings::differsHardware(const CameraProcessingSettings& o) const
{
    return _bRevertCameraY != o._bRevertCameraY || _bTemperatureUVComp != o._bTemperatureUVComp ||
           _bAdaptativeShutter != o._bAdaptativeShutter ||
           _nDefaultExposureTime != o._nDefaultExposureTime ||
           _nDefaultExposureMax != o._nDefaultExposureMax;
}

// The unnamed last flag is the compensation category, which owns no field in this class, so it has
// no effect. The class check runs even when both other flags are false.
void CameraProcessingSettings::setFrom(const Settings* other, bool common, bool hardware, bool)
{
    const CameraProcessingSettings& o =
        sameClass<CameraProcessingSettings>(other, "CameraProcessingSettings");
    if (common) copyCommon(o);
    if (hardware) copyHardware(o);
}

void CameraProcessingSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                                        bool& compensation) const
{
    // A null result means there is no comparable object, and all three categories are then
    // reported as different. With a comparable object, compensation is always false.
    const CameraProcessingSettings* o = ofClass<CameraProcessingSettings>(other);
    common = !o || differsCommon(*o);
    hardware = !o || differsHardware(*o);
    compensation = !o;
}

void CameraProcessingSettings::copy(const Settings& other)
{
    const CameraProcessingSettings& o =
        sameClass<CameraProcessingSettings>(&other, "CameraProcessingSettings");
    copyCommon(o);
    copyHardware(o);
}

bool CameraProcessingSettings::differs(const Settings& other) const
{
    // The null test must come first, because the helpers dereference the pointer.
    const CameraProcessingSettings* o = ofClass<CameraProcessingSettings>(&other);
    return !o || differsCommon(*o) || differsHardware(*o);
}

template <class Archive>
void CameraProcessingSettings::serialize(Archive& ar, unsigned int version)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _bRevertCameraY);
    PREFSTORE_ITEM(ar, _bTemperatureUVComp);
    PREFSTORE_ITEM(ar, _bAdaptativeShutter);
    PREFSTORE_ITEM(ar, _nShutterTimeBase);
    PREFSTORE_ITEM(ar, _nMeanGreyLevel);
    PREFSTORE_ITEM(ar, _bEccentricityComp);
    PREFSTORE_ITEM(ar, _bRetroComp);
    PREFSTORE_ITEM(ar, _bMaskThicknessComp);
    PREFSTORE_ITEM(ar, _nSlidingTemperatureValue);
    // The archive is read by position, so these three stay between _nSlidingTemperatureValue and
    // _nSTBMin. A version 1 archive goes straight from one to the other, and reading the periods
    // there would consume the shutter bounds instead.
    if (version >= 2) {
        PREFSTORE_ITEM(ar, _nTemperatureDelay);
        PREFSTORE_ITEM(ar, _nTemperatureAnalysisPeriod);
        PREFSTORE_ITEM(ar, _nTemperatureWorkingPeriod);
    }
    PREFSTORE_ITEM(ar, _nSTBMin);
    PREFSTORE_ITEM(ar, _nSTBMax);
    // Only version 3 and later carry the exposure values; a version 2 archive ends with _nSTBMax.
    if (version >= 3) {
        PREFSTORE_ITEM(ar, _nDefaultExposureTime);
        PREFSTORE_ITEM(ar, _nDefaultExposureMax);
    }
}

PREFSTORE_ARCHIVE_BODY(CameraProcessingSettings)
