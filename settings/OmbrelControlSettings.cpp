#include "settings/OmbrelControlSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

OmbrelControlSettings::OmbrelControlSettings()
    : _nDetectionCount(15), _maxTryCount(20), _fRadiusThreshold(20.0), _nLimitPercentage(80)
{
}

OmbrelControlSettings::~OmbrelControlSettings() = default;

std::string OmbrelControlSettings::toString() const
{
    return (boost::format("%1$d %2$d %3$s; %4$s; %5$s; %6$.5f %7$d %8$s;") % _nDetectionCount %
            _maxTryCount % _sInputPath % _sOutputPath % _sLastPartIdPath % _fRadiusThreshold %
            _nLimitPercentage % _sClientName)
        .str();
}

void OmbrelControlSettings::fromString(const std::string& str)
{
    TextReader in(str);
    if (in.readShort(_nDetectionCount) && in.readShort(_maxTryCount) && in.readText(_sInputPath) &&
        in.readText(_sOutputPath) && in.readText(_sLastPartIdPath) &&
        in.readReal(_fRadiusThreshold) && in.readUnsigned(_nLimitPercentage) &&
        in.readText(_sClientName) && in.atEnd())
        return;
    throwNotRecognized("OmbrelControlSettings", str);
}

void OmbrelControlSettings::setFrom(const Settings* other, bool common, bool, bool)
{
    const OmbrelControlSettings& o =
        sameClass<OmbrelControlSettings>(other, "OmbrelControlSettings");
    if (common) copy(o);
}

void OmbrelControlSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                                     bool& compensation) const
{
    hardware = false;
    compensation = false;
    common = other ? differs(*other) : true;
}

void OmbrelControlSettings::copy(const Settings& other)
{
    const OmbrelControlSettings& o =
        sameClass<OmbrelControlSettings>(&other, "OmbrelControlSettings");
    _nDetectionCount = o._nDetectionCount;
    _maxTryCount = o._maxTryCount;
    _sInputPath = o._sInputPath;
    _sOutputPath = o._sOutputPath;
    _fRadiusThreshold = o._fRadiusThreshold;
    _nLimitPercentage = o._nLimitPercentage;
    _sLastPartIdPath = o._sLastPartIdPath;
    _sClientName = o._sClientName;
}

bool OmbrelControlSettings::differs(const Settings& other) const
{
    const OmbrelControlSettings* o = ofClass<OmbrelControlSettings>(&other);
    return !o || _nDetectionCount != o->_nDetectionCount || _maxTryCount != o->_maxTryCount ||
           _sInputPath != o->_sInputPath || _sOutputPath != o->_sOutputPath ||
           _fRadiusThreshold != o->_fRadiusThreshold || _nLimitPercentage != o->_nLimitPercentage ||
           _sLastPartIdPath != o->_sLastPartIdPath || _sClientName != o->_sClientName;
}

template <class Archive>
void OmbrelControlSettings::serialize(Archive& ar, unsigned int)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _nDetectionCount);
    PREFSTORE_ITEM(ar, _maxTryCount);
    PREFSTORE_ITEM(ar, _sInputPath);
    PREFSTORE_ITEM(ar, _sOutputPath);
    PREFSTORE_ITEM(ar, _sLastPartIdPath);
    PREFSTORE_ITEM(ar, _fRadiusThreshold);
    PREFSTORE_ITEM(ar, _nLimitPercentage);
    PREFSTORE_ITEM(ar, _sClientName);
}

PREFSTORE_ARCHIVE_BODY(OmbrelControlSettings)
