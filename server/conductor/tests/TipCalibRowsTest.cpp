// The controller's rows of the tip calibrations: modules made on their
// coders from the stored settings, events to the requester, the trajectory
// paths, and the bent tip's hand-over to the direction calibration.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/oadi/StPacket.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/modules/TipDirCalib.h"
#include "server/conductor/modules/TipPosCalib.h"
#include "server/conductor/tests/ControllerFixture.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "server/conductor/tests/TipCalibFixture.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/NetLinkTestSupport.h"

namespace tiprowstest {

using Texts = std::vector<std::string>;
using testsupport::wireOf;

// recordNext is a free function with no fixture to write to, so the ids it receives land in this
// global. The Rows constructor empties it, so that no test sees what an earlier one recorded.
std::vector<int> g_next;
void recordNext(int next)
{
    g_next.push_back(next);
}

// Builds the wire text of an expected packet: the integers first, then one boolean unless last is
// negative. packet(84, {0}, 0) ends in false, while packet(84, {7}) carries no boolean at all.
std::string packet(int id, std::initializer_list<int> args, int last = -1)
{
    oadi::StPacket p(id);
    for (int a : args) p.addArg(a);
    if (last >= 0) p.addArg(last == 1);
    return wireOf(p);
}

struct Rows : ::testing::Test {
    ctrltest::SavedMonitor savedMonitor;
    surveytest::LiveSession session;
    ctrltest::Store store;
    testsupport::LogCapture log{"Conductor"};
    // Members are built in the order written. ctrl takes the settings, the door and the coder, so
    // it must stay below all three.
    boost::shared_ptr<testsupport::RecordingServerDoor> door =
        boost::make_shared<testsupport::RecordingServerDoor>();
    boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
    boost::shared_ptr<OACtrl> ctrl =
        boost::make_shared<OACtrl>(store.settings, nullptr, door, oaCoder);
    testsupport::TempDir dir{"tip-rows"};

    Rows()
    {
        door->addCoder(oaCoder, door, -1);
        OmbrelMonitor::getInstance().removeCB();
        // The monitor is reached through getInstance() and shared by all its users, so the
        // statuses are set here instead of being taken as some earlier test left them.
        OmbrelMonitor& m = OmbrelMonitor::getInstance();
        m.setTxTypeCompatible(true);
        m.setSensorStatus(StatusData::SensorStatus(13), 0.0);
        m.setProbeStatus(StatusData::ProbeStatus(13));
        m.setTipStatus(StatusData::TipStatus(1));
        g_next.clear();
        oapm::Action::setAutoDestroyFunc(&recordNext);
        // Connection 3 plays the requester: the tests pass 3 as the source of each request, and
        // toRequester() picks out what was addressed to it.
        oaCoder->reserveDestSockId(3);
    }
    ~Rows() override
    {
        // The hook is static and would outlive the fixture, so it is taken out before the
        // controller's callbacks and the door's coders are released.
        oapm::Action::setAutoDestroyFunc(nullptr);
        ctrl->clearCB(false);
        door->removeAllCoders();
    }
    // What went to the requester (connection 3) since the last clear.
    Texts toRequester() const
    {
        Texts out;
        // wire and destinations run in parallel: entry i of one belongs to entry i of the other.
        for (std::size_t i = 0; i < door->wire.size(); ++i)
            if (door->destinations[i] == 3) out.push_back(door->wire[i]);
        return out;
    }
};

TEST_F(Rows, PositionCalibrationRunsOnItsCoderWithTheTrajectoryPaths)
{
    tipcalibtest::ProbeModel model(dir, false);
    ctrl->setProbe(model.probe);
    door->clear();
    ctrl->onAction(OAData::TipPosCalib);
    ASSERT_EQ(ctrl->getCurrentAction(), OAData::TipPosCalib);
    // The cast yields null if the controller made some other kind of module, and the assertion
    // then stops the test before the pointer is used.
    auto module = boost::dynamic_pointer_cast<oapm::TipPosCalib>(ctrl->getMainAction());
    ASSERT_TRUE(module);
    // This test writes no trajectory file, so loading fails with a warning and the module runs
    // without one.
    EXPECT_FALSE(module->usesTrajectory());
    const std::string atStart = store.settings->getTrajectoryPath() + "/probeTrajectory.tvtj";
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "Could not load probe trajectory " + atStart));
    EXPECT_NE(std::find(door->wire.begin(), door->wire.end(), packet(84, {0}, 0)),
              door->wire.end());
    // The start, sent while the module is made, goes to the requester too.
    const Texts atStartToRequester = toRequester();
    EXPECT_NE(std::find(atStartToRequester.begin(), atStartToRequester.end(), packet(84, {0}, 0)),
              atStartToRequester.end());

    // Requests reach the module; its events only the requester.
    door->clear();
    door->receivePacket(oadi::StPacket(80), 3);
    EXPECT_EQ(toRequester(), (Texts{packet(87, {}, 0)}));
    // toRequester() hides other destinations, so the total is checked as well: one packet in all
    // means no copy went elsewhere.
    EXPECT_EQ(door->wire.size(), 1u);

    // A settings change: the data folder's trajectory.
    ctrl->changeActionSettings(OAData::TipPosCalib);
    const std::string atChange = store.settings->getDataPath() + "/stylii/probeTrajectory.tvtj";
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "Could not load probe trajectory " + atChange));
    // The change has tried the other path but has not set the acquisition going.
    EXPECT_TRUE(module->processor().isSuspended());

    // Abort: the module asks for no next action; the controller ends it.
    door->receivePacket(oadi::StPacket(81), 3);
    EXPECT_EQ(g_next, (std::vector<int>{0}));
    door->clear();
    ctrl->killMainAction(OAData::NoAction);
    // The door was cleared just before the kill, so front() is the first packet that ending the
    // module sends to the requester.
    EXPECT_EQ(toRequester().front(), packet(84, {7}));
    EXPECT_NE(ctrl->getCurrentAction(), OAData::TipPosCalib);
}

TEST_F(Rows, BentTipIgnoresTrajectoriesAndTheDirectionRowFollows)
{
    // Trajectories at both paths: a bent tip uses neither.
    const std::string text = "h\n3;0;0;0;100;0;0;0;100;0;1\n";
    const std::string atStart = store.settings->getTrajectoryPath() + "/probeTrajectory.tvtj";
    const std::string atChange = store.settings->getDataPath() + "/stylii/probeTrajectory.tvtj";
    for (const std::string& path : {atStart, atChange}) {
        // With readable files at both paths, a false usesTrajectory() cannot come from a failed
        // load as in the test above; it has to come from the bent tip.
        boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
        testsupport::writeFile(path, text);
    }
    tipcalibtest::ProbeModel model(dir, true);
    ctrl->setProbe(model.probe);
    ctrl->onAction(OAData::TipPosCalib);
    auto module = boost::dynamic_pointer_cast<oapm::TipPosCalib>(ctrl->getMainAction());
    ASSERT_TRUE(module);
    EXPECT_FALSE(module->usesTrajectory());
    EXPECT_NE(std::find(door->wire.begin(), door->wire.end(), packet(84, {0}, 0)),
              door->wire.end());
    ctrl->changeActionSettings(OAData::TipPosCalib);
    EXPECT_FALSE(module->usesTrajectory());

    // The direction calibration, as the server starts it after a bent tip.
    door->receivePacket(oadi::StPacket(81), 3);
    door->clear();
    // Naming a next action makes the controller start it as soon as the old one has ended; with
    // NoAction, as above, no calibration follows.
    ctrl->killMainAction(OAData::TipDirCalib);
    ASSERT_EQ(ctrl->getCurrentAction(), OAData::TipDirCalib);
    auto dirModule = boost::dynamic_pointer_cast<oapm::TipDirCalib>(ctrl->getMainAction());
    ASSERT_TRUE(dirModule);
    EXPECT_NE(std::find(door->wire.begin(), door->wire.end(), packet(95, {0})), door->wire.end());
    // Four is also the exact number of points the direction estimate accepts.
    EXPECT_EQ(dirModule->processor().targetShotCount(), 4);
    ctrl->changeActionSettings(OAData::TipDirCalib);
    EXPECT_EQ(dirModule->state(), oapm::TipDirCalib::Acquiring);
    door->receivePacket(oadi::StPacket(92), 3);
    // The list was not emptied in between: the first 0 comes from aborting the position
    // calibration with packet 81, the second from aborting this one with packet 92.
    EXPECT_EQ(g_next, (std::vector<int>{0, 0}));
    EXPECT_TRUE(dirModule->canBeDestroyed());
}

}  // namespace tiprowstest
