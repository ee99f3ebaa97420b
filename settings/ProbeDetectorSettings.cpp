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
      _rbFileName("None"),
      _oneShotStaticRmsLimit(0.05),
      _oneShotDynamicRmsLimit(0.10),
      _oneShotStaticOutlierLimit(0.25),
      _oneShotDynamicOutlierLimit(0.25)
{
}

ProbeDetectorSettings::~ProbeDetectorSettings() = default;

std::string ProbeDetectorSettings::toString() const
{
    return (boost::format("%1$d %2$d %3$.5f %4$d %5$d %6$d %7$d %8$s;%9$.5f %10$.5f %11$.5f "
                          "%12$.5f") %
            _oneShotAcqCount % _oneShotAcqCountToResign % _probeRmsThreshold %
            _mandatoryTargetMask % _nTargetFixedAngle % _nProbeViewAngleThreshold %
            _nLaserLogicalId % _rbFileName % _oneShotStaticRmsLimit % _oneShotDynamicRmsLimit %
            _oneShotStaticOutlierLimit % _oneShotDynamicOutlierLimit)
        .str();
}

void ProbeDetectorSettings::fromString(const std::string& str)
{
    // Read into a copy: a refused text changes nothing.
    ProbeDetectorSettings s(*this);
    TextReader in(str);
    if (in.readUnsigned(s._oneShotAcqCount) && in.readUnsigned(s._oneShotAcqCountToResign) &&
        in.readReal(s._probeRmsThreshold) && in.readUnsigned(s._mandatoryTargetMask) &&
        in.readShort(s._nTargetFixedAngle) && in.readShort(s._nProbeViewAngleThreshold) &&
        in.readShort(s._nLaserLogicalId) && in.readText(s._rbFileName)) {
        // A text form written before the one-shot limits: their defaults.
        const ProbeDetectorSettings defaults;
        if (in.atEnd()) {
            s._oneShotStaticRmsLimit = defaults._oneShotStaticRmsLimit;
            s._oneShotDynamicRmsLimit = defaults._oneShotDynamicRmsLimit;
            s._oneShotStaticOutlierLimit = defaults._oneShotStaticOutlierLimit;
            s._oneShotDynamicOutlierLimit = defaults._oneShotDynamicOutlierLimit;
            *this = s;
            return;
        }
        if (in.readReal(s._oneShotStaticRmsLimit) && in.readReal(s._oneShotDynamicRmsLimit) &&
            in.readReal(s._oneShotStaticOutlierLimit) &&
            in.readReal(s._oneShotDynamicOutlierLimit) && in.atEnd()) {
            *this = s;
            return;
        }
    }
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
        _oneShotStaticRmsLimit = o._oneShotStaticRmsLimit;
        _oneShotDynamicRmsLimit = o._oneShotDynamicRmsLimit;
        _oneShotStaticOutlierLimit = o._oneShotStaticOutlierLimit;
        _oneShotDynamicOutlierLimit = o._oneShotDynamicOutlierLimit;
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
             _nLaserLogicalId != o->_nLaserLogicalId || _rbFileName != o->_rbFileName ||
             _oneShotStaticRmsLimit != o->_oneShotStaticRmsLimit ||
             _oneShotDynamicRmsLimit != o->_oneShotDynamicRmsLimit ||
             _oneShotStaticOutlierLimit != o->_oneShotStaticOutlierLimit ||
             _oneShotDynamicOutlierLimit != o->_oneShotDynamicOutlierLimit;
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
    if (version >= 4) {
        PREFSTORE_ITEM(ar, _oneShotStaticRmsLimit);
        PREFSTORE_ITEM(ar, _oneShotDynamicRmsLimit);
        PREFSTORE_ITEM(ar, _oneShotStaticOutlierLimit);
        PREFSTORE_ITEM(ar, _oneShotDynamicOutlierLimit);
    }
}

PREFSTORE_ARCHIVE_BODY(ProbeDetectorSettings)
