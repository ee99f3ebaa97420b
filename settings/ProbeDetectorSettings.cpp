#include "settings/ProbeDetectorSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

ProbeDetectorSettings::ProbeDetectorSettings()
    : _oneShotAcqCount(16),
      _oneShotAcqCountToResign(20),
      _probeRmsThreshold(0.25),
      _mandatoryTargetMask(511),
      _nTargetFixedAngle(180),
      _nProbeViewAngleThreshold(30),
      _nLaserLogicalId(7),
      _rbFileName("None")
{
}

ProbeDetectorSettings::~ProbeDetectorSettings() = default;

std::string ProbeDetectorSettings::toString() const
{
    return (boost::format("%1$d %2$d %3$.5f %4$d %5$d %6$d %7$d %8$s;") % _oneShotAcqCount %
            _oneShotAcqCountToResign % _probeRmsThreshold % _mandatoryTargetMask %
            _nTargetFixedAngle % _nProbeViewAngleThreshold % _nLaserLogicalId % _rbFileName)
        .str();
}

void ProbeDetectorSettings::fromString(const std::string& str)
{
    TextReader in(str);
    if (in.readUnsigned(_oneShotAcqCount) && in.readUnsigned(_oneShotAcqCountToResign) &&
        in.readReal(_probeRmsThreshold) && in.readUnsigned(_mandatoryTargetMask) &&
        in.readShort(_nTargetFixedAngle) && in.readShort(_nProbeViewAngleThreshold) &&
        in.readShort(_nLaserLogicalId) && in.readText(_rbFileName) && in.atEnd())
        return;
    throwNotRecognized("ProbeDetectorSettings", str);
}

void ProbeDetectorSettings::setFrom(const Settings* other, bool common, bool hardware,
                                    bool compensation)
{
    const ProbeDetectorSettings& o =
        sameClass<ProbeDetectorSettings>(other, "ProbeDetectorSettings");
    if (common) {
        _mandatoryTargetMask = o._mandatoryTargetMask;
        _nTargetFixedAngle = o._nTargetFixedAngle;
        _nProbeViewAngleThreshold = o._nProbeViewAngleThreshold;
        _nLaserLogicalId = o._nLaserLogicalId;
        _rbFileName = o._rbFileName;
    }
    if (hardware) {
        _oneShotAcqCount = o._oneShotAcqCount;
        _oneShotAcqCountToResign = o._oneShotAcqCountToResign;
    }
    if (compensation) _probeRmsThreshold = o._probeRmsThreshold;
}

void ProbeDetectorSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                                     bool& compensation) const
{
    const ProbeDetectorSettings* o = ofClass<ProbeDetectorSettings>(other);
    common = !o || _mandatoryTargetMask != o->_mandatoryTargetMask ||
             _nTargetFixedAngle != o->_nTargetFixedAngle ||
             _nProbeViewAngleThreshold != o->_nProbeViewAngleThreshold ||
             _nLaserLogicalId != o->_nLaserLogicalId || _rbFileName != o->_rbFileName;
    hardware = !o || _oneShotAcqCount != o->_oneShotAcqCount ||
               _oneShotAcqCountToResign != o->_oneShotAcqCountToResign;
    compensation = !o || _probeRmsThreshold != o->_probeRmsThreshold;
}

void ProbeDetectorSettings::copy(const Settings& other)
{
    const ProbeDetectorSettings& o =
        sameClass<ProbeDetectorSettings>(&other, "ProbeDetectorSettings");
    ProbeDetectorSettings::setFrom(&o, true, true, true);
}

bool ProbeDetectorSettings::differs(const Settings& other) const
{
    bool common = false, hardware = false, compensation = false;
    ProbeDetectorSettings::diffFrom(&other, common, hardware, compensation);
    return common || hardware || compensation;
}

template <class Archive>
void ProbeDetectorSettings::serialize(Archive& ar, unsigned int version)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _oneShotAcqCount);
    PREFSTORE_ITEM(ar, _oneShotAcqCountToResign);
    PREFSTORE_ITEM(ar, _probeRmsThreshold);
    PREFSTORE_ITEM(ar, _mandatoryTargetMask);
    if (version >= 2) {
        PREFSTORE_ITEM(ar, _nTargetFixedAngle);
        PREFSTORE_ITEM(ar, _nProbeViewAngleThreshold);
    }
    PREFSTORE_ITEM(ar, _rbFileName);
    if (version >= 3) PREFSTORE_ITEM(ar, _nLaserLogicalId);
}

PREFSTORE_ARCHIVE_BODY(ProbeDetectorSettings)
