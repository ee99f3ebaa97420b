#pragma once

#include <string>

#include "support/admin/WendrixProductReg.h"
#include "support/admin/WindowPosReg.h"

class Settings;

// Where a program's data tree lies and the paths of its directories and
// files. The root is the text value "Data path" of the program's product key
// (local machine, SOFTWARE, the application name, version.release, CONFIG),
// read through the product registry store this class derives from.
//
// Paths are returned with "/" separators; a root written with "\" is
// converted. A component is appended with one separator unless the left part
// is empty or ends with "/", "\" or ":".
class DirectorySettings : public admin::WendrixProductReg {
public:
    // Configures the product key, writes the two values when missing (which
    // fails in the store's read-only mode) and reads them. Errors of the store
    // pass to the caller.
    DirectorySettings(const std::string& appName, const std::string& productVersion,
                      const std::string& productId);
    DirectorySettings(const DirectorySettings& other) = default;
    ~DirectorySettings();

    const std::string& getAppName() const { return _sAppName; }
    const std::string& getProductVersion() const { return _sProductVersion; }
    const std::string& getProductId() const { return _sProductId; }

    // Each opens and closes the key; a failure is logged as a warning and
    // gives false. The soft operations leave the nature at SOFTWARE, the hard
    // ones at HARDWARE.
    bool readSoftParams();
    bool saveSoftParams();
    bool readHardParams();
    bool saveHardParams();

    std::string getRootPath() const;
    std::string getDataPath() const;
    std::string getTrajectoryPath() const;
    std::string getTempPath() const;  // with a final separator
    std::string getConfigPath() const;
    std::string getWandGen2DefaultConfigFilePath() const;
    std::string getWandGen2CustomConfigFilePath() const;
    std::string getSurveyPath() const;
    std::string getTipDBPath() const;
    std::string getStiffsetDBPath() const;

    // The connection settings file <root>/config/configOSP.cfg, one binary
    // settings archive. Saving gives false on any failure and never leaves a
    // half-written file. Loading creates the file from `settings` when it is
    // missing (and gives false), else copies the stored object into
    // `settings`; a stored object of another class is refused (Error).
    bool saveOSPSettings(const Settings* settings) const;
    bool loadOSPSettings(Settings& settings) const;

private:
    std::string ospFilePath() const;
    void closeIfOpen();
    // Opens the key of that nature, runs work and closes the key: true. On a failure closes the
    // key if open, logs the warning and returns false.
    template <class Work>
    bool useKey(Nature nature, const char* warning, Work work);

    admin::WindowPosReg _oWindowPosReg;
    std::string _sServerAppPath;  // registry value "ServerAppPath"
    std::string _sDataPath;       // registry value "Data path": the root
    std::string _sAppName;
    std::string _sProductVersion;  // "version.release.update"
    std::string _sProductId;
};
