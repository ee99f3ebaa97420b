/*
 * Gives the two monitor values of a temperature compensation mode their defaults, compares them
 * and passes them through an archive.
 */
#include "settings/CommonUVCompSettings.h"

#include "settings/SettingsArchive.h"

CommonUVCompSettings::CommonUVCompSettings()
    : _nReferenceTemperatureRange(10), _bAllowWarmingMeasure(false)
{
}

bool CommonUVCompSettings::operator!=(const CommonUVCompSettings& other) const
{
    return _nReferenceTemperatureRange != other._nReferenceTemperatureRange ||
           _bAllowWarmingMeasure != other._bAllowWarmingMeasure;
}

// The version is ignored: both fields are expected in every archive.
template <class Archive>
void CommonUVCompSettings::serialize(Archive& ar, unsigned int)
{
    PREFSTORE_ITEM(ar, _nReferenceTemperatureRange);
    PREFSTORE_ITEM(ar, _bAllowWarmingMeasure);
}

PREFSTORE_ARCHIVE_BODY(CommonUVCompSettings)
