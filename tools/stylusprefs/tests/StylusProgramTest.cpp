// The program itself, started as a process of its own on a registry store
// and a data tree of the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <boost/filesystem.hpp>

#include "platform/win/Registry.h"
#include "support/lang/TxtData.h"
#include "testing/ChildProcess.h"
#include "testing/RegistryTestSupport.h"
#include "testing/TestSupport.h"

// Its own version (3.1.0 of "3.1.0.0") finds the settings of 3.1, whose data
// tree receives the log; the program then waits in its dialog until told
// to end.
TEST(StylusProgram, StartsWithItsOwnVersionAndLogsIntoTheSurveyFolder)
{
    testsupport::TempRegistryStore store;
    testsupport::TempDir data{"stylus-program"};
    win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
    for (const char* level : {"SOFTWARE", "Tolvane 3D", "Korvo", "3.1", "CONFIG"})
        ASSERT_EQ(win::regCreateKey(key, level, win::RegAccess::ReadWrite, key),
                  win::RegStatus::Ok);
    win::regSetString(key, "ServerAppPath", "/opt/tracker/server");
    win::regSetString(key, "Data path", data.path.string());
    boost::filesystem::create_directories(data.path / "log");
    // The texts in the installed (archive) form.
    boost::filesystem::create_directories(data.path / "lang" / "EN");
    boost::filesystem::copy_file(std::string(STYLUSPREFS_SOURCE_DIR) + "/lang/EN/WandGen2_EN.txt",
                                 data.path / "lang" / "EN" / "WandGen2_EN.txt");
    {
        TxtData& t = TxtData::getInstance();
        t.clear();
        t.setRoot(data.path.string());
        t.setLanguage("EN");
        t.loadDomainFromText("WandGen2");
        ASSERT_TRUE(t.saveDomain("WandGen2"));
        t.clear();
    }

    testsupport::ChildProcess program({STYLUSPREFS_PROGRAM}, {{"XDG_DATA_HOME", store.dataHome()},
                                                              {"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(program.started());
    const std::string log = (data.path / "log" / "WandGen2UserConfig.log").string();
    const std::string started =
        "WandGen2UserConfig 3.1.0, data in " + data.path.string() + ", language EN";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto logged = [&](const std::string& line) {
        return testsupport::readFile(log).find(line) != std::string::npos;
    };
    while (!logged(started) || !logged("the dialog is open")) {
        ASSERT_TRUE(program.running()) << program.output();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << program.output();
        program.output(testsupport::ChildProcess::Limit(20));
    }
    EXPECT_TRUE(program.running()) << "in its dialog";
    EXPECT_LT(testsupport::readFile(log).find(started),
              testsupport::readFile(log).find("the dialog is open"));
    program.terminate();  // ends the dialog's loop as a quit message
    EXPECT_EQ(program.waitExit(), 0) << program.output();
    // A normal end logs no error.
    EXPECT_EQ(testsupport::readFile(log).find("ERROR"), std::string::npos) << testsupport::readFile(log);
}
