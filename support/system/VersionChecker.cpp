#include "support/system/VersionChecker.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/filesystem/operations.hpp>
#include <exception>

#include "platform/mishap/Error.h"
#include "support/system/SystemError.h"

namespace fs = boost::filesystem;

namespace sys {

namespace {

// Server of the share where installers are published.
const char* const kReleaseServer = "releases";

fs::path nativePath(const fs::path& path)
{
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return fs::path(text);
}

// Last element of a path, trailing separators ignored.
std::string lastElement(const fs::path& path)
{
    std::string text = nativePath(path).string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text).filename().string();
}

}  // namespace

fs::path g_rootSoftwareReleasePath = fs::path("//") / kReleaseServer / "SharedDirectory" /
                                     "Ressources Communes" / "DEPARTEMENT R&D" / "Applications";
std::string g_softwareReleaseTag = "Setup-";

VersionCheckerStatus checkForNewVersion(const fs::path& softwarePath,
                                        const boost::gregorian::date& currentReleaseDate)
{
    const fs::path root = nativePath(g_rootSoftwareReleasePath);
    VersionCheckerStatus result = NoNewRelease;
    LOG4CPLUS_TRACE(g_systemLogger, "Starting version Checker for software...\n");
    LOG4CPLUS_TRACE(g_systemLogger, "Root software release path : " << root.string());

    bool rootFound = false;
    try {
        if (!fs::exists(root)) {
            LOG4CPLUS_ERROR(g_systemLogger,
                            "Can't find root software release path " << root.string());
            result = RootPathNotFound;
        } else if (!fs::is_directory(root)) {
            throw Error(__LINE__, __FILE__,
                        "Invalid root software release path " + root.string() + ", not a directory",
                        &g_systemLogger, 40000);
        } else {
            rootFound = true;
        }
    } catch (const std::exception& e) {
        LOG4CPLUS_TRACE(g_systemLogger, e.what());
        LOG4CPLUS_WARN(g_systemLogger,
                       "Can't connect to root software release path : " << root.string());
        result = CannotConnect;
    }

    if (rootFound) {
        const fs::path folder = root / nativePath(softwarePath);
        if (!fs::exists(folder)) {
            LOG4CPLUS_ERROR(g_systemLogger, "Can't find software release path " << folder.string());
            result = SoftwarePathNotFound;
        } else {
            if (!fs::is_directory(folder))
                throw Error(
                    __LINE__, __FILE__,
                    "Invalid software release path " + folder.string() + ", not a directory",
                    &g_systemLogger, 40000);
            const std::string name = lastElement(softwarePath);
            LOG4CPLUS_TRACE(g_systemLogger, "Software name : " << name);
            LOG4CPLUS_TRACE(g_systemLogger,
                            "Current release date used : "
                                << boost::gregorian::to_simple_string(currentReleaseDate));
            LOG4CPLUS_TRACE(g_systemLogger,
                            "Looking for new release in path : " << folder.string());

            boost::gregorian::date newest = currentReleaseDate;
            bool found = false;
            for (fs::directory_iterator it(folder), end; it != end; ++it) {
                const fs::path entry = it->path();
                if (entry.extension().string() != ".exe") continue;
                const std::string stem = entry.stem().string();
                if (stem.compare(0, g_softwareReleaseTag.size(), g_softwareReleaseTag) != 0)
                    continue;
                const boost::gregorian::date date =
                    boost::gregorian::from_string(stem.substr(g_softwareReleaseTag.size()));
                LOG4CPLUS_TRACE(g_systemLogger, "Release found : " << stem << ".exe");
                if (date > newest)
                    newest = date;
                else if (date == currentReleaseDate)
                    found = true;
            }
            if (!found) {
                LOG4CPLUS_WARN(g_systemLogger, "Current release not found on serveur.");
                result = CurrentReleaseNotFound;
            }
            if (newest > currentReleaseDate) {
                LOG4CPLUS_WARN(g_systemLogger,
                               "New release found : " << boost::gregorian::to_simple_string(newest)
                                                      << " for software " << name);
                result = NewRelease;
            } else {
                LOG4CPLUS_TRACE(g_systemLogger, "No new release found for software " << name);
            }
        }
    }
    LOG4CPLUS_TRACE(g_systemLogger, "End of version checker.\n");
    return result;
}

}  // namespace sys
