#include "settings/OmbrelMonitorSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

OmbrelMonitorSettings::OmbrelMonitorSettings()
    : _maxStereoCalibLife(5),
      _tempAnalysisPeriod(60),
      _fTemperatureHighGradientThreshold(22.0),
      _fTemperatureLowGradientThreshold(17.0),
      _calibToRefTempDiff(10),
      _minTemperature(0),
      _maxTemperature(70),
      _referenceTemperatureRange(10),
      _imageCompressionMode(3),
      _bAllowWarmingMeasure(false)
{
}

OmbrelMonitorSettings::~OmbrelMonitorSettings() = default;

std::string OmbrelMonitorSettings::toString() const
{
    return (boost::format("%1$d %2$d %3$d %4$d %5$d %6$d %7$d %8$d %9$.5f %10$.5f") %
            _maxStereoCalibLife % _tempAnalysisPeriod % _calibToRefTempDiff % _minTemperature %
            _maxTemperature % _referenceTemperatureRange % _imageCompressionMode %
            _bAllowWarmingMeasure % _fTemperatureHighGradientThreshold %
            _fTemperatureLowGradientThreshold)
        .str();
}

void OmbrelMonitorSettings::fromString(const std::string& str)
{
    TextReader in(str);
    if (in.readSignedField(_maxStereoCalibLife) && in.readSignedField(_tempAnalysisPeriod) &&
        in.readSignedField(_calibToRefTempDiff) && in.readSignedField(_minTemperature) &&
        in.readSignedField(_maxTemperature) && in.readSignedField(_referenceTemperatureRange) &&
        in.readSignedField(_imageCompressionMode) && in.readFlag(_bAllowWarmingMeasure) &&
        in.readReal(_fTemperatureHighGradientThreshold) &&
        in.readReal(_fTemperatureLowGradientThreshold) && in.atEnd())
        return;
    throwNotRecognized("OmbrelMonitorSettings", str);
}

void OmbrelMonitorSettings::setFrom(const Settings* other, bool common, bool, bool compensation)
{
    const OmbrelMonitorSettings& o =
        sameClass<OmbrelMonitorSettings>(other, "OmbrelMonitorSettings");
    if (compensation) {
        _referenceTemperatureRange = o._referenceTemperatureRange;
        _bAllowWarmingMeasure = o._bAllowWarmingMeasure;
    }
    if (common) {
        _maxStereoCalibLife = o._maxStereoCalibLife;
        _tempAnalysisPeriod = o._tempAnalysisPeriod;
        _calibToRefTempDiff = o._calibToRefTempDiff;
        _minTemperature = o._minTemperature;
        _maxTemperature = o._maxTemperature;
        _imageCompressionMode = o._imageCompressionMode;
        _fTemperatureHighGradientThreshold = o._fTemperatureHighGradientThreshold;
        _fTemperatureLowGradientThreshold = o._fTemperatureLowGradientThreshold;
    }
}

void OmbrelMonitorSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                                     bool& compensation) const
{
    const OmbrelMonitorSettings* o = ofClass<OmbrelMonitorSettings>(other);
    compensation = !o || _referenceTemperatureRange != o->_referenceTemperatureRange ||
                   _bAllowWarmingMeasure != o->_bAllowWarmingMeasure;
    common = !o || _maxStereoCalibLife != o->_maxStereoCalibLife ||
             _tempAnalysisPeriod != o->_tempAnalysisPeriod ||
             _calibToRefTempDiff != o->_calibToRefTempDiff ||
             _minTemperature != o->_minTemperature || _maxTemperature != o->_maxTemperature ||
             _imageCompressionMode != o->_imageCompressionMode ||
             _fTemperatureHighGradientThreshold != o->_fTemperatureHighGradientThreshold ||
             _fTemperatureLowGradientThreshold != o->_fTemperatureLowGradientThreshold;
    hardware = !o;
}

void OmbrelMonitorSettings::copy(const Settings& other)
{
    const OmbrelMonitorSettings& o =
        sameClass<OmbrelMonitorSettings>(&other, "OmbrelMonitorSettings");
    OmbrelMonitorSettings::setFrom(&o, true, true, true);
}

bool OmbrelMonitorSettings::differs(const Settings& other) const
{
    bool common = false, hardware = false, compensation = false;
    OmbrelMonitorSettings::diffFrom(&other, common, hardware, compensation);
    return common || hardware || compensation;
}

template <class Archive>
void OmbrelMonitorSettings::serialize(Archive& ar, unsigned int version)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _maxStereoCalibLife);
    PREFSTORE_ITEM(ar, _tempAnalysisPeriod);
    PREFSTORE_ITEM(ar, _calibToRefTempDiff);
    PREFSTORE_ITEM(ar, _minTemperature);
    PREFSTORE_ITEM(ar, _maxTemperature);
    PREFSTORE_ITEM(ar, _referenceTemperatureRange);
    PREFSTORE_ITEM(ar, _imageCompressionMode);
    if (version >= 2) PREFSTORE_ITEM(ar, _bAllowWarmingMeasure);
    if (version >= 3) {
        PREFSTORE_ITEM(ar, _fTemperatureHighGradientThreshold);
        PREFSTORE_ITEM(ar, _fTemperatureLowGradientThreshold);
    }
}

PREFSTORE_ARCHIVE_BODY(OmbrelMonitorSettings)
