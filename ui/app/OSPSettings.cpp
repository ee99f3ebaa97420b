/*
 * Keeps the program's lasting state in two places: registry values and window rectangles behind
 * _productReg and _windowPosReg, and serialised Settings objects in two files below the data path.
 * The constructor reads the registry first, because the data path found there is the base of both
 * file paths. Reading a missing file writes it from the caller's object, so a read can also create
 * a file. Failed reads raise an exception, while failed writes are logged and reported by the
 * result.
 */
#include "ui/app/OSPSettings.h"

#include <log4cplus/loggingmacros.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <memory>

#include "platform/mfc/Windows.h"
#include "settings/SafeFile.h"
#include "settings/Settings.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"

namespace fs = boost::filesystem;

OSPSettings::OSPSettings(const std::string& version)
    : _productReg(), _windowPosReg("", ""), _sServerAppPath(""), _sDataPath("not defined")
{
    _productReg.setProduct(g_sViewerName);
    _windowPosReg.SetProductName(g_sViewerName);
    _windowPosReg.SetProductVersion(version);
    unsigned v = 0, r = 0, u = 0;
    admin::decodeVersion(version, v, r, u);
    _productReg.setVersion(v, r);
    _productReg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
    _productReg.setNature(admin::WendrixProductReg::SOFTWARE);
    _productReg.setDomain(admin::WendrixProductReg::CONFIG);
    try {
        _productReg.setModeReadOnly(false);
        _productReg.open();
        _productReg.checkValue(g_sServerAppPathKey, _sServerAppPath);
        _productReg.checkValue(g_sDataPathKey, _sDataPath);
        _productReg.checkValue(g_sDefaultAccessCodeKey, std::string());
        _productReg.close();

        // The key is opened a second time to read the values back. The members are assigned only
        // in this second pass, so an Error raised before it leaves both paths as initialised, the
        // data path being "not defined".
        _productReg.setNature(admin::WendrixProductReg::SOFTWARE);
        _productReg.open();
        _sServerAppPath = _productReg.getValueStr(g_sServerAppPathKey);
        _sDataPath = _productReg.getValueStr(g_sDataPathKey);
        _sDefaultAccessCode = _productReg.getValueStr(g_sDefaultAccessCodeKey);
        _productReg.close();
    } catch (const Error& e) {
        // Logged where it was raised; the defaults stay.
        try {
            // close can raise as well. Its Error is dropped so that a registry failure does not
            // stop the construction.
            _productReg.close();
        } catch (const Error&) {
        }
    }
}

std::string OSPSettings::settingsFilePath(bool connection) const
{
    return (fs::path(_sDataPath) / "config" / (connection ? g_sConfigSettingsFile : g_sUserSettingsFile))
        .string();
}

bool OSPSettings::readSettingsFile(Settings& settings, bool connection)
{
    const std::string path = settingsFilePath(connection);
    boost::system::error_code ec;
    // An error other than a missing path is raised below. Otherwise a file that exists but cannot
    // be examined would count as missing and be replaced by the caller's values.
    const bool present = fs::exists(path, ec);
    // Below a data path that is a file nothing can exist: as missing.
    if (ec && ec != boost::system::errc::no_such_file_or_directory && ec != boost::system::errc::not_a_directory)
        throw fs::filesystem_error("boost::filesystem::exists", path, ec);
    if (!present) {
        // The result is ignored: false tells the caller that the file was missing, not that it
        // exists now.
        writeSettingsFile(&settings, connection);
        return false;
    }
    // The archive is loaded into a separate object, and settings is assigned only after every
    // check has passed.
    std::unique_ptr<Settings> loaded;
    {
        std::ifstream is(path, std::ios::binary);
        if (!is) throw KorvoError(__LINE__, "OSPSettings", "Cannot open " + path);
        Settings* raw = nullptr;
        try {
            load(is, BINARY_ARCHIVE, raw);
        } catch (const std::exception& e) {
            // load may have stored an object in raw before it raised; deleting a null pointer does
            // nothing.
            delete raw;
            throw KorvoError(__LINE__, "OSPSettings", "Bad settings file " + path + ": " + e.what());
        }
        loaded.reset(raw);
    }
    if (!loaded) throw KorvoError(__LINE__, "OSPSettings", "Bad settings file " + path);
    if (typeid(*loaded) != typeid(settings)) throw KorvoError(__LINE__, "OSPSettings", "Bad settings class in " + path);
    settings = *loaded;
    return true;
}

bool OSPSettings::writeSettingsFile(const Settings* settings, bool connection)
{
    const std::string path = settingsFilePath(connection);
    try {
        // An exception from serialising and one from replacing the file both end in the catch
        // below, so the result is the caller's only sign of failure.
        writeFileReplacing(path, [&](std::ostream& os) { save(os, BINARY_ARCHIVE, settings); });
        return true;
    } catch (const std::exception& e) {
        LOG4CPLUS_WARN(g_logger, "cannot write " << path << ": " << e.what());
        return false;
    }
}

bool OSPSettings::readWindowPositions() { return _windowPosReg.readWinPos(); }

bool OSPSettings::windowRect(const std::string& name, int& x, int& y, int& w, int& h)
{
    if (!_windowPosReg.getProp(name, x, y, w, h)) return false;
    win::RECT area{};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &area, 0);
    // With a work area starting at 0, a window at x = -300 and 305 wide gives -5 and counts as off
    // screen; 320 wide gives 10 and stays. One failed side resets both coordinates.
    const bool visible = x + w - 10 >= area.left && x - 10 <= area.right && y + h - 10 >= area.top &&
                         y - 10 <= area.bottom;
    if (!visible) x = y = 0;
    return true;
}

void OSPSettings::setWindowRect(const std::string& name, int x, int y, int w, int h)
{
    _windowPosReg.setProp(name, x, y, w, h);
}

bool OSPSettings::saveWindowPositions() { return _windowPosReg.saveWinPos(); }
