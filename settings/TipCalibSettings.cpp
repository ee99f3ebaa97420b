#include "settings/TipCalibSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

TipCalibSettings::TipCalibSettings()
    : _posDetectionCount(3000),
      _dirDetectionCount(4),
      _maxTryCount(6000),
      _posStDevThreshold(0.1),
      _posRmsThreshold(0.5)
{
}

TipCalibSettings::~TipCalibSettings() = default;

std::string TipCalibSettings::toString() const
{
    return (boost::format("%1$d %2$d %3$d %4$.5f %5$.5f") % _posDetectionCount %
            _dirDetectionCount % _maxTryCount % _posStDevThreshold % _posRmsThreshold)
        .str();
}

void TipCalibSettings::fromString(const std::string& str)
{
    TextReader in(str);
    if (in.readShort(_posDetectionCount) && in.readShort(_dirDetectionCount) &&
        in.readShort(_maxTryCount) && in.readReal(_posStDevThreshold) &&
        in.readReal(_posRmsThreshold) && in.atEnd())
        return;
    throwNotRecognized("TipCalibSettings", str);
}

void TipCalibSettings::setFrom(const Settings* other, bool common, bool, bool compensation)
{
    const TipCalibSettings& o = sameClass<TipCalibSettings>(other, "TipCalibSettings");
    if (common) {
        _posDetectionCount = o._posDetectionCount;
        _dirDetectionCount = o._dirDetectionCount;
        _maxTryCount = o._maxTryCount;
    }
    if (compensation) {
        _posStDevThreshold = o._posStDevThreshold;
        _posRmsThreshold = o._posRmsThreshold;
    }
}

void TipCalibSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                                bool& compensation) const
{
    const TipCalibSettings* o = ofClass<TipCalibSettings>(other);
    common = !o || _posDetectionCount != o->_posDetectionCount ||
             _dirDetectionCount != o->_dirDetectionCount || _maxTryCount != o->_maxTryCount;
    hardware = !o;
    compensation = !o || _posStDevThreshold != o->_posStDevThreshold ||
                   _posRmsThreshold != o->_posRmsThreshold;
}

void TipCalibSettings::copy(const Settings& other)
{
    const TipCalibSettings& o = sameClass<TipCalibSettings>(&other, "TipCalibSettings");
    _posDetectionCount = o._posDetectionCount;
    _dirDetectionCount = o._dirDetectionCount;
    _maxTryCount = o._maxTryCount;
    _posStDevThreshold = o._posStDevThreshold;
    _posRmsThreshold = o._posRmsThreshold;
}

bool TipCalibSettings::differs(const Settings& other) const
{
    bool common = false, hardware = false, compensation = false;
    TipCalibSettings::diffFrom(&other, common, hardware, compensation);
    return common || hardware || compensation;
}

template <class Archive>
void TipCalibSettings::serialize(Archive& ar, unsigned int)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _posDetectionCount);
    PREFSTORE_ITEM(ar, _dirDetectionCount);
    PREFSTORE_ITEM(ar, _maxTryCount);
    PREFSTORE_ITEM(ar, _posRmsThreshold);
    PREFSTORE_ITEM(ar, _posStDevThreshold);
}

PREFSTORE_ARCHIVE_BODY(TipCalibSettings)
