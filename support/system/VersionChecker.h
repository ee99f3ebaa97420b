#pragma once

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/filesystem/path.hpp>
#include <string>

namespace sys {

// Folder under which each program's installers are published, one folder per
// program. Assign another root before calling checkForNewVersion.
extern boost::filesystem::path g_rootSoftwareReleasePath;
// Name prefix of an installer: "Setup-" + release date + ".exe".
extern std::string g_softwareReleaseTag;

enum VersionCheckerStatus {
    NewRelease = 0,              // an installer later than the current release exists
    CurrentReleaseNotFound = 1,  // none later, and none of the current release's date
    NoNewRelease = 2,            // none later; the current release's installer is there
    CannotConnect = 3,           // testing the root raised an error
    RootPathNotFound = 4,
    SoftwarePathNotFound = 5,
};

// Compares the dates of the installers in root / softwarePath with the date of
// the running release; traces its work on the "System" logger. "/" and "\"
// both separate the elements of the paths. A program path that is a file, an
// installer whose date does not parse and a folder that cannot be listed
// raise.
VersionCheckerStatus checkForNewVersion(const boost::filesystem::path& softwarePath,
                                        const boost::gregorian::date& currentReleaseDate);

}  // namespace sys
