#pragma once

// Archive support of the settings classes, for their .cpp files only: the
// three archive kinds in both directions (reading through the bounded
// archives of BoundedArchives.h), the class registry (export keys and
// class versions) and the explicit instantiation of an archive body.

#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include "settings/BoundedArchives.h"

class Settings;
class OCAutoLightSettings;
class OmbrelControlSettings;
class OmbrelMonitorSettings;
class OisSettings;
class CameraProcessingSettings;
class CommonUVCompSettings;
class Detector2DSettings;
class Detector3DSettings;
class FonctionalitySettings;
class HdwUVCompSettings;
class ImagePreviewSettings;
class LangSettings;
class LogSettings;
class LogWorkSettings;
class ProbeDetectorSettings;
class RBEditSettings;
class RFDetectorSettings;
class SettingsInterface;
class StereoCalibSettings;
class SurveySettings;
class TargetsTrackingSettings;
class TipCalibSettings;
class UserSettings;

// Export key = class name; class version as archived.
#define PREFSTORE_REGISTER(T, version) \
    BOOST_CLASS_EXPORT_KEY2(T, #T)     \
    BOOST_CLASS_VERSION(T, version)

PREFSTORE_REGISTER(Settings, 0)
PREFSTORE_REGISTER(OCAutoLightSettings, 2)
PREFSTORE_REGISTER(OmbrelControlSettings, 1)
PREFSTORE_REGISTER(OmbrelMonitorSettings, 3)
PREFSTORE_REGISTER(OisSettings, 2)
PREFSTORE_REGISTER(CameraProcessingSettings, 3)
PREFSTORE_REGISTER(CommonUVCompSettings, 1)
PREFSTORE_REGISTER(Detector2DSettings, 3)
PREFSTORE_REGISTER(Detector3DSettings, 3)
PREFSTORE_REGISTER(FonctionalitySettings, 5)
PREFSTORE_REGISTER(HdwUVCompSettings, 1)
PREFSTORE_REGISTER(ImagePreviewSettings, 1)
PREFSTORE_REGISTER(LangSettings, 1)
PREFSTORE_REGISTER(LogSettings, 1)
PREFSTORE_REGISTER(LogWorkSettings, 2)
PREFSTORE_REGISTER(ProbeDetectorSettings, 4)
PREFSTORE_REGISTER(RBEditSettings, 2)
PREFSTORE_REGISTER(RFDetectorSettings, 1)
PREFSTORE_REGISTER(SettingsInterface, 14)
PREFSTORE_REGISTER(StereoCalibSettings, 3)
PREFSTORE_REGISTER(SurveySettings, 2)
PREFSTORE_REGISTER(TargetsTrackingSettings, 3)
PREFSTORE_REGISTER(TipCalibSettings, 1)
PREFSTORE_REGISTER(UserSettings, 2)

// Item holding the Settings base object of a group.
#define PREFSTORE_BASE_ITEM(ar)                       \
    (ar) & boost::serialization::make_nvp("Settings", \
                                          boost::serialization::base_object<Settings>(*this))

// An item named after the field.
#define PREFSTORE_ITEM(ar, field) (ar) & boost::serialization::make_nvp(#field, field)

// Instantiates T::serialize for the six archives and registers T under its
// export key (in the one .cpp of T).
#define PREFSTORE_ARCHIVE_BODY(T)                                                                 \
    template void T::serialize<boost::archive::text_oarchive>(boost::archive::text_oarchive&,     \
                                                              unsigned int);                      \
    template void T::serialize<prefstore::TextIArchive>(prefstore::TextIArchive&, unsigned int);  \
    template void T::serialize<boost::archive::xml_oarchive>(boost::archive::xml_oarchive&,       \
                                                             unsigned int);                       \
    template void T::serialize<prefstore::XmlIArchive>(prefstore::XmlIArchive&, unsigned int);    \
    template void T::serialize<boost::archive::binary_oarchive>(boost::archive::binary_oarchive&, \
                                                                unsigned int);                    \
    template void T::serialize<prefstore::BinaryIArchive>(prefstore::BinaryIArchive&,             \
                                                          unsigned int);                          \
    BOOST_CLASS_EXPORT_IMPLEMENT(T)
