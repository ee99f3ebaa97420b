/*
 * Runs the version check on a temporary release root in which small files named like installers
 * stand for published releases. The fixture points the global root path at that folder and
 * restores it afterwards, and each test then publishes files and looks at the returned status. The
 * dates in the file names are compared with a fixed current date: a later one means a new release,
 * and otherwise the current one must be present. Further tests cover the log lines, unusable
 * folders, impossible dates and the default settings.
 */
#include "support/system/VersionChecker.h"

#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>
#include <boost/date_time/gregorian/gregorian.hpp>

#include "platform/mishap/Error.h"
#include "support/system/tests/TestFiles.h"

namespace {

using boost::gregorian::date;

// A release root with one program folder, "Tools/Probe", for one test.
class VersionCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root is a global. Without restoring it, later tests would use a folder that has been
        // deleted, and the test of the defaults would fail.
        _saved = sys::g_rootSoftwareReleasePath;
        sys::g_rootSoftwareReleasePath = _dir.path();
        boost::filesystem::create_directories(_dir.path() / "Tools" / "Probe");
    }
    void TearDown() override { sys::g_rootSoftwareReleasePath = _saved; }

    void publish(const std::string& name) { _dir.write("Tools/Probe/" + name, "x"); }

    systest::TempDir _dir;
    boost::filesystem::path _saved;
    const date _current{2010, 2, 8};
};

}  // namespace

TEST_F(VersionCheckerTest, OutcomeFollowsThePublishedDates)
{
    struct Case {
        std::vector<std::string> files;
        sys::VersionCheckerStatus status;
    };
    // A later date wins whether or not the current release is there. An older file alone gives
    // CurrentReleaseNotFound, because 2009-12-01 is neither newer than 2010-02-08 nor equal to it.
    // Months may be names and dots may separate the parts, but "setup-" and ".EXE" are not
    // recognised, as case matters.
    const Case cases[] = {
        {{}, sys::CurrentReleaseNotFound},
        {{"Setup-2010-02-08.exe"}, sys::NoNewRelease},
        {{"Setup-2009-12-01.exe"}, sys::CurrentReleaseNotFound},
        {{"Setup-2009-12-01.exe", "Setup-2010-02-08.exe"}, sys::NoNewRelease},
        {{"Setup-2010-03-15.exe"}, sys::NewRelease},
        {{"Setup-2010-02-08.exe", "Setup-2010-03-15.exe", "readme.txt"}, sys::NewRelease},
        {{"Setup-2010-Mar-15.exe"}, sys::NewRelease},
        {{"Setup-2010/2/8.exe.part", "setup-2010-03-15.exe", "Setup-2010-03-15.EXE"},
         sys::CurrentReleaseNotFound},
        {{"Setup-2010.02.08.exe"}, sys::NoNewRelease},
    };
    for (const auto& c : cases) {
        // Recreating the folder removes the files of the previous case, which would otherwise
        // influence this one.
        boost::filesystem::remove_all(_dir.path() / "Tools" / "Probe");
        boost::filesystem::create_directories(_dir.path() / "Tools" / "Probe");
        for (const auto& f : c.files) publish(f);
        EXPECT_EQ(sys::checkForNewVersion("Tools/Probe", _current), c.status)
            << (c.files.empty() ? "" : c.files[0]);
    }
}

TEST_F(VersionCheckerTest, LogsTheNewReleaseAndTheMissingCurrentOne)
{
    publish("Setup-2010-03-15.exe");
    systest::LogCapture log("System");
    // A backslash works as separator too, and the log names the software by the last part,
    // "Probe".
    EXPECT_EQ(sys::checkForNewVersion("Tools\\Probe", _current), sys::NewRelease);
    // A missing current release is only logged; the search goes on, and the newer date decides the
    // status.
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "Current release not found on serveur."));
    EXPECT_TRUE(
        log.has(log4cplus::WARN_LOG_LEVEL, "New release found : 2010-Mar-15 for software Probe"));
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "Current release date used : 2010-Feb-08"));
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "Release found : Setup-2010-03-15.exe"));
    // Calling front or back on an empty list is undefined, so the test must stop here if nothing
    // was logged.
    ASSERT_FALSE(log.events().empty());
    EXPECT_EQ(log.events().front().second, "Starting version Checker for software...\n");
    EXPECT_EQ(log.events().back().second, "End of version checker.\n");
}

TEST_F(VersionCheckerTest, MissingOrMisplacedFolders)
{
    EXPECT_EQ(sys::checkForNewVersion("Tools/Other", _current), sys::SoftwarePathNotFound);

    // A plain file in place of the program folder throws, whereas a missing folder only gives a
    // status.
    _dir.write("Tools/file", "x");
    EXPECT_THROW(sys::checkForNewVersion("Tools/file", _current), Error);

    const boost::filesystem::path root = sys::g_rootSoftwareReleasePath;
    // An absent root and a root that is a file have separate results: RootPathNotFound here,
    // CannotConnect below.
    sys::g_rootSoftwareReleasePath = root / "absent";
    EXPECT_EQ(sys::checkForNewVersion("Tools/Probe", _current), sys::RootPathNotFound);

    sys::g_rootSoftwareReleasePath = _dir.write("rootfile", "x");
    systest::LogCapture log("System");
    EXPECT_EQ(sys::checkForNewVersion("Tools/Probe", _current), sys::CannotConnect);
    // Both fragments must occur in the same trace event; one matching event is enough.
    bool traced = false;
    for (const auto& e : log.events())
        traced |= e.first == log4cplus::TRACE_LOG_LEVEL &&
                  e.second.find("Invalid root software release path") != std::string::npos &&
                  e.second.find(", not a directory") != std::string::npos;
    EXPECT_TRUE(traced);
    EXPECT_TRUE(
        log.has(log4cplus::WARN_LOG_LEVEL, "Can't connect to root software release path : " +
                                               sys::g_rootSoftwareReleasePath.string()));
}

TEST_F(VersionCheckerTest, InvalidDateInAnInstallerNameRaises)
{
    // The name has the form of an installer, but month 13 is no calendar date, so the check throws
    // instead of skipping the file.
    publish("Setup-2010-13-01.exe");
    EXPECT_THROW(sys::checkForNewVersion("Tools/Probe", _current), std::exception);
}

TEST(VersionCheckerDefaults, RootIsTheReleaseShareAndTagIsSetup)
{
    EXPECT_EQ(sys::g_softwareReleaseTag, "Setup-");
    const std::string root = sys::g_rootSoftwareReleasePath.string();
    // Searching backwards from position 0 can match only there, so this tests that the path starts
    // with "//".
    EXPECT_EQ(root.rfind("//", 0), 0u) << root;
    EXPECT_NE(root.find("/SharedDirectory/Ressources Communes/DEPARTEMENT R&D/Applications"),
              std::string::npos)
        << root;
}
