#pragma once

#include <string>

#include "settings/CameraProcessingSettings.h"
#include "settings/CommonUVCompSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/FonctionalitySettings.h"
#include "settings/HdwUVCompSettings.h"
#include "settings/ImagePreviewSettings.h"
#include "settings/LogSettings.h"
#include "settings/LogWorkSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelControlSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "settings/StereoCalibSettings.h"
#include "settings/SurveySettings.h"
#include "settings/TargetsTrackingSettings.h"
#include "settings/TipCalibSettings.h"

// The settings groups of one installation of the server, handed out and taken
// back by copy, saved and loaded as a common part (shared by every camera
// head) and a hardware part (one camera head): two files "Common" and one per
// hardware name in a "custom" or "default" sub-directory, or one file holding
// both parts.
//
// The compensation fields of the groups follow the temperature compensation
// mode (_bTemperatureUVComp of the camera processing settings): one set of
// them for compensation on and one for off, stored in the parts as the four
// compensation objects and copied into the groups when a part is loaded.
//
// Saving replaces a file only once it is completely written; a failed load
// leaves the object as it was.
class SettingsInterface {
public:
    enum ArchiveFormat { BINARY_FORMAT = 0, XML_FORMAT = 1 };

    SettingsInterface();
    SettingsInterface(const SettingsInterface& other) = default;
    SettingsInterface& operator=(const SettingsInterface& other) = default;
    ~SettingsInterface();

    // Compares every member but the part selector.
    bool operator!=(const SettingsInterface& other) const;

    CameraProcessingSettings GetCameraProcessingSettings() const;
    void SetCameraProcessingSettings(const CameraProcessingSettings& settings);
    Detector2DSettings GetDetector2DSettings() const;
    void SetDetector2DSettings(const Detector2DSettings& settings);
    Detector3DSettings GetDetector3DSettings() const;
    void SetDetector3DSettings(const Detector3DSettings& settings);
    ProbeDetectorSettings GetProbeDetectorSettings() const;
    void SetProbeDetectorSettings(const ProbeDetectorSettings& settings);
    StereoCalibSettings GetStereoCalibSettings() const;
    void SetStereoCalibSettings(const StereoCalibSettings& settings);
    RFDetectorSettings GetRFDetectorSettings() const;
    void SetRFDetectorSettings(const RFDetectorSettings& settings);
    RBEditSettings GetRBEditSettings() const;
    void SetRBEditSettings(const RBEditSettings& settings);
    LogSettings GetLogSettings() const;
    void SetLogSettings(const LogSettings& settings);
    LogWorkSettings GetLogWorkSettings() const;
    void SetLogWorkSettings(const LogWorkSettings& settings);
    SurveySettings GetSurveySettings() const;
    void SetSurveySettings(const SurveySettings& settings);
    OmbrelMonitorSettings GetOmbrelMonitorSettings() const;
    void SetOmbrelMonitorSettings(const OmbrelMonitorSettings& settings);
    OisSettings GetOisSettings() const;
    void SetOisSettings(const OisSettings& settings);
    TipCalibSettings GetTipCalibSettings() const;
    void SetTipCalibSettings(const TipCalibSettings& settings);
    FonctionalitySettings GetFonctionalitySettings() const;
    void SetFonctionalitySettings(const FonctionalitySettings& settings);
    TargetsTrackingSettings GetTargetsTrackingSettings() const;
    void SetTargetsTrackingSettings(const TargetsTrackingSettings& settings);
    ImagePreviewSettings GetImagePreviewSettings() const;
    void SetImagePreviewSettings(const ImagePreviewSettings& settings);
    OmbrelControlSettings GetAutoMeasureSettings() const;
    void SetAutoMeasureSettings(const OmbrelControlSettings& settings);

    // One part in one file. Saving first stores the group values into the
    // compensation object of the mode (`compensationOn`, else the current
    // mode); loading then copies that object into the groups (for the
    // hardware part the current mode is the one just read). A format other
    // than XML_FORMAT is binary.
    void saveCommonCfg(std::string fileName, ArchiveFormat format);
    void saveCommonCfg(std::string fileName, bool compensationOn, ArchiveFormat format);
    void saveHdwCfg(std::string fileName, ArchiveFormat format);
    void saveHdwCfg(std::string fileName, bool compensationOn, ArchiveFormat format);
    void loadCommonCfg(std::string fileName, ArchiveFormat format);
    void loadCommonCfg(std::string fileName, bool compensationOn, ArchiveFormat format);
    void loadHdwCfg(std::string fileName, ArchiveFormat format);
    void loadHdwCfg(std::string fileName, bool compensationOn, ArchiveFormat format);

    // Both parts as files <directory>/<sub-directory>/<name><extension>: the
    // hardware name (or "Unknown") and "Common", extension ".xml" or ".cfg".
    // Saving writes into the custom sub-directory (hardware part first);
    // loading reads each part from the custom sub-directory when the file is
    // there, else from the default one, and skips a part found in neither.
    void save(std::string directory, std::string hardwareName, ArchiveFormat format);
    void save(std::string directory, std::string hardwareName, bool compensationOn,
              ArchiveFormat format);
    void load(std::string directory, std::string hardwareName, ArchiveFormat format);
    void load(std::string directory, std::string hardwareName, bool compensationOn,
              ArchiveFormat format);

    // Both parts in one file ("CommonCfg" then "HdwCfg"), without compensation
    // copying. Here any format other than BINARY_FORMAT is XML.
    void save(std::string fileName, ArchiveFormat format);
    void load(std::string fileName, ArchiveFormat format);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
    template <class Archive>
    void body(Archive& ar, unsigned int version);
    template <class Archive>
    void hardwarePart(Archive& ar, unsigned int version);
    template <class Archive>
    void commonPart(Archive& ar, unsigned int version);

    bool currentMode() const { return _oCameraProcessingSettings._bTemperatureUVComp; }
    void groupsToCommon(bool compensationOn);
    void commonToGroups(bool compensationOn);
    void groupsToHdw(bool compensationOn);
    void hdwToGroups(bool compensationOn);

    void writePart(const std::string& fileName, bool common, ArchiveFormat format);
    void readPart(const std::string& fileName, bool common, ArchiveFormat format);
    std::string partPath(const std::string& directory, const std::string& subDirectory,
                         const std::string& name, ArchiveFormat format) const;
    std::string loadPath(const std::string& directory, const std::string& name,
                         ArchiveFormat format) const;

    std::string _sDefaultCfgDir;
    std::string _sCustomCfgDir;
    bool _bCommonCfg;  // part written or read by the archive body
    CommonUVCompSettings _oCommonUVCompActivedSettings;
    CommonUVCompSettings _oCommonUVCompDesactivedSettings;
    HdwUVCompSettings _oHdwUVCompActivedSettings;
    HdwUVCompSettings _oHdwUVCompDesactivedSettings;
    CameraProcessingSettings _oCameraProcessingSettings;
    Detector2DSettings _oDetector2DSettings;
    Detector3DSettings _oDetector3DSettings;
    ProbeDetectorSettings _oProbeDetectorSettings;
    StereoCalibSettings _oStereoCalibSettings;
    RFDetectorSettings _oRFDetectorSettings;
    RBEditSettings _oRBEditSettings;
    LogSettings _oLogSettings;
    LogWorkSettings _oLogWorkSettings;
    SurveySettings _oSurveySettings;
    OmbrelMonitorSettings _oOmbrelMonitorSettings;
    OisSettings _oOisSettings;
    TipCalibSettings _oTipCalibSettings;
    FonctionalitySettings _oFonctionalitySettings;
    TargetsTrackingSettings _oTargetsTrackingSettings;
    ImagePreviewSettings _oImagePreviewSettings;
    OmbrelControlSettings _oAutoMeasureSettings;
};
