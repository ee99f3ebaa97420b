/*
 * Keeps the application and data paths in the registry, builds the program's folder and file names
 * from the data path, and loads or saves one settings object in a file below it. The constructor
 * selects product, version, range, nature and domain before it first opens the key, then makes
 * sure both path values exist and reads them. Later registry access goes through useKey, which
 * turns failures into a warning and false. The path getters only build text and do not touch the
 * disk.
 */
#include "settings/DirectorySettings.h"

#include <log4cplus/logger.h>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <fstream>
#include <memory>
#include <typeinfo>

#include "settings/PrefStoreLogger.h"
#include "settings/SafeFile.h"
#include "settings/Settings.h"

namespace {

const char* const s_serverAppPathValue = "ServerAppPath";
const char* const s_dataPathValue = "Data path";
const char* const s_notDefined = "not defined";

const char* const s_data = "data";
const char* const s_config = "config";
const char* const s_default = "default";
const char* const s_custom = "custom";
const char* const s_stylii = "stylii";
const char* const s_referentials = "referentials";
const char* const s_trajectories = "trajectories";
const char* const s_log = "log";
const char* const s_configOSP = "configOSP.cfg";
const char* const s_pV2default = "pV2default.cfg";
const char* const s_tempPiece = "/Temp/";
const char* const s_separator = "/";
const char* const s_styliiDBPiece = "/styliiDB.dat";

// Appends one component with a separator unless `left` is empty or already
// ends with a separator or a drive colon.
std::string append(const std::string& left, const std::string& component)
{
    if (left.empty()) return component;
    const char last = left.back();
    if (last == '/' || last == '\\' || last == ':') return left + component;
    return left + "/" + component;
}

// Applied after joining, so mixed separators come out uniform: "D:\Pref" joined with "data" is
// "D:\Pref/data" and leaves here as "D:/Pref/data".
std::string native(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void warn(const char* message)
{
    g_prefStoreLogger.log(log4cplus::WARN_LOG_LEVEL, message, __FILE__, __LINE__);
}

}  // namespace

DirectorySettings::DirectorySettings(const std::string& appName, const std::string& productVersion,
                                     const std::string& productId)
    : _oWindowPosReg("", ""),
      _sDataPath(s_notDefined),
      _sAppName(appName),
      _sProductVersion(productVersion),
      _sProductId(productId)
{
    setProduct(_sAppName);
    _oWindowPosReg.SetProductName(_sAppName);
    _oWindowPosReg.SetProductVersion(_sProductVersion);

    unsigned version = 0, release = 0, update = 0;
    // Only the first two parts take part in the selection; the update number is decoded and
    // dropped.
    admin::decodeVersion(_sProductVersion, version, release, update);
    setVersion(version, release);

    setRange(LOCAL_MACHINE);
    setNature(SOFTWARE);
    setDomain(CONFIG);

    // Unlike readSoftParams below, a failure here leaves the constructor by exception. _sDataPath
    // still holds "not defined" at this point, so that is the default handed to checkValue.
    try {
        open();
        checkValue(s_serverAppPathValue, _sServerAppPath);
        checkValue(s_dataPathValue, _sDataPath);
        close();
    } catch (...) {
        closeIfOpen();
        throw;
    }
    readSoftParams();
}

DirectorySettings::~DirectorySettings() = default;

void DirectorySettings::closeIfOpen()
{
    if (getOpenKey().isNull()) return;
    try {
        close();
    } catch (...) {
        // The key is left to the store; the caller's failure matters more.
    }
}

template <class Work>
bool DirectorySettings::useKey(Nature nature, const char* warning, Work work)
{
    // The nature is not put back afterwards: after a hardware call the object stays on HARDWARE
    // until the next setNature.
    setNature(nature);
    try {
        open();
        work();
        close();
        return true;
    } catch (...) {
        // Reached when opening, the work or closing fails, so the key may or may not be open;
        // closeIfOpen handles both cases.
        closeIfOpen();
        warn(warning);
        return false;
    }
}

bool DirectorySettings::readSoftParams()
{
    // The values are assigned one by one, so if the second read fails, the first path is already
    // replaced although the result is false.
    return useKey(SOFTWARE, "Error reading Soft Params in Registeries", [this] {
        _sServerAppPath = getValueStr(s_serverAppPathValue);
        _sDataPath = getValueStr(s_dataPathValue);
    });
}

bool DirectorySettings::saveSoftParams()
{
    return useKey(SOFTWARE, "Error writing Soft Params in Registeries", [this] {
        setValue(s_serverAppPathValue, _sServerAppPath);
        setValue(s_dataPathValue, _sDataPath);
    });
}

bool DirectorySettings::readHardParams()
{
    // The work is empty: the result only tells whether the hardware key could be opened and
    // closed.
    return useKey(HARDWARE, "Error reading Hard Params in Registeries", [] {});
}

bool DirectorySettings::saveHardParams()
{
    return useKey(HARDWARE, "Error writing Hard Params in Registeries", [] {});
}

std::string DirectorySettings::getRootPath() const
{
    return native(_sDataPath);
}

std::string DirectorySettings::getDataPath() const
{
    return native(append(_sDataPath, s_data));
}

std::string DirectorySettings::getTrajectoryPath() const
{
    return native(append(append(_sDataPath, s_data), s_trajectories));
}

std::string DirectorySettings::getTempPath() const
{
    // Ends with a separator, unlike the other folder getters: "D:/Pref" gives
    // "D:/Pref/data/Temp/".
    return getDataPath() + s_tempPiece;
}

std::string DirectorySettings::getConfigPath() const
{
    return native(append(_sDataPath, s_config));
}

std::string DirectorySettings::getWandGen2DefaultConfigFilePath() const
{
    return native(append(append(append(_sDataPath, s_config), s_default), s_pV2default));
}

std::string DirectorySettings::getWandGen2CustomConfigFilePath() const
{
    return native(append(append(_sDataPath, s_config), s_custom));
}

std::string DirectorySettings::getSurveyPath() const
{
    return native(append(_sDataPath, s_log));
}

std::string DirectorySettings::getTipDBPath() const
{
    // getDataPath is already normalised and the added pieces use forward slashes, so native is not
    // needed again. "D:/Pref" gives "D:/Pref/data/stylii/styliiDB.dat".
    return getDataPath() + s_separator + s_stylii + s_styliiDBPiece;
}

std::string DirectorySettings::getStiffsetDBPath() const
{
    return getDataPath() + s_separator + s_referentials;
}

std::string DirectorySettings::ospFilePath() const
{
    return native(append(append(_sDataPath, s_config), s_configOSP));
}

bool DirectorySettings::saveOSPSettings(const Settings* settings) const
{
    // Any failure, in serialising or in writing, becomes false without a log entry here.
    try {
        writeFileReplacing(ospFilePath(),
                           [settings](std::ostream& os) { save(os, BINARY_ARCHIVE, settings); });
        return true;
    } catch (...) {
        return false;
    }
}

bool DirectorySettings::loadOSPSettings(Settings& settings) const
{
    const std::string path = ospFilePath();
    // On a first run the caller's current values become the file. The result is false whether or
    // not that save worked, and `settings` stays unchanged.
    if (!boost::filesystem::exists(path)) {
        saveOSPSettings(&settings);
        return false;
    }
    // load hands back an object that this function must delete. The inner block closes the file
    // before that object is used.
    Settings* raw = nullptr;
    {
        std::ifstream is(path, std::ios::in | std::ios::binary);
        load(is, BINARY_ARCHIVE, raw);
    }
    const std::unique_ptr<Settings> loaded(raw);
    if (loaded) {
        // Compares the dynamic types exactly, so even a class derived from that of `settings` is
        // refused. Such a mismatch, like a failing load, reaches the caller as an exception and
        // not as false.
        if (typeid(*loaded) != typeid(settings))
            PREFSTORE_THROW("Settings file " + path + " holds another class of settings");
        settings = *loaded;
    }
    return true;
}
