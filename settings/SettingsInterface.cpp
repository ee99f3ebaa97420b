/*
 * Holds the settings groups as one object and moves them to and from files, divided into a common
 * part and a hardware part. _bCommonCfg selects the part that goes through the archive, so it has
 * to be set before an archive touches the object. For part files, the values that depend on
 * temperature compensation are copied from the groups into the set of the chosen mode before a
 * write, and back into the groups after a read. Reading fills a working copy that replaces the
 * object only on success; writing goes through writeFileReplacing.
 */
#include "settings/SettingsInterface.h"

#include <log4cplus/logger.h>
#include <boost/archive/xml_archive_exception.hpp>
#include <boost/filesystem/operations.hpp>

#include <fstream>

#include "settings/PrefStoreLogger.h"
#include "settings/SafeFile.h"
#include "settings/SettingsArchive.h"

namespace {

const char* const s_commonFileName = "Common";
// Stands in for an empty hardware name when the file path is built.
const char* const s_unknownHardwareName = "Unknown";
const char* const s_xmlExtension = ".xml";
const char* const s_binaryExtension = ".cfg";
const char* const s_loadErrorMessage = "loadCommonCfg - Error load archive";
const char* const s_badVersionNumber = "Bad version number";

// The class versions 0 and 1, which the current reader refuses. Not logged
// here: the part readers try the old layout next.
class BadVersionNumber : public Error {
public:
    BadVersionNumber(int line, const char* file)
        : Error(line, file, s_badVersionNumber, nullptr, 40000)
    {
    }
};

// Whether a failed read of the current layout may be an older file: a class
// version the current reader refuses, or (XML) a file whose elements do not
// follow the current layout. A damaged binary file is not read again.
bool oldLayoutPossible(std::exception_ptr error, SettingsInterface::ArchiveFormat format)
{
    // The stored exception is thrown again so that the handlers can sort it by type. The XML
    // handler has to precede the archive_exception one: its type derives from archive_exception
    // and would otherwise be caught there.
    try {
        std::rethrow_exception(error);
    } catch (const BadVersionNumber&) {
        return true;
    } catch (const boost::archive::xml_archive_exception&) {
        return format == SettingsInterface::XML_FORMAT;
    } catch (const boost::archive::archive_exception& e) {
        // A refused class version allows a second try in both formats, a stream error just in XML.
        // A binary file that ends too early therefore gives false, and readPart reports the first
        // error.
        return e.code == boost::archive::archive_exception::unsupported_class_version ||
               (format == SettingsInterface::XML_FORMAT &&
                e.code == boost::archive::archive_exception::input_stream_error);
    } catch (...) {
        return false;
    }
}

void logLoadError()
{
    g_prefStoreLogger.log(log4cplus::FATAL_LOG_LEVEL, s_loadErrorMessage, __FILE__, __LINE__);
}

}  // namespace

// The two directory names are subdirectories of the directory given to save and load. The object
// starts out set to the hardware part until a read or write of a part chooses otherwise.
SettingsInterface::SettingsInterface()
    : _sDefaultCfgDir("default"), _sCustomCfgDir("custom"), _bCommonCfg(false)
{
}

SettingsInterface::~SettingsInterface() = default;

bool SettingsInterface::operator!=(const SettingsInterface& o) const
{
    // _bCommonCfg is left out because it tells which part is being archived and is no setting. A
    // new group has to be added to this chain, or a change in it goes unnoticed.
    return _sDefaultCfgDir != o._sDefaultCfgDir || _sCustomCfgDir != o._sCustomCfgDir ||
           _oCommonUVCompActivedSettings != o._oCommonUVCompActivedSettings ||
           _oCommonUVCompDesactivedSettings != o._oCommonUVCompDesactivedSettings ||
           _oHdwUVCompActivedSettings != o._oHdwUVCompActivedSettings ||
           _oHdwUVCompDesactivedSettings != o._oHdwUVCompDesactivedSettings ||
           _oCameraProcessingSettings != o._oCameraProcessingSettings ||
           _oDetector2DSettings != o._oDetector2DSettings ||
           _oDetector3DSettings != o._oDetector3DSettings ||
           _oProbeDetectorSettings != o._oProbeDetectorSettings ||
           _oStereoCalibSettings != o._oStereoCalibSettings ||
           _oRFDetectorSettings != o._oRFDetectorSettings ||
           _oRBEditSettings != o._oRBEditSettings || _oLogSettings != o._oLogSettings ||
           _oLogWorkSettings != o._oLogWorkSettings || _oSurveySettings != o._oSurveySettings ||
           _oOmbrelMonitorSettings != o._oOmbrelMonitorSettings ||
           _oOisSettings != o._oOisSettings || _oTipCalibSettings != o._oTipCalibSettings ||
           _oFonctionalitySettings != o._oFonctionalitySettings ||
           _oTargetsTrackingSettings != o._oTargetsTrackingSettings ||
           _oImagePreviewSettings != o._oImagePreviewSettings ||
           _oAutoMeasureSettings != o._oAutoMeasureSettings;
}

// The getter returns a copy, so a caller who changes it has to hand it back through the setter.
// The setter changes the group alone; the compensation sets follow when a part file is saved. Type
// and Name are separate because the last use offers an OmbrelControlSettings under the name
// AutoMeasureSettings.
#define SETTINGS_ACCESSORS(Type, member, Name)              \
    Type SettingsInterface::Get##Name() const               \
    {                                                       \
        return member;                                      \
    }                                                       \
    void SettingsInterface::Set##Name(const Type& settings) \
    {                                                       \
        member = settings;                                  \
    }

SETTINGS_ACCESSORS(CameraProcessingSettings, _oCameraProcessingSettings, CameraProcessingSettings)
SETTINGS_ACCESSORS(Detector2DSettings, _oDetector2DSettings, Detector2DSettings)
SETTINGS_ACCESSORS(Detector3DSettings, _oDetector3DSettings, Detector3DSettings)
SETTINGS_ACCESSORS(ProbeDetectorSettings, _oProbeDetectorSettings, ProbeDetectorSettings)
SETTINGS_ACCESSORS(StereoCalibSettings, _oStereoCalibSettings, StereoCalibSettings)
SETTINGS_ACCESSORS(RFDetectorSettings, _oRFDetectorSettings, RFDetectorSettings)
SETTINGS_ACCESSORS(RBEditSettings, _oRBEditSettings, RBEditSettings)
SETTINGS_ACCESSORS(LogSettings, _oLogSettings, LogSettings)
SETTINGS_ACCESSORS(LogWorkSettings, _oLogWorkSettings, LogWorkSettings)
SETTINGS_ACCESSORS(SurveySettings, _oSurveySettings, SurveySettings)
SETTINGS_ACCESSORS(OmbrelMonitorSettings, _oOmbrelMonitorSettings, OmbrelMonitorSettings)
SETTINGS_ACCESSORS(OisSettings, _oOisSettings, OisSettings)
SETTINGS_ACCESSORS(TipCalibSettings, _oTipCalibSettings, TipCalibSettings)
SETTINGS_ACCESSORS(FonctionalitySettings, _oFonctionalitySettings, FonctionalitySettings)
SETTINGS_ACCESSORS(TargetsTrackingSettings, _oTargetsTrackingSettings, TargetsTrackingSettings)
SETTINGS_ACCESSORS(ImagePreviewSettings, _oImagePreviewSettings, ImagePreviewSettings)
SETTINGS_ACCESSORS(OmbrelControlSettings, _oAutoMeasureSettings, AutoMeasureSettings)

#undef SETTINGS_ACCESSORS

// ---- compensation sets ----

void SettingsInterface::groupsToCommon(bool on)
{
    // Only the set of the given mode is refreshed; the other keeps its values and is still written
    // to the file beside it.
    CommonUVCompSettings& c = on ? _oCommonUVCompActivedSettings : _oCommonUVCompDesactivedSettings;
    c.SetReferenceTemperatureRange(_oOmbrelMonitorSettings._referenceTemperatureRange);
    c.SetAllowWarmingMeasure(_oOmbrelMonitorSettings._bAllowWarmingMeasure);
}

// Counterpart of groupsToCommon. Both have to list the same fields: one missing here would be
// saved but never come back into its group.
void SettingsInterface::commonToGroups(bool on)
{
    const CommonUVCompSettings& c =
        on ? _oCommonUVCompActivedSettings : _oCommonUVCompDesactivedSettings;
    _oOmbrelMonitorSettings._referenceTemperatureRange = c.GetReferenceTemperatureRange();
    _oOmbrelMonitorSettings._bAllowWarmingMeasure = c.GetAllowWarmingMeasure();
}

// These thresholds and weights are no items of their own in hardwarePart or commonPart and reach a
// part file through the sets alone. A new value that depends on the mode needs a line here and one
// in hdwToGroups.
void SettingsInterface::groupsToHdw(bool on)
{
    HdwUVCompSettings& h = on ? _oHdwUVCompActivedSettings : _oHdwUVCompDesactivedSettings;
    h.SetPairingThreshold(_oDetector2DSettings._pairingThreshold);
    h.SetParallaxThreshold(_oDetector3DSettings._parallaxThreshold);
    h.SetIdentifyDistanceThreshold(_oDetector3DSettings._IdentifyDistanceThreshold);
    h.SetProbeRmsThreshold(_oProbeDetectorSettings._probeRmsThreshold);
    h.SetCsRmsThreshold(_oRFDetectorSettings._csRmsThreshold);
    h.SetEpipolarRmsThreshold(_oStereoCalibSettings._epipolarRmsThreshold);
    h.SetEpipolarWeight(_oStereoCalibSettings._epipolarWeight);
    h.SetMetricRmsThreshold(_oStereoCalibSettings._metricRmsThreshold);
    h.SetMetricWeight(_oStereoCalibSettings._metricWeight);
    h.SetPosRmsThreshold(_oTipCalibSettings._posRmsThreshold);
    h.SetPosStDevThreshold(_oTipCalibSettings._posStDevThreshold);
}

void SettingsInterface::hdwToGroups(bool on)
{
    // Picks the set by the mode given, so the same loaded file can yield different thresholds for
    // on and off. The groups hold one mode's values at a time.
    const HdwUVCompSettings& h = on ? _oHdwUVCompActivedSettings : _oHdwUVCompDesactivedSettings;
    _oDetector2DSettings._pairingThreshold = h.GetPairingThreshold();
    _oDetector3DSettings._parallaxThreshold = h.GetParallaxThreshold();
    _oDetector3DSettings._IdentifyDistanceThreshold = h.GetIdentifyDistanceThreshold();
    _oProbeDetectorSettings._probeRmsThreshold = h.GetProbeRmsThreshold();
    _oRFDetectorSettings._csRmsThreshold = h.GetCsRmsThreshold();
    _oStereoCalibSettings._epipolarRmsThreshold = h.GetEpipolarRmsThreshold();
    _oStereoCalibSettings._epipolarWeight = h.GetEpipolarWeight();
    _oStereoCalibSettings._metricRmsThreshold = h.GetMetricRmsThreshold();
    _oStereoCalibSettings._metricWeight = h.GetMetricWeight();
    _oTipCalibSettings._posRmsThreshold = h.GetPosRmsThreshold();
    _oTipCalibSettings._posStDevThreshold = h.GetPosStDevThreshold();
}

// ---- archive body ----

// An item named after the field of a held group.
#define GROUP_ITEM(ar, group, field) (ar) & boost::serialization::make_nvp(#field, group.field)
// For items whose archive name is not the field name. GROUP_ITEM and PREFSTORE_ITEM take the name
// from the source text, so renaming a field used with them also renames its XML element.
#define NAMED_ITEM(ar, name, value) (ar) & boost::serialization::make_nvp(name, value)

template <class Archive>
void SettingsInterface::serialize(Archive& ar, unsigned int version)
{
    // The checks concern loading alone, as saving always passes the registered version, 14.
    // Versions 2 to 14 go on to body, while 1 and 15 both throw. The two errors differ in type,
    // yet oldLayoutPossible accepts either one in both formats.
    if (Archive::is_loading::value) {
        if (version < 2) throw BadVersionNumber(__LINE__, __FILE__);
        // The archive library no longer refuses versions above the class's
        // own; an old-layout file shows one here.
        if (version > boost::serialization::version<SettingsInterface>::value)
            boost::serialization::throw_exception(boost::archive::archive_exception(
                boost::archive::archive_exception::unsupported_class_version));
    }
    // Kept apart from the checks so that readPart can call body directly with version 1, which
    // serialize would refuse.
    body(ar, version);
}

template <class Archive>
void SettingsInterface::body(Archive& ar, unsigned int version)
{
    // The flag itself is not archived. The reader has to know which part the file holds and set
    // the flag to match, or the items of the other part would be expected.
    if (_bCommonCfg)
        commonPart(ar, version);
    else
        hardwarePart(ar, version);
}

template <class Archive>
void SettingsInterface::hardwarePart(Archive& ar, unsigned int version)
{
    // The order of the items is the file format: a binary archive stores no names and is read by
    // position. A new item therefore needs a higher class version and a guard, and existing ones
    // must keep their place.
    CameraProcessingSettings& cam = _oCameraProcessingSettings;
    GROUP_ITEM(ar, cam, _bTemperatureUVComp);
    GROUP_ITEM(ar, cam, _bAdaptativeShutter);
    GROUP_ITEM(ar, cam, _nDefaultExposureTime);
    GROUP_ITEM(ar, cam, _nDefaultExposureMax);
    GROUP_ITEM(ar, cam, _bRevertCameraY);
    // These three values belong to the hardware part from version 14 on; up to 13 commonPart
    // carries them. The two conditions exclude each other, so a version 13 hardware file leaves
    // them untouched and its common file supplies them.
    if (version >= 14) {
        GROUP_ITEM(ar, cam, _nShutterTimeBase);
        GROUP_ITEM(ar, cam, _nSTBMin);
        GROUP_ITEM(ar, cam, _nSTBMax);
    }
    GROUP_ITEM(ar, _oDetector3DSettings, _nearClippingPlane);
    GROUP_ITEM(ar, _oDetector3DSettings, _farClippingPlane);
    GROUP_ITEM(ar, _oDetector3DSettings, _bConstrainToClipPlanes);
    GROUP_ITEM(ar, _oProbeDetectorSettings, _oneShotAcqCount);
    GROUP_ITEM(ar, _oProbeDetectorSettings, _oneShotAcqCountToResign);
    GROUP_ITEM(ar, _oRFDetectorSettings, _acqCount);
    GROUP_ITEM(ar, _oRFDetectorSettings, _acqCountToResign);
    GROUP_ITEM(ar, _oStereoCalibSettings, _xySbDetectionCount);
    GROUP_ITEM(ar, _oStereoCalibSettings, _zSbDetectionCount);
    GROUP_ITEM(ar, _oStereoCalibSettings, _maxTryCount);
    // This flag is stored in the common part as well, so the part read last decides. That is the
    // common part when two files are loaded from a directory and the hardware part when both come
    // from a single file.
    if (version >= 3) GROUP_ITEM(ar, _oFonctionalitySettings, _bTargetsTracking);
    // Both sets are stored whatever the current mode, so the mode can be chosen after reading.
    // hdwToGroups then copies one of them into the groups.
    PREFSTORE_ITEM(ar, _oHdwUVCompActivedSettings);
    PREFSTORE_ITEM(ar, _oHdwUVCompDesactivedSettings);
}

template <class Archive>
void SettingsInterface::commonPart(Archive& ar, unsigned int version)
{
    // As in hardwarePart, the order is the format. The version tested here is that of
    // SettingsInterface and not that of the group: _dConfusedTargetsThreshold appears at 6 here
    // but at 2 in the archive of RBEditSettings itself.
    OmbrelMonitorSettings& mon = _oOmbrelMonitorSettings;
    GROUP_ITEM(ar, mon, _maxStereoCalibLife);
    GROUP_ITEM(ar, mon, _tempAnalysisPeriod);
    GROUP_ITEM(ar, mon, _calibToRefTempDiff);
    GROUP_ITEM(ar, mon, _minTemperature);
    GROUP_ITEM(ar, mon, _maxTemperature);
    GROUP_ITEM(ar, mon, _fTemperatureHighGradientThreshold);
    GROUP_ITEM(ar, mon, _fTemperatureLowGradientThreshold);
    GROUP_ITEM(ar, mon, _imageCompressionMode);

    OisSettings& ois = _oOisSettings;
    GROUP_ITEM(ar, ois, _allowTipSelect);
    GROUP_ITEM(ar, ois, _bLaunchServer);
    GROUP_ITEM(ar, ois, _nCommPort);
    GROUP_ITEM(ar, ois, _nSensorId);
    GROUP_ITEM(ar, ois, _nSerialPort);
    GROUP_ITEM(ar, ois, _sLanguage);
    GROUP_ITEM(ar, ois, _sServerAddress);

    CameraProcessingSettings& cam = _oCameraProcessingSettings;
    // The time base and its two limits sit at separate places in files up to version 13, so two
    // guards are needed. Joining them would shift the items read in between.
    if (version <= 13) GROUP_ITEM(ar, cam, _nShutterTimeBase);
    GROUP_ITEM(ar, cam, _nMeanGreyLevel);
    GROUP_ITEM(ar, cam, _bEccentricityComp);
    GROUP_ITEM(ar, cam, _bRetroComp);
    GROUP_ITEM(ar, cam, _bMaskThicknessComp);
    GROUP_ITEM(ar, cam, _nSlidingTemperatureValue);
    GROUP_ITEM(ar, cam, _nTemperatureDelay);
    GROUP_ITEM(ar, cam, _nTemperatureAnalysisPeriod);
    GROUP_ITEM(ar, cam, _nTemperatureWorkingPeriod);
    if (version <= 13) {
        GROUP_ITEM(ar, cam, _nSTBMin);
        GROUP_ITEM(ar, cam, _nSTBMax);
    }

    Detector2DSettings& d2 = _oDetector2DSettings;
    GROUP_ITEM(ar, d2, _binaryThreshold);
    GROUP_ITEM(ar, d2, _maxBlobArea);
    GROUP_ITEM(ar, d2, _minBlobArea);
    GROUP_ITEM(ar, d2, _BWRatio);
    GROUP_ITEM(ar, d2, _AspectRatio);
    GROUP_ITEM(ar, d2, _maxBlobCount);
    GROUP_ITEM(ar, d2, _bCorrectResiduals);
    GROUP_ITEM(ar, d2, _binLabelEncoding);
    GROUP_ITEM(ar, d2, _useGaussModel);
    // The guard stands in the middle of the sequence to keep positions right: a version 11 file
    // goes straight from _useGaussModel to _probeAngleThreshold.
    if (version >= 12) GROUP_ITEM(ar, d2, _eGaussModelType);
    GROUP_ITEM(ar, _oDetector3DSettings, _probeAngleThreshold);

    GROUP_ITEM(ar, _oLogSettings, _vLevels);
    GROUP_ITEM(ar, _oLogSettings, _vModuleNames);
    // Levels and module names arrive as two separate items, so the check waits until both are in.
    // An error thrown by it fails the whole read, like a damaged item.
    if (Archive::is_loading::value)
        LogSettings::checkLoaded(_oLogSettings._vLevels, _oLogSettings._vModuleNames);

    LogWorkSettings& work = _oLogWorkSettings;
    GROUP_ITEM(ar, work, _detectionData);
    GROUP_ITEM(ar, work, _detectionStatus);
    GROUP_ITEM(ar, work, _detectStatusLevel);
    GROUP_ITEM(ar, work, _sbcCalibData);
    GROUP_ITEM(ar, work, _sbcCalibStatus);
    GROUP_ITEM(ar, work, _tipCalibData);
    GROUP_ITEM(ar, work, _tipCalibStatus);

    ProbeDetectorSettings& probe = _oProbeDetectorSettings;
    GROUP_ITEM(ar, probe, _mandatoryTargetMask);
    GROUP_ITEM(ar, probe, _nTargetFixedAngle);
    GROUP_ITEM(ar, probe, _nProbeViewAngleThreshold);
    if (version >= 10) GROUP_ITEM(ar, probe, _nLaserLogicalId);
    GROUP_ITEM(ar, probe, _rbFileName);
    GROUP_ITEM(ar, _oRBEditSettings, _probeDetectRadius);

    StereoCalibSettings& stereo = _oStereoCalibSettings;
    GROUP_ITEM(ar, stereo, _estimateOpticalCenters);
    GROUP_ITEM(ar, stereo, _sbName);
    if (version >= 13) {
        GROUP_ITEM(ar, stereo, _sTrajectoryFullPath);
        GROUP_ITEM(ar, stereo, _bAllowFreeCalib);
        GROUP_ITEM(ar, stereo, _bAllowTrajectoryChoice);
    }

    SurveySettings& survey = _oSurveySettings;
    GROUP_ITEM(ar, survey, _bDiagnosticMode);
    GROUP_ITEM(ar, survey, _daysLimitToKeepSessions);
    GROUP_ITEM(ar, survey, _maxSessionCount);
    GROUP_ITEM(ar, survey, _minutesTimeLimitBetweenSessions);

    TipCalibSettings& tip = _oTipCalibSettings;
    GROUP_ITEM(ar, tip, _posDetectionCount);
    GROUP_ITEM(ar, tip, _dirDetectionCount);
    GROUP_ITEM(ar, tip, _maxTryCount);

    FonctionalitySettings& func = _oFonctionalitySettings;
    // Since serialize refuses to load anything below 2, this condition is false only when readPart
    // calls body with version 1 for the old layout.
    if (version >= 2) GROUP_ITEM(ar, func, _bTargetsPositions);
    TargetsTrackingSettings& track = _oTargetsTrackingSettings;
    if (version >= 3) {
        GROUP_ITEM(ar, func, _bTargetsTracking);
        GROUP_ITEM(ar, track, _bTimer);
        GROUP_ITEM(ar, track, _bLogAllTargets);
        GROUP_ITEM(ar, track, _bTrigExt);
        GROUP_ITEM(ar, track, _dSearchRaduis);
        GROUP_ITEM(ar, track, _nPrecision);
        GROUP_ITEM(ar, track, _nTimer);
    }
    // Guards follow one another by version, so a file takes each block up to its own number. A
    // version 4 file brings the lifetime values but leaves _bFixedFile and the later fields as
    // they were.
    if (version >= 4) {
        GROUP_ITEM(ar, track, _bHasLifeTime);
        GROUP_ITEM(ar, track, _nLifeTime);
    }
    if (version >= 5) GROUP_ITEM(ar, track, _bFixedFile);
    if (version >= 6) GROUP_ITEM(ar, _oRBEditSettings, _dConfusedTargetsThreshold);
    // No guard in either part tests for 7, so a version 7 file holds the same items as a version 6
    // one.
    if (version >= 8) {
        GROUP_ITEM(ar, _oImagePreviewSettings, _nGreyLevelMean);
        GROUP_ITEM(ar, _oImagePreviewSettings, _nGreyLevelTolerance);
    }
    if (version >= 9) GROUP_ITEM(ar, func, _bPartAlignement);
    if (version >= 11) {
        GROUP_ITEM(ar, func, _bOmbrelControl);
        OmbrelControlSettings& am = _oAutoMeasureSettings;
        // The AM_ names are fixed strings and do not follow the fields: AM_PercentLimit holds
        // _nLimitPercentage and AM_ClientID holds _sClientName. Changing a string changes the XML
        // format, while renaming a field does not.
        NAMED_ITEM(ar, "AM_nDetectionCount", am._nDetectionCount);
        NAMED_ITEM(ar, "AM_maxTryCount", am._maxTryCount);
        NAMED_ITEM(ar, "AM_sInputPath", am._sInputPath);
        NAMED_ITEM(ar, "AM_sOutputPath", am._sOutputPath);
        NAMED_ITEM(ar, "AM_sLastPartIdPath", am._sLastPartIdPath);
        NAMED_ITEM(ar, "AM_fRadiusThreshold", am._fRadiusThreshold);
        NAMED_ITEM(ar, "AM_PercentLimit", am._nLimitPercentage);
        NAMED_ITEM(ar, "AM_ClientID", am._sClientName);
    }
    // As in the hardware part, both sets are written. Their values reach _oOmbrelMonitorSettings
    // only when commonToGroups runs after the read.
    PREFSTORE_ITEM(ar, _oCommonUVCompActivedSettings);
    PREFSTORE_ITEM(ar, _oCommonUVCompDesactivedSettings);
}

#undef GROUP_ITEM
#undef NAMED_ITEM

PREFSTORE_ARCHIVE_BODY(SettingsInterface)

// ---- part files ----

namespace {

// Runs use on an XML or a binary archive over the stream. A binary archive writes and reads no
// item names, so the named form serves both.
template <class Use>
void withOArchive(std::ostream& os, bool xml, const Use& use)
{
    if (xml) {
        // The archive lives in this block because its destructor writes the closing XML tag. It
        // has to be gone before the function returns and the caller finishes the stream.
        boost::archive::xml_oarchive ar(os);
        use(ar);
    } else {
        boost::archive::binary_oarchive ar(os);
        use(ar);
    }
}

template <class Use>
void withIArchive(std::istream& is, bool xml, const Use& use)
{
    if (xml) {
        prefstore::XmlIArchive ar(is);
        use(ar);
        // Runs after the last item. An error raised here reaches the caller like one from an item,
        // so the values already read are dropped with the working copy.
        ar.finish();
    } else {
        prefstore::BinaryIArchive ar(is);
        use(ar);
    }
}

}  // namespace

void SettingsInterface::writePart(const std::string& fileName, bool common, ArchiveFormat format)
{
    // Set before the archive is opened, because body reads it from the object being written. It
    // keeps this value after the call.
    _bCommonCfg = common;
    const SettingsInterface& self = *this;
    writeFileReplacing(fileName, [&self, format](std::ostream& os) {
        // Any format other than XML_FORMAT is written as binary, which agrees with the extension
        // chosen in partPath.
        withOArchive(os, format == XML_FORMAT, [&self](auto& ar) {
            ar << boost::serialization::make_nvp("oSettingsInterface", self);
        });
    });
}

void SettingsInterface::readPart(const std::string& fileName, bool common, ArchiveFormat format)
{
    // Set before the copy is made, so that work carries the flag into body.
    _bCommonCfg = common;
    // Starting from a copy of the current object gives items absent from an older file a value: a
    // version 9 common file has no _nLaserLogicalId, so the present one stays. It also keeps a
    // failed read from leaving half-loaded groups here.
    SettingsInterface work(*this);
    try {
        // The part as written now: the object with its class information.
        std::ifstream is(fileName, std::ios::in | std::ios::binary);
        // The item name has to be the one writePart uses, since XML stores it as the element name.
        withIArchive(is, format == XML_FORMAT, [&work](auto& ar) {
            ar >> boost::serialization::make_nvp("oSettingsInterface", work);
        });
    } catch (...) {
        // For errors that do not hint at an older file, the first exception is logged and passed
        // on unchanged.
        if (!oldLayoutPossible(std::current_exception(), format)) {
            logLoadError();
            throw;
        }
        // The old layout: the items of class version 1 right after the
        // archive header, without the enclosing object.
        work = *this;
        // The first try may have filled part of work and has consumed its stream, so the second
        // starts from a fresh copy and a newly opened file. An error here is held back from the
        // caller until it has been logged below.
        try {
            std::ifstream is(fileName, std::ios::in | std::ios::binary);
            // Version 1 turns off each guard that asks for 2 or more and turns on those for 13 or
            // less, so the common part still takes the time base and its limits.
            withIArchive(is, format == XML_FORMAT, [&work](auto& ar) { work.body(ar, 1); });
        } catch (...) {
            logLoadError();
            // The caller gets the error of the second try, not the first. The groups of this
            // object are still as they were before the call.
            throw;
        }
    }
    *this = work;
}

void SettingsInterface::saveCommonCfg(std::string fileName, ArchiveFormat format)
{
    saveCommonCfg(fileName, currentMode(), format);
}

void SettingsInterface::saveCommonCfg(std::string fileName, bool compensationOn,
                                      ArchiveFormat format)
{
    // Has to precede the write, or the file would hold the set as last stored and miss later
    // changes to the groups.
    groupsToCommon(compensationOn);
    writePart(fileName, true, format);
}

void SettingsInterface::saveHdwCfg(std::string fileName, ArchiveFormat format)
{
    saveHdwCfg(fileName, currentMode(), format);
}

void SettingsInterface::saveHdwCfg(std::string fileName, bool compensationOn, ArchiveFormat format)
{
    // Same order as for the common part: first the set, then the file. The given mode selects the
    // set to refresh but is not itself stored by this call.
    groupsToHdw(compensationOn);
    writePart(fileName, false, format);
}

void SettingsInterface::loadCommonCfg(std::string fileName, ArchiveFormat format)
{
    readPart(fileName, true, format);
    // The mode is asked for after the read. If readPart throws, this step is skipped and the
    // groups keep matching the old sets.
    commonToGroups(currentMode());
}

void SettingsInterface::loadCommonCfg(std::string fileName, bool compensationOn,
                                      ArchiveFormat format)
{
    readPart(fileName, true, format);
    commonToGroups(compensationOn);
}

void SettingsInterface::loadHdwCfg(std::string fileName, ArchiveFormat format)
{
    readPart(fileName, false, format);
    // Asking after the read matters here: the file just loaded can change the mode, and the set
    // has to fit the new one.
    hdwToGroups(currentMode());
}

void SettingsInterface::loadHdwCfg(std::string fileName, bool compensationOn, ArchiveFormat format)
{
    readPart(fileName, false, format);
    // The caller's mode picks the set, whatever mode the loaded file holds.
    hdwToGroups(compensationOn);
}

// ---- two files ----

std::string SettingsInterface::partPath(const std::string& directory,
                                        const std::string& subDirectory, const std::string& name,
                                        ArchiveFormat format) const
{
    // With "cfg", "custom", "Common" and XML_FORMAT this gives "cfg/custom/Common.xml"; any other
    // format ends in ".cfg".
    return directory + "/" + subDirectory + "/" + name +
           (format == XML_FORMAT ? s_xmlExtension : s_binaryExtension);
}

std::string SettingsInterface::loadPath(const std::string& directory, const std::string& name,
                                        ArchiveFormat format) const
{
    // A custom file takes precedence over the default one of the same name and format. The default
    // path is returned without a test, so callers check that it exists. Each file is chosen by
    // itself: a custom hardware file can go with a default common file.
    const std::string custom = partPath(directory, _sCustomCfgDir, name, format);
    return boost::filesystem::exists(custom) ? custom
                                             : partPath(directory, _sDefaultCfgDir, name, format);
}

namespace {

std::string hardwareFileName(const std::string& hardwareName)
{
    return hardwareName.empty() ? s_unknownHardwareName : hardwareName;
}

}  // namespace

void SettingsInterface::save(std::string directory, std::string hardwareName, ArchiveFormat format)
{
    save(directory, hardwareName, currentMode(), format);
}

void SettingsInterface::save(std::string directory, std::string hardwareName, bool compensationOn,
                             ArchiveFormat format)
{
    // Saving goes to the custom directory alone, so the defaults stay available to loadPath. The
    // two files are replaced one after the other; if the second fails, the first has already been
    // renewed.
    saveHdwCfg(partPath(directory, _sCustomCfgDir, hardwareFileName(hardwareName), format),
               compensationOn, format);
    saveCommonCfg(partPath(directory, _sCustomCfgDir, s_commonFileName, format), compensationOn,
                  format);
}

// The mode is read after each part is loaded (the hardware part holds it), so this load does not
// forward to the one with a given mode.
void SettingsInterface::load(std::string directory, std::string hardwareName, ArchiveFormat format)
{
    const std::string hardwareFile = loadPath(directory, hardwareFileName(hardwareName), format);
    const std::string commonFile = loadPath(directory, s_commonFileName, format);
    // The hardware file comes first so that the common part is unpacked with the mode it brought.
    // A file that does not exist is skipped without an error, and its part keeps the present
    // values.
    if (boost::filesystem::exists(hardwareFile)) loadHdwCfg(hardwareFile, format);
    if (boost::filesystem::exists(commonFile)) loadCommonCfg(commonFile, format);
}

void SettingsInterface::load(std::string directory, std::string hardwareName, bool compensationOn,
                             ArchiveFormat format)
{
    const std::string hardwareFile = loadPath(directory, hardwareFileName(hardwareName), format);
    const std::string commonFile = loadPath(directory, s_commonFileName, format);
    // The given mode applies to both parts, so here the choice of the sets does not depend on
    // which file is loaded first.
    if (boost::filesystem::exists(hardwareFile)) loadHdwCfg(hardwareFile, compensationOn, format);
    if (boost::filesystem::exists(commonFile)) loadCommonCfg(commonFile, compensationOn, format);
}

// ---- one file ----

void SettingsInterface::save(std::string fileName, ArchiveFormat format)
{
    // Each item needs its own flag value, hence two copies that differ in nothing else. Separate
    // objects also matter to the archive library, which can treat a second save of the same object
    // as a repeat and store a mere reference. The flag of this object stays untouched.
    SettingsInterface common(*this);
    common._bCommonCfg = true;
    SettingsInterface hardware(*this);
    hardware._bCommonCfg = false;
    writeFileReplacing(fileName, [&](std::ostream& os) {
        // In the one-file form any format other than BINARY_FORMAT means XML, whereas the part
        // files take any format other than XML_FORMAT as binary.
        withOArchive(os, format != BINARY_FORMAT, [&](auto& ar) {
            ar << boost::serialization::make_nvp("CommonCfg", common);
            ar << boost::serialization::make_nvp("HdwCfg", hardware);
        });
    });
}

void SettingsInterface::load(std::string fileName, ArchiveFormat format)
{
    // One working copy collects both parts, so an error in the second item also discards the
    // first. Unlike readPart, this neither tries the old layout nor logs; the error goes straight
    // to the caller.
    SettingsInterface work(*this);
    std::ifstream is(fileName, std::ios::in | std::ios::binary);
    withIArchive(is, format != BINARY_FORMAT, [&work](auto& ar) {
        // The flag is switched ahead of each item, in the order in which save writes them.
        // Hardware items come second and leave the common values in place, apart from
        // _bTargetsTracking, which both parts hold.
        work._bCommonCfg = true;
        ar >> boost::serialization::make_nvp("CommonCfg", work);
        work._bCommonCfg = false;
        ar >> boost::serialization::make_nvp("HdwCfg", work);
    });
    *this = work;
}
