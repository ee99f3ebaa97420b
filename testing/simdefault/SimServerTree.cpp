#include "testing/simdefault/SimServerTree.h"

#include <boost/filesystem.hpp>
#include <stdexcept>

#include "frame/TipDB.h"
#include "platform/win/Registry.h"
#include "server/conductor/AppSettings.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "testing/simdefault/SimDefaultFiles.h"

namespace simdefault {

namespace fs = boost::filesystem;

std::string registryStoreRoot(const std::string& dataHome)
{
    return (fs::path(dataHome) / "tracker" / "registry").string();
}

void prepareServerTree(const std::string& dataHome, const std::string& root,
                       const std::string& serverAppPath)
{
    win::setRegistryStoreRoot(registryStoreRoot(dataHome));
    win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
    for (const char* name : {"SOFTWARE", "Tolvane 3D", kProduct, kProductVersion, "CONFIG"})
        if (win::regCreateKey(key, name, win::RegAccess::ReadWrite, key) != win::RegStatus::Ok)
            throw std::runtime_error(std::string("cannot create the registry key ") + name);
    if (win::regSetString(key, "ServerAppPath", serverAppPath) != win::RegStatus::Ok ||
        win::regSetString(key, "Data path", root) != win::RegStatus::Ok)
        throw std::runtime_error("cannot write the registry values");
    const fs::path r(root);
    fs::create_directories(r / "config");
    fs::create_directories(r / "lang" / "EN");
    fs::create_directories(r / "log");
    for (const char* sub :
         {"data/referentials", "data/stylii", "data/calibration sticks", "data/trajectories"})
        fs::create_directories(r / sub);
}

void storeServerSettings(unsigned int port, bool allowWarmingMeasure)
{
    AppSettings stored(kProduct, kProductVersion, kProductId);
    OisSettings ois;
    stored.getSettings(OAData::SETTINGS_OIS, &ois);
    ois._nCommPort = port;
    ois._sServerAddress = "127.0.0.1";
    stored.setSettings(OAData::SETTINGS_OIS, &ois);
    // The cameras expose as long as the simulated lighting needs.
    CameraProcessingSettings camera;
    stored.getSettings(OAData::SETTINGS_CAMERA_PROCESSING, &camera);
    camera._nDefaultExposureTime = kExposureUs;
    camera._nDefaultExposureMax = kExposureUs;
    stored.setSettings(OAData::SETTINGS_CAMERA_PROCESSING, &camera);
    OmbrelMonitorSettings monitor;
    stored.getSettings(OAData::SETTINGS_OMBREL_MONITOR, &monitor);
    monitor._bAllowWarmingMeasure = allowWarmingMeasure;
    stored.setSettings(OAData::SETTINGS_OMBREL_MONITOR, &monitor);
    if (!stored.saveSettings()) throw std::runtime_error("cannot save the settings");
}

void installTipDatabase(const std::string& root)
{
    const std::string path = (fs::path(root) / "data" / "stylii" / kTipDBFile).string();
    TipDB db = tipDatabase();
    if (!db.save(path)) throw std::runtime_error("cannot write \"" + path + "\"");
}

}  // namespace simdefault
