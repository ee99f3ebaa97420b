/*
 * Checks the two coders of one service, first by whole round trips over a pair of loopback doors
 * and then with hand-built packets that are malformed or unusual. A call on one coder is encoded,
 * carried to the other door, decoded and recorded by that side's handler, so a row checks both
 * encoder and decoder. Packets given to a door show how errors are logged and dropped; packets
 * given to a bare coder show the exception itself. The last tests cover the argument reader under
 * the decoders and the numeric values of the shared enumerations.
 */
#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <string>
#include <vector>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "comm/doortalk/tests/OARecorders.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::makePacket;

namespace {

// Both coders of the service on a pair of loopback doors, with recording
// handlers.
struct OAPair {
    // The handlers sit on the receiving side: requests records what the server coder decodes,
    // events what the user coder decodes. Both are set before the coders join their doors, so no
    // packet can meet a coder without one.
    OAPair()
    {
        serverCoder->setCallback(requests);
        userCoder->setCallback(events);
        doors.server->addCoder(serverCoder, doors.server, -1);
        doors.user->addCoder(userCoder, doors.user, -1);
    }
    testsupport::LoopbackDoors doors;
    boost::shared_ptr<oisa::OAForUDoorCoder> serverCoder =
        boost::make_shared<oisa::OAForUDoorCoder>();
    boost::shared_ptr<oisa::UforOADoorCoder> userCoder = boost::make_shared<oisa::UforOADoorCoder>();
    boost::shared_ptr<OARequestLog> requests = boost::make_shared<OARequestLog>();
    boost::shared_ptr<OAEventLog> events = boost::make_shared<OAEventLog>();
};

// send makes one call on a coder of the pair; wire is the packet text it must write, and call is
// the line the opposite handler must record.
struct OARow {
    const char* name;
    std::function<void(OAPair&)> send;
    std::string wire;
    std::string call;
};

}  // namespace

// Each request: the bytes on the wire, and the call they give on the server.
TEST(OAService, RequestsTravelToTheServer)
{
    // Three requests share message 7 and differ in its first argument: 0 for the console, 1 for
    // viewing images, 2 for logging them. Commas and angle brackets delimit packets, so inside a
    // text they travel as %2C, %3C and %3E and are decoded on arrival. Message 19 carries only the
    // path: the 3 and "text" given to onFile are not sent, and the server handler gets 0 and an
    // empty text instead.
    const std::vector<OARow> rows = {
        {"shutdown", [](OAPair& p) { p.userCoder->onShutdownServer(); }, "<1>\r\n",
         "onShutdownServer"},
        {"action", [](OAPair& p) { p.userCoder->onAction(OAData::Measure); }, "<2,7>\r\n",
         "onAction 7"},
        {"mode", [](OAPair& p) { p.userCoder->onReqMode(OAData::ReflectorMeasure); }, "<3,1>\r\n",
         "onReqMode 1"},
        {"frequency", [](OAPair& p) { p.userCoder->onSetFrequency(12.125); }, "<4,12.12500>\r\n",
         "onSetFrequency 12.125"},
        {"ref frame?", [](OAPair& p) { p.userCoder->onGetRefFrame(); }, "<5>\r\n",
         "onGetRefFrame"},
        {"ref frame", [](OAPair& p) { p.userCoder->onSetReferenceFrame("frame A", true); },
         "<6,frame A,true>\r\n", "onSetReferenceFrame [frame A] true"},
        {"console", [](OAPair& p) { p.userCoder->onViewConsole(true); }, "<7,0,true>\r\n",
         "onViewConsole true"},
        {"images", [](OAPair& p) { p.userCoder->onViewImages(false); }, "<7,1,false>\r\n",
         "onViewImages false"},
        {"log images", [](OAPair& p) { p.userCoder->onLogImages(true); }, "<7,2,true>\r\n",
         "onLogImages true"},
        {"identify", [](OAPair& p) { p.userCoder->onIdentify("Korvo", "1.1.1112"); },
         "<8,Korvo,1.1.1112>\r\n", "onIdentify [Korvo] [1.1.1112]"},
        {"standby", [](OAPair& p) { p.userCoder->onSetStandBy(true); }, "<10,true>\r\n",
         "onSetStandBy true"},
        {"relay", [](OAPair& p) { p.userCoder->onRelay("a, <b>"); }, "<18,a%2C %3Cb%3E>\r\n",
         "onRelay [a, <b>]"},
        {"file", [](OAPair& p) { p.userCoder->onFile("C:\\data\\..\\x.rb", 3, "text"); },
         "<19,C:\\data\\..\\x.rb>\r\n", "onFile [C:\\data\\..\\x.rb] 0 []"},
        {"object",
         [](OAPair& p) {
             // The list is preceded by its length, and its values have five decimals, so -2.000004
             // is written as -2.00000 and recorded as -2.
             p.userCoder->onSetObjectToDetect("obj", {1.5, -2.000004}, true, 7, false, true);
         },
         "<20,obj,2,1.50000,-2.00000,true,7,false,true>\r\n",
         "onSetObjectToDetect [obj] {1.5 -2} true 7 false true"},
        {"empty object",
         [](OAPair& p) { p.userCoder->onSetObjectToDetect("", {}, false, 65535, true, false); },
         "<20,,0,false,65535,true,false>\r\n",
         "onSetObjectToDetect [] {} false 65535 true false"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new pair for each row, because the doors and logs keep adding to their lists.
        OAPair pair;
        row.send(pair);
        EXPECT_EQ(pair.doors.user->wire, std::vector<std::string>{row.wire});
        EXPECT_EQ(pair.doors.user->destinations, std::vector<int>{-1});
        EXPECT_EQ(pair.requests->calls, std::vector<std::string>{row.call});
    }
    // The reset has no message.
    OAPair pair;
    // The call must still be accepted, but nothing may reach the door.
    pair.userCoder->onResetSensor();
    EXPECT_TRUE(pair.doors.user->wire.empty());
}

// Each event: the bytes, every connection as destination (9 and 17 the
// reserved one, none here), and the call on the user side.
TEST(OAService, EventsTravelToTheUserSide)
{
    // Some ids mean different things in each direction: 10 is the reference frame here and the
    // standby request from the user side. Rounding to five decimals turns 29.999996 into 30.00000.
    // The percent sign starts an escape, so a literal one has to travel as %25, or "50%" could not
    // be told from the start of an escaped character.
    const std::vector<OARow> rows = {
        {"frequency", [](OAPair& p) { p.serverCoder->onFrequencySet(29.999996); },
         "<4,30.00000>\r\n", "onFrequencySet 30"},
        {"accept",
         [](OAPair& p) { p.serverCoder->onActionAccept(OAData::StereoCalib, OAData::Accepted); },
         "<9,1,0>\r\n", "onActionAccept 1 0"},
        {"ref frame", [](OAPair& p) { p.serverCoder->onReferenceFrame("rf 1", false); },
         "<10,rf 1,false>\r\n", "onReferenceFrame [rf 1] false"},
        {"info", [](OAPair& p) { p.serverCoder->onInfoAction(OAData::TipPosCalib, -1); },
         "<11,2,-1>\r\n", "onInfoAction 2 -1"},
        {"mode", [](OAPair& p) { p.serverCoder->onModeSet(OAData::ProbeMeasure); }, "<12,0>\r\n",
         "onModeSet 0"},
        {"viewing", [](OAPair& p) { p.serverCoder->onSuperUserInfo(true, false, true); },
         "<13,true,false,true>\r\n", "onSuperUserInfo true false true"},
        {"advice",
         [](OAPair& p) {
             p.serverCoder->onAdvice(static_cast<OAData::OAMessages>(3), "warm up", true);
         },
         "<14,3,warm up,true>\r\n", "onAdvice 3 [warm up] true"},
        {"level", [](OAPair& p) { p.serverCoder->onUserLevel(2); }, "<15,2>\r\n", "onUserLevel 2"},
        {"identify", [](OAPair& p) { p.serverCoder->onIdentify(false, IncompatibleVersion); },
         "<17,false,2>\r\n", "onIdentify false 2"},
        {"relay", [](OAPair& p) { p.serverCoder->onRelay("50%"); }, "<18,50%25>\r\n",
         "onRelay [50%]"},
        {"object set",
         [](OAPair& p) {
             p.serverCoder->onObjectToDetectSet("obj", true,
                                                static_cast<OAData::SetDetectResult>(5));
         },
         "<21,obj,true,5>\r\n", "onObjectToDetectSet [obj] true 5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OAPair pair;
        row.send(pair);
        EXPECT_EQ(pair.doors.server->wire, std::vector<std::string>{row.wire});
        EXPECT_EQ(pair.doors.server->destinations, std::vector<int>{-1});
        EXPECT_EQ(pair.events->calls, std::vector<std::string>{row.call});
    }
}

// Packets that do not decode: the door logs and drops them, the handler is
// not called, and the next packet decodes.
TEST(OAService, BadPacketsAreDroppedWithTheirErrors)
{
    struct Case {
        bool toServer;
        oadi::StPacket packet;
        std::string error;
    };
    // Message 20 has six fixed arguments besides its list, so a count of 2 asks for 8. The cases
    // with 6, 7 and 9 arguments fail that sum, while 5 already fail the minimum that is tested
    // before the count is used. The case with "maybe" has the right size and so gets as far as the
    // boolean. Booleans are exactly true or false: TRUE, yes and 1 are errors. Message 21 accepts
    // no surplus argument.
    const std::vector<Case> cases = {
        {true, makePacket(2), "pLArgs->size() == 1"},
        {true, makePacket(2, {"1", "2"}), "pLArgs->size() == 1"},
        {true, makePacket(8, {"Korvo"}), "pLArgs->size() == 2"},
        {true, makePacket(6, {"rf", "yes"}), "Bad boolean argument yes"},
        {true, makePacket(10, {"TRUE"}), "Bad boolean argument TRUE"},
        {true, makePacket(7, {"0", "1"}), "Bad boolean argument 1"},
        {true, makePacket(20, {"o", "2", "1", "true", "3", "false"}),
         "pLArgs->size() == 6 + nSize"},
        {true, makePacket(20, {"o", "2", "1", "true", "3"}), "pLArgs->size() >= 6"},
        {true, makePacket(20, {"o", "2", "1", "2", "true", "3", "false"}),
         "pLArgs->size() == 6 + nSize"},
        {true, makePacket(20, {"o", "2", "1", "2", "3", "true", "3", "false", "true"}),
         "pLArgs->size() == 6 + nSize"},
        {true, makePacket(20, {"o", "-1", "true", "3", "false", "true"}),
         "pLArgs->size() == 6 + nSize"},
        {true, makePacket(20, {"o", "2", "1", "2", "maybe", "3", "false", "true"}),
         "Bad boolean argument maybe"},
        {false, makePacket(17, {"true"}), "pLArgs->size() == 2"},
        {false, makePacket(13, {"true", "false"}), "pLArgs->size() == 3"},
        {false, makePacket(21, {"o", "true", "1", "x"}), "pLArgs->size() == 3"},
        {false, makePacket(14, {"1", "t", "yes"}), "Bad boolean argument yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error + " for " + std::to_string(c.packet.getMsgId()));
        OAPair pair;
        // Created before the packet is received, since the error is logged during that call.
        LogCapture log("Oadi");
        oadi::CommDoor& door = c.toServer ? static_cast<oadi::CommDoor&>(*pair.doors.server)
                                          : *pair.doors.user;
        // The door handles the decoding error itself, so no exception leaves this call.
        door.receivePacket(c.packet, 1);
        const std::string& expected = c.error;
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "received Message could not be decoded : " +
                                std::to_string(c.packet.getMsgId()) + " because " + expected));
        EXPECT_TRUE(pair.requests->calls.empty());
        EXPECT_TRUE(pair.events->calls.empty());
        // Both coders decode message 18, so one packet serves as the valid follow-up for either
        // door. The sum of both logs is 1 whichever side received it.
        door.receivePacket(makePacket(18, {"next"}), 1);
        EXPECT_EQ(pair.requests->calls.size() + pair.events->calls.size(), 1u);
    }
}

// Ids that a coder does not decode, and a coder without a handler.
TEST(OAService, UnknownIdsAndMissingHandler)
{
    // These coders have neither door nor handler. Exceptions therefore come straight to the test,
    // and ids can be checked without any callback in place.
    oisa::OAForUDoorCoder server;
    oisa::UforOADoorCoder user;
    // The id is examined before the handler: without a handler, an unknown id still gives the
    // "Bad" message and a known one the "No handler" message.
    EXPECT_TRUE(testsupport::raises([&] { server.receivePacket(makePacket(9), 1); },
                                    "Bad OAForUDoorCoder::Packet Message Id  9"));
    EXPECT_TRUE(testsupport::raises([&] { user.receivePacket(makePacket(2, {"1"}), 0); },
                                    "Bad UforOADoorCoder::Packet Message Id  2"));
    EXPECT_TRUE(testsupport::raises([&] { server.receivePacket(makePacket(2, {"1"}), 1); },
                                    "No handler for Message Id 2"));
    EXPECT_TRUE(testsupport::raises([&] { user.receivePacket(makePacket(15, {"1"}), 0); },
                                    "No handler for Message Id 15"));
    // 4, 10 and 18 appear in both lists because they are used in both directions. The negative
    // lists hold mostly ids that only the opposite coder decodes, so a mix-up of the two sides
    // shows here.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 10, 18, 19, 20}) EXPECT_TRUE(server.handled(id)) << id;
    for (int id : {9, 11, 17, 21}) EXPECT_FALSE(server.handled(id)) << id;
    for (int id : {4, 9, 10, 11, 12, 13, 14, 15, 17, 18, 21}) EXPECT_TRUE(user.handled(id)) << id;
    for (int id : {1, 2, 8, 20}) EXPECT_FALSE(user.handled(id)) << id;
}

// Numbers as atoi and atof read them; unknown selectors and values outside
// the enumerations; arguments of 1 and 5 are ignored.
TEST(OAService, LenientNumbersAndIgnoredArguments)
{
    OAPair pair;
    oadi::CommDoor& door = *pair.doors.server;
    // Reading stops at the first character that does not fit, so this gives 12; a text with no
    // leading digits, as in the next packet, gives 0.
    door.receivePacket(makePacket(2, {"12abc"}), 1);
    door.receivePacket(makePacket(2, {"abc"}), 1);
    // No range check is made: 99 reaches the handler as an action without a name.
    door.receivePacket(makePacket(2, {"99"}), 1);
    door.receivePacket(makePacket(3, {" -4"}), 1);
    // The exponent counts as part of the number and the trailing x does not: 1.5e1 is 15.
    door.receivePacket(makePacket(4, {"1.5e1x"}), 1);
    // Selector 3 is none of the three switches of message 7. The packet gives neither a call nor
    // an exception, which is why nine packets yield eight calls below.
    door.receivePacket(makePacket(7, {"3", "true"}), 1);
    door.receivePacket(makePacket(1, {"x"}), 1);
    door.receivePacket(makePacket(5, {"x", "y"}), 1);
    // 65537 travels as the 16-bit count 1.
    door.receivePacket(makePacket(20, {"o", "65537", "2.5", "true", "65538", "false", "true"}), 1);
    // In the last entry both 16-bit values have wrapped: the count 65537 - 65536 = 1 takes just
    // 2.5, so 7 arguments match 6 + 1, and 65538 becomes 2.
    EXPECT_EQ(pair.requests->calls,
              (std::vector<std::string>{"onAction 12", "onAction 0", "onAction 99",
                                        "onReqMode -4", "onSetFrequency 15", "onShutdownServer",
                                        "onGetRefFrame",
                                        "onSetObjectToDetect [o] {2.5} true 2 false true"}));
}

// A list longer than its 16-bit count can say is refused before sending.
TEST(OAService, TooManyValuesAreNotSent)
{
    OAPair pair;
    // One value more than the largest 16-bit count, 65535; unchecked, the count would wrap to 0
    // and no longer match the list.
    const std::vector<double> values(65536, 1.0);
    EXPECT_TRUE(testsupport::raises(
        [&] { pair.userCoder->onSetObjectToDetect("o", values, true, 1, true, true); },
        "too many values : 65536"));
    // Has to be checked before the next call, which does write to the wire.
    EXPECT_TRUE(pair.doors.user->wire.empty());
    // The largest list that can be sent. It must also pass the size check of the receiver, which
    // then expects 6 + 65535 arguments.
    pair.userCoder->onSetObjectToDetect("o", std::vector<double>(65535, 0.0), true, 1, true, true);
    ASSERT_EQ(pair.requests->calls.size(), 1u);
}

// The reader fails a read past the list with the message's count error.
TEST(ArgReader, ReadsStayInsideTheList)
{
    const oadi::StPacket packet = makePacket(30, {"3", "x"});
    oisa::ArgReader args = DOORTALK_ARGS(packet);
    // Besides checking the size, this sets the condition text that a later read past the end
    // reports, as the readDouble below shows.
    args.requireAtLeast(2);
    EXPECT_EQ(args.readInt(), 3);
    EXPECT_EQ(args.readText(), "x");
    // Each read moves on by one argument, so two reads use up the list.
    EXPECT_EQ(args.remaining(), 0u);
    EXPECT_TRUE(testsupport::raises([&] { args.readDouble(); }, "pLArgs->size() >= 2"));

    // A count of records of three fields after two fixed arguments.
    const oadi::StPacket list = makePacket(31, {"2", "a", "1", "true", "b", "2", "false", "end"});
    oisa::ArgReader records = DOORTALK_ARGS(list);
    records.requireAtLeast(2);
    // Takes the number of fixed arguments, the fields per record and the error text. The count is
    // the first argument and "end" the second fixed one, so 2 records need 2 + 3 * 2 = 8
    // arguments, which is what the list has.
    EXPECT_EQ(records.readCount(2, 3, "pLArgs->size() == 2 + 3 * n"), 2);
    // A count of 3 asks for 2 + 3 * 3 = 11 arguments, but there are 5. The error must come from
    // readCount itself, before a caller can loop over missing records.
    const oadi::StPacket shortList = makePacket(31, {"3", "a", "1", "true", "end"});
    oisa::ArgReader shortRecords = DOORTALK_ARGS(shortList);
    EXPECT_TRUE(testsupport::raises([&] { shortRecords.readCount(2, 3, "n records"); },
                                    "n records"));
}

// The enumerations' values as the protocol numbers them.
TEST(OAData, EnumerationValues)
{
    // Enumerations travel as plain numbers, so inserting or reordering a name would change the
    // meaning of packets without any compile error. Gaps matter as well: Ended is 4 although
    // RefusedNotReady is 2. The pairs hold int, which lets one table mix values of different
    // enumerations.
    const std::vector<std::pair<int, int>> values = {
        {OAData::NoAction, 0}, {OAData::StereoCalib, 1}, {OAData::TipPosCalib, 2},
        {OAData::TipDirCalib, 3}, {OAData::RFDetector, 4}, {OAData::RFExtend, 5},
        {OAData::RBEdit, 6}, {OAData::Measure, 7}, {OAData::Error, 8},
        {OAData::ImagePreview, 9}, {OAData::FurtherAction12, 12},
        {OAData::Accepted, 0}, {OAData::RefusedOngoing, 1}, {OAData::RefusedNotReady, 2},
        {OAData::Ended, 4}, {OAData::ProbeMeasure, 0}, {OAData::ReflectorMeasure, 1},
        {OAData::NoTrajectory, 0}, {OAData::Trajectory3, 3},
        {OAData::SETTINGS_CAMERA_PROCESSING, 0}, {OAData::SETTINGS_PROBE_DETECTOR, 3},
        {OAData::SETTINGS_LOG, 9}, {OAData::SETTINGS_FONCTIONALITY, 13},
        {OAData::SETTINGS_OIS, 16}, {OAData::LOG_OFF, 0}, {OAData::LOG_TRACE, 6},
        {OAData::OneShot, 1}, {OAData::DBSuccess, 0}, {OAData::DBAlreadyExists, 2},
        {OAData::DBSuccessToo, 5}, {OAData::DBIsReferenceFrame, 10},
        {oisa::NotifyStart, 0}, {oisa::NotifyCompute, 2}, {oisa::NotifyDone, 3},
        {oisa::NotifyFailed, 4}, {oisa::NotifySaved, 5}, {oisa::NotifyNotSaved, 6},
        {oisa::NotifyEnd, 7}, {IdentificationOk, 0}, {IncompatibleVersion, 2},
    };
    // EXPECT goes on after a mismatch, so one run reports all wrong values; the row number is
    // needed because the printed integers do not name the enumerator.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].first, values[i].second) << "row " << i;
}

// Each log module is the logger of its library.
TEST(OAData, LogModulesNameTheLibraryLoggers)
{
    // The entries must stay in the order of the enumeration, because the last check uses a
    // module's value as an index into this table.
    const std::vector<std::pair<OAData::LogModules, std::string>> modules = {
        {OAData::MOD_CONDUCTOR, "Conductor"}, {OAData::MOD_SIGHTKIT, "SightKit"},
        {OAData::MOD_POSEFINDER, "PoseFinder"}, {OAData::MOD_DOORTALK, "DoorTalk"},
        {OAData::MOD_ANALYZER, "Analyzer"}, {OAData::MOD_STIFFSET, "Stiffset"},
        {OAData::MOD_GEARHUB, "GearHub"}, {OAData::MOD_RODGAUGE, "RodGauge"},
        {OAData::MOD_GRABMASTER, "GrabMaster"}, {OAData::MOD_NETLINK, "NetLink"},
        {OAData::MOD_SPOTKIT, "SpotKit"}, {OAData::MOD_CAMFEED, "Camfeed"},
    };
    // Proves that table position and enumerator value agree, from 0 without gaps.
    for (std::size_t i = 0; i < modules.size(); ++i) EXPECT_EQ(modules[i].first, int(i));
    // The libraries built so far log under these names.
    EXPECT_EQ(g_doorTalkLogger.getName(), modules[OAData::MOD_DOORTALK].second);
}
