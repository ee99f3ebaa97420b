/*
 * Drives a probe model through button presses while the test plays the device: it answers the
 * coder's checksum and full-read requests by hand and then looks at the recorded events, requests
 * and handler calls. The fixture's devices, event log and temporary folder are shared, so a test
 * that builds a second model meets the same coders and the same cached files. Because many checks
 * compare the whole event list, a test clears the log before a phase it wants to see alone. The
 * last test replaces the scripted coders with a PDSimuCoder that answers from serialized probe
 * text.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/filesystem.hpp>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/PDSimuCoder.h"
#include "devices/probe/ProbeDataText.h"
#include "frame/TipDB.h"
#include "frame/tests/ProbeModelSupport.h"
#include "library/processing/math/Vector.h"
#include "testing/MemoryDataHandler.h"
#include "testing/ProbeRecords.h"
#include "testing/TestSupport.h"

using probetest::buttonsUp;
using probetest::clicked;
using testsupport::raises;
using Events = std::vector<std::string>;

namespace {

// The folder is declared before the model and is therefore destroyed after it, so the model never
// outlives the path it was given.
struct ProbeModel : ::testing::Test {
    testsupport::TempDir dir{"rbprobe"};
    boost::shared_ptr<probetest::ScriptedDevices> devices =
        boost::make_shared<probetest::ScriptedDevices>();
    boost::shared_ptr<probetest::RecordingHandler> handler =
        boost::make_shared<probetest::RecordingHandler>();
    boost::shared_ptr<probetest::EventLog> cb = boost::make_shared<probetest::EventLog>();
    probetest::OpenRBProbe model;

    // GoogleTest calls this before each test body. The tip database path also fixes where probe
    // files go: they are written beside styliiDB.dat, which is why the tests look for dir /
    // "probeA.spd".
    void SetUp() override
    {
        model.setProbeDevices(devices);
        model.setProbeHandler(handler);
        model.setEventsCB(cb);
        model.setTipDbPath(dir / "styliiDB.dat");
    }
    // Two targets and a default direction along the third axis. The mask is a whole number that
    // getTargetMaskThickness() divides by 1000, so the default 1500 is read as 1.5.
    ProbeData record(const std::string& id, unsigned int checksum, unsigned short mask = 1500)
    {
        return testsupport::probeRecord(id, {{2, 1, 2, 3}, {2, 4, 5, 6}}, {0, 0, 1}, mask,
                                        checksum);
    }
    // One call serves two purposes: for a probe that is not yet known it starts the
    // identification, for the active probe it is forwarded as a button event.
    void press(unsigned long id) { model.onButton(id, buttonsUp(), clicked()); }
    // Identifies id through a full read.
    void identify(unsigned long id, const ProbeData& data)
    {
        // The data is in place before the press, so the answers below can be given at once.
        devices->coder(id).data = data;
        press(id);
        // The order is fixed: the full read is requested after a good checksum answer. This helper
        // suits a probe with no matching cached file, because with a match the model asks for no
        // full read and the second answer would reply to nothing.
        devices->coder(id).answerChecksum(true);
        devices->coder(id).answerAll(true);
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        for (const auto& e : boost::filesystem::directory_iterator(dir.path))
            out.push_back(e.path().filename().string());
        // directory_iterator lists names in no defined order, so they are sorted to give a stable
        // result.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ProbeModel, UnknownProbeIsReadWholeCachedAndThenForwarded)
{
    devices->coder(7).data = record("probeA", 11);
    press(7);
    // The press that starts an identification shows up as "load" and is not forwarded as a button
    // event.
    EXPECT_EQ(cb->events, Events{"load"});
    EXPECT_EQ(devices->coder(7).requests, (Events{"readChecksum"}));
    devices->coder(7).answerChecksum(true);
    EXPECT_EQ(devices->coder(7).requests, (Events{"readChecksum", "readAll"}));
    devices->coder(7).answerAll(true);
    // "change" arrives with the full data. The first press is not replayed afterwards; "button 7"
    // appears only after the second press at the end.
    EXPECT_EQ(cb->events, (Events{"load", "change"}));
    EXPECT_EQ(model.getActiveProbeId(), 7u);
    EXPECT_EQ(model.getFrontage(), "probeA");
    EXPECT_EQ(handler->calls, Events{"current 7"});
    EXPECT_DOUBLE_EQ(model.getTargetMaskThickness(), 1.5);
    // The file written holds the data read.
    ProbeData cached;
    // The file is named after the id in the record, probeA, not after the device id 7.
    ASSERT_TRUE(loadFromFile(dir / "probeA.spd", cached));
    EXPECT_EQ(cached.getChecksum(), 11u);
    EXPECT_EQ(testsupport::probeTargets(cached).size(), 2u);
    press(7);
    EXPECT_EQ(cb->events, (Events{"load", "change", "button 7"}));
}

TEST_F(ProbeModel, MatchingFileSkipsTheFullRead)
{
    // Leaves probeA.spd with checksum 11 in the folder, which the second model will find.
    identify(7, record("probeA", 11));
    probetest::OpenRBProbe second;
    second.setProbeDevices(devices);
    second.setProbeHandler(handler);
    second.setEventsCB(cb);
    second.setTipDbPath(dir / "styliiDB.dat");
    // The second model logs to the same event log and uses the same coder as the first, so both
    // are emptied to show its traffic alone.
    cb->events.clear();
    devices->coder(7).requests.clear();
    second.onButton(7, buttonsUp(), clicked());
    devices->coder(7).answerChecksum(true);
    // The checksum answer ends the identification: 11 equals the checksum in the file, so readAll
    // is not requested.
    EXPECT_EQ(devices->coder(7).requests, Events{"readChecksum"});
    EXPECT_EQ(cb->events, (Events{"load", "change"}));
    EXPECT_EQ(second.getActiveProbeId(), 7u);
    // No full answer was given to this model, so its two targets can only come from the file.
    EXPECT_EQ(second.getStiffset().getNbTargets(), 2);
}

TEST_F(ProbeModel, OtherChecksumReplacesTheFile)
{
    // Old and new records differ in checksum and in mask, 11 and 100 against 12 and 1500, so the
    // final checks can tell which content the file holds.
    const ProbeData old = record("probeA", 11, 100);
    double d[3] = {0, 0, 1};
    model.saveProbeToDisk("probeA", 11, old.getStiffset(), d, 100);
    identify(7, record("probeA", 12, 1500));
    // The file is there, but its checksum 11 is not the probe's 12, so the full read follows.
    EXPECT_EQ(devices->coder(7).requests, (Events{"readChecksum", "readAll"}));
    ProbeData cached;
    ASSERT_TRUE(loadFromFile(dir / "probeA.spd", cached));
    EXPECT_EQ(cached.getChecksum(), 12u);
    EXPECT_EQ(cached.getMaskThickness(), 1500);
}

TEST_F(ProbeModel, FailedIdentificationLeavesNoProbe)
{
    // Each row carries its way of failing as a plain function pointer, which a lambda converts to
    // because it captures nothing.
    struct Case {
        const char* what;
        void (*fail)(probetest::ScriptedCoder&);
    };
    // Two rows fail on the first request; the other two accept the checksum and fail on the full
    // read.
    const Case cases[] = {
        {"checksum false", [](probetest::ScriptedCoder& c) { c.answerChecksum(false); }},
        {"error on checksum", [](probetest::ScriptedCoder& c) { c.answerError(); }},
        {"all false",
         [](probetest::ScriptedCoder& c) {
             c.answerChecksum(true);
             c.answerAll(false);
         }},
        {"error on all",
         [](probetest::ScriptedCoder& c) {
             c.answerChecksum(true);
             c.answerError();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model is new for each row, but devices, log and folder carry over from the row
        // before.
        probetest::OpenRBProbe m;
        m.setProbeDevices(devices);
        m.setProbeHandler(handler);
        m.setEventsCB(cb);
        m.setTipDbPath(dir / "styliiDB.dat");
        probetest::ScriptedCoder& first = devices->coder(3);
        first.data = record("probeC", 3);
        m.onButton(3, buttonsUp(), clicked());
        first.answerChecksum(true);
        // In the first row probeC is read whole, which leaves probeC.spd behind. In later rows
        // checksum 3 matches that file and no readAll follows. The request list grows across rows,
        // so its last entry tells which case applies.
        if (first.requests.back() == "readAll") first.answerAll(true);
        ASSERT_EQ(m.getActiveProbeId(), 3u);
        cb->events.clear();
        devices->coder(9).data = record("probeZ", 5);
        m.onButton(9, buttonsUp(), clicked());
        c.fail(devices->coder(9));
        // Probe 3 was active before the press on 9, yet a failed identification does not fall back
        // to it: the model ends with no probe.
        EXPECT_EQ(m.getActiveProbeId(), RBProbe::UnknownProbe);
        EXPECT_EQ(m.getFrontage(), "");
        EXPECT_EQ(m.getNoProbeInfo(), RBProbe::UnidentifiedProbe);
        // Counts this event alone, so that each kind of failure must report it once, whatever
        // other events are logged.
        EXPECT_EQ(std::count(cb->events.begin(), cb->events.end(), "noProbe"), 1);
        EXPECT_TRUE(raises([&] { m.getTargetMaskThickness(); }, "RBProbe no active probe"));
    }
}

TEST_F(ProbeModel, SecondProbeDuringIdentificationIsIgnored)
{
    devices->coder(7).data = record("probeA", 11);
    press(7);
    // Probe 7 still waits for its checksum answer here. The press on 8 adds no event and does not
    // even create a coder.
    press(8);
    EXPECT_EQ(cb->events, Events{"load"});
    EXPECT_EQ(devices->coders.count(8), 0u);
    EXPECT_EQ(model.getActiveProbeId(), RBProbe::UnknownProbe);
}

TEST_F(ProbeModel, ProbeMetEarlierComesBackWithoutCoderTraffic)
{
    identify(7, record("probeA", 11));
    identify(8, record("probeB", 12));
    // The count is taken after both identifications, so any further request to a coder would
    // change it.
    const int traffic = devices->traffic();
    cb->events.clear();
    press(7);
    // Unlike a first identification, there is no "load", and the press that brings the probe back
    // is itself forwarded.
    EXPECT_EQ(cb->events, (Events{"change", "button 7"}));
    EXPECT_EQ(devices->traffic(), traffic);
    EXPECT_EQ(model.getFrontage(), "probeA");
}

TEST_F(ProbeModel, ThrowWhileStartingKeepsTheActiveProbe)
{
    identify(7, record("probeA", 11));
    // Creating the data handler now throws. The exception must stay inside the model, since
    // press() does not catch it.
    devices->throwOnCreate = true;
    cb->events.clear();
    press(8);
    EXPECT_EQ(cb->events, (Events{"load", "noProbe"}));
    // A start that throws differs from an identification that fails later: "noProbe" is logged,
    // but probe 7 stays active.
    EXPECT_EQ(model.getActiveProbeId(), 7u);
    // The failed start must not leave the model waiting for probe 8, or the next press would be
    // ignored like that of a second probe during identification.
    devices->throwOnCreate = false;
    devices->coder(8).data = record("probeB", 1);
    press(8);  // a new identification may start
    EXPECT_EQ(devices->coder(8).requests, Events{"readChecksum"});
}

// An id such as "../x" would make the cache path point to x.spd in the parent folder. The probe is
// still identified and usable; only the file is left out.
TEST_F(ProbeModel, UnsafeRigidBodyIdSkipsTheCache)
{
    testsupport::LogCapture log("Conductor.Backbone");
    identify(7, record("../x", 11));
    EXPECT_EQ(model.getActiveProbeId(), 7u);
    EXPECT_EQ(model.getFrontage(), "../x");
    EXPECT_EQ(devices->coder(7).requests, (Events{"readChecksum", "readAll"}));
    // This is where the file would land if the id were joined to the folder unchecked.
    EXPECT_FALSE(boost::filesystem::exists(dir.path.parent_path() / "x.spd"));
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "unsafe stylus data file name ../x"));
}

TEST_F(ProbeModel, TipsFollowTheActiveProbe)
{
    // The arguments are name, diameter and whether the tip is bent; the returned id is what
    // setTipId() takes.
    const unsigned short straight = model.getTipDb()->insertTip("straight", 2.0, false);
    const unsigned short bent = model.getTipDb()->insertTip("bent", 3.0, true);
    // Id 40 was not inserted, so the choice is refused with the text of the failed condition.
    EXPECT_TRUE(raises([&] { model.setTipId(40); }, "_pTipDB->isIdValid(tipId)"));
    model.setTipId(straight);  // no active probe yet
    identify(7, record("probeA", 11));
    EXPECT_EQ(model.getTipId(), straight);
    EXPECT_DOUBLE_EQ(model.getTipDiameter(), 2.0);
    // The calibration points along the first axis and the default direction along the third, so
    // the check on getTipDir() can tell which one is returned.
    const double at[3] = {1, 2, 3}, towards[3] = {1, 0, 0};
    ProbeTipCalib calib(at, towards);
    ASSERT_TRUE(model.setTipCalib(calib));
    // Setting a calibration also saves the tip database; nothing in this test calls save.
    EXPECT_TRUE(boost::filesystem::exists(dir / "styliiDB.dat"));
    EXPECT_TRUE(model.isProbeTipCalibrated());
    Vector dirOfStraight = model.getTipDir();
    EXPECT_EQ(dirOfStraight[2], 1.0);  // the default direction, not the calibration's
    EXPECT_EQ(model.getTipPos()[1], 2.0);

    // This changes the tip of probe 7 alone. The earlier choice, made with no probe, remains
    // straight, and that is what probe 8 receives next.
    model.setTipId(bent);
    identify(8, record("probeB", 12));  // the tip chosen without a probe
    EXPECT_EQ(model.getTipId(), straight);
    model.setNoTip();
    EXPECT_TRUE(raises([&] { model.getTipId(); }, " unknown tip for 8"));
    EXPECT_TRUE(raises([&] { model.getTipDiameter(); }, "iter != _probeTipIds.end()"));
    EXPECT_FALSE(model.isProbeTipCalibrated());
    // Probe 8 is active and has no tip, but bent still belongs to probe 7, as the press below
    // confirms.
    EXPECT_TRUE(model.isProbeTipActive(bent));
    press(7);  // a probe with a tip of its own keeps it
    EXPECT_EQ(model.getTipId(), bent);
    EXPECT_TRUE(model.isProbeTipBended());
}

TEST_F(ProbeModel, ListeningAndBattery)
{
    model.allowProbeChange(false);
    // No probe is active, so the exclusive call carries 4294967295, the largest 32-bit unsigned
    // value, in place of a real id.
    EXPECT_EQ(handler->calls, Events{"excl 4294967295"});
    model.allowProbeChange(true);
    EXPECT_EQ(handler->calls.back(), "all");

    // A warning for 8 straight after the one for 7 is dropped. It passes once 8 has shut down, and
    // another one passes after 8 has woken up.
    model.onLowBattery(7, 10);
    model.onLowBattery(8, 9);
    EXPECT_EQ(cb->events, Events{"battery 7 10"});
    model.onShutdown(8);
    model.onLowBattery(8, 9);
    EXPECT_EQ(cb->events.back(), "battery 8 9");
    devices->coder(8).data = record("probeB", 12);
    model.onWakeUp(8, buttonsUp(), clicked());  // a wake-up is identified like a press
    model.onLowBattery(8, 8);
    EXPECT_EQ(cb->events, (Events{"battery 7 10", "battery 8 9", "load", "battery 8 8"}));
}

}  // namespace

namespace {

// The simulated probe's coder over a data handler holding the probe data text.
class SimuDevices final : public ProbeDevices {
public:
    // Must be filled before a press, because createDataHandler() copies the characters into the
    // new handler.
    std::string text;
    // Filled together with coders under the same id.
    std::map<unsigned long, boost::shared_ptr<testsupport::MemoryDataHandler>> handlers;
    std::map<unsigned long, boost::shared_ptr<PDSimuCoder>> coders;

    // Each handler and its coder hold each other: unhooked as a device does.
    ~SimuDevices()
    {
        // Without this step the two shared pointers would keep each other alive after the maps are
        // gone.
        for (auto& entry : handlers) entry.second->clearCB();
    }

    // The handler comes first because the coder is built on it; the coder is then set as the
    // handler's callback, which closes the loop.
    void createDataHandler(unsigned long id) override
    {
        handlers[id] = boost::make_shared<testsupport::MemoryDataHandler>(
            std::vector<unsigned char>(text.begin(), text.end()));
        coders[id] = boost::make_shared<PDSimuCoder>(handlers[id]);
        handlers[id]->setCB(coders[id]);
    }
    // Does nothing, so an id stays known and its handler usable until this object is destroyed.
    void clearDataHandler(unsigned long) override {}
    bool isDataHandlerKnown(unsigned long id) const override { return coders.count(id) != 0; }
    boost::shared_ptr<DataHandler> getDataHandler(unsigned long id) const override
    {
        // at() throws std::out_of_range for an id that was not created, here and in
        // getDataCoder().
        return handlers.at(id);
    }
    boost::shared_ptr<ProbeDataCoder> getDataCoder(unsigned long id) const override
    {
        return coders.at(id);
    }
    boost::shared_ptr<ProbeHandler> getProbeHandler() const override { return {}; }
};

TEST_F(ProbeModel, SimulatedProbeIsIdentifiedFromItsText)
{
    // The direction has length 1, as 0.36 + 0.64 = 1, and the mask 2500 reads back as 2.5.
    const ProbeData stored = testsupport::probeRecord(
        "SIM1", {{6, 1, 2, 3}, {5, 4, 5, 6, std::array<double, 3>{0, 0, 1}}}, {0, 0.6, 0.8}, 2500,
        0x55);
    const auto simu = boost::make_shared<SimuDevices>();
    ASSERT_TRUE(saveToString(simu->text, stored));
    // Takes the place of the scripted devices that SetUp() installed; handler, log and folder
    // stay.
    model.setProbeDevices(simu);
    press(21);  // the coder answers at once: the press itself is then the active probe's
    EXPECT_EQ(cb->events, (Events{"load", "change", "button 21"}));
    EXPECT_EQ(model.getActiveProbeId(), 21u);
    EXPECT_EQ(model.getFrontage(), "SIM1");
    EXPECT_DOUBLE_EQ(model.getTargetMaskThickness(), 2.5);
    // This local hides the fixture's dir, hence this->dir further down.
    Vector dir = model.getTipDefaultDir();
    EXPECT_DOUBLE_EQ(dir[1], 0.6);
    EXPECT_EQ(testsupport::probeTargets(stored).size(),
              static_cast<std::size_t>(model.getStiffset().getNbTargets()));
    // The cached file holds the same text.
    std::string cached;
    ProbeData back;
    ASSERT_TRUE(loadFromFile(this->dir / "SIM1.spd", back));
    // Text goes in through the coder and out through the cache file. Writing the reloaded data as
    // text again compares everything the format holds in one step.
    ASSERT_TRUE(saveToString(cached, back));
    EXPECT_EQ(cached, simu->text);
}

}  // namespace
