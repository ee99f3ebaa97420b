/*
 * Finds the viewer's data path in the registry, then takes the server address and port from the
 * binary settings file below that path. The constructor does both in this order, since the file's
 * path is built from the registry value. Neither a missing registry value nor a missing file stops
 * it: the data path is then empty, or the built-in address and port stay.
 */
#include "clients/measurelink/core/IMetSettings.h"

#include <boost/filesystem/path.hpp>
#include <exception>
#include <fstream>
#include <log4cplus/loggingmacros.h>
#include <memory>

#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "settings/OisSettings.h"
#include "support/admin/FileTools.h"

IMetSettings::IMetSettings(const std::string& version)
{
    setModeReadOnly(true);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "IMetSettings " << version);
    // Fallback for a missing configOSP.cfg; both values are replaced below once the file is found.
    _nPort = 8001;
    _sAddress = "127.0.0.1";
    LOG4CPLUS_TRACE(g_measureLinkLogger, "IMetSettings 1");
    setProduct("KorvoViewer");
    const std::string valueName = "Data path";
    LOG4CPLUS_TRACE(g_measureLinkLogger, "IMetSettings 2");
    unsigned v = 0, r = 0, u = 0;
    admin::decodeVersion(version, v, r, u);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "IMetSettings 2b " << v << " " << r << " " << u);
    setVersion(v, r);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "IMetSettings 3");
    setRange(LOCAL_MACHINE);
    setNature(SOFTWARE);
    setDomain(CONFIG);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "IMetSettings 4");
    std::string dataPath;
    try {
        open();
        // The key is closed on both paths; the rethrow lets the outer handler log the failure and
        // go on with an empty data path.
        try {
            dataPath = getValueStr(valueName);
        } catch (...) {
            close();
            throw;
        }
        close();
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_measureLinkLogger, "Cannot read KorvoViewer Registeries");
        dataPath.clear();
    }
    // Must be set before loadSettings, whose getFullPath builds on it. An empty value leaves a
    // path relative to the working folder.
    _sDataPath = dataPath;
    LOG4CPLUS_TRACE(g_measureLinkLogger, "IMetSettings loading settings");
    OisSettings settings;
    // True also for a file that exists but cannot be decoded: the values then are those of a
    // freshly made OisSettings.
    if (loadSettings(settings)) {
        _sAddress = settings._sServerAddress;
        // Keeps the low 16 bits: 73537 would become 8001.
        _nPort = settings._nCommPort & 0xFFFFu;
    }
    LOG4CPLUS_TRACE(g_measureLinkLogger, "IMetSettings constructor done");
}

bool IMetSettings::loadSettings(OisSettings& settings)
{
    const std::string path = getFullPath(
        (boost::filesystem::path("config") / "configOSP.cfg").make_preferred().string());
    bool found = false;
    try {
        found = admin::exist(path);
    } catch (const std::exception&) {
        found = false;
    }
    if (!found) {
        LOG4CPLUS_ERROR(g_measureLinkLogger, "Cannot read OmbrelViewer file " << path);
        return false;
    }
    std::ifstream in(path, std::ios::in | std::ios::binary);
    Settings* loaded = nullptr;
    try {
        load(in, BINARY_ARCHIVE, loaded);
    } catch (...) {
        // A damaged or foreign archive leaves the settings as they are.
    }
    // Takes ownership after the handler, so an object set before a throw is freed too.
    std::unique_ptr<Settings> owner(loaded);
    if (owner) {
        try {
            static_cast<Settings&>(settings) = *owner;
        } catch (const std::exception&) {
            // Another group than the connection settings.
        }
    }
    return true;
}

std::string IMetSettings::getFullPath(const std::string& name) const
{
    return (boost::filesystem::path(_sDataPath) / name).make_preferred().string();
}

std::string IMetSettings::getVersion() const
{
    return getFullVersion();
}
