// The start-up of the program in-process: version, registry values,
// settings files and window rectangles.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <memory>

#include "comm/doortalk/StatusToUCB.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "platform/mfc/Gui.h"
#include "settings/OisSettings.h"
#include "settings/Settings.h"
#include "settings/UserSettings.h"
#include "settings/LogSettings.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

using korvotest::KorvoHarness;
namespace fs = boost::filesystem;

// Reads the archive through a base-class pointer, so the caller gets whatever Settings class the
// file holds. The raw pointer that load leaves behind is owned by the returned unique_ptr; it
// starts as null, which is why callers assert the result before dereferencing it.
std::unique_ptr<Settings> loadFile(const std::string& path)
{
    std::ifstream is(path, std::ios::binary);
    Settings* s = nullptr;
    load(is, BINARY_ARCHIVE, s);
    return std::unique_ptr<Settings>(s);
}

// Saves through a Settings pointer, the same form loadFile and the program read. The stream closes
// when the function returns, so the file is complete before a following start() opens it.
void writeFile(const std::string& path, const Settings& s)
{
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    save(os, BINARY_ARCHIVE, &s);
}

TEST(KorvoVersion, TheShortVersionEndsBeforeTheThirdDot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.1", "1.1"}, {"1.2.3.4", "1.2.3"}, {"7", "7"}, {"1.2.3", "1.2.3"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(CTrovixApp::shortVersion(c.first), c.second) << c.first;
}

TEST(KorvoStartup, TheVersionBlockGivesVersionOneOne)
{
    KorvoHarness h;
    h.writeConnection(testsupport::RawSocket::unusedPort());
    ASSERT_TRUE(h.start());
    EXPECT_EQ(theApp.version(), "1.1");
    EXPECT_EQ(h.value("ServerAppPath"), "");
    EXPECT_EQ(h.value("Data path"), h.root());
}

TEST(KorvoStartup, AModuleNameTooLongGivesTheMessageAndVersionTwoEight)
{
    KorvoHarness h;
    // One slash and 600 letters make a name of 601 characters. With it the start-up must still
    // succeed, with the fallback version in place of the one from the version block.
    win::setModuleFileNameForTesting("/" + std::string(600, 'k'));
    std::vector<mfc::MessageBoxRequest> boxes;
    mfc::setMessageBoxResponder([&](const mfc::MessageBoxRequest& r) {
        boxes.push_back(r);
        return 1;
    });
    ASSERT_TRUE(h.start());
    mfc::setMessageBoxResponder(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Korvo instance file name too long !\n Cannot retreive settings.");
    EXPECT_EQ(theApp.version(), "2.8.0");
}

TEST(KorvoStartup, FirstRunWritesDefaultFilesAndASecondRunWritesNothing)
{
    KorvoHarness h;
    // The default access code is static and goes into newly made UserSettings. Clearing it before
    // the start makes the file written by the first run comparable with the UserSettings() built
    // below.
    UserSettings::setDefaultAccessCode("");
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(fs::exists(h.configFile()));
    ASSERT_TRUE(fs::exists(h.userFile()));
    // The first run has to end before its files are examined, and the same harness is started
    // again further down.
    h.shutdown();
    const auto config = loadFile(h.configFile());
    const auto user = loadFile(h.userFile());
    ASSERT_TRUE(config && user);
    EXPECT_FALSE(*config != OisSettings());
    EXPECT_FALSE(*user != UserSettings());
    // Missing settings files are a normal first run and must not be reported to the user.
    EXPECT_TRUE(h.messages.empty());

    const std::time_t configTime = fs::last_write_time(h.configFile());
    const std::time_t userTime = fs::last_write_time(h.userFile());
    const std::string configBytes = korvotest::readFile(h.configFile());
    // File times are compared here in whole seconds, so a rewrite within the same second could
    // leave an equal time. Setting both files back 100 seconds makes a second write show up as a
    // jump of about 100.
    fs::last_write_time(h.configFile(), configTime - 100);
    fs::last_write_time(h.userFile(), userTime - 100);
    ASSERT_TRUE(h.start());
    EXPECT_EQ(fs::last_write_time(h.configFile()), configTime - 100);
    EXPECT_EQ(fs::last_write_time(h.userFile()), userTime - 100);
    EXPECT_EQ(korvotest::readFile(h.configFile()), configBytes);
}

TEST(KorvoStartup, ChosenConnectionSettingsReachTheControllerAndTheStartUp)
{
    KorvoHarness h;
    OisSettings chosen;
    chosen._sLanguage = "FR";
    chosen._nCommPort = 8123;  // nobody listens there in the tests
    chosen._sServerAddress = "127.0.0.1";
    chosen._allowTipSelect = true;
    writeFile(h.configFile(), chosen);
    ASSERT_TRUE(h.start());
    EXPECT_EQ(theApp.controller()->oisSettings()._sLanguage, "FR");
    EXPECT_EQ(theApp.controller()->oisSettings()._nCommPort, 8123u);
    EXPECT_EQ(theApp.serverPort(), 8123);
    EXPECT_TRUE(theApp.controller()->allowTipSelect());
    // The texts follow the language.
    EXPECT_EQ(TxtData::getInstance().gettext(7), "Annuler");
}

// Each case damages one of the two settings files, starts the program and checks three things: the
// message names the file, its bytes are untouched, and the controller works with default values
// for that file.
TEST(KorvoStartup, BadSettingsFilesAreShownLeftAsTheyAreAndDefaultsUsed)
{
    struct Case {
        const char* name;
        // True puts the bytes into the connection settings file, false into the user settings
        // file.
        bool connection;
        std::string bytes;
    };
    std::ostringstream other;
    const LogSettings otherClass;
    // A well-formed archive whose content is a LogSettings, so the class check has to refuse it,
    // not the archive reader.
    save(other, BINARY_ARCHIVE, &otherClass);
    std::ostringstream full;
    const OisSettings ois;
    save(full, BINARY_ARCHIVE, &ois);
    const Case cases[] = {
        {"another class", true, other.str()},
        {"another class (user)", false, other.str()},
        {"truncated", true, full.str().substr(0, full.str().size() / 2)},
        {"not an archive", false, "plain text, no archive"},
    };
    for (const Case& c : cases) {
        KorvoHarness h;
        // The user-file cases need a good connection file beside the bad one. In the other cases
        // the connection file is itself the bad one, so it must not be written here.
        if (!c.connection) h.writeConnection(testsupport::RawSocket::unusedPort());
        const std::string path = c.connection ? h.configFile() : h.userFile();
        // The temporary stream is destroyed at the end of this statement, which flushes the bytes
        // to disk before start() reads them.
        std::ofstream(path, std::ios::binary) << c.bytes;
        ASSERT_TRUE(h.start()) << c.name;
        ASSERT_FALSE(h.messages.empty()) << c.name;
        EXPECT_NE(h.messages[0].find(path), std::string::npos) << c.name << ": " << h.messages[0];
        EXPECT_EQ(korvotest::readFile(path), c.bytes) << c.name;
        if (c.connection)
            EXPECT_EQ(theApp.controller()->oisSettings()._nCommPort, OisSettings()._nCommPort) << c.name;
        else
            EXPECT_FALSE(theApp.controller()->userSettings() != UserSettings()) << c.name;
    }
}

TEST(KorvoSettings, AFileOfAnotherClassIsRefusedAndTheObjectKept)
{
    KorvoHarness h;
    OSPSettings store("1.1");
    LogSettings log;
    // The flag true selects the connection file, so a LogSettings now lies where
    // readSettingsFile(ois, true) expects an OisSettings.
    ASSERT_TRUE(store.writeSettingsFile(&log, true));
    OisSettings ois;
    ois._nCommPort = 4242;
    try {
        store.readSettingsFile(ois, true);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Bad settings class in " + h.configFile()), std::string::npos)
            << e.what();
    }
    // The refused read must not have touched the object: it keeps 4242, neither a default nor a
    // half-read value.
    EXPECT_EQ(ois._nCommPort, 4242u);
    // Reading twice gives the same values and writes nothing.
    OisSettings written;
    written._nCommPort = 9001;
    // The file of the wrong class does not block a later write; it is simply replaced.
    ASSERT_TRUE(store.writeSettingsFile(&written, true));
    OisSettings a, b;
    EXPECT_TRUE(store.readSettingsFile(a, true));
    EXPECT_TRUE(store.readSettingsFile(b, true));
    EXPECT_EQ(a._nCommPort, 9001u);
    EXPECT_FALSE(a != b);
}

TEST(KorvoSettings, ADataPathThatIsAFileFailsTheWriteWithoutACrash)
{
    KorvoHarness h;
    // The settings file belongs in a config directory below the data path. With a plain file at
    // that path, the directory cannot exist.
    const std::string notADir = h.dir / "plain-file";
    std::ofstream(notADir) << "x";
    h.setValue("Data path", notADir);
    OSPSettings store("1.1");
    EXPECT_EQ(store.dataPath(), notADir);
    OisSettings ois;
    // An unreachable path is reported by a false result from both calls, unlike a file of the
    // wrong class, which throws Error.
    EXPECT_FALSE(store.writeSettingsFile(&ois, true));
    EXPECT_FALSE(store.readSettingsFile(ois, true));
}

TEST(KorvoRegistry, MissingValuesAreCreatedAndPresetOnesKept)
{
    {
        // This harness presets no values, and the program is not started: constructing OSPSettings
        // alone has to create the three values. The placeholder "not defined" is then used
        // literally as the data path.
        KorvoHarness h(false);
        OSPSettings store("1.1");
        EXPECT_EQ(h.value("ServerAppPath"), "");
        EXPECT_EQ(h.value("Data path"), "not defined");
        EXPECT_EQ(h.value("Default access code"), "");
        EXPECT_EQ(store.dataPath(), "not defined");
        EXPECT_EQ(store.settingsFilePath(true), "not defined/config/configOSP.cfg");
    }
    {
        KorvoHarness h;
        h.writeConnection(testsupport::RawSocket::unusedPort());
        h.setValue("ServerAppPath", "/opt/brevd");
        h.setValue("Default access code", "coded");
        // With the static default emptied first, "coded" can only have come from the registry
        // value read during the start.
        UserSettings::setDefaultAccessCode("");
        ASSERT_TRUE(h.start());
        EXPECT_EQ(h.value("ServerAppPath"), "/opt/brevd");
        EXPECT_EQ(h.value("Data path"), h.root());
        EXPECT_EQ(theApp.settingsStore()->serverAppPath(), "/opt/brevd");
        EXPECT_EQ(UserSettings::defaultAccessCode(), "coded");
        // The controller's settings were made with it.
        EXPECT_FALSE(theApp.controller()->userSettings() != UserSettings());
        // The static outlives this harness, so it is emptied again for the tests that follow.
        UserSettings::setDefaultAccessCode("");
    }
}

TEST(KorvoSettings, RectanglesOffTheWorkAreaComeBackAtTheOrigin)
{
    KorvoHarness h;
    win::RECT area{};
    // The cases are built from the work area found at run time, so they do not depend on the
    // screen size.
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &area, 0);
    const int w = 300, hgt = 200;
    struct Case {
        const char* name;
        int x, y;
        // Example with area.left = 0: x = -291 gives -291 + 300 - 10 = -1, which is below 0, so
        // the window is moved; x = -290 gives exactly 0 and is kept.
        bool moved;
    };
    // Kept while x + w - 10 >= left, x - 10 <= right, y + h - 10 >= top and
    // y - 10 <= bottom.
    const Case cases[] = {
        {"left", area.left - w + 9, 50, true},
        {"right", area.right + 11, 50, true},
        {"above", 50, area.top - hgt + 9, true},
        {"below", 50, area.bottom + 11, true},
        {"10 in on the left", area.left - w + 10, 50, false},
        {"9 off right", area.right + 9, 50, false},
        {"9 off below", 50, area.bottom + 9, false},
        {"inside", 40, 60, false},
    };
    OSPSettings store("1.1");
    // All rectangles are stored before the first is read, so each name must find its own entry.
    for (const Case& c : cases) store.setWindowRect(c.name, c.x, c.y, w, hgt);
    for (const Case& c : cases) {
        // Starting at -1 shows that an expected 0 was really written by windowRect.
        int x = -1, y = -1, ww = 0, hh = 0;
        ASSERT_TRUE(store.windowRect(c.name, x, y, ww, hh)) << c.name;
        // Being off in one direction resets both coordinates: "left" was stored with y = 50 and
        // comes back with y = 0. The size is kept.
        EXPECT_EQ(x, c.moved ? 0 : c.x) << c.name;
        EXPECT_EQ(y, c.moved ? 0 : c.y) << c.name;
        EXPECT_EQ(ww, w) << c.name;
        EXPECT_EQ(hh, hgt) << c.name;
    }
    int x, y, ww, hh;
    EXPECT_FALSE(store.windowRect("none", x, y, ww, hh));
    // Saved and read back per screen resolution.
    ASSERT_TRUE(store.saveWindowPositions());
    // A second store has none of the first one's rectangles in memory, so "inside" must come from
    // what saveWindowPositions wrote.
    OSPSettings again("1.1");
    ASSERT_TRUE(again.readWindowPositions());
    ASSERT_TRUE(again.windowRect("inside", x, y, ww, hh));
    EXPECT_EQ(x, 40);
}

}  // namespace

namespace {

struct SensorRecorder : oisa::StatusToUCB {
    void onSensorStatus(StatusData::SensorStatus s) override { seen.push_back(s); }
    std::vector<int> seen;
};

TEST(KorvoServerState, OnlyBothAvailableRepeatTheSensorStatus)
{
    KorvoHarness h;
    h.writeConnection(testsupport::RawSocket::unusedPort());
    ASSERT_TRUE(h.start());
    const auto recorder = boost::make_shared<SensorRecorder>();
    // The recorder takes the place of the program's own receiver, so a repeated status arrives
    // here and not in the main window.
    theApp.statusCoder()->setCallback(recorder);
    theApp.controller()->setSensorStatus(StatusData::SensorFound);
    theApp.updateServerState(false, true);
    theApp.updateServerState(true, false);
    theApp.updateServerState(false, false);
    // Setting the status and the three calls with at least one side unavailable must stay silent;
    // only the next call, with both true, may repeat it, and exactly once.
    EXPECT_TRUE(recorder->seen.empty());
    theApp.updateServerState(true, true);
    EXPECT_EQ(recorder->seen, std::vector<int>{StatusData::SensorFound});
}

}  // namespace
