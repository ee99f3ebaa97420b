#include "testing/simdefault/SimServerTree.h"

#include <boost/filesystem.hpp>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "frame/TipDB.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/camsim/scenario/Scenario.h"
#include "platform/win/Registry.h"
#include "scalebar/ScaleBar.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/LocalTime.h"
#include "server/conductor/OmbrelSurvey.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/Settings.h"
#include "settings/StereoCalibSettings.h"
#include "support/admin/WendrixProductReg.h"
#include "support/lang/TxtData.h"
#include "testing/ScaleBarScenes.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "vision/sightkit/Point3DProj.h"

namespace simdefault {

namespace fs = boost::filesystem;

std::string registryStoreRoot(const std::string& dataHome)
{
    return (fs::path(dataHome) / "tracker" / "registry").string();
}

namespace {

// The bar delivered with the head, in its two calibration positions.
void installScaleBar(const fs::path& folder)
{
    fs::create_directories(folder);
    const sbc::ScaleBar bar = scalebarscene::bar(kSimBarName);
    bar.save((folder / StereoCalibSettings::buildXYName(kSimBarName)).string());
    bar.save((folder / StereoCalibSettings::buildZName(kSimBarName)).string());
}

}  // namespace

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
    fs::create_directories(r / "Log");
    for (const char* sub :
         {"data/referentials", "data/stylii", "data/calibration sticks", "data/trajectories",
          "data/sensor"})
        fs::create_directories(r / sub);
    installScaleBar(r / "data" / g_scaleBarDirName);
    installServerTexts(root);
}

void installServerTexts(const std::string& root)
{
    const fs::path folder = fs::path(root) / "lang" / "EN";
    fs::create_directories(folder);
    fs::copy_file(fs::path(SIM_SERVER_LANG_DIR) / "EN" / "Brevon_EN.txt", folder / "Brevon_EN.txt",
                  fs::copy_options::overwrite_existing);
    // The server reads the archive form; the process's text tables are left
    // as they were found: empty.
    TxtData& texts = TxtData::getInstance();
    texts.clear();
    texts.setRoot(root);
    texts.setLanguage("EN");
    texts.loadDomainFromText("Brevon");
    const bool saved = texts.saveDomain("Brevon");
    texts.clear();
    if (!saved) throw std::runtime_error("cannot write the server's texts under " + folder.string());
}

void installViewerTexts(const std::string& root)
{
    TxtData& texts = TxtData::getInstance();
    texts.clear();
    texts.setRoot(root);
    bool saved = true;
    for (const char* language : {"EN", "FR"}) {
        const fs::path folder = fs::path(root) / "lang" / language;
        const std::string file = std::string("KorvoViewer_") + language + ".txt";
        fs::create_directories(folder);
        fs::copy_file(fs::path(SIM_VIEWER_LANG_DIR) / language / file, folder / file,
                      fs::copy_options::overwrite_existing);
        texts.setLanguage(language);
        texts.loadDomainFromText("KorvoViewer");
        saved = texts.saveDomain("KorvoViewer") && saved;
        texts.clear();
        texts.setRoot(root);
    }
    // The texts of its settings pages, message windows and rigid-body
    // creation window (English only).
    for (const auto& [domain, dir] : {std::pair<std::string, std::string>("PrefPages", SIM_PREFPAGES_LANG_DIR),
                                      std::pair<std::string, std::string>("Widgetry", SIM_WIDGETRY_LANG_DIR),
                                      std::pair<std::string, std::string>("BodyForge", SIM_BODYFORGE_LANG_DIR)}) {
        const fs::path folder = fs::path(root) / "lang" / "EN";
        const std::string file = domain + "_EN.txt";
        fs::copy_file(fs::path(dir) / "EN" / file, folder / file, fs::copy_options::overwrite_existing);
        texts.setLanguage("EN");
        texts.loadDomainFromText(domain);
        saved = texts.saveDomain(domain) && saved;
        texts.clear();
        texts.setRoot(root);
    }
    texts.clear();
    if (!saved) throw std::runtime_error("cannot write the operator program's texts under " + root);
}

void storeViewerServerPath(const std::string& serverProgram)
{
    admin::WendrixProductReg reg;
    reg.setModeReadOnly(false);
    reg.setProduct("KorvoViewer");
    reg.setVersion(1, 1);
    reg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
    reg.setNature(admin::WendrixProductReg::SOFTWARE);
    reg.setDomain(admin::WendrixProductReg::CONFIG);
    reg.open();
    reg.setValue("ServerAppPath", serverProgram);
    reg.close();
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

void storeFreeVolumeCalibration(const std::string& root)
{
    // The bar itself is in every tree (installScaleBar).
    (void)root;
    AppSettings stored(kProduct, kProductVersion, kProductId);
    StereoCalibSettings calib;
    stored.getSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
    calib._sbName = kSimBarName;
    calib._bAllowFreeCalib = true;
    stored.setSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
    if (!stored.saveSettings()) throw std::runtime_error("cannot save the settings");
}

void storeClientSettings(const std::string& root, unsigned int port)
{
    admin::WendrixProductReg reg;
    reg.setModeReadOnly(false);
    reg.setProduct("KorvoViewer");
    reg.setVersion(1, 1);
    reg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
    reg.setNature(admin::WendrixProductReg::SOFTWARE);
    reg.setDomain(admin::WendrixProductReg::CONFIG);
    reg.open();
    reg.setValue("Data path", root);
    reg.close();

    OisSettings settings;
    settings._sServerAddress = "127.0.0.1";
    settings._nCommPort = port;
    const fs::path config = fs::path(root) / "config";
    fs::create_directories(config);
    const std::string path = (config / "configOSP.cfg").string();
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    save(os, BINARY_ARCHIVE, &settings);
    os.close();
    if (!os) throw std::runtime_error("cannot write \"" + path + "\"");
}

namespace {

// The server's own writer of a session's last date.
struct SessionDates : OmbrelSurvey {
    using OmbrelSurvey::writeLastDate;
};

}  // namespace

std::string storeWarmSession(const std::string& root)
{
    const boost::posix_time::ptime now = conductor::localNow();
    const fs::path session =
        fs::path(root) / "log" / (std::string(g_sessionDirPrefix) + conductor::isoBasic(now));
    for (const char* sub : {g_styliiDirName, g_surveySensorDirName, g_configDirName})
        fs::create_directories(session / sub);
    SessionDates survey;
    survey.setDataFolder(session.string());
    if (!survey.writeWarmData(kCam0Temperature, kCam1Temperature, 0) ||
        !survey.writeLastDate(session, now))
        throw std::runtime_error("cannot write the session " + session.string());
    return session.string();
}

void installTipDatabase(const std::string& root)
{
    const std::string path = (fs::path(root) / "data" / "stylii" / kTipDBFile).string();
    TipDB db = tipDatabase();
    if (!db.save(path)) throw std::runtime_error("cannot write \"" + path + "\"");
}

PathPoint nearestOnPath(const camsim::Scenario& scenario, const double* point, const double* tip,
                        const double* dir)
{
    const MatrixTH toSensor = sensorFromWorld(scenario);
    auto at = [&](double ms) {
        const MatrixTH pose(toSensor * scenario.probe.poseAt(ms));
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double x =
                pose[i][0] * tip[0] + pose[i][1] * tip[1] + pose[i][2] * tip[2] + pose[i][3];
            d2 += (x - point[i]) * (x - point[i]);
        }
        return std::sqrt(d2);
    };
    const double period = scenario.probe.repeatPeriod();
    double best = at(0.0), bestMs = 0.0;
    for (double ms = 0.0; ms < period; ms += 1.0)
        if (at(ms) < best) best = at(ms), bestMs = ms;
    // Finer around the best millisecond.
    const double coarseMs = bestMs;
    for (double ms = coarseMs - 1.0; ms <= coarseMs + 1.0; ms += 0.001)
        if (at(ms) < best) best = at(ms), bestMs = ms;
    PathPoint p;
    p.distance = best;
    const MatrixTH pose(toSensor * scenario.probe.poseAt(bestMs));
    for (int i = 0; i < 3; ++i)
        p.direction[i] = pose[i][0] * dir[0] + pose[i][1] * dir[1] + pose[i][2] * dir[2];
    return p;
}

double distanceToPath(const camsim::Scenario& scenario, const double* point, const double* tip)
{
    const double none[3] = {0.0, 0.0, 0.0};
    return nearestOnPath(scenario, point, tip, none).distance;
}

}  // namespace simdefault
