/*
 * Installs the scale-bar files a client delivered and makes the rest of the server follow.
 * handleSBData takes a map from bar name to source folder, has installBar back up and copy the
 * four files of each bar, then reloads the settings and sends the new bar list. A delivery of
 * exactly one bar also selects that bar for the stereo calibration and saves the settings. Files
 * come first and settings second, because the list is read after the reload.
 */
#include "server/conductor/ScaleBarFiles.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/shared_ptr.hpp>
#include <list>
#include <vector>

#include "comm/doortalk/SettingsForUDoorCoder.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/PathPolicy.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/StereoCalibSettings.h"
#include "support/admin/FileTools.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "OACtrl"

const std::string g_sbHorizFileSuffix = "-horiz.sb";
const std::string g_sb45degFileSuffix = "-45deg.sb";
const std::string g_sbHorizInfoFileSuffix = "-horiz_info.txt";
const std::string g_sb45degInfoFileSuffix = "-45deg_info.txt";

// A base of "bars/A" gives "bars/A-horiz.sb", "bars/A-45deg.sb" and the two information names. The
// base is taken by value, so one of the outputs may be the caller's base string.
void buildScaleBarFileNames(std::string base, std::string& horiz, std::string& deg45,
                            std::string& horizInfo, std::string& deg45Info)
{
    horiz = base + g_sbHorizFileSuffix;
    deg45 = base + g_sb45degFileSuffix;
    horizInfo = base + g_sbHorizInfoFileSuffix;
    deg45Info = base + g_sb45degInfoFileSuffix;
}

namespace {

// The four files of a bar in the order they are installed, and the error of
// each one's copy.
struct BarFiles {
    explicit BarFiles(const std::string& base)
    {
        buildScaleBarFileNames(base, f[0], f[1], f[2], f[3]);
    }
    std::string f[4];
};

// Indexed like BarFiles::f, so an entry must keep the position of the file it reports.
const char* const kCopyErrors[4] = {
    "admin::copyFile(sInXY, sOutXY)", "admin::copyFile(sInZ, sOutZ)",
    "admin::copyFile(sInXYT, sOutXYT)", "admin::copyFile(sInZT, sOutZT)"};

// Backs up the bar's current files (".old", an older backup replaced) and
// copies the new ones. Every source is checked first: a bar with a file
// missing installs nothing.
void installBar(const BarFiles& from, const BarFiles& to)
{
    for (int i = 0; i < 4; ++i)
        if (!admin::exist(from.f[i])) CONDUCTOR_THROW(kCopyErrors[i]);
    for (const std::string& file : to.f) {
        if (!admin::exist(file)) continue;
        // The older backup is erased first to free the name for the rename. A bar installed for
        // the first time has no current files and makes no backup.
        const std::string backup = file + ".old";
        if (admin::exist(backup)) admin::eraseFile(backup);
        admin::renameFile(file, backup);
    }
    for (int i = 0; i < 4; ++i)
        if (!admin::copyFile(from.f[i], to.f[i])) CONDUCTOR_THROW(kCopyErrors[i]);
}

}  // namespace

void OACtrl::handleSBData(std::map<std::string, std::string>& scaleBars)
{
    SCOPE_TRACE(t_, conductorLogger(), "Detector::handleSBData(...)");
    if (!_pSettings) CONDUCTOR_THROW("no settings store");
    std::size_t installed = 0;
    // A refused name skips its own bar, but an error from installBar leaves the whole function:
    // bars copied before it stay in place and the reload below is not reached.
    for (auto& [name, folder] : scaleBars) {
        // The name becomes the files' names in the scale-bar folder.
        if (!conductor::isPlainFileName(name)) {
            LOG4CPLUS_ERROR(conductorLogger(), "Refused scale-bar name " << name);
            continue;
        }
        std::string bar = name;
        installBar(BarFiles(folder + "/" + name), BarFiles(_pSettings->buildFullScaleBarPath(bar)));
        ++installed;
    }

    _pSettings->loadSettings();
    sendAndConsiderAllSettings();
    std::vector<std::string> second;
    const std::vector<std::string> names = _pSettings->getScaleBarList(second);
    std::list<std::string> first(names.begin(), names.end());
    std::list<std::string> infos(second.begin(), second.end());
    _pSettingsCoder->onScaleBarList(first, infos);
    _pSettingsCoder->onModified(!_pSettings->areSettingsModified());
    onTemperatureInfo();

    // A bundle of one bar makes it the bar of the stereo calibration.
    if (scaleBars.size() != 1 || installed != 1) return;
    // Both counts were needed: three bars with two refused also give one installed, yet that
    // delivery selects nothing.
    const std::string& name = scaleBars.begin()->first;
    StereoCalibSettings calib;
    // The stored calibration is read first so that its other fields survive when just the bar's
    // name is replaced.
    _pSettings->getSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
    if (calib._sbName == name) return;
    calib._sbName = name;
    _pSettings->setSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
    _pSettingsCoder->onSettings(OAData::SETTINGS_STEREO_CALIB, calib.toString());
    considerSettings(OAData::SETTINGS_STEREO_CALIB);
    const bool saved = _pSettings->saveSettings();
    _pSettingsCoder->onModified(OAData::SETTINGS_STEREO_CALIB, false);
    _pSettingsCoder->onSaved(saved);
}
