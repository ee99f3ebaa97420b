/*
 * Checks the part alignment coders over a pair of loopback doors, comparing both the bytes sent
 * and the call that comes out at the other end. Requests 210 and 211 go from the user to the
 * server, events 212 to 217 the other way. A call on one coder is encoded, carried by the doors
 * and decoded by the opposite coder into a call on its recorder. Further tests put packets
 * straight into a door or a coder to fix the argument counts, the errors and the values that are
 * tolerated.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <string>
#include <vector>

#include "comm/doortalk/PartAlignementForUDoorCoder.h"
#include "comm/doortalk/UforPartAlignementDoorCoder.h"
#include "library/processing/math/Vector.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::makePacket;

namespace {

struct AlignRequestLog : oisa::UtoPartAlignementCB, testsupport::CallLog {
    void onAbort() override { add("onAbort"); }
    void onApply(const std::string& a, const std::string& b) override { add("onApply", a, b); }
};

struct AlignEventLog : oisa::PartAlignementToUCB, testsupport::CallLog {
    void onInitView(std::list<std::string>& names, std::list<unsigned int>& counts) override
    {
        // Names are bracketed here and add brackets the whole text again, so rb1 and rb 2 with
        // counts 4 and 12 give onInitView [[rb1][rb 2] 4 12], and two empty lists give onInitView
        // [].
        std::string text;
        for (const auto& n : names) text += "[" + n + "]";
        for (unsigned c : counts) text += " " + std::to_string(c);
        add("onInitView", text);
    }
    // Both overloads arrive as message 212 and differ in the value alone, so the added word shows
    // which one the decoder chose: 10 is logged as service, 3 as action.
    void onError(PartAlignementData::Error e) override { add("onError service", e); }
    void onError(ActionError e) override { add("onError action", e); }
    void onStatusNotify(const PartAlignementData::Status& s) override { add("onStatusNotify", s); }
    void onData(const std::vector<Vector>& t, const std::vector<int>& p,
                const StatusData::CSStatus& s1, unsigned short v1, double a1, double b1,
                double c1, double d1, double e1, double f1, const StatusData::CSStatus& s2,
                unsigned short v2, double a2, double b2, double c2, double d2, double e2,
                double f2) override
    {
        // Coordinates are joined into one list, so the limits between targets are not visible: two
        // targets of three give six numbers. The properties become doubles to be printed in the
        // same braces form.
        std::vector<double> coords;
        for (const Vector& v : t)
            for (unsigned i = 0; i < v.size(); ++i) coords.push_back(v[i]);
        add("onData", coords, std::vector<double>(p.begin(), p.end()), s1, v1,
            std::vector<double>{a1, b1, c1, d1, e1, f1}, s2, v2,
            std::vector<double>{a2, b2, c2, d2, e2, f2});
    }
    void onClean3DView() override { add("onClean3DView"); }
    void onCloseView() override { add("onCloseView"); }
};

// Both coders with a recorder each, on two connected doors. What one coder sends is decoded by the
// other before the sending call returns, so no waiting is needed.
struct AlignPair {
    AlignPair()
    {
        server->setCallback(requests);
        user->setCallback(events);
        doors.server->addCoder(server, doors.server, -1);
        doors.user->addCoder(user, doors.user, -1);
    }
    // Requests come first and events after them, whatever order they happened in.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> all = requests->calls;
        all.insert(all.end(), events->calls.begin(), events->calls.end());
        return all;
    }
    testsupport::LoopbackDoors doors;
    boost::shared_ptr<oisa::PartAlignementForUDoorCoder> server =
        boost::make_shared<oisa::PartAlignementForUDoorCoder>();
    boost::shared_ptr<oisa::UforPartAlignementDoorCoder> user =
        boost::make_shared<oisa::UforPartAlignementDoorCoder>();
    boost::shared_ptr<AlignRequestLog> requests = boost::make_shared<AlignRequestLog>();
    boost::shared_ptr<AlignEventLog> events = boost::make_shared<AlignEventLog>();
};

// One message: who sends it, the exact bytes and the call expected at the other end. fromUser
// selects the door whose output is compared.
struct AlignRow {
    const char* name;
    bool fromUser;
    std::function<void(AlignPair&)> send;
    std::string wire;
    std::string call;
};

Vector alignVector(double x, double y, double z)
{
    const double v[3] = {x, y, z};
    return Vector(v, 3);
}

void sendAlignData(AlignPair& p, const std::vector<Vector>& targets, const std::vector<int>& props)
{
    // 65535 is the largest 16-bit value, and 6.000004 loses its last digit in the five decimals of
    // the wire, arriving as 6. The second group is negative, so exchanged groups would show.
    p.server->onData(targets, props, StatusData::NoCS, 65535, 1, 2, 3, 4, 5, 6.000004,
                     static_cast<StatusData::CSStatus>(2), 7, -1, -2, -3, -4, -5, -6);
}

// The two groups of sendAlignData as sent and, below, as logged; all three must be changed
// together.
const char* const kAlignGroups =
    "0,65535,1.00000,2.00000,3.00000,4.00000,5.00000,6.00000,"
    "2,7,-1.00000,-2.00000,-3.00000,-4.00000,-5.00000,-6.00000";
const char* const kAlignGroupsCall = "0 65535 {1 2 3 4 5 6} 2 7 {-1 -2 -3 -4 -5 -6}";

}  // namespace

TEST(PartAlignement, MessagesTravelBothWays)
{
    const std::vector<AlignRow> rows = {
        {"abort", true, [](AlignPair& p) { p.user->onAbort(); }, "<210>\r\n", "onAbort"},
        {"apply", true, [](AlignPair& p) { p.user->onApply("part A", "frame 2"); },
         "<211,part A,frame 2>\r\n", "onApply [part A] [frame 2]"},
        {"service error", false,
         [](AlignPair& p) { p.server->onError(PartAlignementData::AlignementError); },
         "<212,10>\r\n", "onError service 10"},
        {"action error", false, [](AlignPair& p) { p.server->onError(ActionError3); },
         "<212,3>\r\n", "onError action 3"},
        {"init", false,
         [](AlignPair& p) {
             std::list<std::string> names = {"rb1", "rb 2"};
             std::list<unsigned int> counts = {4, 12};
             p.server->onInitView(names, counts);
         },
         "<213,2,rb1,rb 2,4,12>\r\n", "onInitView [[rb1][rb 2] 4 12]"},
        {"init, empty", false,
         [](AlignPair& p) {
             std::list<std::string> names;
             std::list<unsigned int> counts;
             p.server->onInitView(names, counts);
         },
         "<213,0>\r\n", "onInitView []"},
        {"status", false,
         [](AlignPair& p) { p.server->onStatusNotify(static_cast<PartAlignementData::Status>(3)); },
         "<214,3>\r\n", "onStatusNotify 3"},
        {"data", false,
         [](AlignPair& p) {
             // Each target sends its three coordinates followed by its property, so 8 and -1 stand
             // as fourth values. 0.123456 is rounded to 0.12346, and the receiver gets the rounded
             // value.
             sendAlignData(p, {alignVector(1.5, -2, 0.123456), alignVector(0, 0, 9)}, {8, -1});
         },
         std::string("<215,2,1.50000,-2.00000,0.12346,8,0.00000,0.00000,9.00000,-1,") +
             kAlignGroups + ">\r\n",
         std::string("onData {1.5 -2 0.12346 0 0 9} {8 -1} ") + kAlignGroupsCall},
        {"data, no target", false, [](AlignPair& p) { sendAlignData(p, {}, {}); },
         std::string("<215,0,") + kAlignGroups + ">\r\n",
         std::string("onData {} {} ") + kAlignGroupsCall},
        {"clean", false, [](AlignPair& p) { p.server->onClean3DView(); }, "<216>\r\n",
         "onClean3DView"},
        {"close", false, [](AlignPair& p) { p.server->onCloseView(); }, "<217>\r\n",
         "onCloseView"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AlignPair pair;
        row.send(pair);
        const testsupport::LoopbackDoor& from = row.fromUser ? *pair.doors.user : *pair.doors.server;
        EXPECT_EQ(from.wire, std::vector<std::string>{row.wire});
        EXPECT_EQ(from.destinations, std::vector<int>{-1});
        EXPECT_EQ(pair.calls(), std::vector<std::string>{row.call});
    }
}

TEST(PartAlignement, MismatchedListsAreNotSent)
{
    AlignPair pair;
    std::list<std::string> names = {"a", "b"};
    std::list<unsigned int> counts = {1};
    EXPECT_TRUE(testsupport::raises([&] { pair.server->onInitView(names, counts); },
                                    "lRigidBodies.size() == lReflectorsCount.size()"));
    EXPECT_TRUE(testsupport::raises([&] { sendAlignData(pair, {alignVector(1, 2, 3)}, {}); },
                                    "targets.size() == properties.size()"));
    // Checked after both refusals: the sizes are compared before anything is sent.
    EXPECT_TRUE(pair.doors.server->wire.empty());
}

TEST(PartAlignement, BadPacketsAreDroppedWithTheirErrors)
{
    struct Case {
        bool toServer;
        oadi::StPacket packet;
        std::string error;
    };
    // A count of 2 needs 1 + 2 * 2 = 5 arguments: the cases give 4 and 6. A count of 0 allows the
    // count alone.
    const std::string init = "pLArgs->size() == 1 + 2 * nSize";
    // One target needs 17 + 4 = 21 arguments. The two groups supply 16, so heads of 4 and 6 give
    // 20 and 22, while the short packet of 3 fails the minimum of 17 first.
    const std::string data = "pLArgs->size() == 17 + 4 * nSize";
    const std::vector<std::string> groups = {"0", "1", "1", "2", "3", "4", "5", "6",
                                             "0", "1", "1", "2", "3", "4", "5", "6"};
    auto dataPacket = [&](std::vector<std::string> head) {
        oadi::StPacket p(215);
        for (const auto& a : head) p.addArg(a);
        for (const auto& a : groups) p.addArg(a);
        return p;
    };
    const std::vector<Case> cases = {
        {true, makePacket(211, {"a"}), "pLArgs->size() == 2"},
        {false, makePacket(212), "pLArgs->size() >= 1"},
        {false, makePacket(213), "pLArgs->size() >= 1"},
        {false, makePacket(213, {"2", "a", "b", "1"}), init},
        {false, makePacket(213, {"2", "a", "b", "1", "2", "3"}), init},
        {false, makePacket(213, {"0", "a"}), init},
        {false, makePacket(214), "pLArgs->size() == 1"},
        {false, dataPacket({"1", "1", "2", "3"}), data},
        {false, dataPacket({"1", "1", "2", "3", "4", "5"}), data},
        {false, makePacket(215, {"0", "1", "2"}), "pLArgs->size() >= 17"},
        {false, makePacket(216, {"x"}), "pLArgs->size() == 0"},
        {false, makePacket(217, {"x"}), "pLArgs->size() == 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error + " for " + std::to_string(c.packet.getMsgId()));
        AlignPair pair;
        LogCapture log("Oadi");
        oadi::CommDoor& door = c.toServer ? static_cast<oadi::CommDoor&>(*pair.doors.server)
                                          : *pair.doors.user;
        door.receivePacket(c.packet, 1);
        // The door reports the failure as an error in the log and does not throw.
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "received Message could not be decoded : " +
                                std::to_string(c.packet.getMsgId()) + " because " + c.error));
        EXPECT_TRUE(pair.calls().empty());
        // A valid packet on the same door still gets through after the bad one; 210 is a request
        // and 217 an event.
        door.receivePacket(c.toServer ? makePacket(210) : makePacket(217), 1);
        EXPECT_EQ(pair.calls().size(), 1u);
    }
}

// Error values outside 0 to 4 and 10 call nothing; 210 ignores arguments;
// 16-bit values keep their low bits; a negative count is an empty list.
TEST(PartAlignement, LenientValues)
{
    AlignPair pair;
    for (const char* v : {"5", "7", "9", "11", "-1"})
        pair.doors.user->receivePacket(makePacket(212, {v}), 0);
    // The extra argument is tolerated, since 212 asks for at least one.
    pair.doors.user->receivePacket(makePacket(212, {"0", "extra"}), 0);
    pair.doors.server->receivePacket(makePacket(210, {"x"}), 1);
    // The negative count is taken as 0, so one argument is the right size.
    pair.doors.user->receivePacket(makePacket(213, {"-2"}), 0);
    // Seventeen arguments fit the count of -1 taken as 0. 65537 is 65536 + 1, so its low 16 bits
    // give 1.
    pair.doors.user->receivePacket(
        makePacket(215, {"-1", "3", "65537", "1", "2", "3", "4", "5", "6", "1", "0", "0", "0",
                         "0", "0", "0", "0"}),
        0);
    // onAbort stands first though it was sent after the error, because calls() lists requests
    // before events.
    EXPECT_EQ(pair.calls(),
              (std::vector<std::string>{"onAbort", "onError action 0", "onInitView []",
                                        "onData {} {} 3 1 {1 2 3 4 5 6} 1 0 {0 0 0 0 0 0}"}));
    for (int id = 0; id < 1000; ++id) {
        EXPECT_EQ(pair.server->handled(id), id == 210 || id == 211) << id;
        EXPECT_EQ(pair.user->handled(id), id >= 212 && id <= 217) << id;
    }
    // Called directly, a coder throws for an id of the other direction; the double space is part
    // of the message.
    EXPECT_TRUE(testsupport::raises([&] { pair.server->receivePacket(makePacket(212), 1); },
                                    "Bad PartAlignementForUDoorCoder::Packet Message Id  212"));
    EXPECT_TRUE(testsupport::raises([&] { pair.user->receivePacket(makePacket(211), 0); },
                                    "Bad UforPartAlignementDoorCoder::Packet Message Id  211"));
}
