/*
 * Checks that the two tracking coders turn calls into numbered text messages and back, and how
 * they treat bad input. A TrackingPair joins a server coder and a user coder through loopback
 * doors: a call on one coder is written to its door's wire list and has reached the other side's
 * log by the time the call returns, so no waiting is needed. A table drives the regular messages
 * and compares both the wire text and the resulting call. Other tests hand packets straight to a
 * door or a coder, to reach input that the sending side would not produce.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <string>
#include <vector>

#include "comm/doortalk/TargetsTrackingForUDoorCoder.h"
#include "comm/doortalk/UforTargetsTrackingDoorCoder.h"
#include "library/processing/math/Vector.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::makePacket;

namespace {

std::vector<double> trackedValues(const Vector& v)
{
    std::vector<double> out;
    for (unsigned i = 0; i < v.size(); ++i) out.push_back(v[i]);
    return out;
}

// Stands in as the server side's handler. An entry is the method name followed by its arguments,
// with strings in square brackets and number lists in braces, and the expected texts in the tests
// depend on that form.
struct TrackingRequestLog : oisa::UtoTargetsTrackingCB, testsupport::CallLog {
    void onAbort() override { add("onAbort"); }
    void onFileRecord(const std::string& p) override { add("onFileRecord", p); }
    void onFilePause() override { add("onFilePause"); }
    void onFileStop(bool b) override { add("onFileStop", b); }
    void onIsRecordAllowed() override { add("onIsRecordAllowed"); }
    void onTrigModeChangeConfirm(const bool& c, const bool& t) override
    {
        add("onTrigModeChangeConfirm", c, t);
    }
    void onSetSettings(const std::string& s) override { add("onSetSettings", s); }
    void onAddTarget() override { add("onAddTarget"); }
    void onAddAllTargets() override { add("onAddAllTargets"); }
    void onDelTarget() override { add("onDelTarget"); }
    void onSelectTarget(const double* const c) override
    {
        // The pointer carries no length, so this relies on three readable doubles. They are copied
        // at once, which keeps the entry independent of the sender's buffer.
        add("onSelectTarget", std::vector<double>(c, c + 3));
    }
    void onSelectTarget(int id) override { add("onSelectTarget", id); }
};

struct TrackingEventLog : oisa::TargetsTrackingToUCB, testsupport::CallLog {
    void onTargets(bool f, const Vector& tip, const Vector& dir, const std::vector<Vector>& t,
                   const std::vector<int>& props, const std::vector<int>& ids, int sel, int selId,
                   const Vector& selCoords, std::vector<double> transf) override
    {
        // Flattens the targets into one run of x, y, z values, so (10, 20, 30) and (0.5, 0, -1)
        // are logged as {10 20 30 0.5 0 -1}.
        std::vector<double> coords;
        for (const Vector& v : t) {
            const auto xyz = trackedValues(v);
            coords.insert(coords.end(), xyz.begin(), xyz.end());
        }
        // The integer lists are copied into vectors of double so that they are logged in the same
        // braces form as the coordinates.
        add("onTargets", f, trackedValues(tip), trackedValues(dir), coords,
            std::vector<double>(props.begin(), props.end()),
            std::vector<double>(ids.begin(), ids.end()), sel, selId, trackedValues(selCoords),
            transf);
    }
    void onUpdateTargetsList(const std::vector<std::string>& names) override
    {
        // Brackets around each name keep empty names and names with spaces apart. The names t1, "t
        // 2" and an empty one give [t1][t 2][], and the log adds its own outer pair; an empty list
        // leaves just that outer pair.
        std::string text;
        for (const auto& n : names) text += "[" + n + "]";
        add("onUpdateTargetsList", text);
    }
    void onUpdateSettings(const std::string& s) override { add("onUpdateSettings", s); }
    void onStatusNotify(const TargetsTrackingData::Status& s) override { add("onStatusNotify", s); }
    void onClean3DView() override { add("onClean3DView"); }
    void onInitView() override { add("onInitView"); }
    void onError(ActionError e) override { add("onError", e); }
    void onProbeAct(int b) override { add("onProbeAct", b); }
    void onWarnBadSearchRaduisSetting(double d, int id) override
    {
        add("onWarnBadSearchRaduisSetting", d, id);
    }
    void onReflectorAdded(const bool& a, const double& d) override { add("onReflectorAdded", a, d); }
    void onTrigModeChanging(const bool& t) override { add("onTrigModeChanging", t); }
    void onTrigModeChanged(const bool& t) override { add("onTrigModeChanged", t); }
    void onRecordAllow() override { add("onRecordAllow"); }
    void onRecordNotAllow(double d, int id) override { add("onRecordNotAllow", d, id); }
    void onRecordConfirmation(int r) override { add("onRecordConfirmation", r); }
    void onRecordFileConfirmation(int r) override { add("onRecordFileConfirmation", r); }
    void onMsgTrigModeChanging(const int& r) override { add("onMsgTrigModeChanging", r); }
    void onMsgTrigModeChanged(const int& r) override { add("onMsgTrigModeChanged", r); }
};

struct TrackingPair {
    TrackingPair()
    {
        server->setCallback(requests);
        user->setCallback(events);
        doors.server->addCoder(server, doors.server, -1);
        doors.user->addCoder(user, doors.user, -1);
    }
    // Requests come first and events second, whatever order they happened in, so an expected list
    // must name the server handler's calls ahead of the user handler's. Joining both logs also
    // exposes a stray call on the side that should have stayed silent.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> all = requests->calls;
        all.insert(all.end(), events->calls.begin(), events->calls.end());
        return all;
    }
    testsupport::LoopbackDoors doors;
    boost::shared_ptr<oisa::TargetsTrackingForUDoorCoder> server =
        boost::make_shared<oisa::TargetsTrackingForUDoorCoder>();
    boost::shared_ptr<oisa::UforTargetsTrackingDoorCoder> user =
        boost::make_shared<oisa::UforTargetsTrackingDoorCoder>();
    boost::shared_ptr<TrackingRequestLog> requests = boost::make_shared<TrackingRequestLog>();
    boost::shared_ptr<TrackingEventLog> events = boost::make_shared<TrackingEventLog>();
};

// One message in one direction. send is a function that takes the pair because each row runs on a
// pair of its own; wire is the full text with its closing line break, and call is the single log
// entry expected at the far side.
struct TrackingRow {
    const char* name;
    // Picks the door whose wire is checked: the user's when true, the server's when false.
    bool fromUser;
    std::function<void(TrackingPair&)> send;
    std::string wire;
    std::string call;
};

Vector trackedVector(double x, double y, double z)
{
    const double v[3] = {x, y, z};
    return Vector(v, 3);
}

// These values travel with six decimals and a three-digit exponent, so 1000 becomes 1.000000e+003.
// The small 1e-7 survives this way, while the five fixed decimals used for target coordinates
// would turn it into 0.00000. The wire and call texts below must change together with this list.
const std::vector<double> kTrackingTransf = {1.5, -0.25, 1000, 0, 1e-7, -3};
const char* const kTrackingTransfWire =
    "1.500000e+000,-2.500000e-001,1.000000e+003,0.000000e+000,1.000000e-007,-3.000000e+000";
const char* const kTrackingTransfCall = "{1.5 -0.25 1000 0 1e-07 -3}";

// Sends a target list with a fixed tip, direction and selection. The three lists and the transform
// come from the caller, so their sizes can be made to disagree. The selection's -3.000004 does not
// survive five decimals: it is sent as -3.00000 and logged as -3.
void sendTracked(TrackingPair& p, const std::vector<Vector>& targets, const std::vector<int>& props,
                 const std::vector<int>& ids, std::vector<double> transf = kTrackingTransf)
{
    p.server->onTargets(true, trackedVector(1, 2, 3), trackedVector(0, 0.6, 0.8), targets, props,
                        ids, 1, 42, trackedVector(-1, -2, -3.000004), std::move(transf));
}

}  // namespace

TEST(TargetsTracking, MessagesTravelBothWays)
{
    // Each wire text starts with the message id. Message 188 carries no argument, yet the handler
    // gets onFileStop true, so the value is filled in on receipt. In 196 the names follow their
    // count, and an empty last name shows only as the trailing comma in <196,3,t1,t 2,>. In 199
    // the distance has three decimals, so 2.0005 arrives as 2.001.
    const std::vector<TrackingRow> rows = {
        {"abort", true, [](TrackingPair& p) { p.user->onAbort(); }, "<180>\r\n", "onAbort"},
        {"add", true, [](TrackingPair& p) { p.user->onAddTarget(); }, "<181>\r\n", "onAddTarget"},
        {"add all", true, [](TrackingPair& p) { p.user->onAddAllTargets(); }, "<182>\r\n",
         "onAddAllTargets"},
        {"delete", true, [](TrackingPair& p) { p.user->onDelTarget(); }, "<183>\r\n",
         "onDelTarget"},
        {"select id", true, [](TrackingPair& p) { p.user->onSelectTarget(17); }, "<184,17>\r\n",
         "onSelectTarget 17"},
        {"select coord", true,
         [](TrackingPair& p) {
             // A selected coordinate travels with three decimals and the receiver sees the rounded
             // number: 300.1236 arrives as 300.124, and 1.0004 is sent as 1.000 and logged as 1.
             const double c[3] = {1.0004, -2.5, 300.1236};
             p.user->onSelectTarget(c);
         },
         "<185,1.000,-2.500,300.124>\r\n", "onSelectTarget {1 -2.5 300.124}"},
        {"record", true, [](TrackingPair& p) { p.user->onFileRecord("C:\\rec\\a.txt"); },
         "<186,C:\\rec\\a.txt>\r\n", "onFileRecord [C:\\rec\\a.txt]"},
        {"pause", true, [](TrackingPair& p) { p.user->onFilePause(); }, "<187>\r\n",
         "onFilePause"},
        {"stop", true, [](TrackingPair& p) { p.user->onFileStop(); }, "<188>\r\n",
         "onFileStop true"},
        {"settings", true, [](TrackingPair& p) { p.user->onSetSettings("r=5;n=2"); },
         "<189,r=5;n=2>\r\n", "onSetSettings [r=5;n=2]"},
        {"allowed?", true, [](TrackingPair& p) { p.user->onIsRecordAllowed(); }, "<191>\r\n",
         "onIsRecordAllowed"},
        {"trig confirm", true, [](TrackingPair& p) { p.user->onTrigModeChangeConfirm(true, false); },
         "<192,true,false>\r\n", "onTrigModeChangeConfirm true false"},
        {"init", false, [](TrackingPair& p) { p.server->onInitView(); }, "<193>\r\n", "onInitView"},
        {"status", false,
         [](TrackingPair& p) { p.server->onStatusNotify(static_cast<TargetsTrackingData::Status>(4)); },
         "<194,4>\r\n", "onStatusNotify 4"},
        {"targets", false,
         [](TrackingPair& p) {
             // Tip and direction are interleaved on the wire: 1, 0, 2, 0.6, 3, 0.8. Then comes the
             // count 2, and for each target its three coordinates, its property and its id, so the
             // first one reads 10, 20, 30, 3, 7. Selection index, selection id, selected
             // coordinates and the six transform values close the message.
             sendTracked(p, {trackedVector(10, 20, 30), trackedVector(0.5, 0, -1)}, {3, 0}, {7, 8});
         },
         std::string("<195,true,1.00000,0.00000,2.00000,0.60000,3.00000,0.80000,2,"
                     "10.00000,20.00000,30.00000,3,7,0.50000,0.00000,-1.00000,0,8,"
                     "1,42,-1.00000,-2.00000,-3.00000,") +
             kTrackingTransfWire + ">\r\n",
         std::string("onTargets true {1 2 3} {0 0.6 0.8} {10 20 30 0.5 0 -1} {3 0} {7 8} 1 42 "
                     "{-1 -2 -3} ") +
             kTrackingTransfCall},
        {"no targets", false, [](TrackingPair& p) { sendTracked(p, {}, {}, {}); },
         std::string("<195,true,1.00000,0.00000,2.00000,0.60000,3.00000,0.80000,0,"
                     "1,42,-1.00000,-2.00000,-3.00000,") +
             kTrackingTransfWire + ">\r\n",
         std::string("onTargets true {1 2 3} {0 0.6 0.8} {} {} {} 1 42 {-1 -2 -3} ") +
             kTrackingTransfCall},
        {"list", false, [](TrackingPair& p) { p.server->onUpdateTargetsList({"t1", "t 2", ""}); },
         "<196,3,t1,t 2,>\r\n", "onUpdateTargetsList [[t1][t 2][]]"},
        {"update settings", false, [](TrackingPair& p) { p.server->onUpdateSettings("x"); },
         "<197,x>\r\n", "onUpdateSettings [x]"},
        {"clean", false, [](TrackingPair& p) { p.server->onClean3DView(); }, "<198>\r\n",
         "onClean3DView"},
        {"radius", false, [](TrackingPair& p) { p.server->onWarnBadSearchRaduisSetting(2.0005, 9); },
         "<199,2.001,9>\r\n", "onWarnBadSearchRaduisSetting 2.001 9"},
        {"added", false, [](TrackingPair& p) { p.server->onReflectorAdded(true, 0.25); },
         "<200,true,0.250>\r\n", "onReflectorAdded true 0.25"},
        {"probe act", false, [](TrackingPair& p) { p.server->onProbeAct(2); }, "<202,2>\r\n",
         "onProbeAct 2"},
        {"record allow", false, [](TrackingPair& p) { p.server->onRecordAllow(); }, "<203>\r\n",
         "onRecordAllow"},
        {"record not allow", false, [](TrackingPair& p) { p.server->onRecordNotAllow(-1.5, -1); },
         "<204,-1.500,-1>\r\n", "onRecordNotAllow -1.5 -1"},
        {"trig changing", false, [](TrackingPair& p) { p.server->onTrigModeChanging(true); },
         "<205,true>\r\n", "onTrigModeChanging true"},
        {"trig changed", false, [](TrackingPair& p) { p.server->onTrigModeChanged(false); },
         "<206,false>\r\n", "onTrigModeChanged false"},
        {"error", false, [](TrackingPair& p) { p.server->onError(ActionError2); }, "<207,2>\r\n",
         "onError 2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh pair per row keeps earlier rows out of the wire list and the logs.
        TrackingPair pair;
        row.send(pair);
        const testsupport::LoopbackDoor& from = row.fromUser ? *pair.doors.user : *pair.doors.server;
        // Comparing with a list of one element also rules out a second message. The destination
        // checked next is the -1 that was passed to addCoder.
        EXPECT_EQ(from.wire, std::vector<std::string>{row.wire});
        EXPECT_EQ(from.destinations, std::vector<int>{-1});
        EXPECT_EQ(pair.calls(), std::vector<std::string>{row.call});
    }
}

// The user side's own answers reach its handler and send nothing; the
// interface's onFileStop(bool) sends nothing either.
TEST(TargetsTracking, LocalAnswersAndTheInterfaceStop)
{
    TrackingPair pair;
    pair.user->onRecordConfirmation(1);
    pair.user->onRecordFileConfirmation(-2);
    pair.user->onMsgTrigModeChanging(3);
    pair.user->onMsgTrigModeChanged(4);
    // Called through the interface type to reach the version that takes a bool; the call without
    // an argument in the table above is the one that sends 188.
    static_cast<oisa::UtoTargetsTrackingCB&>(*pair.user).onFileStop(false);
    EXPECT_TRUE(pair.doors.user->wire.empty());
    EXPECT_EQ(pair.calls(),
              (std::vector<std::string>{"onRecordConfirmation 1", "onRecordFileConfirmation -2",
                                        "onMsgTrigModeChanging 3", "onMsgTrigModeChanged 4"}));
}

TEST(TargetsTracking, BadTargetListsAreNotSent)
{
    TrackingPair pair;
    const std::string prefix = "TargetsTrackingForUDoorCoder::onTargets : ";
    // One target with one id but no property, so only the property count is wrong and the error
    // has to name it. The next check swaps the two.
    EXPECT_TRUE(testsupport::raises([&] { sendTracked(pair, {trackedVector(1, 2, 3)}, {}, {1}); },
                                    prefix + "vTargets and vTargetProp are not same size"));
    EXPECT_TRUE(testsupport::raises([&] { sendTracked(pair, {trackedVector(1, 2, 3)}, {1}, {}); },
                                    prefix + "vTargets and vTargetIds are not same size"));
    // With all three lists empty their sizes agree, which leaves the transform as the only fault.
    // The sizes 5 and 7 sit on either side of the required six.
    for (std::size_t n : {5u, 7u})
        EXPECT_TRUE(testsupport::raises(
            [&] { sendTracked(pair, {}, {}, {}, std::vector<double>(n, 0.0)); },
            prefix + "vRefToSensorTransf is not the right size " + std::to_string(n)));
    // All four refusals must come before anything is written, so no partial message goes out.
    EXPECT_TRUE(pair.doors.server->wire.empty());
}

TEST(TargetsTracking, BadPacketsAreDroppedWithTheirErrors)
{
    struct Case {
        bool toServer;
        oadi::StPacket packet;
        // The text of the condition that failed, as it appears in the log entry after "because".
        std::string error;
    };
    // Builds a 195 packet from the given leading arguments, padded with tail zeros, so that the
    // total can be set one off the required number.
    auto targets = [](std::vector<std::string> head, std::size_t tail) {
        oadi::StPacket p(195);
        for (const auto& a : head) p.addArg(a);
        for (std::size_t i = 0; i < tail; ++i) p.addArg(std::string("0"));
        return p;
    };
    const std::vector<std::string> tip = {"true", "0", "0", "0", "0", "0", "0"};
    // Adds the announced count and the per-target arguments to the seven of tip. For
    // withCount("1", 5) that makes 7 + 1 + 5 = 13, and a tail of 11 would complete the 24 needed.
    auto withCount = [&](const char* n, std::size_t elements) {
        std::vector<std::string> head = tip;
        head.push_back(n);
        for (std::size_t i = 0; i < elements; ++i) head.push_back("1");
        return head;
    };
    // The 19 fixed arguments are the flag, six for tip and direction, the count, five for the
    // selection and six for the transform. Each target adds five more.
    const std::string list = "pLArgs->size() == 19 + 5 * nSize";
    const std::string names = "pLArgs->size() == 1 + nSize";
    // The lower bounds for 195 and 196 guard the count itself, which is the eighth argument of 195
    // and the first of 196. Once it is there, the exact size must match: a 196 that announces two
    // names needs three arguments, so both two and four are refused. An empty 195 list with a tail
    // of 10 has 18 arguments where 19 are needed.
    const std::vector<Case> cases = {
        {true, makePacket(181, {"x"}), "pLArgs->size() == 0"},
        {true, makePacket(183, {"x"}), "pLArgs->size() == 0"},
        {true, makePacket(191, {"x"}), "pLArgs->size() == 0"},
        {true, makePacket(184), "pLArgs->size() == 1"},
        {true, makePacket(185, {"1", "2"}), "pLArgs->size() == 3"},
        {true, makePacket(186), "pLArgs->size() == 1"},
        {true, makePacket(189, {"a", "b"}), "pLArgs->size() == 1"},
        {true, makePacket(192, {"true"}), "pLArgs->size() == 2"},
        {false, makePacket(193, {"x"}), "pLArgs->size() == 0"},
        {false, makePacket(195, {"true", "0", "0", "0", "0", "0", "0"}), "pLArgs->size() >= 8"},
        // One target announced: 24 arguments, one short and one long.
        {false, targets(withCount("1", 5), 10), list},
        {false, targets(withCount("1", 5), 12), list},
        {false, targets(withCount("0", 0), 10), list},
        {false, makePacket(196), "pLArgs->size() >= 1"},
        {false, makePacket(196, {"2", "a"}), names},
        {false, makePacket(196, {"2", "a", "b", "c"}), names},
        {false, makePacket(199, {"1"}), "pLArgs->size() == 2"},
        {false, makePacket(200, {"true"}), "pLArgs->size() == 2"},
        {false, makePacket(207), "pLArgs->size() == 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error + " for " + std::to_string(c.packet.getMsgId()));
        TrackingPair pair;
        // Must exist before the packet is received, since the error is logged during that call.
        LogCapture log("Oadi");
        oadi::CommDoor& door = c.toServer ? static_cast<oadi::CommDoor&>(*pair.doors.server)
                                          : *pair.doors.user;
        // Through a door, a decoding failure ends up as a log entry and does not reach the caller
        // as an exception.
        door.receivePacket(c.packet, 1);
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "received Message could not be decoded : " +
                                std::to_string(c.packet.getMsgId()) + " because " + c.error));
        EXPECT_TRUE(pair.calls().empty());
        // A valid packet without arguments follows on the same door. Exactly one entry shows that
        // the bad packet neither reached a handler nor blocked the next one.
        door.receivePacket(c.toServer ? makePacket(180) : makePacket(203), 1);
        EXPECT_EQ(pair.calls().size(), 1u);
    }
}

// Arguments of 180, 182, 187 and 188 are ignored; any boolean text but
// "true" is false; a negative count is an empty list.
TEST(TargetsTracking, LenientValues)
{
    TrackingPair pair;
    oadi::CommDoor& server = *pair.doors.server;
    server.receivePacket(makePacket(180, {"x"}), 1);
    server.receivePacket(makePacket(182, {"x"}), 1);
    server.receivePacket(makePacket(187, {"x"}), 1);
    // The argument says false, but the handler is still told true.
    server.receivePacket(makePacket(188, {"false"}), 1);
    // The match is exact and case-sensitive: neither "1" nor "TRUE" counts as true.
    server.receivePacket(makePacket(192, {"1", "TRUE"}), 1);
    oadi::CommDoor& user = *pair.doors.user;
    user.receivePacket(makePacket(200, {"yes", "1"}), 0);
    // Taken literally, -4 could never satisfy the size rule 1 + nSize, yet the packet is accepted
    // and gives an empty list.
    user.receivePacket(makePacket(196, {"-4"}), 0);
    EXPECT_EQ(pair.calls(),
              (std::vector<std::string>{"onAbort", "onAddAllTargets", "onFilePause",
                                        "onFileStop true", "onTrigModeChangeConfirm false false",
                                        "onReflectorAdded false 1", "onUpdateTargetsList []"}));
    // The two sets do not overlap, and 190 and 201 belong to neither, although they lie inside the
    // ranges.
    const std::vector<int> serverIds = {180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 191, 192};
    const std::vector<int> userIds = {193, 194, 195, 196, 197, 198, 199,
                                      200, 202, 203, 204, 205, 206, 207};
    // Going well past the known ids shows that neither coder claims a message outside its own
    // list.
    for (int id = 0; id < 1000; ++id) {
        EXPECT_EQ(pair.server->handled(id),
                  std::find(serverIds.begin(), serverIds.end(), id) != serverIds.end())
            << id;
        EXPECT_EQ(pair.user->handled(id),
                  std::find(userIds.begin(), userIds.end(), id) != userIds.end())
            << id;
    }
    // Here the packet goes straight to the coder, not through a door, so an unknown id raises an
    // error that the caller sees.
    EXPECT_TRUE(testsupport::raises([&] { pair.server->receivePacket(makePacket(190), 1); },
                                    "Bad TargetsTrackingForUDoorCoder::Packet Message Id  190"));
    EXPECT_TRUE(testsupport::raises([&] { pair.user->receivePacket(makePacket(201), 0); },
                                    "Bad UforTargetsTrackingDoorCoder::Packet Message Id  201"));
}
