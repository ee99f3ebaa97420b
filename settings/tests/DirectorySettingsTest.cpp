#include "settings/DirectorySettings.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <memory>

#include "settings/OisSettings.h"
#include "settings/SurveySettings.h"
#include "settings/tests/RegistryFixture.h"
#include "testing/FileFaults.h"

using namespace prefstoretest;

namespace {

struct DirectorySettingsTest : RegistryFixture {};

}  // namespace

TEST_F(DirectorySettingsTest, PathsOfTheDataTree)
{
    struct Case {
        const char* root;
        const char* data;
        const char* temp;
        const char* config;
    };
    const Case cases[] = {
        {"D:\\Tracker\\Data", "D:/Tracker/Data/data", "D:/Tracker/Data/data/Temp/",
         "D:/Tracker/Data/config"},
        {"D:\\Tracker\\Data\\", "D:/Tracker/Data/data", "D:/Tracker/Data/data/Temp/",
         "D:/Tracker/Data/config"},
        {"D:/Tracker/Data", "D:/Tracker/Data/data", "D:/Tracker/Data/data/Temp/",
         "D:/Tracker/Data/config"},
        {"/srv/tracker/", "/srv/tracker/data", "/srv/tracker/data/Temp/", "/srv/tracker/config"},
        {"D:", "D:data", "D:data/Temp/", "D:config"},
        {"", "data", "data/Temp/", "config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        makeProductKey(c.root);
        const DirectorySettings d("App", "2.1.7", "id");
        EXPECT_EQ(d.getDataPath(), c.data);
        EXPECT_EQ(d.getTempPath(), c.temp);
        EXPECT_EQ(d.getConfigPath(), c.config);
    }

    makeProductKey("D:\\Tracker\\Data");
    const DirectorySettings d("App", "2.1.7", "id");
    EXPECT_EQ(d.getRootPath(), "D:/Tracker/Data");
    EXPECT_EQ(d.getTipDBPath(), "D:/Tracker/Data/data/stylii/styliiDB.dat");
    EXPECT_EQ(d.getStiffsetDBPath(), "D:/Tracker/Data/data/referentials");
    EXPECT_EQ(d.getTrajectoryPath(), "D:/Tracker/Data/data/trajectories");
    EXPECT_EQ(d.getWandGen2DefaultConfigFilePath(),
              "D:/Tracker/Data/config/default/pV2default.cfg");
    EXPECT_EQ(d.getWandGen2CustomConfigFilePath(), "D:/Tracker/Data/config/custom");
    EXPECT_EQ(d.getSurveyPath(), "D:/Tracker/Data/log");
    EXPECT_EQ(d.getAppName(), "App");
    EXPECT_EQ(d.getProductVersion(), "2.1.7");
    EXPECT_EQ(d.getProductId(), "id");
    const DirectorySettings copy(d);
    EXPECT_EQ(copy.getSurveyPath(), "D:/Tracker/Data/log");
}

TEST_F(DirectorySettingsTest, ProductVersionGivesTheKeyPart)
{
    makeProductKey("/data", "3.0");
    EXPECT_EQ(DirectorySettings("App", "3", "").getRootPath(), "/data");
    EXPECT_EQ(errorMessage([] { DirectorySettings("App", "4.2", ""); }),
              "Cannot open Registery 4.2");
}

TEST_F(DirectorySettingsTest, MissingValueFailsTheConstruction)
{
    win::RegKey key =
        makeKey(win::RegRoot::LocalMachine, {"SOFTWARE", "Tolvane 3D", "App", "2.1", "CONFIG"});
    win::regSetString(key, "ServerAppPath", "");
    EXPECT_NE(errorMessage([] { DirectorySettings("App", "2.1", ""); }), "");
    EXPECT_FALSE(hasValue(key, "Data path"));  // read-only: nothing written
}

TEST_F(DirectorySettingsTest, DataPathOfAnotherTypeLeavesItUndefined)
{
    win::RegKey key = makeProductKey("/data");
    win::regSetDword(key, "Data path", 7);
    LogCapture log;
    DirectorySettings d("App", "2.1", "");
    EXPECT_EQ(d.getDataPath(), "not defined/data");
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              std::vector<std::string>{"Error reading Soft Params in Registeries"});

    win::regSetString(key, "Data path", "/data2");
    EXPECT_TRUE(d.readSoftParams());  // the key opens again
    EXPECT_EQ(d.getRootPath(), "/data2");
}

TEST_F(DirectorySettingsTest, SoftAndHardParameters)
{
    win::RegKey key = makeProductKey("/data");
    DirectorySettings d("App", "2.1", "");
    LogCapture log;
    EXPECT_FALSE(d.saveSoftParams());  // read-only store
    EXPECT_FALSE(d.readHardParams());  // no HARDWARE key
    EXPECT_EQ(d.getNature(), admin::WendrixProductReg::HARDWARE);
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              (std::vector<std::string>{"Error writing Soft Params in Registeries",
                                        "Error reading Hard Params in Registeries"}));

    d.setModeReadOnly(false);
    EXPECT_TRUE(d.saveHardParams());  // creates the HARDWARE key
    EXPECT_TRUE(d.readHardParams());
    win::regSetString(key, "Data path", "/elsewhere");
    EXPECT_TRUE(d.saveSoftParams());  // writes back what it read
    EXPECT_EQ(d.getNature(), admin::WendrixProductReg::SOFTWARE);
    EXPECT_EQ(text(key, "Data path"), "/data");
    EXPECT_EQ(text(key, "ServerAppPath"), "/opt/tracker/server");
}

TEST_F(DirectorySettingsTest, ConnectionSettingsFile)
{
    boost::filesystem::create_directories(dir.path / "tree" / "config");
    makeProductKey(dir / "tree");
    const DirectorySettings d("App", "2.1", "");

    OisSettings first;
    first._nCommPort = 9100;
    EXPECT_FALSE(d.loadOSPSettings(first));  // no file yet: written from `first`
    EXPECT_TRUE(boost::filesystem::exists(dir / "tree/config/configOSP.cfg"));
    OisSettings second;
    EXPECT_TRUE(d.loadOSPSettings(second));
    EXPECT_EQ(second._nCommPort, 9100u);

    SurveySettings other;
    EXPECT_NE(errorMessage([&] { d.loadOSPSettings(other); }), "");
    EXPECT_FALSE(other != SurveySettings());

    OisSettings third;
    third._nCommPort = 1;
    {
        const testsupport::FileSizeLimit full(16);  // the disk fills up during the write
        EXPECT_FALSE(d.saveOSPSettings(&third));
    }
    EXPECT_TRUE(d.loadOSPSettings(second));
    EXPECT_EQ(second._nCommPort, 9100u);  // the previous file is intact
}

TEST_F(DirectorySettingsTest, SavingWithoutAConfigDirectoryFails)
{
    makeProductKey(dir / "nowhere");
    const DirectorySettings d("App", "2.1", "");
    const OisSettings s;
    EXPECT_FALSE(d.saveOSPSettings(&s));
    EXPECT_FALSE(boost::filesystem::exists(dir / "nowhere"));
}
