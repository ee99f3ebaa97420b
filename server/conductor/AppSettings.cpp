/*
 * Holds a loaded object and an optional pending one for each settings group, and moves them to and
 * from one SettingsInterface through a table of accessors indexed by group number. Readers get the
 * pending object if there is one, else the loaded one. setSettings fills or empties the pending
 * slot, saveSettings pushes pending groups into the interface before writing it, and loadSettings
 * reads the files again, rebuilds the loaded groups and empties the pending slots. The remaining
 * methods build paths below the data folder and list the scale bars and trajectories found there.
 */
#include "server/conductor/AppSettings.h"

#include <typeinfo>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/filesystem.hpp>

#include "server/conductor/ConductorLog.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OmbrelSurvey.h"
#include "settings/SettingsInterface.h"
#include "support/admin/FileTools.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "AppSettings"

namespace {

// How the store reaches one group in the settings interface.
struct GroupAccess {
    // The object that make returns belongs to the caller. set casts its argument to the group's
    // class without a check, so callers must pair a type with an object of that very class.
    Settings* (*make)();
    void (*get)(const SettingsInterface& from, Settings& to);
    void (*set)(SettingsInterface& to, const Settings& from);
};

// The getter and setter are template arguments, so the lambdas capture nothing and convert to the
// plain function pointers of GroupAccess.
template <class T, T (SettingsInterface::*Get)() const,
          void (SettingsInterface::*Set)(const T&)>
GroupAccess access()
{
    return {[]() -> Settings* { return new T; },
            [](const SettingsInterface& from, Settings& to) { to = (from.*Get)(); },
            [](SettingsInterface& to, const Settings& from) {
                (to.*Set)(static_cast<const T&>(from));
            }};
}

using SI = SettingsInterface;

const GroupAccess& groupAccess(int type)
{
    // Built on the first call. The position of an entry is its group number, so the order must
    // follow OAData::SettingTypes: slot 0 is the camera processing group, slot 8
    // OmbrelControlSettings, slot 16 OisSettings. A group added to the enumeration without an
    // entry here would leave null function pointers at the end of the table.
    static const GroupAccess table[OAData::SETTINGS_COUNT] = {
        access<CameraProcessingSettings, &SI::GetCameraProcessingSettings,
               &SI::SetCameraProcessingSettings>(),
        access<Detector2DSettings, &SI::GetDetector2DSettings, &SI::SetDetector2DSettings>(),
        access<Detector3DSettings, &SI::GetDetector3DSettings, &SI::SetDetector3DSettings>(),
        access<ProbeDetectorSettings, &SI::GetProbeDetectorSettings,
               &SI::SetProbeDetectorSettings>(),
        access<StereoCalibSettings, &SI::GetStereoCalibSettings, &SI::SetStereoCalibSettings>(),
        access<TipCalibSettings, &SI::GetTipCalibSettings, &SI::SetTipCalibSettings>(),
        access<RFDetectorSettings, &SI::GetRFDetectorSettings, &SI::SetRFDetectorSettings>(),
        access<RBEditSettings, &SI::GetRBEditSettings, &SI::SetRBEditSettings>(),
        access<OmbrelControlSettings, &SI::GetAutoMeasureSettings,
               &SI::SetAutoMeasureSettings>(),
        access<LogSettings, &SI::GetLogSettings, &SI::SetLogSettings>(),
        access<LogWorkSettings, &SI::GetLogWorkSettings, &SI::SetLogWorkSettings>(),
        access<SurveySettings, &SI::GetSurveySettings, &SI::SetSurveySettings>(),
        access<OmbrelMonitorSettings, &SI::GetOmbrelMonitorSettings,
               &SI::SetOmbrelMonitorSettings>(),
        access<FonctionalitySettings, &SI::GetFonctionalitySettings,
               &SI::SetFonctionalitySettings>(),
        access<TargetsTrackingSettings, &SI::GetTargetsTrackingSettings,
               &SI::SetTargetsTrackingSettings>(),
        access<ImagePreviewSettings, &SI::GetImagePreviewSettings,
               &SI::SetImagePreviewSettings>(),
        access<OisSettings, &SI::GetOisSettings, &SI::SetOisSettings>(),
    };
    return table[type];
}

// The accessor table and both group arrays are indexed without a bounds check, so a number
// received from a caller has to pass this test first.
bool validType(int type) { return type >= 0 && type < OAData::SETTINGS_COUNT; }

void checkType(int type)
{
    if (!validType(type)) CONDUCTOR_THROW("Bad settings Id : " + std::to_string(type));
}

// A name that stays inside its folder: not absolute, and no ".." climbing
// above where it starts.
void checkFileName(const std::string& name)
{
    // A leading slash of either kind makes the name absolute. An empty name passes, as it has no
    // part that could climb.
    bool bad = !name.empty() && (name[0] == '/' || name[0] == '\\');
    int depth = 0;
    std::string part;
    // Runs one step past the last character so that the final part is judged too. Depth counts the
    // folders entered: "a/../b" goes 1, 0, 1 and passes, while "a/../../b" goes 1, 0, -1 and is
    // refused at once. Empty parts and "." leave the depth alone, and a part such as "a..b" counts
    // as an ordinary name.
    for (std::size_t i = 0; !bad && i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (part == "..")
                bad = --depth < 0;
            else if (!part.empty() && part != ".")
                ++depth;
            part.clear();
        } else {
            part += name[i];
        }
    }
    if (bad) CONDUCTOR_THROW("Bad file name : " + name);
}

const char* const kScaleBarFolder = g_scaleBarDirName;
const char* const kTrajectoryFolder = g_trajectoryDirName;
const char* const kSensorFolder = g_dataSensorDirName;

}  // namespace

// The base class is constructed first, so the configuration path is available to the load. No
// hardware id has been given yet; updateSettings sets one later and loads again.
AppSettings::AppSettings(const std::string& product, const std::string& version,
                         const std::string& productId)
    : DirectorySettings(product, version, productId),
      _oSettingsInterface(std::make_unique<SettingsInterface>())
{
    loadSettings();
}

// Defined here and not in the header, because destroying the unique_ptr members needs the complete
// Settings and SettingsInterface classes, which the header only declares.
AppSettings::~AppSettings() = default;

std::string AppSettings::getSensorDataPath() { return getDataPath() + "/" + kSensorFolder; }

std::string AppSettings::oldConfigPath() const { return getDataPath() + "/cfg.ini"; }

Settings* AppSettings::createSettings(OAData::SettingTypes type) const
{
    if (!validType(type)) {
        LOG4CPLUS_ERROR(conductorLogger(), "Bad settings Id : " << static_cast<int>(type));
        return nullptr;
    }
    return groupAccess(type).make();
}

const Settings* AppSettings::getSettings(OAData::SettingTypes type) const
{
    return getSettingsPtr(type);
}

Settings* AppSettings::getSettingsPtr(OAData::SettingTypes type) const
{
    checkType(type);
    return _pModifiedSettings[type] ? _pModifiedSettings[type].get() : _pSettings[type].get();
}

void AppSettings::getSettings(OAData::SettingTypes type, Settings* target) const
{
    // The assignment below goes through the base class, where the compiler cannot tell whether
    // both objects are of one class. The typeid test makes sure of it first, and also refuses a
    // null target.
    const Settings* current = getSettingsPtr(type);
    if (!target || typeid(*target) != typeid(*current))
        CONDUCTOR_THROW("settings group does not match its type");
    *target = *current;
}

// The new group is filled before it replaces the old one, so an exception while reading leaves the
// loaded group as it was. After the move, pointers obtained earlier to the loaded group are no
// longer valid.
void AppSettings::rebuild(int type)
{
    std::unique_ptr<Settings> group(groupAccess(type).make());
    groupAccess(type).get(*_oSettingsInterface, *group);
    _pSettings[type] = std::move(group);
}

bool AppSettings::loadSettings()
{
    _oSettingsInterface->load(getConfigPath(), _sHdwId, SettingsInterface::BINARY_FORMAT);
    // The auto-measure group is left out because some of its fields come from the probe detector
    // group, which has to be rebuilt first, and from the data path.
    for (int type = 0; type < OAData::SETTINGS_COUNT; ++type)
        if (type != OAData::SETTINGS_AUTO_MEASURE && type != OAData::SETTINGS_OIS) rebuild(type);
    {
        auto group = std::make_unique<OmbrelControlSettings>();
        groupAccess(OAData::SETTINGS_AUTO_MEASURE).get(*_oSettingsInterface, *group);
        const auto& probe = static_cast<const ProbeDetectorSettings&>(
            *getSettingsPtr(OAData::SETTINGS_PROBE_DETECTOR));
        // Only the low 16 bits of the count are kept before the cast to the field's own type:
        // 65541 (0x10005) gives 5.
        group->_nDetectionCount = static_cast<decltype(group->_nDetectionCount)>(
            probe._oneShotAcqCount & 0xFFFF);
        group->_maxTryCount = static_cast<decltype(group->_maxTryCount)>(
            probe._oneShotAcqCountToResign & 0xFFFF);
        group->_sLastPartIdPath = getDataPath() + "/AutoMeasureCount.txt";
        _pSettings[OAData::SETTINGS_AUTO_MEASURE] = std::move(group);
    }
    rebuild(OAData::SETTINGS_OIS);
    // Pending values were made against the groups just replaced, so they are discarded. This comes
    // last: if an earlier step throws, they are still there.
    for (auto& pending : _pModifiedSettings) pending.reset();
    return true;
}

bool AppSettings::setSettings(OAData::SettingTypes type, const Settings* value)
{
    checkType(type);
    // The loaded object serves as the model for the class, as every slot is filled once the
    // constructor has finished.
    if (!value || typeid(*value) != typeid(*_pSettings[type]))
        CONDUCTOR_THROW("settings group does not match its type");
    bool reload = false;
    // Must be worked out before the pending slot changes, since the comparison is with the current
    // value, pending or loaded. Afterwards the current value would be the new one and no change
    // would be seen.
    if (type == OAData::SETTINGS_CAMERA_PROCESSING) {
        const auto& current = static_cast<const CameraProcessingSettings&>(*getSettingsPtr(type));
        reload = current._bTemperatureUVComp !=
                 static_cast<const CameraProcessingSettings*>(value)->_bTemperatureUVComp;
    }
    // The comparison is with the loaded group, not the pending one. With 5 loaded and 7 pending,
    // setting 5 again empties the slot, so nothing is left to save for this group.
    if (*value != *_pSettings[type]) {
        // The copy is complete before the move destroys the slot's former object.
        std::unique_ptr<Settings> pending(createSettings(type));
        *pending = *value;
        _pModifiedSettings[type] = std::move(pending);
    } else {
        _pModifiedSettings[type].reset();
    }
    if (reload) {
        const bool switchOn = static_cast<const CameraProcessingSettings*>(value)->_bTemperatureUVComp;
        // Passes the new switch explicitly, because at this point it exists only in the pending
        // group and not in the files being read.
        _oSettingsInterface->load(getConfigPath(), _sHdwId, switchOn,
                                  SettingsInterface::BINARY_FORMAT);
        std::string dropped;
        // Starts at 1 to spare slot 0, the camera processing group: its pending value is the one
        // just set and carries the switch that caused the reload.
        for (int t = 1; t < OAData::SETTINGS_COUNT; ++t) {
            rebuild(t);
            if (_pModifiedSettings[t]) {
                dropped += (dropped.empty() ? "" : " ") + std::to_string(t);
                _pModifiedSettings[t].reset();
            }
        }
        if (!dropped.empty())
            LOG4CPLUS_WARN(conductorLogger(), "pending settings dropped by reload : " << dropped);
    }
    logSettings();
    return reload;
}

bool AppSettings::saveSettings()
{
    // Only pending groups are written into the interface; for the others it keeps what it already
    // holds, and save then writes the whole interface.
    for (int type = 0; type < OAData::SETTINGS_COUNT; ++type)
        if (_pModifiedSettings[type])
            groupAccess(type).set(*_oSettingsInterface, *_pModifiedSettings[type]);
    // A fresh installation has only its "default" folder.
    boost::filesystem::create_directories(getConfigPath() + "/custom");
    _oSettingsInterface->save(getConfigPath(), _sHdwId, SettingsInterface::BINARY_FORMAT);
    return true;
}

// The id selects what loadSettings reads, so it is stored first. Values still pending under the
// former id are lost unless saveSettings ran before.
void AppSettings::updateSettings(std::string hdwId)
{
    _sHdwId = std::move(hdwId);
    loadSettings();
}

bool AppSettings::areSettingsModified()
{
    // A filled slot alone does not prove a difference: getSettingsPtr hands out the pending object
    // for writing, so it may have been brought back to the loaded value.
    for (int type = 0; type < OAData::SETTINGS_COUNT; ++type)
        if (_pModifiedSettings[type] && *_pModifiedSettings[type] != *_pSettings[type])
            return true;
    return false;
}

void AppSettings::logSettings()
{
    // Without a session there is no session copy to write (its path would
    // name a folder of the working directory).
    if (OmbrelSurvey::getInstance().getSessionPath().empty()) return;
    // Declared outside the try block so that the handler can name the file; it is still empty
    // there if getting the path was what failed.
    std::string file;
    try {
        file = OmbrelSurvey::getInstance().getCfgFilePath().string();
        // A separate interface receives the current groups, so pending values do not slip into the
        // one that saveSettings writes. Whatever is thrown stops here, and setSettings still
        // returns its result when the copy fails.
        SettingsInterface copy;
        for (int type = 0; type < OAData::SETTINGS_COUNT; ++type)
            groupAccess(type).set(copy, *getSettingsPtr(static_cast<OAData::SettingTypes>(type)));
        copy.save(file, SettingsInterface::BINARY_FORMAT);
    } catch (...) {
        LOG4CPLUS_ERROR(conductorLogger(), "Logging settings in file : " << file);
    }
}

std::string AppSettings::buildFullScaleBarPath(std::string& name) const
{
    checkFileName(name);
    return getDataPath() + "/" + kScaleBarFolder + "/" + name;
}

// An empty name gives the folder itself, without a trailing slash. Otherwise the extension is
// added unless the name already ends in it: with ".hptj", "run" becomes "run.hptj", "run.hptj"
// stays, and "run.v2" becomes "run.v2.hptj". The comparison is case-sensitive.
std::string AppSettings::trajectoryPath(const std::string& name,
                                        const std::string& extension) const
{
    std::string path = getDataPath() + "/" + kTrajectoryFolder;
    if (name.empty()) return path;
    checkFileName(name);
    path += "/" + name;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.substr(dot) != extension) path += extension;
    return path;
}

std::string AppSettings::buildSbTrajectoryPath(std::string& name) const
{
    return trajectoryPath(name, g_sbTrajectoryFileExt);
}

std::string AppSettings::buildHpTrajectoryPath(std::string& name) const
{
    return trajectoryPath(name, ".hptj");
}

std::vector<std::string> AppSettings::getScaleBarList(std::vector<std::string>& list) const
{
    const std::string folder = getDataPath() + "/" + kScaleBarFolder + "/";
    std::vector<std::string> names = admin::getFileNamesWithExtension(folder, g_scaleBarFileExt);
    // handleSbList also receives the caller's list for the information texts. The resize that
    // follows fits it to the bars returned: with three bars and two texts, the third text is
    // empty.
    const std::vector<std::string> bars = StereoCalibSettings::handleSbList(names, folder, list);
    // One information text per bar, empty where none is known: the settings
    // service sends both lists with one length.
    list.resize(bars.size());
    return bars;
}

std::vector<std::string> AppSettings::getTrajectoryList() const
{
    const std::string folder = getDataPath() + "/" + kTrajectoryFolder + "/";
    // Looks for the same extension that buildSbTrajectoryPath appends.
    std::vector<std::string> names = admin::getFileNamesWithExtension(folder, g_sbTrajectoryFileExt);
    return StereoCalibSettings::handleTjList(names);
}

// Both paths share one stem, so sensor "S12" and camera 1 give "S12Cam1U.rmc" and "S12Cam1V.rmc"
// in the sensor folder. The files are not looked up here.
void AppSettings::getResidualNames(const std::string& sensorId, unsigned char camera,
                                   std::string& uPath, std::string& vPath) const
{
    const std::string stem = getDataPath() + "/" + kSensorFolder + "/" + sensorId + "Cam" +
                             std::to_string(static_cast<unsigned>(camera));
    uPath = stem + "U.rmc";
    vPath = stem + "V.rmc";
}

// name is purely a result; its incoming value appears in the first trace and is then overwritten.
void AppSettings::getDistoCorrName(const std::string& sensorId, unsigned char camera,
                                   std::string& name) const
{
    const std::string number = std::to_string(static_cast<unsigned>(camera));
    LOG4CPLUS_TRACE(conductorLogger(), "AppSettings::getDistoCorrName start (strSensorId = '"
                                           << sensorId << "' / camId = #" << number
                                           << " / strDistoCorrCamName = '" << name << "')");
    name = getDataPath() + "/" + kSensorFolder + "/" + sensorId + "Cam" + number + ".smd";
    LOG4CPLUS_TRACE(conductorLogger(),
                    "AppSettings::getDistoCorrName end (strDistoCorrCamName = '" << name << "')");
}
