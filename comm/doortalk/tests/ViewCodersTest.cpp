/*
 * Plays the server and user coders of the image preview and reflector services against each other
 * over loopback doors. A call on one side's coder becomes a text packet on its door, the opposite
 * door decodes it, and a recording callback turns the result into a line such as "onVisible 640"
 * that the tests compare. ViewPair joins the four coders to four logs, and a new pair is made
 * wherever a check relies on empty logs. Other tests hand made-up packets straight to a door, or
 * look at the ids, destinations and bytes of the messages.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <string>
#include <vector>

#include "comm/doortalk/DetectorForUDoorCoder.h"
#include "comm/doortalk/ImagePreviewForUDoorCoder.h"
#include "comm/doortalk/ReflectorForUDoorCoder.h"
#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "comm/doortalk/tests/MeasureRecorders.h"
#include "library/processing/math/Vector.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::makePacket;

namespace {

// Copies the values out, so the log does not depend on the caller's array after the call returns.
// `p` must point at three or more readable doubles.
std::vector<double> threeOf(const double* p)
{
    return std::vector<double>(p, p + 3);
}

// Server side of the preview service: what the user's coder asked for, as decoded. An entry is the
// method name followed by its argument, so onVisible(640) is kept as "onVisible 640".
struct PreviewRequestLog : oisa::UtoImagePreviewCB, testsupport::CallLog {
    void onAbort() override { add("onAbort"); }
    void onVisible(int w) override { add("onVisible", w); }
    void onTarget(int w) override { add("onTarget", w); }
    void onShowReflectors(bool b) override { add("onShowReflectors", b); }
};

// User side of the preview service. Both calls come from message 174, whose first argument tells
// them apart: 0 gives onStart and 7 gives onEnd.
struct PreviewEventLog : oisa::ImagePreviewToUCB, testsupport::CallLog {
    void onStart() override { add("onStart"); }
    void onEnd() override { add("onEnd"); }
};

struct ReflectorRequestLog : oisa::UtoReflectorCB, testsupport::CallLog {
    void onDetectTarget(double* const p) override { add("onDetectTarget", threeOf(p)); }
};

// User side of the reflector service. Enum arguments are logged as their numbers, so OutOfVolume
// shows up as "onError 1" and OneShot as a trailing 1.
struct ReflectorEventLog : oisa::ReflectorToUCB, testsupport::CallLog {
    void onTargets(bool f, double* const tip, double* const dir, const std::vector<Vector>& r,
                   const std::vector<unsigned short>& props, int selected) override
    {
        // The positions are flattened into one list, so two reflectors give six numbers in a
        // single pair of braces. The size check keeps that unambiguous, since the flat list no
        // longer shows where a position ends.
        std::vector<double> coords;
        for (const Vector& v : r) {
            EXPECT_EQ(v.size(), 3u);
            for (unsigned i = 0; i < 3; ++i) coords.push_back(v[i]);
        }
        // Widened to double so that the properties are logged in the same brace form as the
        // coordinates, for example {7 65535}.
        std::vector<double> ps(props.begin(), props.end());
        add("onTargets", f, threeOf(tip), threeOf(dir), coords, ps, selected);
    }
    void onStartMeasure(double* const p) override { add("onStartMeasure", threeOf(p)); }
    void onError(ReflectorData::Error e) override { add("onError", e); }
    void onMeasure(double* const p, double* const d, OAData::ProbeMode m) override
    {
        add("onMeasure", threeOf(p), threeOf(d), m);
    }
};

// The image preview and reflector coders of both sides on one pair of
// loopback doors.
struct ViewPair {
    // The member initialisers below have already made the doors, coders and logs when this body
    // runs. Callbacks are set before the coders join their doors, so a coder that can receive
    // already has its log. Message 160 is used in both directions without a clash because the two
    // reflector coders sit on opposite doors.
    ViewPair()
    {
        previewServer->setCallback(previewRequests);
        previewUser->setCallback(previewEvents);
        reflectorServer->setCallback(reflectorRequests);
        reflectorUser->setCallback(reflectorEvents);
        doors.server->addCoder(previewServer, doors.server, -1);
        doors.server->addCoder(reflectorServer, doors.server, -1);
        doors.user->addCoder(previewUser, doors.user, -1);
        doors.user->addCoder(reflectorUser, doors.user, -1);
    }
    // Joins the logs one after another in a fixed order: preview requests, preview events,
    // reflector requests, reflector events. The result is therefore in order of time only within
    // one log, which matters when a test mixes both services.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> all;
        for (const testsupport::CallLog* log : std::initializer_list<const testsupport::CallLog*>{
                 previewRequests.get(), previewEvents.get(), reflectorRequests.get(),
                 reflectorEvents.get()})
            all.insert(all.end(), log->calls.begin(), log->calls.end());
        return all;
    }
    // Declared first, so the doors are built before the coders and logs and destroyed after the
    // pair has let go of them.
    testsupport::LoopbackDoors doors;
    boost::shared_ptr<oisa::ImagePreviewForUDoorCoder> previewServer =
        boost::make_shared<oisa::ImagePreviewForUDoorCoder>();
    boost::shared_ptr<oisa::UforImagePreviewDoorCoder> previewUser =
        boost::make_shared<oisa::UforImagePreviewDoorCoder>();
    boost::shared_ptr<oisa::ReflectorForUDoorCoder> reflectorServer =
        boost::make_shared<oisa::ReflectorForUDoorCoder>();
    boost::shared_ptr<oisa::UforReflectorDoorCoder> reflectorUser =
        boost::make_shared<oisa::UforReflectorDoorCoder>();
    boost::shared_ptr<PreviewRequestLog> previewRequests = boost::make_shared<PreviewRequestLog>();
    boost::shared_ptr<PreviewEventLog> previewEvents = boost::make_shared<PreviewEventLog>();
    boost::shared_ptr<ReflectorRequestLog> reflectorRequests =
        boost::make_shared<ReflectorRequestLog>();
    boost::shared_ptr<ReflectorEventLog> reflectorEvents = boost::make_shared<ReflectorEventLog>();
};

// One message of the table: `send` makes the call, `wire` is the exact text expected on the
// sending door, and `call` is the one log entry expected on the other side.
struct ViewRow {
    const char* name;
    // Picks the door whose wire and destinations are checked: the user's when true, the server's
    // when false.
    bool fromUser;
    std::function<void(ViewPair&)> send;
    std::string wire;
    std::string call;
};

// Makes a position of exactly three components, the size that ReflectorEventLog expects.
Vector vectorOf(double x, double y, double z)
{
    const double v[3] = {x, y, z};
    return Vector(v, 3);
}

}  // namespace

// Each message of both services: the bytes, sent to the reserved
// destination (none here), and the call on the other side.
TEST(ViewServices, MessagesTravelBothWays)
{
    const std::vector<ViewRow> rows = {
        {"abort", true, [](ViewPair& p) { p.previewUser->onAbort(); }, "<170>\r\n", "onAbort"},
        {"visible", true, [](ViewPair& p) { p.previewUser->onVisible(640); }, "<171,640>\r\n",
         "onVisible 640"},
        {"target", true, [](ViewPair& p) { p.previewUser->onTarget(-1); }, "<172,-1>\r\n",
         "onTarget -1"},
        {"reflectors", true, [](ViewPair& p) { p.previewUser->onShowReflectors(true); },
         "<173,true>\r\n", "onShowReflectors true"},
        {"start", false, [](ViewPair& p) { p.previewServer->onStart(); }, "<174,0>\r\n",
         "onStart"},
        {"end", false, [](ViewPair& p) { p.previewServer->onEnd(); }, "<174,7>\r\n", "onEnd"},
        {"detect", true,
         [](ViewPair& p) {
             // Coordinates travel with five decimals, so the 4 in the sixth place is lost: the
             // wire has 10.00000 and the far side logs 10.
             double point[3] = {10.000004, -0.5, 1e3};
             p.reflectorUser->onDetectTarget(point);
         },
         "<160,10.00000,-0.50000,1000.00000>\r\n", "onDetectTarget {10 -0.5 1000}"},
        {"measure start", false,
         [](ViewPair& p) {
             // Here the sixth decimal rounds up: 3.123456 is sent as 3.12346, and that rounded
             // value is what arrives.
             double point[3] = {1, 2, 3.123456};
             p.reflectorServer->onStartMeasure(point);
         },
         "<160,1.00000,2.00000,3.12346>\r\n", "onStartMeasure {1 2 3.12346}"},
        {"error", false, [](ViewPair& p) { p.reflectorServer->onError(ReflectorData::OutOfVolume); },
         "<161,1>\r\n", "onError 1"},
        {"targets", false,
         [](ViewPair& p) {
             // Tip and direction are interleaved on the wire: 1 and 0, then 2 and 0.6, then 3 and
             // 0.8. After them come the reflector count 2, the six coordinates, the two properties
             // and the selected index 1. Different values in each place make a swapped order show
             // up.
             double tip[3] = {1, 2, 3};
             double dir[3] = {0, 0.6, 0.8};
             p.reflectorServer->onTargets(true, tip, dir,
                                          {vectorOf(10, 20, 30), vectorOf(-1.5, 0, 2.25)},
                                          {7, 65535}, 1);
         },
         "<162,true,1.00000,0.00000,2.00000,0.60000,3.00000,0.80000,2,"
         "10.00000,20.00000,30.00000,-1.50000,0.00000,2.25000,7,65535,1>\r\n",
         "onTargets true {1 2 3} {0 0.6 0.8} {10 20 30 -1.5 0 2.25} {7 65535} 1"},
        {"no targets", false,
         [](ViewPair& p) {
             // With no reflectors the message shrinks to nine arguments: the flag, six zeros, the
             // count 0 and the selected index -1.
             double tip[3] = {0, 0, 0};
             p.reflectorServer->onTargets(false, tip, tip, {}, {}, -1);
         },
         "<162,false,0.00000,0.00000,0.00000,0.00000,0.00000,0.00000,0,-1>\r\n",
         "onTargets false {0 0 0} {0 0 0} {} {} -1"},
        {"measure", false,
         [](ViewPair& p) {
             // Unlike the targets message, this one sends the whole point before the direction.
             // The point covers rounding both ways: -2.000004 becomes -2.00000 and 3.000006
             // becomes 3.00001.
             double point[3] = {1.5, -2.000004, 3.000006};
             double dir[3] = {0, 0.6, -0.8};
             p.reflectorServer->onMeasure(point, dir, OAData::OneShot);
         },
         "<36279,1.50000,-2.00000,3.00001,0.00000,0.60000,-0.80000,1>\r\n",
         "onMeasure {1.5 -2 3.00001} {0 0.6 -0.8} 1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new pair for each row keeps earlier messages out of the wire and the logs, so the
        // checks below can demand exactly one entry.
        ViewPair pair;
        row.send(pair);
        const testsupport::LoopbackDoor& from = row.fromUser ? *pair.doors.user : *pair.doors.server;
        EXPECT_EQ(from.wire, std::vector<std::string>{row.wire});
        EXPECT_EQ(from.destinations, std::vector<int>{-1});
        // Looks at all four logs together, so a message that also reached a wrong callback would
        // fail here.
        EXPECT_EQ(pair.calls(), std::vector<std::string>{row.call});
    }
    // Every packet goes to the reserved destination.
    ViewPair pair;
    // Different numbers for the two coders show that each keeps its own destination although they
    // share the server's door.
    pair.previewServer->reserveDestSockId(5);
    pair.reflectorServer->reserveDestSockId(6);
    pair.previewServer->onEnd();
    pair.reflectorServer->onError(ReflectorData::NotReady);
    EXPECT_EQ(pair.doors.server->destinations, (std::vector<int>{5, 6}));
}

// The reflector's measured point and the probe's are the same bytes.
TEST(ViewServices, ReflectorAndProbePointsShareTheirBytes)
{
    // Two server coders write to the same door, while the user's door gets only the detector
    // coder. The reflector's message must therefore be understood by a coder that knows nothing of
    // reflectors.
    testsupport::LoopbackDoors doors;
    auto reflector = boost::make_shared<oisa::ReflectorForUDoorCoder>();
    auto detector = boost::make_shared<oisa::DetectorForUDoorCoder>();
    doors.server->addCoder(reflector, doors.server, -1);
    doors.server->addCoder(detector, doors.server, -1);
    auto user = boost::make_shared<oisa::UforDetectorDoorCoder>();
    auto events = boost::make_shared<DetectorEventLog>();
    user->setCallback(events);
    doors.user->addCoder(user, doors.user, -1);
    // The first two coordinates have six decimals, one more than the messages carry, so the
    // comparison also covers how both coders round.
    double point[3] = {-123.456789, 0.000005, 98765.4321};
    double dir[3] = {0.57735, -0.57735, 0.57735};
    reflector->onMeasure(point, dir, static_cast<OAData::ProbeMode>(2));
    detector->onMeasure(point, dir, static_cast<OAData::ProbeMode>(2));
    // Asserted rather than expected, because the next line indexes both entries.
    ASSERT_EQ(doors.server->wire.size(), 2u);
    EXPECT_EQ(doors.server->wire[0], doors.server->wire[1]);
    // A reflector point reaches a door with only the measurement user coder.
    ASSERT_EQ(events->calls.size(), 2u);
    EXPECT_EQ(events->calls[0], events->calls[1]);
}

// Packets that do not decode are dropped with their errors, and the next
// one decodes.
TEST(ViewServices, BadPacketsAreDroppedWithTheirErrors)
{
    // `toServer` chooses the receiving door, which matters for id 160: both sides accept it, with
    // different callbacks. `error` is the text expected after "because" in the log line.
    struct Case {
        bool toServer;
        oadi::StPacket packet;
        std::string error;
    };
    // The nine fixed arguments are the flag, six tip and direction values, the count and the
    // selected index. Each reflector adds three coordinates and one property, hence 4 * nSize.
    const std::string list = "pLArgs->size() == 9 + 4 * nSize";
    const std::vector<Case> cases = {
        {true, makePacket(170, {"x"}), "pLArgs->size() == 0"},
        {true, makePacket(171), "pLArgs->size() == 1"},
        {true, makePacket(172, {"1", "2"}), "pLArgs->size() == 1"},
        {true, makePacket(173, {"1"}), "Bad boolean argument 1"},
        {false, makePacket(174), "pLArgs->size() >= 1"},
        {true, makePacket(160, {"1", "2"}), "pLArgs->size() == 3"},
        {false, makePacket(160, {"1", "2", "3", "4"}), "pLArgs->size() == 3"},
        {false, makePacket(161), "pLArgs->size() == 1"},
        {false, makePacket(162, {"true", "0", "0", "0", "0", "0", "0", "0"}),
         "pLArgs->size() >= 9"},
        // One reflector announced: 13 arguments, one short and one long.
        {false, makePacket(162, {"true", "0", "0", "0", "0", "0", "0", "1", "1", "2", "3", "-1"}),
         list},
        {false,
         makePacket(162,
                    {"true", "0", "0", "0", "0", "0", "0", "1", "1", "2", "3", "4", "5", "-1"}),
         list},
        // None announced, one sent.
        {false, makePacket(162, {"true", "0", "0", "0", "0", "0", "0", "0", "1", "2", "3", "4", "-1"}),
         list},
        {false, makePacket(162, {"maybe", "0", "0", "0", "0", "0", "0", "0", "-1"}),
         "Bad boolean argument maybe"},
        {false, makePacket(36279, {"1", "2", "3", "4", "5", "6"}), "pLArgs->size() == 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error + " for " + std::to_string(c.packet.getMsgId()));
        ViewPair pair;
        // Must exist before the packet is received, since the decoding error is logged during that
        // call.
        LogCapture log("Oadi");
        // Casting one branch to CommDoor gives both branches a common type, so the reference binds
        // to the chosen door itself.
        oadi::CommDoor& door = c.toServer ? static_cast<oadi::CommDoor&>(*pair.doors.server)
                                          : *pair.doors.user;
        door.receivePacket(c.packet, 1);
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "received Message could not be decoded : " +
                                std::to_string(c.packet.getMsgId()) + " because " + c.error));
        EXPECT_TRUE(pair.calls().empty());
        // A valid packet on the same door and the same pair: 170 gives the server onAbort, 174
        // with 7 gives the user onEnd. As the bad packet left no call, the total must be exactly
        // one.
        door.receivePacket(c.toServer ? makePacket(170) : makePacket(174, {"7"}), 1);
        EXPECT_EQ(pair.calls().size(), 1u);
    }
}

// Notifications other than start and end call nothing; extra arguments of
// the notification are not looked at; a negative count is no reflector; a
// property above 65535 arrives as its low 16 bits.
TEST(ViewServices, LenientValues)
{
    ViewPair pair;
    oadi::CommDoor& door = *pair.doors.user;
    // 0 and 7 are left out because they are the start and end values. 70 is there to show that a
    // value merely beginning with 7 does not count as the end.
    for (const char* n : {"1", "2", "3", "4", "5", "6", "8", "-1", "70"})
        door.receivePacket(makePacket(174, {n}), 0);
    EXPECT_TRUE(pair.calls().empty());
    door.receivePacket(makePacket(174, {"0", "extra"}), 0);
    // The packet has nine arguments, the length for no reflectors, so a count of -3 passes the
    // length check as if it were 0 and both lists arrive empty.
    door.receivePacket(makePacket(162, {"false", "0", "0", "0", "0", "0", "0", "-3", "-1"}), 0);
    // The property 65537 is 65536 + 1, so its low 16 bits are 1, which is what the log shows.
    door.receivePacket(
        makePacket(162, {"true", "0", "0", "0", "0", "0", "0", "1", "1", "2", "3", "65537", "0"}),
        0);
    // An error number is handed on as it came, without a check against the known errors.
    door.receivePacket(makePacket(161, {"9"}), 0);
    EXPECT_EQ(pair.calls(),
              (std::vector<std::string>{"onStart", "onTargets false {0 0 0} {0 0 0} {} {} -1",
                                        "onTargets true {0 0 0} {0 0 0} {1 2 3} {1} 0",
                                        "onError 9"}));
}

// A property list that does not match the positions is refused, nothing sent.
TEST(ViewServices, ReflectorPropertiesMustMatchPositions)
{
    // Two positions are paired with no properties and then with three, so both too few and too
    // many are tried.
    ViewPair pair;
    double tip[3] = {0, 0, 0};
    for (const std::vector<unsigned short>& props :
         {std::vector<unsigned short>{}, std::vector<unsigned short>{1, 2, 3}})
        EXPECT_TRUE(testsupport::raises(
            [&] {
                pair.reflectorServer->onTargets(true, tip, tip,
                                                {vectorOf(1, 2, 3), vectorOf(4, 5, 6)}, props, 0);
            },
            "reflector properties do not match positions"));
    // Checked after both attempts: the refusal has to come before anything is written to the door.
    EXPECT_TRUE(pair.doors.server->wire.empty());
}

// Each coder must claim exactly the ids it receives, not those it sends. 160 appears for both
// reflector coders because it means a detection request towards the server and a measurement start
// towards the user.
TEST(ViewServices, RegisteredIdsAndUnknownIds)
{
    ViewPair pair;
    const std::vector<std::pair<oadi::Coder*, std::vector<int>>> registered = {
        {pair.previewServer.get(), {170, 171, 172, 173}},
        {pair.previewUser.get(), {174}},
        {pair.reflectorServer.get(), {160}},
        {pair.reflectorUser.get(), {160, 161, 162, 36279}},
    };
    // The range runs past 36279, the highest id in use, so that stray ids around and between the
    // known ones are tried too. The assertion ends the test at the first mismatch instead of
    // reporting thousands.
    for (std::size_t i = 0; i < registered.size(); ++i)
        for (int id = 0; id < 40000; ++id) {
            const auto& ids = registered[i].second;
            ASSERT_EQ(registered[i].first->handled(id),
                      std::find(ids.begin(), ids.end(), id) != ids.end())
                << "coder " << i << " id " << id;
        }
    const std::vector<std::pair<oadi::Coder*, std::string>> names = {
        {pair.previewServer.get(), "ImagePreviewForUDoorCoder"},
        {pair.previewUser.get(), "UforImagePreviewDoorCoder"},
        {pair.reflectorServer.get(), "ReflectorForUDoorCoder"},
        {pair.reflectorUser.get(), "UforReflectorDoorCoder"},
    };
    // 175 is in none of the lists above. The packet goes straight to the coder, not through a
    // door, so the exception reaches the test; its text names the coder that refused.
    for (const auto& n : names)
        EXPECT_TRUE(testsupport::raises([&] { n.first->receivePacket(makePacket(175), 0); },
                                        "Bad " + n.second + "::Packet Message Id  175"));
}

// The reflector module answers the client that asked for it (its targets,
// the start and errors of a measurement) while its points are the measure
// stream of every client.
TEST(ViewServices, ReflectorTargetsGoToTheRequesterAndItsPointsToEveryone)
{
    // A recording door stands on its own here, with no user side, since only the text and the
    // destination of each packet matter.
    auto door = boost::make_shared<testsupport::RecordingServerDoor>();
    auto coder = boost::make_shared<oisa::ReflectorForUDoorCoder>();
    door->addCoder(coder, door, -1);
    // Stands for the client that made the request. The first three messages below must go to 4,
    // while the measurement must ignore it and go to -1.
    coder->reserveDestSockId(4);
    double tip[3] = {1, 2, 3}, direction[3] = {0, 0, 1};
    coder->onTargets(true, tip, direction, {vectorOf(1, 2, 3)}, {1}, 0);
    coder->onStartMeasure(tip);
    coder->onError(static_cast<ReflectorData::Error>(1));
    coder->onMeasure(tip, direction, static_cast<OAData::ProbeMode>(0));
    ASSERT_EQ(door->wire.size(), 4u);
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this id.
    EXPECT_EQ(door->wire[0].rfind("<162,", 0), 0u);
    EXPECT_EQ(door->wire[3].rfind("<36279,", 0), 0u);
    EXPECT_EQ(door->destinations, (std::vector<int>{4, 4, 4, -1}));
    door->removeAllCoders();
}
