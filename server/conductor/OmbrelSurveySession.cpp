// Choice of the session folder, pruning of old sessions, the last-date and
// the warm-up files.
#include "server/conductor/OmbrelSurvey.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "platform/win/SafeSave.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/LocalTime.h"
#include "settings/SurveySettings.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "OmbrelSurvey"

namespace fs = boost::filesystem;
namespace pt = boost::posix_time;

namespace {

const char* const kLastDateFile = g_lastDateFileName;
const char* const kWarmFile = g_warmDataFileName;

// Only folders named like the ones the service creates are ever deleted.
bool isPrunableSession(const fs::path& folder)
{
    static const std::regex dated(std::string(g_sessionDirPrefix) + "[0-9]{8}T[0-9]{6}");
    boost::system::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    return !ec && status.type() == fs::directory_file &&
           std::regex_match(folder.filename().string(), dated);
}

}  // namespace

void OmbrelSurvey::defSession(const SurveySettings& settings)
{
    const pt::ptime now = conductor::localNow();
    std::vector<path> kept;
    std::vector<path> expired;
    pt::ptime lastDate(pt::not_a_date_time);
    path lastSession;

    std::vector<path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(_sRootPath))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());

    static const std::regex sessionName(std::string(g_sessionDirPrefix) + "(.*)");
    for (const path& entry : entries) {
        boost::system::error_code ec;
        if (!fs::is_directory(entry, ec) ||
            !std::regex_match(entry.filename().string(), sessionName))
            continue;
        const pt::ptime d = readLastDate(entry);
        if (lastDate.is_not_a_date_time() || d.is_not_a_date_time() || lastDate < d) {
            lastDate = d;
            lastSession = entry;
        }
        if (!d.is_not_a_date_time() &&
            d.date() + boost::gregorian::days(settings._daysLimitToKeepSessions) < now.date())
            expired.push_back(entry);
        else
            kept.push_back(entry);
    }

    if (!lastDate.is_not_a_date_time() &&
        !(lastDate + pt::minutes(settings._minutesTimeLimitBetweenSessions) < now)) {
        _sSessionPath = lastSession.string();
        fs::remove(lastSession / kLastDateFile);
        if (!readWarmData(_fWarmTemperature0, _fWarmTemperature1, _nWarmStatus))
            _fWarmTemperature0 = -1;
    } else {
        _sSessionPath = (path(_sRootPath) / (g_sessionDirPrefix + conductor::isoBasic(now))).string();
        if (!createSession()) CONDUCTOR_THROW("Cannot create session " + _sSessionPath);
    }

    std::size_t surplus =
        kept.size() > settings._maxSessionCount ? kept.size() - settings._maxSessionCount : 0;
    for (std::size_t i = 0; i < kept.size() && surplus > 0; ++i) {
        if (kept[i] == path(_sSessionPath)) continue;
        pruneSession(kept[i]);
        --surplus;
    }
    for (const path& folder : expired)
        if (folder != path(_sSessionPath)) pruneSession(folder);
}

void OmbrelSurvey::pruneSession(const path& folder)
{
    if (!isPrunableSession(folder)) {
        LOG4CPLUS_WARN(conductorLogger(), "Session folder not pruned : " << folder.string());
        return;
    }
    boost::system::error_code ec;
    fs::remove_all(folder, ec);
    if (ec)
        LOG4CPLUS_ERROR(conductorLogger(),
                        "Cannot delete session " << folder.string() << " : " << ec.message());
}

bool OmbrelSurvey::writeLastDate(const path& folder, pt::ptime time)
{
    try {
        const path file = folder / kLastDateFile;
        std::string text = conductor::isoBasic(time);
        const win::SaveStatus status = win::safeSave(file.string(), [&](std::ostream& os) {
            boost::archive::xml_oarchive ar(os);
            ar << boost::serialization::make_nvp("lastDateString", text);
        });
        if (status != win::SaveStatus::Ok)
            CONDUCTOR_THROW("Bad session last date file " + file.string());
        return true;
    } catch (...) {
        LOG4CPLUS_ERROR(conductorLogger(),
                        "Could not write Last Date " << pt::to_simple_string(time));
        return false;
    }
}

bool OmbrelSurvey::writeLastDate()
{
    return writeLastDate(path(_sSessionPath), conductor::localNow());
}

pt::ptime OmbrelSurvey::readLastDate(const path& folder)
{
    pt::ptime result(pt::not_a_date_time);
    try {
        const path file = folder / kLastDateFile;
        if (fs::exists(file)) {
            std::ifstream is(file.string());
            if (!is) CONDUCTOR_THROW("Bad session last date file " + file.string());
            std::string text;
            boost::archive::xml_iarchive ar(is);
            ar >> boost::serialization::make_nvp("lastDateString", text);
            result = pt::from_iso_string(text);
        } else {
            bool first = true;
            std::time_t latest = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                const std::time_t t = fs::last_write_time(entry.path());
                if (first || t > latest) latest = t;
                first = false;
            }
            if (!first) {
                std::tm tm{};
                ::localtime_r(&latest, &tm);
                result = pt::ptime_from_tm(tm);
            }
            // Nothing is written through a symbolic link, outside the root.
            if (!fs::is_symlink(folder)) writeLastDate(folder, result);
        }
    } catch (...) {
        LOG4CPLUS_ERROR(conductorLogger(), "Could not read Last Date");
    }
    return result;
}

bool OmbrelSurvey::writeWarmData(double temperature0, double temperature1, unsigned int status)
{
    try {
        const path file = logFolder() / kWarmFile;
        std::string date = conductor::isoBasic(conductor::localNow());
        const win::SaveStatus saved = win::safeSave(file.string(), [&](std::ostream& os) {
            boost::archive::xml_oarchive ar(os);
            ar << boost::serialization::make_nvp("lastDateString", date);
            ar << boost::serialization::make_nvp("temperature0", temperature0);
            ar << boost::serialization::make_nvp("temperature1", temperature1);
            ar << boost::serialization::make_nvp("nStatus", status);
        });
        if (saved != win::SaveStatus::Ok) CONDUCTOR_THROW("Bad warm file " + file.string());
        return true;
    } catch (...) {
        std::ostringstream text;
        text << "Could not write warm data " << temperature0 << " " << temperature1;
        LOG4CPLUS_ERROR(conductorLogger(), text.str());
        return false;
    }
}

bool OmbrelSurvey::readWarmData(double& temperature0, double& temperature1, unsigned int& status)
{
    if (_sSessionPath.empty() && _sDataFolder.empty()) return false;
    const path file = logFolder() / kWarmFile;
    boost::system::error_code ec;
    if (!fs::exists(file, ec)) return false;
    std::ifstream is(file.string());
    if (!is) {
        LOG4CPLUS_ERROR(conductorLogger(), "Bad warm file " << file.string());
        return false;
    }
    try {
        std::string date;
        boost::archive::xml_iarchive ar(is);
        ar >> boost::serialization::make_nvp("lastDateString", date);
        ar >> boost::serialization::make_nvp("temperature0", temperature0);
        ar >> boost::serialization::make_nvp("temperature1", temperature1);
        ar >> boost::serialization::make_nvp("nStatus", status);
        return true;
    } catch (...) {
        LOG4CPLUS_ERROR(conductorLogger(), "Could not read warm data ");
        return false;
    }
}
