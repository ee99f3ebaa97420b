/*
 * Holds eleven thresholds and weights as a plain value with defaults, an inequality test and
 * archive support. It has no base class, so unlike the settings groups it has no text form and
 * archives no base item. The constructor, operator!= and serialize each name every field and have
 * to be kept in step.
 */
#include "settings/HdwUVCompSettings.h"

#include "settings/SettingsArchive.h"

HdwUVCompSettings::HdwUVCompSettings()
    : _dPairingThreshold(0.2),
      _dParallaxThreshold(0.5),
      _dIdentifyDistanceThreshold(0.5),
      _dProbeRmsThreshold(0.25),
      _dCsRmsThreshold(0.25),
      _dEpipolarRmsThreshold(0.04),
      _dEpipolarWeight(0.025),
      _dMetricRmsThreshold(0.1),
      _dMetricWeight(0.1),
      _dPosRmsThreshold(0.5),
      _dPosStDevThreshold(0.1)
{
}

bool HdwUVCompSettings::operator!=(const HdwUVCompSettings& other) const
{
    // The doubles are compared exactly, without a tolerance: 0.25 against 0.2500001 counts as a
    // change. A NaN in either object also makes them differ, even when an object is compared with
    // itself.
    return _dPairingThreshold != other._dPairingThreshold ||
           _dParallaxThreshold != other._dParallaxThreshold ||
           _dIdentifyDistanceThreshold != other._dIdentifyDistanceThreshold ||
           _dProbeRmsThreshold != other._dProbeRmsThreshold ||
           _dCsRmsThreshold != other._dCsRmsThreshold ||
           _dEpipolarRmsThreshold != other._dEpipolarRmsThreshold ||
           _dEpipolarWeight != other._dEpipolarWeight ||
           _dMetricRmsThreshold != other._dMetricRmsThreshold ||
           _dMetricWeight != other._dMetricWeight || _dPosRmsThreshold != other._dPosRmsThreshold ||
           _dPosStDevThreshold != other._dPosStDevThreshold;
}

template <class Archive>
void HdwUVCompSettings::serialize(Archive& ar, unsigned int)
{
    // The version is ignored, so every archive must hold all eleven values in this order.
    PREFSTORE_ITEM(ar, _dPairingThreshold);
    PREFSTORE_ITEM(ar, _dParallaxThreshold);
    PREFSTORE_ITEM(ar, _dIdentifyDistanceThreshold);
    PREFSTORE_ITEM(ar, _dProbeRmsThreshold);
    PREFSTORE_ITEM(ar, _dCsRmsThreshold);
    PREFSTORE_ITEM(ar, _dEpipolarRmsThreshold);
    PREFSTORE_ITEM(ar, _dEpipolarWeight);
    PREFSTORE_ITEM(ar, _dMetricRmsThreshold);
    PREFSTORE_ITEM(ar, _dMetricWeight);
    PREFSTORE_ITEM(ar, _dPosRmsThreshold);
    PREFSTORE_ITEM(ar, _dPosStDevThreshold);
}

PREFSTORE_ARCHIVE_BODY(HdwUVCompSettings)
