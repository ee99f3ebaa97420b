#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "comm/doortalk/OAData.h"
#include "settings/DirectorySettings.h"

class Settings;
class SettingsInterface;

// The server's settings store: the loaded value of each of the seventeen
// settings groups and, while it differs, its pending value. Read from and
// saved to the binary configuration files of the current hardware. Also
// builds the paths of the data folder's files. Main thread only.
class AppSettings : public DirectorySettings {
public:
    // Loads the groups; an error of loadSettings leaves the constructor.
    AppSettings(const std::string& product, const std::string& version,
                const std::string& productId);
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;
    ~AppSettings();

    std::string getHdwId() const { return _sHdwId; }
    // <data>/sensor
    std::string getSensorDataPath();

    // A new group of the type's class with its defaults, owned by the caller;
    // null (logged) for a type outside 0 to 16.
    Settings* createSettings(OAData::SettingTypes type) const;
    // The current group (pending, else loaded), valid until the next call
    // that replaces it. A bad type raises Error.
    const Settings* getSettings(OAData::SettingTypes type) const;
    Settings* getSettingsPtr(OAData::SettingTypes type) const;
    // Copies the current group into target, an object of the type's class.
    void getSettings(OAData::SettingTypes type, Settings* target) const;
    // Takes value as the group's pending value (none when it equals the
    // loaded one). A change of the temperature-compensation switch re-reads
    // the files and drops the other groups' pending values (logged): true.
    bool setSettings(OAData::SettingTypes type, const Settings* value);
    bool loadSettings();
    bool saveSettings();
    void updateSettings(std::string hdwId);
    bool areSettingsModified();
    // The current groups into the session's dated settings copy; a failure
    // is logged.
    void logSettings();

    // Data paths. Names may hold sub-folders; an absolute name or one whose
    // ".." parts climb above its folder raises Error "Bad file name : ".
    std::string buildFullScaleBarPath(std::string& name) const;
    std::string buildSbTrajectoryPath(std::string& name) const;
    std::string buildHpTrajectoryPath(std::string& name) const;
    // The complete bars; `list` receives one information text per bar (empty
    // where none is known). Listing errors ("Does not exist", "Not a
    // directory") reach the caller.
    std::vector<std::string> getScaleBarList(std::vector<std::string>& list) const;
    std::vector<std::string> getTrajectoryList() const;
    void getResidualNames(const std::string& sensorId, unsigned char camera,
                          std::string& uPath, std::string& vPath) const;
    void getDistoCorrName(const std::string& sensorId, unsigned char camera,
                          std::string& name) const;

private:
    std::string oldConfigPath() const;
    std::string trajectoryPath(const std::string& name, const std::string& extension) const;
    // Rebuilds the loaded group of type from the interface.
    void rebuild(int type);

    std::string _sHdwId;
    std::unique_ptr<SettingsInterface> _oSettingsInterface;
    std::array<std::unique_ptr<Settings>, OAData::SETTINGS_COUNT> _pSettings;
    std::array<std::unique_ptr<Settings>, OAData::SETTINGS_COUNT> _pModifiedSettings;
};
