/*
 * Checks six message coders, three on each side, by making service calls on one side of a loopback
 * pair of doors and comparing the bytes written and the call that comes out on the other.
 * MeasurePair joins doors, coders and recording handlers, and a table of MeasureRow drives a fresh
 * pair per entry. The other tests push hand-built packets into a door, where decoding errors end
 * up in the log, or into a coder directly, where they surface as exceptions.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <string>
#include <vector>

#include "comm/doortalk/DetectorForUDoorCoder.h"
#include "comm/doortalk/ProbeForUDoorCoder.h"
#include "comm/doortalk/StatusForUDoorCoder.h"
#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforProbeDoorCoder.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/tests/MeasureRecorders.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::makePacket;

namespace {

// The measurement, status and probe-button coders of both sides on one pair
// of loopback doors.
struct MeasurePair {
    // The member initializers below run before this body, so doors, coders and logs already exist.
    // The detector and probe coders of the server side get no handler because they register no ids
    // and only send.
    MeasurePair()
    {
        statusServer->setCallback(statusRequests);
        detectorUser->setCallback(detectorEvents);
        statusUser->setCallback(statusEvents);
        probeUser->setCallback(probeEvents);
        doors.server->addCoder(detectorServer, doors.server, -1);
        doors.server->addCoder(statusServer, doors.server, -1);
        doors.server->addCoder(probeServer, doors.server, -1);
        doors.user->addCoder(detectorUser, doors.user, -1);
        doors.user->addCoder(statusUser, doors.user, -1);
        doors.user->addCoder(probeUser, doors.user, -1);
    }
    // Joins the logs service by service, not in order of arrival: detector, status and probe
    // events, then status requests. An expected list has to follow this grouping. Having both
    // directions in one list also shows that no other handler was called.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> all;
        for (const testsupport::CallLog* log : std::initializer_list<const testsupport::CallLog*>{
                 detectorEvents.get(), statusEvents.get(), probeEvents.get(),
                 statusRequests.get()})
            all.insert(all.end(), log->calls.begin(), log->calls.end());
        return all;
    }
    testsupport::LoopbackDoors doors;
    boost::shared_ptr<oisa::DetectorForUDoorCoder> detectorServer =
        boost::make_shared<oisa::DetectorForUDoorCoder>();
    boost::shared_ptr<oisa::StatusForUDoorCoder> statusServer =
        boost::make_shared<oisa::StatusForUDoorCoder>();
    boost::shared_ptr<oisa::ProbeForUDoorCoder> probeServer =
        boost::make_shared<oisa::ProbeForUDoorCoder>();
    boost::shared_ptr<oisa::UforDetectorDoorCoder> detectorUser =
        boost::make_shared<oisa::UforDetectorDoorCoder>();
    boost::shared_ptr<oisa::UforStatusDoorCoder> statusUser =
        boost::make_shared<oisa::UforStatusDoorCoder>();
    boost::shared_ptr<oisa::UforProbeDoorCoder> probeUser =
        boost::make_shared<oisa::UforProbeDoorCoder>();
    boost::shared_ptr<DetectorEventLog> detectorEvents = boost::make_shared<DetectorEventLog>();
    boost::shared_ptr<StatusEventLog> statusEvents = boost::make_shared<StatusEventLog>();
    boost::shared_ptr<ProbeEventLog> probeEvents = boost::make_shared<ProbeEventLog>();
    boost::shared_ptr<StatusRequestLog> statusRequests = boost::make_shared<StatusRequestLog>();
};

// One call with two expected results: wire is the whole packet text with its line end, call is
// what the handler on the other side records from the decoded arguments.
struct MeasureRow {
    const char* name;
    std::function<void(MeasurePair&)> send;
    std::string wire;
    std::string call;
};

// Identity rotation with 10.5, -2.25 and 0.125 at indexes 3, 7 and 11. These have exact binary
// forms and few decimals, so the ten decimals on the wire and the six of std::to_string both read
// back unchanged.
double g_measurePose[16] = {1, 0, 0, 10.5, 0, 1, 0, -2.25, 0, 0, 1, 0.125, 0, 0, 0, 1};
const char* const kMeasurePoseWire =
    "1.0000000000,0.0000000000,0.0000000000,10.5000000000,"
    "0.0000000000,1.0000000000,0.0000000000,-2.2500000000,"
    "0.0000000000,0.0000000000,1.0000000000,0.1250000000,"
    "0.0000000000,0.0000000000,0.0000000000,1.0000000000";
const char* const kMeasurePoseCall = "{1 0 0 10.5 0 1 0 -2.25 0 0 1 0.125 0 0 0 1}";

// Builds the arguments of a pose packet. With a head of two the matrix takes arguments 3 to 18, so
// the size is 18 plus the tail. The bad-packet cases choose the tail to miss a limit: an empty one
// gives 18 where message 46 needs 19.
std::vector<std::string> poseArgs(std::initializer_list<std::string> head,
                                  std::initializer_list<std::string> tail)
{
    std::vector<std::string> args(head);
    for (int i = 0; i < 16; ++i) args.push_back(std::to_string(g_measurePose[i]));
    args.insert(args.end(), tail);
    return args;
}

oadi::StPacket packetOf(int id, const std::vector<std::string>& args)
{
    oadi::StPacket p(id);
    for (const auto& a : args) p.addArg(a);
    return p;
}

}  // namespace

// Each server event of the three services: the bytes, the destination, and
// the call it gives on the user side.
TEST(MeasureServices, EventsTravelToTheUserSide)
{
    // Points and directions travel with five decimals, so -2.000004 arrives as -2 and 3.000006 as
    // 3.00001. The log prints the date 1234.567890 as 1234.57, so there the wire text is the finer
    // check. In message 48 the number of flags precedes them, and an empty list is a single 0.
    // Message 29 writes its id as a signed 32-bit number: 4000000000 - 4294967296 = -294967296,
    // which the user side turns back into 4000000000.
    const std::vector<MeasureRow> rows = {
        {"measure",
         [](MeasurePair& p) {
             double point[3] = {1.5, -2.000004, 3.000006};
             double dir[3] = {0, 0.6, -0.8};
             p.detectorServer->onMeasure(point, dir, OAData::OneShot);
         },
         "<36279,1.50000,-2.00000,3.00001,0.00000,0.60000,-0.80000,1>\r\n",
         "onMeasure {1.5 -2 3.00001} {0 0.6 -0.8} 1"},
        {"failed", [](MeasurePair& p) { p.detectorServer->onMeasureFailed(); }, "<45>\r\n",
         "onMeasureFailed"},
        {"pose",
         [](MeasurePair& p) {
             p.detectorServer->onPose(true, 1234.5678904, g_measurePose,
                                      static_cast<OAData::ProbeMode>(2));
         },
         std::string("<46,true,1234.567890,") + kMeasurePoseWire + ",2>\r\n",
         std::string("onPose true 1234.57 ") + kMeasurePoseCall + " 2"},
        {"acknowledge", [](MeasurePair& p) { p.detectorServer->onAcknowledge(); }, "<47>\r\n",
         "onAcknowledge"},
        {"rf pose",
         [](MeasurePair& p) {
             p.detectorServer->onPose("rf 1", 3.25, g_measurePose, {5, 127, 4000000000ul},
                                      OAData::OneShot);
         },
         std::string("<48,rf 1,3.250000,") + kMeasurePoseWire + ",3,5,127,4000000000,1>\r\n",
         std::string("onPose [rf 1] 3.25 ") + kMeasurePoseCall + " [5 127 4000000000] 1"},
        {"rf pose, no flags",
         [](MeasurePair& p) { p.detectorServer->onPose("", 0, g_measurePose, {}, OAData::OneShot); },
         std::string("<48,,0.000000,") + kMeasurePoseWire + ",0,1>\r\n",
         std::string("onPose [] 0 ") + kMeasurePoseCall + " [] 1"},
        {"probe", [](MeasurePair& p) { p.statusServer->onProbeStatus(StatusData::ProbeReadyForTipCalib); },
         "<23,13>\r\n", "onProbeStatus 13"},
        {"detect", [](MeasurePair& p) { p.statusServer->onProbeDetectStatus(StatusData::ProbeDetectNone); },
         "<24,0>\r\n", "onProbeDetectStatus 0"},
        {"sensor", [](MeasurePair& p) { p.statusServer->onSensorStatus(StatusData::SensorWarmingFirst); },
         "<25,10>\r\n", "onSensorStatus 10"},
        {"tip", [](MeasurePair& p) { p.statusServer->onTipStatus(static_cast<StatusData::TipStatus>(2)); },
         "<26,2>\r\n", "onTipStatus 2"},
        {"cs", [](MeasurePair& p) { p.statusServer->onCSStatus(StatusData::NoCS, 65535); },
         "<27,0,65535>\r\n", "onCSStatus 0 65535"},
        {"warming", [](MeasurePair& p) { p.statusServer->onWarming(-3); }, "<28,-3>\r\n",
         "onWarming -3"},
        {"low battery", [](MeasurePair& p) { p.statusServer->onLowBattery(4000000000ul, 15); },
         "<29,-294967296,15>\r\n", "onLowBattery 4000000000 15"},
        {"low battery, small id", [](MeasurePair& p) { p.statusServer->onLowBattery(77, 100); },
         "<29,77,100>\r\n", "onLowBattery 77 100"},
        {"ok", [](MeasurePair& p) { p.probeServer->onProbeOk(); }, "<66>\r\n", "onProbeOk"},
        {"cancel", [](MeasurePair& p) { p.probeServer->onProbeCancel(); }, "<67>\r\n",
         "onProbeCancel"},
        {"ok long", [](MeasurePair& p) { p.probeServer->onProbeOkLong(); }, "<68>\r\n",
         "onProbeOkLong"},
        {"cancel long", [](MeasurePair& p) { p.probeServer->onProbeCancelLong(); }, "<69>\r\n",
         "onProbeCancelLong"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MeasurePair pair;
        row.send(pair);
        // Comparing whole one-element vectors also fails when a call sends nothing or sends twice.
        EXPECT_EQ(pair.doors.server->wire, std::vector<std::string>{row.wire});
        EXPECT_EQ(pair.doors.server->destinations, std::vector<int>{-1});
        EXPECT_EQ(pair.calls(), std::vector<std::string>{row.call});
    }
}

// The status request reserves the requester; the user side sends it to
// every connection of its door.
TEST(MeasureServices, StatusRequestReservesTheRequester)
{
    MeasurePair pair;
    // The loopback delivers the packet within this call, so the server has already noted the
    // requester when it returns.
    pair.statusUser->onGetStatus();
    EXPECT_EQ(pair.doors.user->wire, std::vector<std::string>{"<22>\r\n"});
    EXPECT_EQ(pair.doors.user->destinations, std::vector<int>{-1});
    EXPECT_EQ(pair.calls(), std::vector<std::string>{"onGetStatus"});
    EXPECT_EQ(pair.statusServer->reservedSockId(), 1u);

    // Probe, sensor, a repeated sensor, detection and coordinate system:
    // each of the four once to the requester, the repeat to everyone.
    pair.statusServer->onProbeStatus(StatusData::ProbeStatusInitial);
    pair.statusServer->onSensorStatus(StatusData::SensorFound);
    pair.statusServer->onSensorStatus(StatusData::SensorReadyFirst);
    // The tip status is not one of the four answers, so it goes to everyone and leaves the
    // reservation alone.
    pair.statusServer->onTipStatus(StatusData::NoTip);
    pair.statusServer->onProbeDetectStatus(StatusData::ProbeDetectNone);
    EXPECT_EQ(pair.statusServer->reservedSockId(), 1u);
    pair.statusServer->onCSStatus(StatusData::NoCS, 2);
    EXPECT_EQ(pair.statusServer->reservedSockId(), oadi::Coder::kNoDestination);
    pair.statusServer->onProbeStatus(StatusData::ProbeStatusInitial);
    // In order of sending: probe 1, sensor 1, sensor again -1, tip -1, detection 1, coordinate
    // system 1, and -1 once the reservation is over.
    EXPECT_EQ(pair.doors.server->destinations, (std::vector<int>{1, 1, -1, -1, 1, 1, -1}));
}

// Packets that do not decode are dropped with their errors and the next
// one decodes; arguments of 45, 47 and 66 to 69 are ignored.
TEST(MeasureServices, BadPacketsAreDroppedWithTheirErrors)
{
    struct Case {
        bool toServer;
        oadi::StPacket packet;
        std::string error;
    };
    // Message 46 needs at least 19 arguments: 18 fail on the size, while with 19 the bad boolean
    // is what stops it. Message 48 needs 20 plus its count. A count of 3 asks for 23, and the
    // tails of 3, 4 and 6 elements give 21, 22 and 24.
    const std::vector<Case> cases = {
        {false, makePacket(36279, {"1", "2", "3", "4", "5", "6"}), "pLArgs->size() == 7"},
        {false, makePacket(36279, {"1", "2", "3", "4", "5", "6", "1", "9"}),
         "pLArgs->size() == 7"},
        {false, packetOf(46, poseArgs({"true", "1"}, {})), "pLArgs->size() >= 19"},
        {false, packetOf(46, poseArgs({"yes", "1"}, {"1"})), "Bad boolean argument yes"},
        {false, packetOf(48, poseArgs({"rf", "1"}, {})), "pLArgs->size() >= 20"},
        {false, packetOf(48, poseArgs({"rf", "1"}, {"3", "1", "2"})),
         "pLArgs->size() == 20 + nSize"},
        {false, packetOf(48, poseArgs({"rf", "1"}, {"3", "1", "2", "1"})),
         "pLArgs->size() == 20 + nSize"},
        {false, packetOf(48, poseArgs({"rf", "1"}, {"3", "1", "2", "3", "4", "1"})),
         "pLArgs->size() == 20 + nSize"},
        {false, packetOf(48, poseArgs({"rf", "1"}, {"-1", "1"})), "pLArgs->size() == 20 + nSize"},
        {false, makePacket(23), "pLArgs->size() == 1"},
        {false, makePacket(26, {"1", "2"}), "pLArgs->size() == 1"},
        {false, makePacket(27, {"1"}), "pLArgs->size() == 2"},
        {false, makePacket(29, {"1", "2", "3"}), "pLArgs->size() == 2"},
        {false, makePacket(28), "pLArgs->size() == 1"},
        {true, makePacket(22, {"x"}), "pLArgs->size() == 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error + " for " + std::to_string(c.packet.getMsgId()));
        MeasurePair pair;
        // The capture has to be in place before the packet arrives, because the door logs the
        // error while receiving.
        LogCapture log("Oadi");
        oadi::CommDoor& door = c.toServer ? static_cast<oadi::CommDoor&>(*pair.doors.server)
                                          : *pair.doors.user;
        door.receivePacket(c.packet, 1);
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "received Message could not be decoded : " +
                                std::to_string(c.packet.getMsgId()) + " because " + c.error));
        EXPECT_TRUE(pair.calls().empty());
        // A refused status request, message 22 with an argument, must not leave its sender
        // reserved.
        EXPECT_EQ(pair.statusServer->reservedSockId(), oadi::Coder::kNoDestination);
        // A valid packet for the same side: 22 gives onGetStatus, 28 gives onWarming. Exactly one
        // call in total shows that the failure left the door able to decode.
        door.receivePacket(c.toServer ? makePacket(22) : makePacket(28, {"4"}), 1);
        EXPECT_EQ(pair.calls().size(), 1u);
    }
}

TEST(MeasureServices, ExtraArgumentsAndLenientValues)
{
    MeasurePair pair;
    oadi::CommDoor& door = *pair.doors.user;
    // 20 arguments where 19 suffice: the mode is read from the nineteenth and the last one is left
    // alone.
    door.receivePacket(packetOf(46, poseArgs({"false", "2.5"}, {"1", "extra"})), 0);
    // The size has to agree with the wrapped count: 65537 - 65536 = 1 flag, and 2 + 16 + 3
    // arguments make 21 = 20 + 1.
    door.receivePacket(packetOf(48, poseArgs({"r", "1"}, {"65537", "4294967295", "0"})), 0);
    door.receivePacket(makePacket(45, {"a"}), 0);
    door.receivePacket(makePacket(47, {"a", "b"}), 0);
    door.receivePacket(makePacket(66, {"x"}), 0);
    door.receivePacket(makePacket(69, {"x", "y"}), 0);
    // Text that is no number reads as 0, and so does an empty argument, so the point becomes 0,
    // 1.5, 0.
    door.receivePacket(makePacket(36279, {"x", "1.5", "", "0", "0", "1", "1"}), 0);
    // The id -1 becomes the largest unsigned 32-bit value, and the 16-bit second value wraps:
    // 65636 - 65536 = 100.
    door.receivePacket(makePacket(29, {"-1", "65636"}), 0);
    EXPECT_EQ(pair.calls(),
              (std::vector<std::string>{
                  std::string("onPose false 2.5 ") + kMeasurePoseCall + " 1",
                  // A count of 65537 is the 16-bit count 1.
                  std::string("onPose [r] 1 ") + kMeasurePoseCall + " [4294967295] 0",
                  "onMeasureFailed", "onAcknowledge", "onMeasure {0 1.5 0} {0 0 1} 1",
                  "onLowBattery 4294967295 100", "onProbeOk", "onProbeCancelLong"}));
}

TEST(MeasureServices, RegisteredIdsAndUnknownIds)
{
    MeasurePair pair;
    const std::vector<std::pair<oadi::Coder*, std::vector<int>>> registered = {
        {pair.detectorServer.get(), {}},
        {pair.statusServer.get(), {22}},
        {pair.probeServer.get(), {}},
        {pair.detectorUser.get(), {36279, 45, 46, 47, 48}},
        {pair.statusUser.get(), {23, 24, 25, 26, 27, 28, 29}},
        {pair.probeUser.get(), {66, 67, 68, 69}},
    };
    // The scan runs past 36279, the highest id expected here, so it finds surplus ids as well as
    // missing ones.
    for (std::size_t i = 0; i < registered.size(); ++i)
        for (int id = 0; id < 40000; ++id) {
            const auto& ids = registered[i].second;
            ASSERT_EQ(registered[i].first->handled(id),
                      std::find(ids.begin(), ids.end(), id) != ids.end())
                << "coder " << i << " id " << id;
        }
    const std::vector<std::pair<oadi::Coder*, std::string>> names = {
        {pair.detectorServer.get(), "DetectorForUDoorCoder"},
        {pair.statusServer.get(), "StatusForUDoorCoder"},
        {pair.probeServer.get(), "ProbeForUDoorCoder"},
        {pair.detectorUser.get(), "UforDetectorDoorCoder"},
        {pair.statusUser.get(), "UforStatusDoorCoder"},
        {pair.probeUser.get(), "UforProbeDoorCoder"},
    };
    // The packet goes to the coder without a door that would catch the exception. Id 9 belongs to
    // none of the six, and the message has two blanks before the number.
    for (const auto& n : names)
        EXPECT_TRUE(testsupport::raises([&] { n.first->receivePacket(makePacket(9), 0); },
                                        "Bad " + n.second + "::Packet Message Id  9"));
    // After removeCB a known id fails for want of a handler. It has to be an id this coder
    // decodes, since an unknown one gives the other error.
    pair.probeUser->removeCB();
    EXPECT_TRUE(testsupport::raises([&] { pair.probeUser->receivePacket(makePacket(66), 0); },
                                    "No handler for Message Id 66"));
}

// More flag sets than the 16-bit count says are refused before sending.
TEST(MeasureServices, TooManyFlagSetsAreNotSent)
{
    MeasurePair pair;
    // 65536 is one more than 16 bits can hold and would wrap to a count of 0. The exception
    // reaches the caller of onPose, unlike decoding errors, which the door turns into log lines.
    EXPECT_TRUE(testsupport::raises(
        [&] {
            pair.detectorServer->onPose("rf", 0, g_measurePose,
                                        std::vector<unsigned long>(65536, 1), OAData::OneShot);
        },
        "too many values : 65536"));
    EXPECT_TRUE(pair.doors.server->wire.empty());
}
