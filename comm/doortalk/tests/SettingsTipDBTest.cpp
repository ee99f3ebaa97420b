/*
 * Checks the settings and tip coders in three settings: on paired loopback doors, as bare coders
 * without a door, and on a real server with two clients. Requests run from the Ufor coders to the
 * ForU coders, and answers and events run back. Callbacks at the receiving end turn each call into
 * a line of text, so a test compares those lines with what it sent and, on the loopback doors,
 * also compares the exact wire text. The table tests build a new pair for each row, which keeps
 * one message's traffic out of the next one's checks.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "comm/doortalk/SettingsForUDoorCoder.h"
#include "comm/doortalk/TipDBForUDoorCoder.h"
#include "comm/doortalk/UforSettingsDoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "comm/doortalk/tests/ServiceEnds.h"
#include "settings/CameraProcessingSettings.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/ServiceRecorders.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::makePacket;
using testsupport::joinTexts;
using testsupport::joinTips;
using testsupport::SettingsEventLog;
using testsupport::TipEventLog;

namespace {

// Stands in for the settings service behind the server coder. Each entry is the method name
// followed by its arguments, with strings in brackets: group 9 with text "1 2 a; " becomes
// "onModify 9 [1 2 a; ]". The brackets make leading and trailing blanks visible.
struct SettingsRequestLog : oisa::UtoSettingsCB, testsupport::CallLog {
    void onModify(OAData::SettingTypes g, std::string t) override { add("onModify", g, t); }
    void onSave() override { add("onSave"); }
    void onGetAll(bool r) override { add("onGetAll", r); }
};

// The same kind of log for tip requests. Numbers are logged as decoded from the wire, so a
// diameter rounded by the encoder shows up rounded here.
struct TipRequestLog : oisa::UtoTipDBCB, testsupport::CallLog {
    void onListTips() override { add("onListTips"); }
    void onListTipsCal() override { add("onListTipsCal"); }
    void onAddTip(const std::string& n, double d, bool b) override { add("onAddTip", n, d, b); }
    void onDelTip(const std::string& n) override { add("onDelTip", n); }
    void onGetTip(const std::string& n) override { add("onGetTip", n); }
    void onSetTip(const std::string& n, const std::string& m) override { add("onSetTip", n, m); }
    void onActivateTip(const std::string& n) override { add("onActivateTip", n); }
    void onTipCalibration(const std::string& n, bool c, double x, double y, double z) override
    {
        add("onTipCalibration", n, c, x, y, z);
    }
};

// Both services' coders on a pair of loopback doors.
struct SettingsTipPair {
    SettingsTipPair()
    {
        settingsServer->setCallback(settingsRequests);
        settingsUser->setCallback(settingsEvents);
        tipServer->setCallback(tipRequests);
        tipUser->setCallback(tipEvents);
        doors.server->addCoder(settingsServer, doors.server, -1);
        doors.server->addCoder(tipServer, doors.server, -1);
        doors.user->addCoder(settingsUser, doors.user, -1);
        doors.user->addCoder(tipUser, doors.user, -1);
    }
    // Joins the four logs in a fixed order: settings requests, settings events, tip requests, tip
    // events. The result follows arrival order only within one log, so a test that expects calls
    // from several logs must list them in this order. Comparing the whole result also proves that
    // no other callback was called.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> all;
        // The casts give the four pointers one common type, which the braced list needs before the
        // loop can deduce its element type.
        for (const auto* log : {static_cast<const testsupport::CallLog*>(settingsRequests.get()),
                                static_cast<const testsupport::CallLog*>(settingsEvents.get()),
                                static_cast<const testsupport::CallLog*>(tipRequests.get()),
                                static_cast<const testsupport::CallLog*>(tipEvents.get())})
            all.insert(all.end(), log->calls.begin(), log->calls.end());
        return all;
    }
    testsupport::LoopbackDoors doors;
    boost::shared_ptr<oisa::SettingsForUDoorCoder> settingsServer =
        boost::make_shared<oisa::SettingsForUDoorCoder>();
    boost::shared_ptr<oisa::UforSettingsDoorCoder> settingsUser =
        boost::make_shared<oisa::UforSettingsDoorCoder>();
    boost::shared_ptr<oisa::TipDBForUDoorCoder> tipServer =
        boost::make_shared<oisa::TipDBForUDoorCoder>();
    boost::shared_ptr<oisa::UforTipDBDoorCoder> tipUser =
        boost::make_shared<oisa::UforTipDBDoorCoder>();
    boost::shared_ptr<SettingsRequestLog> settingsRequests =
        boost::make_shared<SettingsRequestLog>();
    boost::shared_ptr<SettingsEventLog> settingsEvents = boost::make_shared<SettingsEventLog>();
    boost::shared_ptr<TipRequestLog> tipRequests = boost::make_shared<TipRequestLog>();
    boost::shared_ptr<TipEventLog> tipEvents = boost::make_shared<TipEventLog>();
};

// One message and its expected traces. The flag fromUser must name the side that send uses,
// because it selects the door whose wire text is checked; wire is the complete packet including
// the line end, and call is the log line expected at the opposite side.
struct SettingsTipRow {
    const char* name;
    bool fromUser;
    std::function<void(SettingsTipPair&)> send;
    std::string wire;
    std::string call;
};

// Builds a tip from the fields these tests vary and leaves the others, such as id, at their
// defaults.
ProbeTipProperties tipOf(const char* name, double diameter, bool bent, int calibration)
{
    ProbeTipProperties tip;
    tip.name = name;
    tip.diameter = diameter;
    tip.bent = bent;
    tip.calibration = calibration;
    return tip;
}

}  // namespace

// Each message of both services: the bytes on the wire, every connection as
// destination, and the call at the other end.
TEST(SettingsTipDBServices, MessagesTravelBothWays)
{
    using P = SettingsTipPair;
    // A packet is the message id and its arguments, separated by commas between angle brackets.
    // Those three characters are escaped inside an argument, so "a,b <c>" travels as "a%2Cb
    // %3Cc%3E" and arrives unchanged. Diameters carry five decimals, so 3.0000049 goes out as
    // 3.00000 and is read as 3. Calibration offsets use exponent form with three exponent digits,
    // so 1500 becomes 1.500000e+003. Message 55 acknowledges a request by repeating its id first:
    // 76 for add, 50 for delete and 51 for rename.
    const std::vector<SettingsTipRow> rows = {
        {"save", true, [](P& p) { p.settingsUser->onSave(); }, "<150>\r\n", "onSave"},
        {"modify", true, [](P& p) { p.settingsUser->onModify(OAData::SETTINGS_LOG, "1 2 a; "); },
         "<151,9,1 2 a; >\r\n", "onModify 9 [1 2 a; ]"},
        {"get all", true, [](P& p) { p.settingsUser->onGetAll(true); }, "<152,true>\r\n",
         "onGetAll true"},
        {"saved", false, [](P& p) { p.settingsServer->onSaved(false); }, "<153,false>\r\n",
         "onSaved false"},
        {"scale bars", false,
         [](P& p) {
             // A single count covers both lists, and the first list is sent in full before the
             // second. Three pairs therefore give 1 + 2*3 = 7 arguments, and the receiver splits
             // the names at the count.
             std::list<std::string> a{"sb1", "sb2", "sb3"}, b{"x1", "x2", "x3"};
             p.settingsServer->onScaleBarList(a, b);
         },
         "<154,3,sb1,sb2,sb3,x1,x2,x3>\r\n", "onScaleBarList [{sb1 sb2 sb3}] [{x1 x2 x3}]"},
        {"no trajectory", false,
         [](P& p) {
             // An empty list still sends its count of 0, because the receiver rejects a packet 155
             // without arguments.
             std::list<std::string> none;
             p.settingsServer->onTrajectoryList(none);
         },
         "<155,0>\r\n", "onTrajectoryList [{}]"},
        {"trajectories", false,
         [](P& p) {
             std::list<std::string> t{"t1", "t 2"};
             p.settingsServer->onTrajectoryList(t);
         },
         "<155,2,t1,t 2>\r\n", "onTrajectoryList [{t1 t 2}]"},
        {"modified", false, [](P& p) { p.settingsServer->onModified(true); }, "<156,true>\r\n",
         "onModified true"},
        {"group modified", false,
         [](P& p) { p.settingsServer->onModified(OAData::SETTINGS_RB_EDIT, false); },
         "<157,7,false>\r\n", "onModified 7 false"},
        {"settings text with separators", false,
         [](P& p) { p.settingsServer->onSettings(OAData::SETTINGS_SURVEY, "1 C:\\a,b <c>; 2"); },
         "<158,11,1 C:\\a%2Cb %3Cc%3E; 2>\r\n", "onSettings 11 [1 C:\\a,b <c>; 2]"},
        {"list tips", true, [](P& p) { p.tipUser->onListTips(); }, "<61>\r\n", "onListTips"},
        {"list tips cal", true, [](P& p) { p.tipUser->onListTipsCal(); }, "<53>\r\n",
         "onListTipsCal"},
        {"add tip", true, [](P& p) { p.tipUser->onAddTip("T3", 3.0000049, true); },
         "<76,T3,3.00000,true>\r\n", "onAddTip [T3] 3 true"},
        {"delete tip", true, [](P& p) { p.tipUser->onDelTip("T,3"); }, "<50,T%2C3>\r\n",
         "onDelTip [T,3]"},
        {"get tip", true, [](P& p) { p.tipUser->onGetTip("T3"); }, "<52,T3>\r\n",
         "onGetTip [T3]"},
        {"rename tip", true, [](P& p) { p.tipUser->onSetTip("T3", "T4"); }, "<51,T3,T4>\r\n",
         "onSetTip [T3] [T4]"},
        {"activate tip", true, [](P& p) { p.tipUser->onActivateTip("T3"); }, "<62,T3>\r\n",
         "onActivateTip [T3]"},
        {"calibrate tip", true,
         [](P& p) { p.tipUser->onTipCalibration("T3", true, 1500, -0.25, 0); },
         "<59,T3,true,1.500000e+003,-2.500000e-001,0.000000e+000>\r\n",
         "onTipCalibration [T3] true 1500 -0.25 0"},
        {"tip list", false,
         [](P& p) {
             // This list sends three fields per tip: name, diameter and bent. The calibration is
             // not among them, so tips sent with 0 and 1 both arrive with 2.
             std::list<ProbeTipProperties> tips{tipOf("A", 2, false, 0), tipOf("B", 6.35, true, 1)};
             p.tipServer->onTipList(tips);
         },
         "<61,2,A,2.00000,false,B,6.35000,true>\r\n", "onTipList [{A 2 false 2; B 6.35 true 2}]"},
        {"empty tip list", false,
         [](P& p) {
             // As with trajectories, the count is sent even when it is 0; without it the user side
             // would reject the packet.
             std::list<ProbeTipProperties> none;
             p.tipServer->onTipList(none);
         },
         "<61,0>\r\n", "onTipList [{}]"},
        {"tip list cal", false,
         [](P& p) {
             // The calibration list adds a fourth field per tip. Value 0 is written as true, 1 as
             // false and anything else as a question mark, which is read back as 2. The mapping
             // therefore loses detail: tip D leaves with 7 and arrives with 2.
             std::list<ProbeTipProperties> tips{tipOf("A", 1, false, 0), tipOf("B", 1, false, 1),
                                                tipOf("C", 1, true, 2), tipOf("D", 1, false, 7)};
             p.tipServer->onTipListCal(tips);
         },
         "<58,4,A,1.00000,false,true,B,1.00000,false,false,C,1.00000,true,?,D,1.00000,false,?>"
         "\r\n",
         "onTipListCal [{A 1 false 0; B 1 false 1; C 1 true 2; D 1 false 2}]"},
        {"tip error", false, [](P& p) { p.tipServer->onTipError(); }, "<54>\r\n", "onTipError"},
        {"added", false, [](P& p) { p.tipServer->onTipAdded("A", true); }, "<55,76,A,true>\r\n",
         "onTipAdded [A] true"},
        {"deleted", false, [](P& p) { p.tipServer->onTipDeleted("A", false); },
         "<55,50,A,false>\r\n", "onTipDeleted [A] false"},
        {"modified tip", false, [](P& p) { p.tipServer->onTipModified("A", true); },
         "<55,51,A,true>\r\n", "onTipModified [A] true"},
        {"activated", false, [](P& p) { p.tipServer->onTipActivated("A", 2.5, true, false); },
         "<56,A,2.50000,true,false>\r\n", "onTipActivated [A] 2.5 true false"},
        {"info", false, [](P& p) { p.tipServer->onTipInfo("A", 2.5, false); },
         "<57,A,2.50000,false>\r\n", "onTipInfo [A] 2.5 false"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SettingsTipPair pair;
        // The loopback doors deliver within this call, so the results can be checked at once
        // without pumping messages.
        row.send(pair);
        const auto& sender = row.fromUser ? *pair.doors.user : *pair.doors.server;
        // Comparing whole vectors also checks the number of packets: a message sent twice or split
        // in two would fail, even if its first packet were right.
        EXPECT_EQ(sender.wire, std::vector<std::string>{row.wire});
        EXPECT_EQ(sender.destinations, std::vector<int>{-1});
        EXPECT_EQ(pair.calls(), std::vector<std::string>{row.call});
    }
}

// A real group's text arrives byte-equal and reads back as the same group.
TEST(SettingsTipDBServices, CameraProcessingGroupRoundTrips)
{
    CameraProcessingSettings sent;
    // Inverting the default guarantees a changed value whichever default the class has, so a field
    // that was never transferred cannot pass unnoticed.
    sent._bRevertCameraY = !sent._bRevertCameraY;
    sent._nMeanGreyLevel = 117;
    sent._nSTBMax = 65535;
    const std::string text = sent.toString();

    // Keeps the group and the raw text as separate values, because the text has to go back into
    // fromString; a log line would have the method name and brackets around it.
    struct Keep : oisa::UtoSettingsCB {
        void onModify(OAData::SettingTypes g, std::string t) override
        {
            group = g;
            received = t;
        }
        // Starts as a value other than the group being sent, so the group check fails if onModify
        // is never called.
        OAData::SettingTypes group = OAData::SETTINGS_COUNT;
        std::string received;
    };
    SettingsTipPair pair;
    auto keep = boost::make_shared<Keep>();
    pair.settingsServer->setCallback(keep);
    // The door delivers before this returns, so keep is already filled when the next line reads
    // it.
    pair.settingsUser->onModify(OAData::SETTINGS_CAMERA_PROCESSING, text);
    EXPECT_EQ(keep->group, OAData::SETTINGS_CAMERA_PROCESSING);
    EXPECT_EQ(keep->received, text);
    CameraProcessingSettings back;
    back.fromString(keep->received);
    // Equal texts prove only that the fields written by toString survive. A field missing from the
    // text would be missing on both sides and go unnoticed, so the three changed fields are also
    // compared directly.
    EXPECT_EQ(back.toString(), text);
    EXPECT_EQ(back._bRevertCameraY, sent._bRevertCameraY);
    EXPECT_EQ(back._nMeanGreyLevel, 117u);
    EXPECT_EQ(back._nSTBMax, 65535);
}

// Packets that do not decode are dropped with their errors, nothing is
// delivered, and the next packet decodes.
TEST(SettingsTipDBServices, BadPacketsAreDropped)
{
    // The flag toServer selects the door that gets the packet, and error is the reason expected in
    // the log, worded as the coder writes it.
    struct Case {
        bool toServer;
        oadi::StPacket packet;
        std::string error;
    };
    // Most rows break the argument count. A scale-bar packet announcing 2 pairs needs 1 + 2*2 = 5
    // arguments, so four are too few, while with a count of 1 it needs 3 and four are too many. A
    // count of -1 is caught by the same comparison: for trajectories it asks for 1 - 1 = 0
    // arguments, but one is present. The other rows have a valid count but bad content: booleans
    // must be the words true or false, so 1 and yes both fail, and an acknowledgement of 52 is
    // refused.
    const std::vector<Case> cases = {
        {true, makePacket(151, {"1"}), "pLArgs->size() == 2"},
        {true, makePacket(152, {"maybe"}), "Bad boolean argument maybe"},
        {true, makePacket(152), "pLArgs->size() == 1"},
        {false, makePacket(154), "pLArgs->size() >= 1"},
        {false, makePacket(154, {"2", "a", "b", "c"}), "pLArgs->size() == 1 + 2*nbItems"},
        {false, makePacket(154, {"1", "a", "b", "c"}), "pLArgs->size() == 1 + 2*nbItems"},
        {false, makePacket(155), "pLArgs->size() >= 1"},
        {false, makePacket(155, {"2", "a"}), "pLArgs->size() == 1 + nbItems"},
        {false, makePacket(155, {"1", "a", "b"}), "pLArgs->size() == 1 + nbItems"},
        {false, makePacket(155, {"-1"}), "pLArgs->size() == 1 + nbItems"},
        {false, makePacket(156, {"1"}), "Bad boolean argument 1"},
        {false, makePacket(157, {"1", "x"}), "Bad boolean argument x"},
        {false, makePacket(158, {"1"}), "pLArgs->size() == 2"},
        {true, makePacket(50), "pLArgs->size() == 1"},
        {true, makePacket(62, {"a", "b"}), "pLArgs->size() == 1"},
        {true, makePacket(51, {"a"}), "pLArgs->size() == 2"},
        {true, makePacket(76, {"a", "1"}), "pLArgs->size() == 3"},
        {true, makePacket(76, {"a", "1", "yes"}), "Bad boolean argument yes"},
        {true, makePacket(59, {"a", "true", "1", "2"}), "pLArgs->size() == 5"},
        {false, makePacket(55, {"52", "a", "true"}), "Bad message aknowledged : 52"},
        {false, makePacket(55, {"76", "a"}), "pLArgs->size() == 3"},
        {false, makePacket(56, {"a", "1", "true"}), "pLArgs->size() == 4"},
        {false, makePacket(57, {"a", "1", "true", "x"}), "pLArgs->size() == 3"},
        {false, makePacket(61), "pLArgs->size() >= 1"},
        {false, makePacket(61, {"1", "a", "1", "true", "x"}), "pLArgs->size() == 1+nbTip*3"},
        {false, makePacket(61, {"2", "a", "1", "true"}), "pLArgs->size() == 1+nbTip*3"},
        {false, makePacket(61, {"1", "a", "1", "no"}), "Bad boolean argument no"},
        {false, makePacket(58, {"1", "a", "1", "true"}), "pLArgs->size() == 1+nbTip*4"},
        {false, makePacket(58, {"-1"}), "pLArgs->size() == 1+nbTip*4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error + " for " + std::to_string(c.packet.getMsgId()));
        SettingsTipPair pair;
        // Must exist before the packet is handed over, because the door logs the failure while
        // receivePacket runs.
        LogCapture log("Oadi");
        oadi::CommDoor& door = c.toServer ? static_cast<oadi::CommDoor&>(*pair.doors.server)
                                          : *pair.doors.user;
        // Hands the packet straight to the receiving door. The encoders in this test pair would
        // not produce most of these argument lists, so sending them through a coder is not an
        // option.
        door.receivePacket(c.packet, 1);
        // The door turns a decoding failure into an error log entry carrying the message id and
        // the reason, and does not let it escape to the caller. Without that, this call would end
        // the test before the next packet is tried.
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "received Message could not be decoded : " +
                                std::to_string(c.packet.getMsgId()) + " because " + c.error));
        EXPECT_TRUE(pair.calls().empty());
        // Messages 150 and 54 take no arguments, so they decode on their own side without further
        // setup: 150 gives onSave at the server and 54 gives onTipError at the user. With no calls
        // before it, a total of exactly one shows that the bad packet left nothing behind.
        door.receivePacket(makePacket(c.toServer ? 150 : 54), 1);
        EXPECT_EQ(pair.calls().size(), 1u);
    }
}

// Ids each coder answers; a request 61 is never a list; unequal scale-bar
// lists are refused before sending.
TEST(SettingsTipDBServices, RegistrationAndEncoderChecks)
{
    // These coders have no door and no callback, which is enough for asking which ids they handle
    // and for provoking a refusal.
    oisa::SettingsForUDoorCoder settingsServer;
    oisa::UforSettingsDoorCoder settingsUser;
    oisa::TipDBForUDoorCoder tipServer;
    oisa::UforTipDBDoorCoder tipUser;
    for (int id = 150; id <= 158; ++id) {
        // Settings ids are split by direction without overlap: 150 to 152 are requests for the
        // server, 153 to 158 are answers for the user. Each id is thus handled by exactly one of
        // the two coders.
        EXPECT_EQ(settingsServer.handled(id), id <= 152) << id;
        EXPECT_EQ(settingsUser.handled(id), id >= 153) << id;
    }
    // Tip ids are not split that way. Id 61 appears in both loops, as the list request at the
    // server and as the list itself at the user, so the receiving side decides its meaning.
    for (int id : {61, 53, 76, 50, 51, 52, 62, 59}) EXPECT_TRUE(tipServer.handled(id)) << id;
    for (int id : {61, 58, 54, 55, 56, 57}) EXPECT_TRUE(tipUser.handled(id)) << id;
    EXPECT_FALSE(tipServer.handled(55));
    EXPECT_FALSE(tipUser.handled(50));
    // Called directly, a coder raises an error for an id it does not handle. No door is involved
    // here, so the error reaches the caller and can be compared as text.
    EXPECT_TRUE(testsupport::raises([&] { settingsServer.receivePacket(makePacket(153), 1); },
                                    "Bad SettingsForUDoorCoder::Packet Message Id  153"));
    EXPECT_TRUE(testsupport::raises([&] { settingsUser.receivePacket(makePacket(150), 0); },
                                    "Bad UforSettingsDoorCoder::Packet Message Id  150"));
    EXPECT_TRUE(testsupport::raises([&] { tipServer.receivePacket(makePacket(55), 1); },
                                    "Bad TipDBForUDoorCoder::Packet Message Id  55"));
    EXPECT_TRUE(testsupport::raises([&] { tipUser.receivePacket(makePacket(50), 0); },
                                    "Bad UforTipDBDoorCoder::Packet Message Id  50"));

    SettingsTipPair pair;
    // The arguments would form a malformed list at the user side, with 4 present where 1 + 2*3 = 7
    // are needed. The server takes 61 as a plain request and ignores them, as it does the extra
    // argument of 53. Both calls land in the tip request log, so their order is the order of
    // arrival.
    pair.doors.server->receivePacket(makePacket(61, {"2", "a", "1", "true"}), 1);
    pair.doors.server->receivePacket(makePacket(53, {"x"}), 1);
    EXPECT_EQ(pair.calls(), (std::vector<std::string>{"onListTips", "onListTipsCal"}));

    // The packet has one count for both lists, so unequal lengths cannot be expressed. Lists of 3
    // and 2 would give 1 + 3 + 2 = 6 arguments, where a count of 3 requires 7.
    std::list<std::string> three{"a", "b", "c"}, two{"a", "b"};
    EXPECT_TRUE(testsupport::raises([&] { pair.settingsServer->onScaleBarList(three, two); },
                                    "scale-bar lists differ in length"));
    // The packets received above leave no trace in the server's own wire log, so an empty log
    // shows that the refused lists sent nothing, not even a partial packet.
    EXPECT_TRUE(pair.doors.server->wire.empty());
    // A new tip starts with calibration 1, the value that the calibration list sends as false.
    const ProbeTipProperties fresh;
    EXPECT_EQ(fresh.id, 0);
    EXPECT_EQ(fresh.diameter, 0.0);
    EXPECT_FALSE(fresh.bent);
    EXPECT_EQ(fresh.calibration, 1);
}

// On a real server, the settings and tip-list events reach both clients.
TEST(SettingsTipDBServices, EventsReachEveryClient)
{
    // Declared before the clients, so it is destroyed after them and the server is still there
    // while they shut down.
    ServiceServerEnd end;
    auto settingsServer = boost::make_shared<oisa::SettingsForUDoorCoder>();
    auto tipServer = boost::make_shared<oisa::TipDBForUDoorCoder>();
    // No request is sent in this test, so the request logs are handed over without keeping a
    // pointer for reading them.
    settingsServer->setCallback(boost::make_shared<SettingsRequestLog>());
    tipServer->setCallback(boost::make_shared<TipRequestLog>());
    end.add(settingsServer);
    end.add(tipServer);

    ServiceClientEnd a, b;
    auto settingsEventsA = boost::make_shared<SettingsEventLog>();
    auto settingsEventsB = boost::make_shared<SettingsEventLog>();
    auto tipEventsA = boost::make_shared<TipEventLog>();
    auto tipEventsB = boost::make_shared<TipEventLog>();
    // The tuples hold the address of each client end, so the coders are added to a and b
    // themselves; the logs are shared pointers, and their copies refer to the same objects checked
    // below.
    for (auto [client, s, t] : {std::make_tuple(&a, settingsEventsA, tipEventsA),
                                std::make_tuple(&b, settingsEventsB, tipEventsB)}) {
        auto settingsUser = boost::make_shared<oisa::UforSettingsDoorCoder>();
        auto tipUser = boost::make_shared<oisa::UforTipDBDoorCoder>();
        settingsUser->setCallback(s);
        tipUser->setCallback(t);
        // Added before join, so each client can decode both services from the moment it is
        // connected.
        client->add(settingsUser);
        client->add(tipUser);
    }
    // Both clients have to be joined before the events are sent, because an event goes to the
    // connections that exist at that time. The returned ids are not needed, since nothing here
    // addresses a single client.
    a.join(end);
    b.join(end);

    settingsServer->onSettings(OAData::SETTINGS_TIP_CALIB, "0.5 t,1; ");
    std::list<ProbeTipProperties> tips{tipOf("T1", 2, false, 0)};
    tipServer->onTipList(tips);
    // Unlike the loopback doors, real connections deliver while messages are pumped, so one wait
    // covers all four logs. The test stops here if an event is missing, as the comparisons below
    // would add nothing.
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        return settingsEventsA->calls.size() == 1 && settingsEventsB->calls.size() == 1 &&
               tipEventsA->calls.size() == 1 && tipEventsB->calls.size() == 1;
    }));
    for (auto* log : {settingsEventsA.get(), settingsEventsB.get()})
        EXPECT_EQ(log->calls, std::vector<std::string>{"onSettings 5 [0.5 t,1; ]"});
    // The tip was sent with calibration 0 but is logged with 2, because the plain tip list does
    // not carry that field.
    for (auto* log : {tipEventsA.get(), tipEventsB.get()})
        EXPECT_EQ(log->calls, std::vector<std::string>{"onTipList [{T1 2 false 2}]"});
}
