// The server side of the tip-database service, over a loopback client.

#include "server/conductor/OAUtoTipDBCB.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <list>

#include "frame/OmbrelMonitor.h"
#include "server/conductor/tests/DataServicesFixture.h"

namespace tipdbservicetest {

namespace fs = boost::filesystem;

using dataservices::Calls;
using dataservices::Client;
using dataservices::Server;

// The database as its file holds it.
TipDB saved(const Server& s)
{
    // Restores a new database from disk, so a check on it sees what was really written and not
    // what the server holds in memory.
    TipDB db;
    db.restore(s.tree.tipFile().string());
    return db;
}

std::list<std::string> names(const TipDB& db)
{
    std::list<std::string> n;
    db.getListNames(n);
    return n;
}

TEST(TipDBService, AddKeepsNamesUniqueAndUndoesAFailedSave)
{
    Server s;
    s.addTips({"A"});
    Client c;
    c.join(s);
    // The copies are counted relative to this point, since setting up the server may already have
    // made some.
    const std::size_t copies = s.sessionTipCopies();

    // An empty name is answered with true and yet adds nothing: the count checked below is still
    // 1.
    c.tips->onAddTip("", 1.5, false);
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipAdded [] true"});
    c.tips->onAddTip("a", 1.5, false);  // names compare without letter case
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipAdded [a] false"});
    EXPECT_EQ(s.probe->getTipDb()->getNbTips(), 1);

    c.tips->onAddTip("B", 1.5, true);
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipAdded [B] true"});
    EXPECT_EQ(names(saved(s)), (std::list<std::string>{"A", "B"}));
    // One successful add leaves exactly one more copy of the tip file in the session.
    EXPECT_EQ(s.sessionTipCopies(), copies + 1);

    // The backup beside the file cannot be written: the save fails.
    fs::remove(s.tree.tipFile().string() + ".sav");
    // The inner directory keeps the .sav directory from being empty, so neither writing a file of
    // that name nor a plain remove can get past it.
    fs::create_directories(s.tree.tipFile().string() + ".sav/busy");
    c.tips->onAddTip("C", 1.0, false);
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipAdded [C] false"});
    // The tip had to be entered before saving, so a failed save must take it out again; otherwise
    // memory would hold a name that the file lacks.
    EXPECT_EQ(s.probe->getTipDb()->isNameDefined("C"), TipDB::_empty);
    EXPECT_EQ(s.probe->getTipDb()->getNbTips(), 2);
    EXPECT_EQ(s.sessionTipCopies(), copies + 1);
}

TEST(TipDBService, DeletingTheCurrentTipWaitsForIdleAndLeavesNoTip)
{
    Server s;
    const auto ids = s.addTips({"A", "B"});
    s.probe->setTipId(ids[0]);
    Client c;
    c.join(s);

    c.tips->onDelTip("X");
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipDeleted [X] false"});
    // While a stereo calibration runs, the deletion is refused and must leave both the probe's
    // current tip and the file as they were.
    s.run(OAData::StereoCalib);
    c.tips->onDelTip("A");
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipDeleted [A] false"});
    EXPECT_EQ(s.probe->getTipId(), ids[0]);
    EXPECT_EQ(names(saved(s)), (std::list<std::string>{"A", "B"}));

    // A running measure does not block the deletion. It is reset once instead, because the tip it
    // was using is gone.
    const auto measure = s.run(OAData::Measure);
    // Drops the events from joining, so the comparison below sees only what the deletion causes.
    c.statusEvents->calls.clear();
    c.tips->onDelTip("A");
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipDeleted [A] true"});
    // These calls are read without waiting, so the status event must have reached the client by
    // the time the answer to the deletion is taken.
    EXPECT_EQ(c.statusEvents->calls, Calls{"onTipStatus 0"});
    EXPECT_FALSE(s.probe->isProbeTipDefined());
    EXPECT_EQ(OmbrelMonitor::getInstance().getTipStatus(), 0);
    EXPECT_EQ(measure->resets, 1);
    EXPECT_EQ(names(saved(s)), (std::list<std::string>{"B"}));
}

// A tip that another probe (here the no-probe entry, which a newly met probe
// inherits) holds is taken from it; the active probe keeps its own tip.
TEST(TipDBService, DeletingATipLeavesNoProbeUsingIt)
{
    Server s;
    const auto ids = s.addTips({"A", "B"});
    // The tip is stored under the no-probe entry. The probe identified next takes it over, and the
    // entry itself still holds A after that probe changes to B.
    s.probe->setTipId(ids[0]);  // chosen while no probe is known
    s.identifyProbe();
    ASSERT_EQ(s.probe->getTipId(), ids[0]);
    s.probe->setTipId(ids[1]);
    // True although the active probe now uses B: the question covers all entries, not just the
    // active one.
    ASSERT_TRUE(s.probe->isProbeTipActive(ids[0]));
    Client c;
    c.join(s);
    c.statusEvents->calls.clear();

    c.tips->onDelTip("A");
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipDeleted [A] true"});
    EXPECT_FALSE(s.probe->isProbeTipActive(ids[0]));
    ASSERT_TRUE(s.probe->isProbeTipDefined());
    EXPECT_EQ(s.probe->getTipId(), ids[1]);
    // The active probe's tip did not change, so the client must hear of no new tip status.
    EXPECT_TRUE(c.statusEvents->calls.empty());
    EXPECT_EQ(names(saved(s)), (std::list<std::string>{"B"}));

    // The current tip deleted: nobody keeps it either.
    c.tips->onDelTip("B");
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipDeleted [B] true"});
    // This time the deleted tip is the active probe's own, so the status event does go out.
    EXPECT_EQ(c.statusEvents->calls, Calls{"onTipStatus 0"});
    EXPECT_FALSE(s.probe->isProbeTipDefined());
    EXPECT_FALSE(s.probe->isProbeTipActive(ids[1]));
}

// Names beyond 255 characters are refused by adding, renaming and the
// calibration that would create them; nothing reaches the file.
TEST(TipDBService, OverlongNamesAreRefusedAndNeverStored)
{
    Server s;
    // Needed for the calibration requests below: without a known probe they would be refused
    // whatever the name, and with the same answer, so the length would not be tested.
    s.identifyProbe();
    s.addTips({"A"});
    Client c;
    c.join(s);
    // The size is compared as well as the names, to catch bytes that reach the file without
    // showing up as a tip.
    const auto fileSize = fs::file_size(s.tree.tipFile());
    // 255 is the last length accepted and 256 the first refused. The name of a million characters
    // checks that the refusal also holds far beyond the limit, with the whole name echoed in the
    // answer.
    const std::string longest(255, 'n'), tooLong(256, 'n'), huge(1000000, 'h');

    for (const std::string* name : {&tooLong, &huge}) {
        SCOPED_TRACE(name->size());
        c.tips->onAddTip(*name, 1.0, false);
        EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipAdded [" + *name + "] false"});
        c.tips->onSetTip("A", *name);
        // A refused rename is answered with the old name, the one the client asked to change.
        EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipModified [A] false"});
        c.tips->onTipCalibration(*name, true, 1.0, 2.0, 3.0);
        // No tip is active in this test, so the refused calibration is answered with an empty name
        // and a diameter of 0.
        EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipActivated [] 0 false true"});
        EXPECT_EQ(s.probe->getTipDb()->getNbTips(), 1);
        EXPECT_EQ(names(saved(s)), (std::list<std::string>{"A"}));
        EXPECT_EQ(fs::file_size(s.tree.tipFile()), fileSize);
    }
    // The limit is inclusive, and a refused name must not stand in the way of a valid add
    // afterwards.
    c.tips->onAddTip(longest, 1.0, false);
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipAdded [" + longest + "] true"});
    EXPECT_EQ(names(saved(s)), (std::list<std::string>{"A", longest}));
}

// Before the probe's data are loaded a calibration has no frontage to be
// stored for: it is answered at once as a refused one, and creates nothing.
TEST(TipDBService, CalibrationBeforeTheProbeLoadsIsRefusedAtOnce)
{
    Server s;
    s.addTips({"A"});
    Client c;
    c.join(s);
    // Both cases matter: an existing tip must stay uncalibrated, and an unknown name must not be
    // created.
    for (const char* name : {"A", "New"}) {
        SCOPED_TRACE(name);
        c.tips->onTipCalibration(name, true, 1.0, 2.0, 3.0);
        EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipActivated [] 0 false true"});
    }
    EXPECT_EQ(names(saved(s)), (std::list<std::string>{"A"}));
    EXPECT_FALSE(s.probe->isProbeTipDefined());
    // Once the probe is known the same request is stored and activated.
    s.identifyProbe();
    c.tips->onTipCalibration("A", true, 1.0, 2.0, 3.0);
    // After the name come the diameter and whether the tip is calibrated for this probe, which is
    // now true.
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipActivated [A] 2 true true"});
}

// After a rename to a name another tip has, the probe keeps its own tip.
TEST(TipDBService, RenameToATakenNameKeepsTheCurrentTip)
{
    Server s;
    const auto ids = s.addTips({"A", "B"});
    s.probe->setTipId(ids[1]);
    Client c;
    c.join(s);

    // There is no tip X to rename, so the request fails and no list is sent.
    c.tips->onSetTip("X", "Y");
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipModified [X] false"});
    // The lower-case b finds tip B. Unlike adding, renaming accepts a name that is already taken,
    // so two tips called A result.
    c.tips->onSetTip("b", "A");
    // A successful rename sends the new list and the active tip before its own answer, and the
    // activation comes twice. The order is part of what is checked.
    EXPECT_EQ(Client::take(*c.tipEvents, 4),
              (Calls{"onTipList [{A 2 false 2; A 2 false 2}]", "onTipActivated [A] 2 false true",
                     "onTipActivated [A] 2 false true", "onTipModified [A] true"}));
    // Only the id can tell the two tips apart now, so the probe has to hold on to its tip by id
    // and not look it up again by name.
    EXPECT_EQ(s.probe->getTipId(), ids[1]);
    EXPECT_EQ(names(saved(s)), (std::list<std::string>{"A", "A"}));

    // A failed save gives the stored name back.
    fs::remove(s.tree.tipFile().string() + ".sav");
    fs::create_directories(s.tree.tipFile().string() + ".sav/busy");
    c.tips->onSetTip("a", "C");
    // Three events arrive even on failure; only the last is checked, as it carries the result.
    const Calls got = Client::take(*c.tipEvents, 3);
    EXPECT_EQ(got.back(), "onTipModified [a] false");
    std::string name;
    double diameter;
    bool bended;
    // Read by id, since the name A no longer identifies a single tip.
    s.probe->getTipDb()->getTipData(ids[0], name, diameter, bended);
    EXPECT_EQ(name, "A");
}

TEST(TipDBService, ActivationFollowsTheRunningAction)
{
    Server s;
    s.identifyProbe();
    const auto ids = s.addTips({"A", "B"});
    s.probe->setTipId(ids[0]);
    Client c;
    c.join(s);

    // An empty name asks for no tip at all. This is a valid request, answered with true, and it
    // clears the current tip.
    c.tips->onActivateTip("");
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipActivated [] 0 false true"});
    EXPECT_FALSE(s.probe->isProbeTipDefined());
    EXPECT_EQ(OmbrelMonitor::getInstance().getTipStatus(), 0);

    c.tips->onActivateTip("B");
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipActivated [B] 2 false true"});
    EXPECT_EQ(s.probe->getTipId(), ids[1]);
    // B has no calibration, which gives status 1; the next test reaches 2 with a calibrated tip.
    EXPECT_EQ(OmbrelMonitor::getInstance().getTipStatus(), 1);

    // A tip calibration keeps its tip.
    const auto calibration = s.run(OAData::TipPosCalib);
    c.tips->onActivateTip("A");
    // A refusal names the tip that stays active, so the client can correct its display. The last
    // value turns false.
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipActivated [B] 2 false false"});
    EXPECT_EQ(s.probe->getTipId(), ids[1]);
    EXPECT_EQ(calibration->resets, 0);
    // An unknown name gets the same answer as a forbidden change.
    c.tips->onActivateTip("Z");
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipActivated [B] 2 false false"});
    // Asking for the tip already in use is accepted during the calibration, but it resets the
    // running action once. The two refusals before left it alone.
    c.tips->onActivateTip("B");
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipActivated [B] 2 false true"});
    EXPECT_EQ(calibration->resets, 1);
}

TEST(TipDBService, CalibrationOfANewNameCreatesStoresAndActivatesIt)
{
    Server s;
    s.identifyProbe();
    Client c;
    c.join(s);
    const std::size_t copies = s.sessionTipCopies();

    c.tips->onTipCalibration("New", true, 1.5, -2.25, 3.0);
    // The calibration brings no diameter with it, so the new tip gets 0.
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipActivated [New] 0 true true"});
    const TipDB db = saved(s);
    const unsigned short id = db.isNameDefined("New");
    ASSERT_TRUE(db.isIdValid(id));
    std::string name;
    // The three outputs start with values other than those expected, so a call that left them
    // untouched would be noticed.
    double diameter = -1;
    bool bended = true;
    db.getTipData(id, name, diameter, bended);
    EXPECT_EQ(diameter, 0.0);
    EXPECT_FALSE(bended);
    ASSERT_TRUE(db.isTipCalibrated(id, "probeA"));
    double v[6];
    const ProbeTipCalib calib = db.tipCalibData(id, "probeA");
    calib.coord(v[0], v[1], v[2]);
    calib.dir(v[3], v[4], v[5]);
    // A position calibration supplies only the three coordinates; the direction is stored as (0,
    // 0, 1).
    EXPECT_EQ(std::vector<double>(v, v + 6), (std::vector<double>{1.5, -2.25, 3.0, 0, 0, 1}));
    EXPECT_EQ(s.probe->getTipId(), id);
    EXPECT_EQ(OmbrelMonitor::getInstance().getTipStatus(), 2);
    EXPECT_EQ(OmbrelMonitor::getInstance().getProbeDetectStatus(), 4);
    EXPECT_EQ(s.sessionTipCopies(), copies + 2);  // created, then calibrated

    // While a rigid body is edited the calibration is stored, no tip activated.
    s.run(OAData::RBEdit);
    // The tip exists by now, so its stored position is replaced, the first coordinate going from
    // 1.5 to 7.
    c.tips->onTipCalibration("New", true, 7.0, 8.0, 9.0);
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipActivated [] 0 false true"});
    double x, y, z;
    saved(s).tipCalibData(id, "probeA").coord(x, y, z);
    EXPECT_EQ(x, 7.0);
    // New was active before the edit; the answer names no tip and the probe is left without one.
    EXPECT_FALSE(s.probe->isProbeTipDefined());
}

// Also with a tip whose name is empty: it is cleared, not run again.
TEST(TipDBService, WholeDatabaseRunClearsEveryTipAndEndsWithoutATip)
{
    Server s;
    s.identifyProbe();
    // The nameless tip is the difficult one, because an empty name in a request does not mean that
    // tip but the whole database.
    const auto ids = s.addTips({"A", "", "B"});
    const double p[3] = {1, 2, 3}, d[3] = {0, 0, 1};
    for (unsigned short id : ids)
        s.probe->getTipDb()->setTipCalib(id, "probeA", ProbeTipCalib(p, d));
    // Without this save the file would never have held the calibrations, and the check at the end
    // would pass without anything having been cleared.
    ASSERT_TRUE(s.probe->saveTipDB());
    s.probe->setTipId(ids[0]);
    Client c;
    c.join(s);

    // An empty name with a false flag starts the run over the whole database; the three
    // coordinates play no part and are passed as 0.
    c.tips->onTipCalibration("", false, 0.0, 0.0, 0.0);
    // A and B are activated in turn and the run ends with no tip. The nameless tip gets no event
    // of its own, although its calibration is cleared too, as the loop below checks.
    EXPECT_EQ(Client::take(*c.tipEvents, 3),
              (Calls{"onTipActivated [A] 2 false true", "onTipActivated [B] 2 false true",
                     "onTipActivated [] 0 false true"}));
    const TipDB db = saved(s);
    for (unsigned short id : ids) EXPECT_FALSE(db.isTipCalibrated(id, "probeA")) << id;
    EXPECT_FALSE(s.probe->isProbeTipDefined());
}

TEST(TipDBService, ListStatesAndTipInfoFollowTheProbe)
{
    Server s;
    s.identifyProbe();
    const auto ids = s.addTips({"A", "B"});
    const double p[3] = {1, 2, 3}, d[3] = {0, 0, 1};
    // Only B is calibrated, so the two tips must show different states in the list.
    s.probe->getTipDb()->setTipCalib(ids[1], "probeA", ProbeTipCalib(p, d));
    s.probe->setTipId(ids[1]);
    Client c;
    c.join(s);

    struct Case {
        bool probeDefined;
        const char* list;
        const char* active;
    };
    // The last number of each list entry is the tip's state: 0 calibrated, 1 not calibrated, 2
    // when no probe is defined. In that last case even B's stored calibration is not reported,
    // neither in the list nor in the activation.
    const Case cases[] = {
        {true, "onTipListCal [{A 2 false 1; B 2 false 0}]", "onTipActivated [B] 2 true true"},
        {false, "onTipListCal [{A 2 false 2; B 2 false 2}]", "onTipActivated [B] 2 false true"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.probeDefined);
        s.handler->defined = k.probeDefined;
        c.tips->onListTipsCal();
        // One request brings two events, the list first and then the active tip.
        EXPECT_EQ(Client::take(*c.tipEvents, 2), (Calls{k.list, k.active}));
    }
    c.tips->onGetTip("b");
    // B is found whatever the letter case, but the answer repeats the name as the client spelled
    // it.
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipInfo [b] 2 true"});
    c.tips->onGetTip("Z");
    // For an unknown name the error event replaces the information and does not repeat the name.
    EXPECT_EQ(Client::take(*c.tipEvents, 1), Calls{"onTipError"});
}

}  // namespace tipdbservicetest
