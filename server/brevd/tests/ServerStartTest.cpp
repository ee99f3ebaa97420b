/*
 * Checks the option parser and the version cutter by direct calls, then the server's start-up
 * inside child processes made by gtest death tests. Each start-up scenario is a function that
 * returns 0 or the number of its first failed check, and that number becomes the child's exit
 * status. For failure scenarios a controller maker is installed that notes its arguments and
 * throws, so the start stops right after option and version handling. The full run uses fake
 * devices and a manual clock instead, and is steered by numbered messages that a test window posts
 * to itself while the server's own message loop runs. Makers, module name, box responder and
 * device factory are set process-wide, so they must be in place before the start is called.
 */
#include "server/brevd/BrevdServer.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <cstdlib>
#include <memory>

#include "devices/gearhub/GearHub.h"
#include "frame/Action.h"
#include "platform/bcam/BcamException.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/WinUser.h"
#include "platform/mishap/Error.h"
#include "platform/mishap/SysError.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Module.h"
#include "platform/win/Version.h"
#include "platform/win/Window.h"
#include "server/brevd/BrevdResources.h"
#include "server/brevd/ServerOptions.h"
#include "server/brevd/tests/BrevdTestSupport.h"
#include "server/conductor/Conductor.h"
#include "server/conductor/OACtrl.h"
#include "testing/GearHubFakes.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/WinTestSupport.h"

namespace brevdstarttest {

using brevdtest::RuntimeDir;
using brevdtest::ServerTree;

// ---- options and version texts, parsed alone

TEST(ServerOptions, MasksAndValuesOfTheGivenOptions)
{
    // The mask has one bit per option: language 1, serial 2, port 4, sensor 8, hardware 16. "-c 3
    // -p 4000" therefore gives 2 + 4 = 6, and the port, language and sensor line gives 4 + 1 + 8 =
    // 13.
    struct Case {
        std::vector<std::string> words;
        unsigned long mask;
        brevd::ServerOptions values;  // compared for the given options only
    };
    // The parameter order follows the bit order except that hardware comes last as text: language,
    // serial, port, sensor, hardware. Serial and port are both plain numbers, so swapping them
    // would still compile.
    auto values = [](std::string l, unsigned c, unsigned p, unsigned s, std::string h) {
        brevd::ServerOptions o;
        o.language = l, o.serial = c, o.port = p, o.sensor = s, o.hardware = h;
        return o;
    };
    const Case cases[] = {
        {{}, 0, {}},
        {{"-c", "3", "-p", "4000"}, 6, values("", 3, 4000, 0, "")},
        {{"-h", "x"}, 16, values("", 0, 0, 0, "x")},
        {{"--Ser", "3"}, 2, values("", 3, 0, 0, "")},
        {{"--Port=8001", "-lFR", "-s", "5"}, 13, values("FR", 0, 8001, 5, "")},
        {{"--Language", "EN", "--Hardware=FFFFFVV", "-c0", "-p65535"}, 23,
         values("EN", 0, 65535, 0, "FFFFFVV")},
    };
    for (const Case& c : cases) {
        // A fresh object for each line, so that no bit or value given by an earlier line can
        // satisfy a later check.
        brevd::ServerOptions got;
        std::string error;
        ASSERT_TRUE(brevd::parseServerOptions(c.words, got, error)) << error;
        EXPECT_EQ(got.given.to_ulong(), c.mask);
        // A value is compared only when its bit is set. Options left out may hold defaults, which
        // the table does not claim to know.
        if (got.given[0]) {
            EXPECT_EQ(got.language, c.values.language);
        }
        if (got.given[1]) {
            EXPECT_EQ(got.serial, c.values.serial);
        }
        if (got.given[2]) {
            EXPECT_EQ(got.port, c.values.port);
        }
        if (got.given[3]) {
            EXPECT_EQ(got.sensor, c.values.sensor);
        }
        if (got.given[4]) {
            EXPECT_EQ(got.hardware, c.values.hardware);
        }
    }
}

TEST(ServerOptions, RefusedLinesGiveTheParsersMessageAndTheDescription)
{
    // Near misses of accepted lines: "--Ser" is taken as a shortened name but "--Se" is refused,
    // as it also begins "--Sensor"; "--port" differs from "--Port" in case only; 70000 is beyond
    // the accepted 65535; a repeated option and a stray word are refused too.
    const std::vector<std::vector<std::string>> refused = {
        {"--bogus"},      {"--Bogus", "1"},  {"-x"},          {"-p"},
        {"-c", "x"},      {"-s", "3a"},      {"--Sensor=-1"}, {"-p", "70000"},
        {"-p", "1", "-p", "2"}, {"--Se", "3"}, {"--port", "1"}, {"-c", "99999999999"},
        {"extra-word"},   {"-p", "1", "word"}, {"-l", "EN", "-"},
    };
    for (const auto& words : refused) {
        brevd::ServerOptions got;
        std::string error;
        EXPECT_FALSE(brevd::parseServerOptions(words, got, error)) << words[0];
        EXPECT_NE(error.find("Brevon options"), std::string::npos) << words[0];
        EXPECT_NE(error.find("Communication port with ApplicationApp"), std::string::npos);
        // A position above 0 means some text stands before the description. A description that is
        // absent would also pass here, which is why the search for it is checked separately above.
        EXPECT_GT(error.find("Brevon options"), 0u) << "the parser's message comes first";
    }
}

TEST(ServerOptions, HelpGivesTheDescriptionAlone)
{
    brevd::ServerOptions got;
    std::string text;
    ASSERT_TRUE(brevd::parseServerOptions({"--help"}, got, text));
    EXPECT_TRUE(got.help);
    // Position 0, in contrast to a refused line, where the parser's message pushes the description
    // further back.
    EXPECT_EQ(text.find("Brevon options"), 0u) << text;
    brevd::ServerOptions plain;
    ASSERT_TRUE(brevd::parseServerOptions({"-p", "8001"}, plain, text));
    EXPECT_FALSE(plain.help);
}

TEST(ServerOptions, VersionIsCutBeforeItsThirdDot)
{
    // Dots are counted, not numbers: in "1..2." the third dot is the last character, so "1..2"
    // remains. "2.8.0" has only two dots and stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"1.1", "1.1"}, {"2.8.0", "2.8.0"}, {"1.2.3.4", "1.2.3"}, {"1.2.3.4.5", "1.2.3"},
        {"", ""},       {"12", "12"},       {"1..2.", "1..2"},   {"10.20.30.", "10.20.30"},
    };
    for (const auto& c : cases) EXPECT_EQ(brevd::cutVersion(c.first), c.second) << c.first;
}

// ---- the start-up in a process of its own: the log set-up ends the logging
// library at exit, and the process-wide holders are the program's.

#define CHILD_CHECK(cond, code) \
    if (!(cond)) return code

// Holds copies of what the maker received, so the checks can read them after the start has failed
// and its own variables are gone.
struct Seen {
    int calls = 0;
    std::string version, build, language, hardware;
    unsigned long mask = 0;
    unsigned int serial = 0, port = 0, sensor = 0;
};

// A controller maker that records what it was given and then throws `raise`.
void recordAndThrow(Seen& seen, std::function<void()> raise)
{
    // The maker keeps a reference to `seen`, so that object must outlive every start made with
    // this maker, while `raise` is copied in. A second call replaces the maker, which lets one
    // process record two starts separately.
    brevd::setConductorMaker([&seen, raise](const std::string& version, const std::string& build,
                                            std::bitset<5> given, std::string& language,
                                            unsigned int& serial, unsigned int& port,
                                            unsigned int& sensor, std::string& hardware,
                                            std::function<void()>) -> std::unique_ptr<Conductor> {
        ++seen.calls;
        seen.version = version, seen.build = build, seen.mask = given.to_ulong();
        seen.language = language, seen.serial = serial, seen.port = port, seen.sensor = sensor;
        seen.hardware = hardware;
        // Runs after the fields are filled, so the record is complete although the call ends in an
        // exception. The null return is reached only if `raise` comes back normally.
        raise();
        return nullptr;
    });
}

// Lives as long as the process and is never cleared. The threadsafe style starts the test program
// anew for each death test, so the counts in a child cover that child's run alone.
std::vector<mfc::MessageBoxRequest> g_boxes;

void recordBoxes()
{
    // Answers at once with 1, the value of IDOK, so a box cannot hold up a run that has nobody to
    // press its button.
    mfc::setMessageBoxResponder([](const mfc::MessageBoxRequest& r) {
        g_boxes.push_back(r);
        return 1;
    });
}

void stop() { throw Error(__LINE__, __FILE__, "stop", nullptr, 40000); }

class ServerStart : public ::testing::Test {
protected:
    // Must be set before EXPECT_EXIT is reached. With "threadsafe" the child is a new run of the
    // program that repeats the test body up to its own death test, instead of a bare fork of the
    // parent.
    void SetUp() override { ::testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

// The words of argv and those of one command-line text reach the controller
// alike; the program's own version block gives its texts.
int sameWordsRun()
{
    Seen fromText, fromWords;
    recordBoxes();
    win::setModuleFileNameForTesting("/opt/server/Brevd");
    recordAndThrow(fromText, stop);
    // In the text form, quotes keep "F R" together as one word and the backslash makes the inner
    // quote part of the value. The vector form below passes the same words already split.
    CHILD_CHECK(brevd::initServer(nullptr, "-l \"F R\" --Hardware=\"a\\\"b\" -c 3 -s 4") == -1, 2);
    recordAndThrow(fromWords, stop);
    CHILD_CHECK(brevd::initServer(nullptr, std::vector<std::string>{"-l", "F R",
                                                                  "--Hardware=a\"b", "-c", "3",
                                                                  "-s", "4"}) == -1,
                3);
    CHILD_CHECK(fromText.calls == 1 && fromWords.calls == 1, 4);
    // 27 is language 1 + serial 2 + sensor 8 + hardware 16; the port bit, 4, is missing because no
    // port was given.
    CHILD_CHECK(fromText.mask == 27 && fromWords.mask == 27, 5);
    CHILD_CHECK(fromText.language == "F R" && fromWords.language == "F R", 6);
    CHILD_CHECK(fromText.hardware == "a\"b" && fromWords.hardware == "a\"b", 7);
    CHILD_CHECK(fromText.serial == 3 && fromWords.serial == 3, 8);
    CHILD_CHECK(fromText.sensor == 4 && fromWords.sensor == 4, 9);
    CHILD_CHECK(fromText.version == "1.1" && fromText.build == "1112 2010-02-08", 10);
    return 0;
}

TEST_F(ServerStart, WordsOfArgvAndOfOneCommandLineTextAreTheSame)
{
    // The returned check number is the child's exit status, so a failure report names the check
    // that failed, for instance 7 for the hardware text.
    EXPECT_EXIT(std::exit(sameWordsRun()), ::testing::ExitedWithCode(0), "");
}

// Version texts: a four-part version is cut, a path that fills the buffer
// gives the defaults after a box, a missing block is a failure of the start.
int versionRun(int which)
{
    recordBoxes();
    Seen seen;
    recordAndThrow(seen, stop);
    win::VersionResource four;
    four.translations.push_back({0x040C, 1200});
    // The table's key is the translation pair in hexadecimal: language 040c, then code page 1200,
    // which is 04b0. The two must agree for the strings to be found.
    four.stringTables["040c04b0"] = {{"ProductVersion", "1.2.3.4"}, {"SpecialBuild", "77 x"}};
    // The block is registered under a name that matches the last part of the module path set in
    // case 0. The other cases use different names and so do not pick it up.
    win::VersionResourceRegistration registration("BrevdFour", four);
    switch (which) {
    case 0:
        win::setModuleFileNameForTesting("/opt/BrevdFour");
        CHILD_CHECK(brevd::initServer(nullptr, "") == -1, 2);
        CHILD_CHECK(seen.version == "1.2.3" && seen.build == "77 x", 3);
        break;
    case 1:
        // The path has 1 + 600 + 6 = 607 characters. The start goes on with the default version,
        // so the maker is still called, unlike in the case of a missing block.
        win::setModuleFileNameForTesting("/" + std::string(600, 'd') + "/Brevd");
        CHILD_CHECK(brevd::initServer(nullptr, "") == -1, 4);
        CHILD_CHECK(seen.version == "2.8.0" && seen.build.empty(), 5);
        // Only the first box is examined, and no total is checked, because the maker's own error
        // is reported after this one.
        CHILD_CHECK(!g_boxes.empty() && g_boxes[0].text ==
                                            "Brevd instance file name too long !\n Cannot "
                                            "retreive settings.",
                    6);
        CHILD_CHECK(g_boxes[0].type == (win::MB_OK | win::MB_ICONERROR), 7);
        break;
    default: {
        // Has to exist before the start, or the record written during it would be missed.
        testsupport::LogCapture log("Brevon");
        win::setModuleFileNameForTesting("/opt/NoBlockHere");
        CHILD_CHECK(brevd::initServer(nullptr, "") == -1, 8);
        // The version texts are read before the controller is made, so a failure there means the
        // maker is never called.
        CHILD_CHECK(seen.calls == 0, 9);
        CHILD_CHECK(g_boxes.size() == 1 && g_boxes[0].text.rfind("Ombrel error", 0) == 0, 10);
        CHILD_CHECK(log.has(log4cplus::ERROR_LOG_LEVEL, g_boxes[0].text), 11);
        CHILD_CHECK(brevd::controller() == nullptr, 12);
    }
    }
    return 0;
}

TEST_F(ServerStart, VersionTextsFromTheBlockOrTheDefaults)
{
    for (int which = 0; which < 3; ++which)
        EXPECT_EXIT(std::exit(versionRun(which)), ::testing::ExitedWithCode(0), "") << which;
}

// Failures of the controller's construction: the box, the record, no
// controller, and WinMain ends the process with 0.
struct Failure {
    // What the maker throws, kept as a function so that the real exception type reaches the
    // handlers of the start.
    std::function<void()> raise;
    std::string box;
    int level;
    // Kept apart from the box text because the two can differ: for a SysError the record ends with
    // its flag as 1 or 0, so "Bad port" thrown with true ends in ")1" while the box stops at ")".
    std::string record;
};

// One entry for each way of failing, ending with a thrown int, which matches no error class and is
// the only one recorded as fatal. The system texts come from codeStr, so they are not spelled out
// here.
std::vector<Failure> failures()
{
    return {
        {stop, "Ombrel errorstop", log4cplus::ERROR_LOG_LEVEL, "Ombrel errorstop"},
        {[] { throw Error(__LINE__, __FILE__, "Cannot initialize Hardware", nullptr, 40000); },
         "Ombrel errorCannot initialize Hardware", log4cplus::ERROR_LOG_LEVEL,
         "Ombrel errorCannot initialize Hardware"},
        {[] { throw error::SysError(__LINE__, __FILE__, "Bad port", 2, true, nullptr, 40000); },
         "System errorBad port code 2(" + error::SysError::codeStr(2) + ")",
         log4cplus::ERROR_LOG_LEVEL,
         "System errorBad port code 2(" + error::SysError::codeStr(2) + ")1"},
        {[] { throw error::SysError(__LINE__, __FILE__, "Gone", 13, false, nullptr, 40000); },
         "System errorGone code 13(" + error::SysError::codeStr(13) + ")",
         log4cplus::ERROR_LOG_LEVEL, "System errorGone code 13(" + error::SysError::codeStr(13) + ")0"},
        {[] { throw Bcam::BcamException(5, "Device lost", "Open"); },
         "Error BCam : 5Device lost : Open", log4cplus::ERROR_LOG_LEVEL,
         "Error BCam : 5Device lost : Open"},
        {[] { throw 3; }, "Unknown Initialization Fatal Error", log4cplus::FATAL_LOG_LEVEL,
         "Unknown Initialization Fatal Error"},
    };
}

int failureRun(std::size_t which)
{
    // Copied on purpose: the vector is a temporary, and a reference into it would dangle after
    // this line.
    const Failure f = failures()[which];
    recordBoxes();
    win::setModuleFileNameForTesting("/opt/server/Brevd");
    Seen seen;
    recordAndThrow(seen, f.raise);
    testsupport::LogCapture log("Brevon");
    // The result 0 marks a start that failed, as distinct from 2 for a refused command line and 1
    // for a run ended by the quit command.
    const int rc = brevd::WinMain(win::GetModuleHandle(nullptr), nullptr, {}, 0);
    CHILD_CHECK(rc == 0, 2);
    CHILD_CHECK(seen.calls == 1, 3);
    CHILD_CHECK(g_boxes.size() == 1, 4);
    CHILD_CHECK(g_boxes[0].text == f.box, 5);
    CHILD_CHECK(g_boxes[0].type == win::MB_OK, 6);
    CHILD_CHECK(log.has(f.level, f.record), 7);
    CHILD_CHECK(brevd::controller() == nullptr, 8);
    return 0;
}

TEST_F(ServerStart, ControllerFailuresShowTheirBoxAndEndTheStartWithZero)
{
    RuntimeDir runtime;
    for (std::size_t i = 0; i < failures().size(); ++i)
        EXPECT_EXIT(std::exit(failureRun(i)), ::testing::ExitedWithCode(0), "") << i;
}

// A refused command line: the parser's message on standard error, no
// controller, exit code 2.
int refusedRun()
{
    Seen seen;
    recordAndThrow(seen, stop);
    // 65536 is one above the highest port accepted, 65535. The recording maker is installed only
    // to prove that it is not called.
    const int rc = brevd::WinMain(win::GetModuleHandle(nullptr), nullptr, {"-p", "65536"}, 0);
    CHILD_CHECK(rc == 2, 2);
    CHILD_CHECK(seen.calls == 0, 3);
    return 0;
}

TEST_F(ServerStart, RefusedCommandLineStartsNoController)
{
    RuntimeDir runtime;
    // The last argument is matched against the child's standard error, so this also proves that
    // the description was printed there.
    EXPECT_EXIT(std::exit(refusedRun()), ::testing::ExitedWithCode(0), "Brevon options");
}

// ---- a whole run on the fake devices, on the manual clock, driven from a
// window of the test whose messages belong to no class.

class FakeModule : public oapm::Action {
public:
    explicit FakeModule(boost::shared_ptr<GearHub> hub) : oapm::Action(std::move(hub)) {}
    // A module that ends itself may be ended.
    bool canBeDestroyed() const override { return true; }
    void clearCB(bool) override { ++cleared; }
    void reset() override {}
    // Gives the test access to autoDestroy, so that it can end the module from outside at a moment
    // of its choosing.
    void endItself(int next) { autoDestroy(next); }
    // Counts clearCB calls. It tells the test whether the end has been carried out: still 0 right
    // after endItself, exactly 1 one step later.
    int cleared = 0;
};

std::string windowText(win::HWND hwnd)
{
    char text[128] = {};
    win::GetWindowText(hwnd, text, sizeof text);
    return text;
}

std::string menuText(win::HMENU menu, int position)
{
    char text[128] = {};
    // The item is chosen by its place, counted from 0, and not by its command number; a menu title
    // that opens a submenu has a place to be found by.
    win::GetMenuString(menu, static_cast<win::UINT>(position), text, sizeof text, win::MF_BYPOSITION);
    return text;
}

int hardwareRun(bool quitFromMenu)
{
    ServerTree tree;
    tree.storePort(0);
    timekeep::ManualClock clock;
    ghtest::Journal journal;
    // The fakes log into the journal: the factory goes before it (not at exit).
    Conductor::setDeviceFactory(boost::make_shared<ghtest::FakeFactory>(journal));
    struct Uninstall {
        ~Uninstall() { Conductor::setDeviceFactory(nullptr); }
    } uninstall;
    win::setModuleFileNameForTesting("/opt/server/Brevd");
    recordBoxes();

    int failed = 0;
    // The test's own share of the module keeps it alive after the controller lets go of it, so
    // `cleared` can still be read in step 4.
    boost::shared_ptr<FakeModule> module;
    std::unique_ptr<testsupport::RecordingWindow> driver;
    // Steps are posted, never called, so control returns to the message loop between them and due
    // timers and queued work get their turn. `driver` is still null here; it must be set before
    // the first use.
    auto next = [&](int step) { win::PostMessage(driver->hwnd(), win::WM_APP, step, 0); };
    auto fail = [&](int code) {
        // Keeps the first code only; later failures during the shutdown do not hide it. The quit
        // command then lets WinMain return so that the code can be reported.
        if (!failed) failed = code;
        win::PostMessage(brevd::mainWindow(), win::WM_COMMAND, 6, 0);
    };
    int made = 0, waits = 0;
    driver = std::make_unique<testsupport::RecordingWindow>(
        [&](win::UINT message, win::WPARAM step, win::LPARAM) -> win::LRESULT {
            if (message != win::WM_APP) return 0;
            Conductor* app = brevd::controller();
            if (!app) return fail(10), 0;
            switch (step) {
            case 1:
                if (app->getDevices()->isHdwCreated()) return fail(11), 0;
                module = boost::make_shared<FakeModule>(app->getDevices());
                app->getController()->setMainAction(OAData::TipDirCalib, module);
                // One millisecond short of the 2000 the timer needs. Step 2 checks that nothing
                // has started at 1999, then adds the last one.
                clock.advance(1999);
                next(2);
                break;
            case 2:
                if (app->getDevices()->isHdwCreated()) return fail(12), 0;
                clock.advance(1);
                next(3);
                break;
            case 3:
                // Timer 25 came before this message of no class.
                if (!app->getDevices()->isHdwCreated()) return fail(13), 0;
                // Taken once the devices exist, as the mark against which step 5 shows that
                // nothing more was logged.
                made = static_cast<int>(journal.size());
                module->endItself(3);
                // Straight after the request nothing may have changed: the module is still the
                // main action and clearCB has not run.
                if (module->cleared || app->getController()->getMainAction() != module)
                    return fail(14), 0;
                next(4);
                break;
            case 4:
                if (module->cleared != 1 ||
                    app->getController()->getCurrentAction() == OAData::TipDirCalib)
                    return fail(15), 0;
                // Five more periods of 2000 ms, enough for a repeating timer to show itself.
                clock.advance(10000);
                next(5);
                break;
            case 5:
                // The timer was killed: no second start.
                if (static_cast<int>(journal.size()) != made) return fail(16), 0;
                // The about box, through the menu ("&Aide", its only item) or
                // the accelerator.
                if (quitFromMenu) {
                    const win::HMENU menu = win::GetMenu(brevd::mainWindow());
                    if (menuText(menu, 0) != "&Fichier" || menuText(menu, 1) != "&Aide" ||
                        win::GetMenuItemID(win::GetSubMenu(menu, 0), 0) != brevd::kQuitCommand ||
                        menuText(win::GetSubMenu(menu, 0), 0) != "&Quitter" ||
                        menuText(win::GetSubMenu(menu, 1), 0) != "\xC0 &propos de ...")
                        return fail(18), 0;
                    win::PostMessage(brevd::mainWindow(), win::WM_COMMAND,
                                     win::GetMenuItemID(win::GetSubMenu(menu, 1), 0), 0);
                } else {
                    // Posted, not sent, because accelerators are translated in the message loop,
                    // which a sent message would bypass.
                    win::PostMessage(brevd::mainWindow(), 0x0106, '?', 0);
                }
                next(6);
                break;
            case 6: {
                // Inside the about box's modal loop: its caption, text and OK.
                const win::HWND about = win::GetActiveWindow();
                if (!about || about == brevd::mainWindow()) {
                    // The about box may not be active yet, so the step posts itself again, up to
                    // five times; the sixth miss fails.
                    if (++waits > 5) return fail(17), 0;
                    next(6);
                    break;
                }
                std::vector<std::string> texts;
                // Walks the child windows in their stacking order, so the comparison below checks
                // the order of the controls as well as their texts.
                for (win::HWND c = win::GetWindow(about, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT))
                    texts.push_back(windowText(c));
                const win::HWND ok = win::GetDlgItem(about, win::IDOK);
                // While the box is modal the main window has to be disabled. An empty g_boxes
                // shows that this is a dialog of its own and that no error box came up earlier.
                if (windowText(about) != brevd::kAboutCaption || !g_boxes.empty() || !ok ||
                    texts != std::vector<std::string>({"#107", "Brevon Version 1.0", "OK"}) ||
                    win::IsWindowEnabled(brevd::mainWindow()))
                    return fail(19), 0;
                testsupport::saveScreenshot(testsupport::grabWindow(about), "about");
                // Sent, so the click is dealt with before the quit command is queued behind it.
                win::SendMessage(ok, win::BM_CLICK, 0, 0);
                win::PostMessage(brevd::mainWindow(), win::WM_COMMAND, quitFromMenu ? 105 : 6, 0);
                break;
            }
            default:
                break;
            }
            return 0;
        });
    // Queued before the loop exists; the message waits in this thread's queue until WinMain begins
    // to fetch messages.
    next(1);
    const int rc = brevd::WinMain(win::GetModuleHandle(nullptr), nullptr, {"-h", "SSSSVSS"}, 0);
    // Looked at before the return code, since a failed step also leaves through the quit command
    // and would otherwise be hidden.
    if (failed) return failed;
    CHILD_CHECK(rc == 1, 2);
    CHILD_CHECK(brevd::controller() == nullptr, 3);
    CHILD_CHECK(brevd::mainWindow() == nullptr, 4);
    // Destroys the window while the variables its handler refers to are still alive.
    driver.reset();
    return 0;
}

// Timer 25 fires once, 2000 ms after the controller armed it; a module's end
// reaches the controller on a later turn; the accelerator opens the about
// box; command 6 quits with code 1.
TEST_F(ServerStart, HardwareStartsOnceAfterTwoSecondsAndAModulesEndComesOnALaterTurn)
{
    RuntimeDir runtime;
    EXPECT_EXIT(std::exit(hardwareRun(false)), ::testing::ExitedWithCode(0), "");
    // Asked in the parent after the child has ended, so it covers what the finished process left
    // behind.
    EXPECT_TRUE(runtime.lockFree());
}

// The menu opens the about box; quitting from it (command 105) takes the
// ordered shutdown path and ends the process as command 6 does.
TEST_F(ServerStart, QuitCommandEndsTheServerInOrder)
{
    RuntimeDir runtime;
    EXPECT_EXIT(std::exit(hardwareRun(true)), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(runtime.lockFree());
}

}  // namespace brevdstarttest
