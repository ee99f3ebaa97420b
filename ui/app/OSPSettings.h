#pragma once

#include <string>

#include "support/admin/WendrixProductReg.h"
#include "support/admin/WindowPosReg.h"

class Settings;

// Where the program's data lives and what it keeps between runs: the
// registry values of the product "KorvoViewer", the window rectangles, and
// the two settings files under <data path>/config (connection settings
// "configOSP.cfg", user settings "userOSP.cfg").
class OSPSettings {
public:
    // `version`: the program's short version ("1.1").
    explicit OSPSettings(const std::string& version);

    // Reads the file selected by `connection` into `settings`: true when it
    // existed and was read; false when it was missing, which writes it from
    // `settings`. A file that is no settings archive, or one of another class
    // than `settings`, raises KorvoError with the path and leaves `settings`
    // unchanged.
    bool readSettingsFile(Settings& settings, bool connection);
    // Replaces the file safely (never half-written); false when it failed.
    bool writeSettingsFile(const Settings* settings, bool connection);
    // The path of the file selected by `connection`.
    std::string settingsFilePath(bool connection) const;

    bool readWindowPositions();
    // The stored rectangle of a window, moved to (0, 0) with its size when it
    // lies off the work area (beyond a 10-pixel margin); false when none is
    // stored.
    bool windowRect(const std::string& name, int& x, int& y, int& w, int& h);
    void setWindowRect(const std::string& name, int x, int y, int w, int h);
    bool saveWindowPositions();

    const std::string& dataPath() const { return _sDataPath; }
    const std::string& serverAppPath() const { return _sServerAppPath; }
    // The stored (coded) default access code of user levels 1 to 4; never
    // logged.
    const std::string& defaultAccessCode() const { return _sDefaultAccessCode; }

    admin::WendrixProductReg _productReg;
    admin::WindowPosReg _windowPosReg;
    std::string _sServerAppPath;
    std::string _sDataPath;

private:
    std::string _sDefaultAccessCode;
};
