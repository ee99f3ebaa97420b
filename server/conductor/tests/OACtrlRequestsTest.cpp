// The central controller's client requests and received files, over loopback
// clients of the application-control service.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "bodies/stiffset/Stiffset.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/StiffsetDB.h"
#include "sensor/KorvoData.h"
#include "server/conductor/ScaleBarFiles.h"
#include "server/conductor/tests/DataServicesFixture.h"
#include "settings/OisSettings.h"
#include "settings/StereoCalibSettings.h"
#include "testing/FileFaults.h"

namespace oactrlrequeststest {

using dataservices::Calls;
using dataservices::Client;
using dataservices::Server;
using testsupport::folderEntries;
using testsupport::readFile;
using testsupport::writeFile;
using Names = std::set<std::string>;

TEST(OACtrlRequests, IdentificationAnswersTheRequesterAlone)
{
    Server s;
    Client other, c;
    // The joined client is the witness that replies stay private. The one under test is connected
    // but not yet identified, which the relay and the loop below need.
    other.join(s);
    c.connect(s);
    struct Case {
        const char* name;
        const char* version;
        const char* reply;
    };
    // The reply holds the verdict and a code. Code 2 is an unknown name, and case counts: "osp" is
    // refused where "OSP" is accepted. Code 1 is a known name with too high a version: 1.1.1 is
    // refused and 1.0.9 accepted. A version without numbers, "abc", passes.
    const Case cases[] = {
        {"OSP", "1.1.0", "onIdentify true 0"},        {"osp", "1.1.0", "onIdentify false 2"},
        {"Nobody", "0.0.1", "onIdentify false 2"},    {"PolyWorks", "1.2.0", "onIdentify false 1"},
        {"PolyWorks", "1.1.1", "onIdentify false 1"}, {"PolyWorks", "1.0.9", "onIdentify true 0"},
        {"Inca3D", "abc", "onIdentify true 0"},       {"", "1.1", "onIdentify true 0"},
    };
    // If this relay got through, it would stand in front of the first reply and the first
    // comparison would fail.
    c.oa->onRelay("not identified");  // dropped by the door
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + k.version);
        c.oa->onIdentify(k.name, k.version);
        EXPECT_EQ(Client::take(*c.oaEvents, 1), Calls{k.reply});
    }
    other.oa->onRelay("after");  // reaches both, behind anything sent before
    // The first call this client gets is the relay, so none of the eight replies, nor the relay
    // dropped earlier, was sent to it.
    EXPECT_EQ(Client::take(*other.oaEvents, 1), Calls{"onRelay [after]"});
    EXPECT_EQ(Client::take(*c.oaEvents, 1), Calls{"onRelay [after]"});
}

TEST(OACtrlRequests, FrameRateStandByAndShutdownWithoutDevices)
{
    Server s;
    const auto module = s.run(OAData::Measure);
    int shutdowns = 0;
    // This function only counts, so the test can go on talking to the server after the shutdown
    // request.
    s.ctrl->setShutdownFunction([&] { ++shutdowns; });
    Client c;
    c.join(s);

    c.oa->onSetFrequency(30.0);
    EXPECT_EQ(Client::take(*c.oaEvents, 1), Calls{"onFrequencySet 0"});
    c.oa->onSetStandBy(true);
    EXPECT_EQ(Client::take(*c.statusEvents, 1), Calls{"onSensorStatus 1"});
    // Asking for stand-by counts as one video failure for the module; leaving it sends the status
    // again but adds no failure, so the count stays 1.
    EXPECT_EQ(module->videoFailures, 1);
    c.oa->onSetStandBy(false);
    EXPECT_EQ(Client::take(*c.statusEvents, 1), Calls{"onSensorStatus 1"});
    EXPECT_EQ(module->videoFailures, 1);

    // The running measure module is kept: only the mode is confirmed.
    c.oa->onShutdownServer();
    // The relay is a marker: it comes back behind whatever the shutdown request sent, so the exact
    // list shows that the mode confirmation was the only message.
    c.oa->onRelay("end");
    EXPECT_EQ(Client::until(*c.oaEvents, "onRelay [end]"),
              (Calls{"onModeSet 0", "onRelay [end]"}));
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(s.ctrl->getMode(), OAData::ProbeMeasure);
}

// "ref" (3 targets) in the database.
struct ReferenceFrames {
    // The monitor is one per process, so the count is set here and not taken as found. The client
    // joins after the insertion and so hears nothing of it.
    ReferenceFrames()
    {
        OmbrelMonitor::getInstance().setCSNbIdent(0);
        Rb::Stiffset ref("ref");
        for (int i = 0; i < 3; ++i) ref.insertTarget(i, 10.0 * i, i, 0);
        EXPECT_EQ(s.ctrl->getStiffsetDb()->addRB(ref), StiffsetDB::Success);
        c.join(s);
    }
    Server s;
    Client c;
};

TEST(OACtrlRequests, ReferenceFrameFollowsTheRequest)
{
    ReferenceFrames t;
    const auto measure = t.s.run(OAData::Measure);

    // Static: status 4, then its detection is asked for (no module yet).
    t.c.oa->onSetReferenceFrame("ref", false);
    // "4 2" is the refusal of action 4 for want of a module, the same answer a client gets when it
    // asks for RFDetector itself.
    EXPECT_EQ(Client::take(*t.c.oaEvents, 2),
              (Calls{"onReferenceFrame [ref] false", "onActionAccept 4 2"}));
    EXPECT_EQ(Client::take(*t.c.statusEvents, 1), Calls{"onCSStatus 4 0"});
    EXPECT_EQ(t.s.ctrl->getRefFrame()->getRefId(), "ref");
    EXPECT_EQ(measure->resets, 1);

    t.c.oa->onSetReferenceFrame("ref", true);
    EXPECT_EQ(Client::take(*t.c.oaEvents, 1), Calls{"onReferenceFrame [ref] true"});
    t.c.oa->onGetRefFrame();
    EXPECT_EQ(Client::take(*t.c.oaEvents, 1), Calls{"onReferenceFrame [ref] true"});

    // Unknown: the database's code, the frame kept, the status still sent.
    t.c.statusEvents->calls.clear();
    t.c.oa->onSetReferenceFrame("zz", false);
    EXPECT_EQ(Client::take(*t.c.bodyEvents, 1), Calls{"onStiffsetError 1"});
    EXPECT_EQ(Client::take(*t.c.statusEvents, 1), Calls{"onCSStatus 4 0"});
    EXPECT_EQ(t.s.ctrl->getRefFrame()->getRefId(), "ref");

    t.c.oa->onSetReferenceFrame("", false);
    EXPECT_EQ(Client::take(*t.c.oaEvents, 1), Calls{"onReferenceFrame [] false"});
    EXPECT_EQ(Client::take(*t.c.statusEvents, 1), Calls{"onCSStatus 0 0"});
    // The first request gave one reset; the three that followed add only two, so a request does
    // not always reset the module.
    EXPECT_EQ(measure->resets, 3);
}

TEST(OACtrlRequests, ObjectsToDetect)
{
    Server s;
    const auto measure = s.run(OAData::Measure);
    Client c;
    c.join(s);
    // Three targets of three coordinates: (0, 0, 0), (10, 0, 0) and (0, 10, 0). With normals a
    // target needs more values, so the number of values alone does not give the number of targets.
    const std::vector<double> nine{0, 0, 0, 10, 0, 0, 0, 10, 0};
    struct Case {
        const char* id;
        std::vector<double> values;
        bool normals;
        unsigned short minimum;
        bool detect, remove;
        int result;
    };
    // The rows run in order against one server and depend on the state left by earlier ones, so
    // they cannot be reordered freely. The seventh stores "obj" and starts its detection (0); the
    // same request again gives 1. Code 2 is an unknown object sent without values, code 3 covers
    // bad data, a bad name and a removal that is not allowed.
    const Case cases[] = {
        {"obj", {0, 0, 0}, true, 3, true, false, 3},            // 3 values with normals
        {"obj", {0, 0, 0, 1, 1, 1}, false, 3, true, false, 3},  // two targets
        {"obj", nine, false, 2, true, false, 3},                // minimum below 3
        {"obj", nine, false, 4, true, false, 3},                // minimum above the count
        {"../x", nine, false, 3, true, false, 3},
        {"obj", {}, false, 3, true, false, 2},  // unknown, no values
        {"obj", nine, false, 3, true, false, 0},
        {"obj", nine, false, 3, true, false, 1},
        {"obj", {}, false, 0, false, true, 3},  // being detected: not deleted
        {"obj", {}, false, 0, true, true, 3},
        {"obj", {}, false, 0, false, false, 0},  // no longer detected
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.id) + " " + std::to_string(k.values.size()));
        c.oa->onSetObjectToDetect(k.id, k.values, k.normals, k.minimum, k.detect, k.remove);
        EXPECT_EQ(Client::take(*c.oaEvents, 1),
                  Calls{"onObjectToDetectSet [" + std::string(k.id) + "] " +
                        (k.detect ? "true " : "false ") + std::to_string(k.result)});
    }
    EXPECT_EQ(Client::take(*c.bodyEvents, 1), Calls{"onStiffsetCopied [obj] 3 0 false"});
    EXPECT_EQ(measure->resets, 2);
    EXPECT_EQ(folderEntries(s.tree.bodies()), Names{"obj.rb"});
    EXPECT_FALSE(fs::exists(s.tree.data() / "x.rb"));
    Rb::Stiffset read;
    ASSERT_EQ(s.ctrl->getStiffsetDb()->getRB("obj", read), StiffsetDB::Success);
    EXPECT_EQ(testsupport::describeRb(read), "obj: 0 0 0 0; 1 10 0 0; 2 0 10 0;");

    // The same request gave 3 while "obj" was being detected. The last row ended the detection, so
    // the deletion now goes through. The resets stay at 2: deleting an object that is not detected
    // does not touch the module.
    c.oa->onSetObjectToDetect("obj", {}, false, 0, false, true);
    EXPECT_EQ(Client::take(*c.oaEvents, 1), Calls{"onObjectToDetectSet [obj] false 0"});
    EXPECT_EQ(Client::take(*c.bodyEvents, 1), Calls{"onStiffsetDeleted [obj] 0"});
    EXPECT_EQ(folderEntries(s.tree.bodies()), Names{});
    EXPECT_EQ(measure->resets, 2);
}

// A scratch folder as the temporary folder, and the files sent from the data
// tree's "incoming" folder.
struct Transfers {
    Transfers()
    {
        // The value is copied, because the setenv() below may invalidate the pointer from
        // getenv(). The optional keeps "not set" apart from "set but empty".
        if (const char* t = std::getenv("TMPDIR")) previousTmp = t;
        ::setenv("TMPDIR", tmp.path.c_str(), 1);
        fs::create_directories(incoming());
        c.join(s);
    }
    ~Transfers()
    {
        // Restored before the members are destroyed, so the variable does not go on naming a
        // scratch folder that is gone.
        if (previousTmp)
            ::setenv("TMPDIR", previousTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    fs::path incoming() const { return s.tree.root.path / "incoming"; }
    fs::path sticks() const { return s.tree.data() / "calibration sticks"; }
    // The four files of each bar, in a folder of its own, holding `tag`.
    std::map<std::string, std::string> bars(const std::vector<std::string>& names,
                                            const std::string& tag)
    {
        // Contents are the tag plus the file's own name, as in "v1:B1-horiz.sb", so a test can
        // tell both the delivery and the file from what it reads back.
        std::map<std::string, std::string> folders;
        for (const std::string& name : names) {
            const fs::path folder = incoming() / ("bars-" + name);
            fs::create_directories(folder);
            std::string f[4];
            buildScaleBarFileNames((folder / name).string(), f[0], f[1], f[2], f[3]);
            for (const std::string& file : f)
                writeFile(file, tag + fs::path(file).filename().string());
            folders[name] = folder.string();
        }
        return folders;
    }
    std::string bundle(const std::string& leaf, const std::vector<std::string>& names,
                       const std::string& tag)
    {
        const std::string path = (incoming() / leaf).string();
        // EXPECT rather than ASSERT, since the ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(saveKorvoData(path, "", "", {}, bars(names, tag), ""));
        return path;
    }
    std::string sbName() const
    {
        StereoCalibSettings calib;
        s.settings->getSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
        return calib._sbName;
    }

    testsupport::TempDir tmp{"oactrl-tmp"};
    std::optional<std::string> previousTmp;
    Server s;
    Client c;
};

TEST(OACtrlRequests, TrajectoriesAreInstalledWithOneBackup)
{
    Transfers t;
    const fs::path trajectories = t.s.tree.data() / "trajectories";
    // The same source file is rewritten in each pass, so the pass waits for its relay, which comes
    // back after the file was handled. One backup is kept: after the third pass the second content
    // is in ".old" and the first is gone.
    for (const char* content : {"first", "second", "third"}) {
        writeFile((t.incoming() / "bar.sbtj").string(), content);
        t.c.oa->onFile((t.incoming() / "bar.sbtj").string(), 0, "");
        t.c.oa->onRelay("done");
        Client::until(*t.c.oaEvents, "onRelay [done]");
    }
    EXPECT_EQ(readFile((trajectories / "bar.sbtj").string()), "third");
    EXPECT_EQ(readFile((trajectories / "bar.sbtj.old").string()), "second");

    writeFile((t.incoming() / "probe.tvtj").string(), "probe");
    writeFile((t.incoming() / "up.SBTJ").string(), "upper case");
    testsupport::TempDir outside("oactrl-outside");
    writeFile(outside / "far.sbtj", "far");
    testsupport::LogCapture log("Conductor");
    // The lower-case probe file is installed; the upper-case extension is not matched, and the
    // file outside the tree is refused by its path. The exact folder list below checks all three.
    for (const std::string& sent : {(t.incoming() / "probe.tvtj").string(),
                                    (t.incoming() / "up.SBTJ").string(), outside / "far.sbtj"})
        t.c.oa->onFile(sent, 0, "");
    t.c.oa->onRelay("done");
    Client::until(*t.c.oaEvents, "onRelay [done]");
    EXPECT_EQ(folderEntries(trajectories), (Names{"bar.sbtj", "bar.sbtj.old", "probe.tvtj"}));
    EXPECT_TRUE(log.contains("Path refused : " + outside / "far.sbtj"));
}

TEST(OACtrlRequests, ScaleBarBundlesInstallTheirBarsAndNameASingleOne)
{
    Transfers t;
    const std::string one = t.bundle("one.sbcf", {"B1"}, "v1:");
    ASSERT_NE(t.sbName(), "B1");
    t.c.oa->onFile(one, 0, "");
    // An install that leaves the stereo calibration alone brings 19 settings events, as the later
    // bundles show. The three extra ones here, at 19 to 21, are onSettings 4, onModified 4 and
    // onSaved, because a single new bar is named in that group.
    const Calls got = Client::take(*t.c.settingsEvents, 22);
    ASSERT_EQ(got.size(), 22u);
    EXPECT_EQ(got[0].rfind("onSettings 0 ", 0), 0u);
    EXPECT_EQ(got[17], "onScaleBarList [{B1}] [{}]");
    EXPECT_EQ(got[18], "onModified true");
    EXPECT_EQ(got[19].rfind("onSettings 4 ", 0), 0u);
    EXPECT_EQ((Calls{got[20], got[21]}), (Calls{"onModified 4 false", "onSaved true"}));
    EXPECT_EQ(folderEntries(t.sticks()),
              (Names{"B1-45deg.sb", "B1-45deg_info.txt", "B1-horiz.sb", "B1-horiz_info.txt"}));
    EXPECT_EQ(readFile((t.sticks() / "B1-45deg_info.txt").string()), "v1:B1-45deg_info.txt");
    EXPECT_EQ(t.sbName(), "B1");
    // A second settings object, separate from the server's, has to give the same text, which shows
    // that the new bar name was saved and not only held in memory.
    EXPECT_EQ(
        AppSettings("Korvo", "1.1", "1112").getSettings(OAData::SETTINGS_STEREO_CALIB)->toString(),
        t.s.settings->getSettings(OAData::SETTINGS_STEREO_CALIB)->toString());

    // Again: the files go to ".old", the settings stay.
    t.c.oa->onFile(t.bundle("again.sbcf", {"B1"}, "v2:"), 0, "");
    EXPECT_EQ(Client::take(*t.c.settingsEvents, 19).size(), 19u);
    EXPECT_EQ(readFile((t.sticks() / "B1-horiz.sb").string()), "v2:B1-horiz.sb");
    EXPECT_EQ(readFile((t.sticks() / "B1-horiz.sb.old").string()), "v1:B1-horiz.sb");
    EXPECT_EQ(folderEntries(t.sticks()).size(), 8u);

    // Two bars: both installed, the stereo calibration keeps its bar.
    t.c.oa->onFile(t.bundle("two.sbcf", {"B2", "B3"}, "v1:"), 0, "");
    const Calls two = Client::take(*t.c.settingsEvents, 19);
    // Directory order is not defined, so only the start of the list is compared exactly and the
    // bars are searched for by name.
    EXPECT_EQ(two[17].rfind("onScaleBarList [{", 0), 0u);  // in the folder's order
    for (const char* bar : {"B1", "B2", "B3"})
        EXPECT_NE(two[17].find(bar), std::string::npos) << bar;
    // The 8 entries of B1 plus two new bars of four files, which have no backups yet: 8 + 8 = 16.
    EXPECT_EQ(folderEntries(t.sticks()).size(), 16u);
    EXPECT_EQ(t.sbName(), "B1");
    EXPECT_TRUE(fs::is_empty(t.tmp.path));  // no work folder left
}

TEST(OACtrlRequests, ABarMissingAFileInstallsNothing)
{
    Transfers t;
    auto bars = t.bars({"B1"}, "v1:");
    // Three of the four files remain. The empty folder checked below means that a bar is installed
    // whole or not at all, with no partial set left behind.
    fs::remove(fs::path(bars["B1"]) / "B1-45deg_info.txt");
    std::string message;
    try {
        // Called directly on the controller so that the exception can be caught here. If nothing
        // is thrown, the message stays empty and the search below fails.
        t.s.ctrl->handleSBData(bars);
    } catch (const Error& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("admin::copyFile(sInZT, sOutZT)"), std::string::npos) << message;
    EXPECT_EQ(folderEntries(t.sticks()), Names{});

    // A bundle outside the allowed folders, an unreadable one, another name.
    testsupport::TempDir outside("oactrl-outside");
    ASSERT_TRUE(saveKorvoData(outside / "far.sbcf", "", "", {}, t.bars({"B2"}, "x"), ""));
    writeFile((t.incoming() / "broken.sbcf").string(), "not a bundle");
    ASSERT_TRUE(
        saveKorvoData((t.incoming() / "bar.SBCF").string(), "", "", {}, t.bars({"B3"}, "x"), ""));
    for (const std::string& sent : {outside / "far.sbcf", (t.incoming() / "broken.sbcf").string(),
                                    (t.incoming() / "bar.SBCF").string()})
        t.c.oa->onFile(sent, 0, "");
    t.c.oa->onRelay("done");
    Client::until(*t.c.oaEvents, "onRelay [done]");
    EXPECT_EQ(folderEntries(t.sticks()), Names{});
    EXPECT_TRUE(t.c.settingsEvents->calls.empty());
    EXPECT_TRUE(fs::is_empty(t.tmp.path));
}

}  // namespace oactrlrequeststest

namespace oactrlrequeststest {

// Two clients, one asks for an action while the server measures: the
// acceptance and the action's events reach the requester alone, once; what
// goes to every client (the measure's end and restart, relays) reaches both.
TEST(OACtrlRequests, RepliesOfAnActionReachTheRequesterAloneOnce)
{
    Server s;
    OmbrelMonitor::getInstance().setTxTypeCompatible(true);
    OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
    // Started on the controller and not through a client, so the measure belongs to no requester
    // and its events go to all.
    s.ctrl->onAction(OAData::Measure);
    Client asking, other;
    asking.join(s);
    other.join(s);
    const auto count = [](const Calls& calls, const std::string& call) {
        return std::count(calls.begin(), calls.end(), call);
    };
    // Accepted while measuring: the measure ends for all, the action is the
    // requester's.
    asking.oa->onAction(OAData::RBEdit);
    asking.oa->onRelay("mark");
    Calls mine = Client::until(*asking.oaEvents, "onRelay [mark]");
    Calls theirs = Client::until(*other.oaEvents, "onRelay [mark]");
    // The first number is the action and the second what happened to it: 6 is RBEdit and 7
    // Measure; 0 means accepted, 4 ended, 2 no module and 1 another action running.
    EXPECT_EQ(count(mine, "onActionAccept 6 0"), 1) << testing::PrintToString(mine);
    EXPECT_EQ(count(theirs, "onActionAccept 6 0"), 0) << testing::PrintToString(theirs);
    EXPECT_EQ(count(mine, "onActionAccept 7 4"), 1) << testing::PrintToString(mine);
    EXPECT_EQ(count(theirs, "onActionAccept 7 4"), 1) << testing::PrintToString(theirs);
    // Its end too.
    s.ctrl->killMainAction(OAData::NoAction);
    asking.oa->onRelay("mark");
    mine = Client::until(*asking.oaEvents, "onRelay [mark]");
    theirs = Client::until(*other.oaEvents, "onRelay [mark]");
    EXPECT_EQ(count(mine, "onActionAccept 6 4"), 1) << testing::PrintToString(mine);
    EXPECT_EQ(count(theirs, "onActionAccept 6 4"), 0) << testing::PrintToString(theirs);

    // Refused for want of a module.
    asking.oa->onAction(OAData::RFDetector);
    asking.oa->onRelay("mark");
    mine = Client::until(*asking.oaEvents, "onRelay [mark]");
    theirs = Client::until(*other.oaEvents, "onRelay [mark]");
    // Whole lists are compared here: the refusal is the only thing the requester gets before the
    // mark, and the other client gets the relay alone.
    EXPECT_EQ(mine, (Calls{"onActionAccept 4 2", "onRelay [mark]"}));
    EXPECT_EQ(theirs, (Calls{"onRelay [mark]"}));

    // Refused because another runs.
    const auto module = s.run(OAData::StereoCalib);
    asking.oa->onAction(OAData::TipPosCalib);
    asking.oa->onRelay("mark");
    mine = Client::until(*asking.oaEvents, "onRelay [mark]");
    theirs = Client::until(*other.oaEvents, "onRelay [mark]");
    EXPECT_EQ(mine, (Calls{"onActionAccept 2 1", "onRelay [mark]"}));
    EXPECT_EQ(theirs, (Calls{"onRelay [mark]"}));
}

// A relay whose wire form would pass what a reader takes (each raw ">"
// takes three bytes once written) reaches no one, and is logged; the next
// one reaches every client.
TEST(OACtrlRequests, RelayTooLongToWriteReachesNoOne)
{
    Server s;
    Client c;
    c.join(s);
    testsupport::LogCapture log("NetLink");
    log4cplus::Logger::getInstance("NetLink").setLogLevel(log4cplus::WARN_LOG_LEVEL);
    // A raw socket can put unescaped ">" characters on the wire. It has to identify itself first,
    // because the door drops relays from clients that have not.
    testsupport::RawSocket raw = testsupport::RawSocket::connectTo(s.door->getLocalPort());
    ASSERT_TRUE(raw.sendAll("<8,OSP,1.1.0>\r\n"));
    const std::string accepted = "<17,true,0>\r\n";
    EXPECT_EQ(testsupport::receivePumping(raw, accepted.size()), accepted);
    const std::string relay = "<18," + std::string(352256, '>') + ">\r\n";
    // 4 bytes for "<18,", 352256 of text and 3 for the end make 352263, which the server still
    // reads. Written out again, the text alone would take 3 x 352256 = 1056768 bytes.
    ASSERT_EQ(relay.size(), 352263u);
    ASSERT_TRUE(raw.sendAll(relay));
    ASSERT_TRUE(raw.sendAll("<18,after>\r\n"));
    // Nothing but the next relay arrives, and the connections survive the refusal. The raw sender
    // is checked the same way, as a relay goes back to its sender too.
    EXPECT_EQ(Client::until(*c.oaEvents, "onRelay [after]"), Calls{"onRelay [after]"});
    const std::string after = "<18,after>\r\n";
    EXPECT_EQ(testsupport::receivePumping(raw, after.size()), after);
    bool refused = false;
    for (const auto& line : log.messages(log4cplus::ERROR_LOG_LEVEL))
        refused = refused || line.find("packet 18 refused") != std::string::npos;
    EXPECT_TRUE(refused);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "packet 18 sent to no connection"));
}

// A new listening address comes only from a program on this machine: from
// another one it is refused (logged at WARN) and the stored address stays.
TEST(OACtrlRequests, ListeningAddressChangesOnlyFromThisMachine)
{
    Server s;
    Client c;
    c.join(s);
    testsupport::LogCapture log("Conductor");
    OisSettings ois;
    s.settings->getSettings(OAData::SETTINGS_OIS, &ois);
    const std::string stored = ois._sServerAddress;
    // The refusal could not be seen if the stored address were already the one asked for.
    ASSERT_NE(stored, "0.0.0.0");
    ois._sServerAddress = "0.0.0.0";
    // Makes the door treat the client as one on another machine; the connection itself is still
    // over loopback.
    s.door->remote = true;
    c.settings->onModify(OAData::SETTINGS_OIS, ois.toString());
    Calls got = Client::take(*c.settingsEvents, 1);
    // An answer comes even for the refused change, and back() needs at least one element.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().rfind("onModified 16", 0), 0u) << got.back();
    OisSettings after;
    s.settings->getSettings(OAData::SETTINGS_OIS, &after);
    EXPECT_EQ(after._sServerAddress, stored);
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL,
                        "listening address change to \"0.0.0.0\" refused : not asked from this "
                        "machine"));

    // The other fields of the group are still the client's to change; from
    // this machine the address too.
    s.door->remote = false;
    // The same text is sent as before and only the origin differs, so the origin alone decides.
    c.settings->onModify(OAData::SETTINGS_OIS, ois.toString());
    got = Client::take(*c.settingsEvents, 1);
    s.settings->getSettings(OAData::SETTINGS_OIS, &after);
    EXPECT_EQ(after._sServerAddress, "0.0.0.0");
}

}  // namespace oactrlrequeststest
