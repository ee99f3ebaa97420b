/*
 * Covers the body database, body editing and reference-frame services, each as a pair of coders
 * for the server and the user side. Some tests call a method on one coder, compare the bytes on
 * its door and then the call logged at the far end; others push packets into a door and look for
 * the error in the Oadi log. Ids 100 to 109 belong to the database, 110 to 115 and 120 to 122 to
 * the two reference-frame services and 130 to 143 to editing. Bodies are compared through the text
 * of describeRb, and one record layout serves four messages.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/RBEditForUDoorCoder.h"
#include "comm/doortalk/RFDetectorForUDoorCoder.h"
#include "comm/doortalk/RFExtendForUDoorCoder.h"
#include "comm/doortalk/StiffsetDBForUDoorCoder.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "comm/doortalk/UforRFDetectorDoorCoder.h"
#include "comm/doortalk/UforRFExtendDoorCoder.h"
#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "library/processing/math/MatrixTH.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/ServiceRecorders.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::makePacket;
using testsupport::describeRb;
using testsupport::DBEventLog;

namespace {

// Reads three components of each vector without checking the size, so shorter vectors must not be
// passed. One vector 0.5, 0, -1 gives {(0.5 0 -1)} and an empty list gives {}.
std::string rbVectorsText(const std::vector<Vector>& vs)
{
    std::ostringstream os;
    for (const auto& v : vs) os << "(" << v[0] << " " << v[1] << " " << v[2] << ")";
    return "{" + os.str() + "}";
}

Vector rbVector(double x, double y, double z)
{
    const double v[3] = {x, y, z};
    return Vector(v, 3);
}

// Three targets: position only, with normal, with normal and angle.
Rb::Stiffset threeTargets(const std::string& id)
{
    Rb::Stiffset rb;
    rb.setId(id);
    // Inserted as 7, 3, 5, while the record below lists 3, 5, 7: the encoder writes targets by
    // ascending id, not in the order of insertion.
    rb.insertTarget(7, 1.5, 2.25, -3, 1, 0, 0, 45.5);
    rb.insertTarget(3, 1, 2, 3);
    rb.insertTarget(5, 0.5, 0, -1, 0, 0, 1);
    return rb;
}
// What follows the body's id on the wire: the number of targets, then for each one its id, a flag
// for the normal, a flag for the angle, the position, and the normal and angle if flagged. The
// targets take 6, 9 and 10 arguments, which with the count makes 26. It must match threeTargets.
const char* const kThreeTargetsRecord =
    "3,3,false,false,1.00000,2.00000,3.00000,5,true,false,0.50000,0.00000,-1.00000,0.00000,"
    "0.00000,1.00000,7,true,true,1.50000,2.25000,-3.00000,1.00000,0.00000,0.00000,45.50000";

struct DBRequestLog : oisa::UtoStiffsetDBCB, testsupport::CallLog {
    void onListRigidBodies() override { add("onListRigidBodies"); }
    void onCopyStiffset(const std::string& i, const std::string& s, bool r) override
    {
        add("onCopyStiffset", i, s, r);
    }
    void onDelStiffset(const std::string& i) override { add("onDelStiffset", i); }
    void onExportStiffset(const std::string& i, const std::string& p) override
    {
        add("onExportStiffset", i, p);
    }
    void onGetStiffset(const std::string& i) override { add("onGetStiffset", i); }
    void onSetStiffset(const std::string& i, const Rb::Stiffset& rb) override
    {
        add("onSetStiffset", i, describeRb(rb));
    }
};

struct EditRequestLog : oisa::UtoRBEditCB, testsupport::CallLog {
    void onRBId(std::string i) override { add("onRBId", i); }
    void onSave(Rb::Stiffset& rb) override { add("onSave", describeRb(rb)); }
    void onAbort() override { add("onAbort"); }
    void onStatus(RBEditData::Status s) override { add("onStatus", s); }
    void onImportReflectors(std::string p) override { add("onImportReflectors", p); }
    void onAddTarget(const double* p) override { add("onAddTarget", p[0], p[1], p[2]); }
    void onDelTarget(int t) override { add("onDelTarget", t); }
};

struct EditEventLog : oisa::RBEditToUCB, testsupport::CallLog {
    void onTargets(bool d, const double* p, const double* q, const std::vector<Vector>& t,
                   const std::vector<unsigned short>& s) override
    {
        // Each state is closed by a semicolon, so 7 and 65535 give 7;65535; and an empty list
        // gives an empty text. States are kept apart from the positions, which go through
        // rbVectorsText.
        std::ostringstream os;
        for (unsigned short v : s) os << v << ";";
        add("onTargets", d, p[0], p[1], p[2], q[0], q[1], q[2], rbVectorsText(t), os.str());
    }
    void onError(RBEditData::Error e) override { add("onError", e); }
    void onProbeAct(int a) override { add("onProbeAct", a); }
    void onSetRB(const Rb::Stiffset& rb) override { add("onSetRB", describeRb(rb)); }
    void onSaved(std::string i, int n) override { add("onSaved", i, n); }
    void onImportReflectors(const std::vector<Vector>& r) override
    {
        add("onImportReflectors", rbVectorsText(r));
    }
    void onRefToSensorTransf(const MatrixTH& m) override
    {
        std::ostringstream os;
        // Logs the size and the fourth column, so the matrix needs four rows and four columns. A
        // translation of 10, -20, 30.5 gives 4x4:10,-20,30.5,1. The rotation part is not in this
        // text; the wire comparison covers it.
        os << m.getNbRow() << "x" << m.getNbCol() << ":" << m[0][3] << "," << m[1][3] << ","
           << m[2][3] << "," << m[3][3];
        add("onRefToSensorTransf", os.str());
    }
};

// Takes both directions in one list, so the order of requests and events among each other can be
// compared. The word detector tells these calls from those of RFExtendLog, which has methods of
// the same names.
struct RFDetectorLog : oisa::UtoRFDetectorCB, oisa::RFDetectorToUCB, testsupport::CallLog {
    void onAbort() override { add("detector onAbort"); }
    void onRetry() override { add("detector onRetry"); }
    void onProgress(int p, bool d) override { add("detector onProgress", p, d); }
    void onDone() override { add("detector onDone"); }
    void onFailed() override { add("detector onFailed"); }
    void onCancelled() override { add("detector onCancelled"); }
};

struct RFExtendLog : oisa::UtoRFExtendCB, oisa::RFExtendToUCB, testsupport::CallLog {
    void onAbort() override { add("extend onAbort"); }
    void onRetry() override { add("extend onRetry"); }
    void onMoved() override { add("extend onMoved"); }
    void onProgress(bool f, int p, bool d) override { add("extend onProgress", f, p, d); }
    void onMovePlease() override { add("extend onMovePlease"); }
    void onDone() override { add("extend onDone"); }
    void onFailed() override { add("extend onFailed"); }
    void onCancelled() override { add("extend onCancelled"); }
};

// The database and editing services on one pair of loopback doors.
struct RigidBodyPair {
    // Each door carries two coders. Their ids do not overlap (100 to 105 and 130 to 136 on the
    // server door, 106 to 109 and 137 to 143 on the user door), so the order of adding makes no
    // difference here, unlike for the reference-frame services.
    RigidBodyPair()
    {
        dbServer->setCallback(dbRequests);
        dbUser->setCallback(dbEvents);
        editServer->setCallback(editRequests);
        editUser->setCallback(editEvents);
        doors.server->addCoder(dbServer, doors.server, -1);
        doors.server->addCoder(editServer, doors.server, -1);
        doors.user->addCoder(dbUser, doors.user, -1);
        doors.user->addCoder(editUser, doors.user, -1);
    }
    // Joins the logs in a fixed order: database requests, database events, editing requests,
    // editing events. It says nothing about when the calls happened, so expectations must follow
    // this order.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> all;
        const testsupport::CallLog* logs[] = {dbRequests.get(), dbEvents.get(),
                                              editRequests.get(), editEvents.get()};
        for (const auto* log : logs) all.insert(all.end(), log->calls.begin(), log->calls.end());
        return all;
    }
    testsupport::LoopbackDoors doors;
    boost::shared_ptr<oisa::StiffsetDBForUDoorCoder> dbServer =
        boost::make_shared<oisa::StiffsetDBForUDoorCoder>();
    boost::shared_ptr<oisa::UforStiffsetDBDoorCoder> dbUser =
        boost::make_shared<oisa::UforStiffsetDBDoorCoder>();
    boost::shared_ptr<oisa::RBEditForUDoorCoder> editServer =
        boost::make_shared<oisa::RBEditForUDoorCoder>();
    boost::shared_ptr<oisa::UforRBEditDoorCoder> editUser =
        boost::make_shared<oisa::UforRBEditDoorCoder>();
    boost::shared_ptr<DBRequestLog> dbRequests = boost::make_shared<DBRequestLog>();
    boost::shared_ptr<DBEventLog> dbEvents = boost::make_shared<DBEventLog>();
    boost::shared_ptr<EditRequestLog> editRequests = boost::make_shared<EditRequestLog>();
    boost::shared_ptr<EditEventLog> editEvents = boost::make_shared<EditEventLog>();
};

// fromUser names the side that sends, and so the door whose bytes are compared; call is the text
// expected from the recorder at the other side.
struct RigidBodyRow {
    const char* name;
    bool fromUser;
    std::function<void(RigidBodyPair&)> send;
    std::string wire;
    std::string call;
};

}  // namespace

// Bodies of 0, 1 and 12 targets, with and without normal and angle, travel
// through every record message and equal the original.
TEST(RigidBodyRecord, RoundTripsThroughEveryRecordMessage)
{
    std::vector<Rb::Stiffset> bodies(3);
    bodies[0].setId("empty");
    bodies[1].setId("one");
    bodies[1].insertTarget(4, -1.25, 0.5, 1000.125, 0, 1, 0, -30.5);
    bodies[2].setId("twelve");
    for (int t = 12; t >= 1; --t) {
        // The coordinates are whole numbers or multiples of a half or a quarter, which five
        // decimals carry exactly; a value with more digits would come back rounded and the
        // descriptions could differ.
        const double x = t * 1.5, y = -t * 0.25, z = t * t;
        // The remainder selects the kind of target: 12 gets a position alone, 10 adds a normal, 11
        // adds a normal and the angle 115.5.
        if (t % 3 == 0)
            bodies[2].insertTarget(t * 10, x, y, z);
        else if (t % 3 == 1)
            bodies[2].insertTarget(t * 10, x, y, z, 0, 0, -1);
        else
            bodies[2].insertTarget(t * 10, x, y, z, 0.6, 0.8, 0, t * 10.5);
    }
    for (const auto& rb : bodies) {
        SCOPED_TRACE(rb.getId());
        const std::string expected = describeRb(rb);
        RigidBodyPair pair;
        pair.dbServer->onStiffsetInfo(rb.getId(), rb);
        // The first argument does not travel: message 104 carries the body's own id, which is what
        // the far end is expected to report.
        pair.dbUser->onSetStiffset("ignored", rb);
        pair.editServer->onSetRB(rb);
        Rb::Stiffset copy = rb;
        pair.editUser->onSave(copy);
        // Order of calls(), not of sending: the request onSetStiffset precedes onStiffsetInfo
        // although it was sent second.
        EXPECT_EQ(pair.calls(), (std::vector<std::string>{
                                    "onSetStiffset [" + rb.getId() + "] [" + expected + "]",
                                    "onStiffsetInfo [" + rb.getId() + "] [" + expected + "]",
                                    "onSave [" + expected + "]", "onSetRB [" + expected + "]"}));
    }
    // The empty body is two arguments.
    RigidBodyPair pair;
    pair.dbServer->onStiffsetInfo("empty", bodies[0]);
    EXPECT_EQ(pair.doors.server->wire, std::vector<std::string>{"<108,empty,0>\r\n"});
}

// A record cut at any length never reaches a callback; the next packet on
// the door does. Left-over arguments and refused targets are dropped too.
TEST(RigidBodyRecord, TruncatedOrRefusedRecordsAreDropped)
{
    Rb::Stiffset rb = threeTargets("rb");
    oadi::StPacket full(108);
    std::list<std::string> args{"rb"};
    {
        std::istringstream in(kThreeTargetsRecord);
        // Splitting at commas is enough because no field of this record contains one. With the id
        // in front this gives 27 arguments.
        for (std::string a; std::getline(in, a, ',');) args.push_back(a);
    }
    const std::vector<std::string> all(args.begin(), args.end());
    // One pair serves the whole test, so the valid packet at the end meets a door that has already
    // dropped 27 cut and 24 refused packets.
    RigidBodyPair pair;
    // Runs from 0 to 26 arguments; 27 would be the complete record.
    for (std::size_t length = 0; length < all.size(); ++length) {
        SCOPED_TRACE(length);
        oadi::StPacket cut(108);
        for (std::size_t i = 0; i < length; ++i) cut.addArg(all[i]);
        LogCapture log("Oadi");
        pair.doors.user->receivePacket(cut, 0);
        // Below two arguments the size check fails before the record is read. From two on, id and
        // count are there and the record ends too early.
        EXPECT_TRUE(log.contains(std::string("because ") + (length < 2
                                                                ? "pLArgs->size() >= 2"
                                                                : "rigid-body record truncated")));
        EXPECT_TRUE(pair.calls().empty());
    }
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    std::vector<std::string> longer = all;
    longer.push_back("x");
    // An extra argument, or one after a count of 0 or -2, leaves a size that does not match the
    // record. An angle flag without a normal flag is refused, and so is a second target with id 1.
    // Flags must be the words true or false.
    const std::vector<Case> cases = {
        {longer, "pLArgs->size() == record size"},
        {{"rb", "0", "x"}, "pLArgs->size() == record size"},
        {{"rb", "-2", "x"}, "pLArgs->size() == record size"},
        {{"rb", "1", "1", "false", "true", "1", "2", "3", "9"}, "1 has no normal!"},
        {{"rb", "2", "1", "false", "false", "1", "2", "3", "1", "false", "false", "4", "5", "6"},
         "1 exist!"},
        {{"rb", "1", "1", "maybe", "false", "1", "2", "3"}, "Bad boolean argument maybe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // These four messages carry the same record and report the same errors; 104 and 131 are
        // requests to the server, 108 and 138 events to the user.
        for (int id : {104, 108, 131, 138}) {
            oadi::StPacket packet(id);
            for (const auto& a : c.args) packet.addArg(a);
            LogCapture log("Oadi");
            const bool toServer = id == 104 || id == 131;
            (toServer ? *pair.doors.server : *pair.doors.user).receivePacket(packet, 1);
            EXPECT_TRUE(log.contains(c.error)) << id;
        }
        EXPECT_TRUE(pair.calls().empty());
    }
    oadi::StPacket good(108);
    for (const auto& a : all) good.addArg(a);
    // Nothing from the refused packets is left over: this call is the first and the only one.
    pair.doors.user->receivePacket(good, 0);
    EXPECT_EQ(pair.calls(),
              std::vector<std::string>{"onStiffsetInfo [rb] [" + describeRb(rb) + "]"});
}

// Each message of the database and editing services: the bytes, the
// destination (every connection; no reservation for the editing coders
// here) and the call at the other end.
TEST(RigidBodyServices, MessagesTravelBothWays)
{
    using P = RigidBodyPair;
    const std::string rec = kThreeTargetsRecord;
    const std::string desc = describeRb(threeTargets("rb"));
    // Each row gives the sender, the bytes and the resulting call. Commas separate arguments and >
    // closes a message, so inside a text they travel as %2C and %3E: rb,1> becomes rb%2C1%3E and
    // is restored at the far end. Message 107 serves five events; its first argument says what it
    // acknowledges, for example 102 for a deletion, and 101 or 107 for a copy depending on the
    // last flag.
    const std::vector<RigidBodyRow> rows = {
        {"list", true, [](P& p) { p.dbUser->onListRigidBodies(); }, "<100>\r\n",
         "onListRigidBodies"},
        {"copy", true, [](P& p) { p.dbUser->onCopyStiffset("b", "a", false); },
         "<101,b,a,false>\r\n", "onCopyStiffset [b] [a] false"},
        {"delete", true, [](P& p) { p.dbUser->onDelStiffset("rb,1>"); }, "<102,rb%2C1%3E>\r\n",
         "onDelStiffset [rb,1>]"},
        {"export", true, [](P& p) { p.dbUser->onExportStiffset("rb,1>", "C:\\out,1>.rb"); },
         "<103,rb%2C1%3E,C:\\out%2C1%3E.rb>\r\n", "onExportStiffset [rb,1>] [C:\\out,1>.rb]"},
        {"set", true, [](P& p) { p.dbUser->onSetStiffset("x", threeTargets("rb,1>")); },
         "<104,rb%2C1%3E," + rec + ">\r\n",
         "onSetStiffset [rb,1>] [" + describeRb(threeTargets("rb,1>")) + "]"},
        {"get", true, [](P& p) { p.dbUser->onGetStiffset("rb"); }, "<105,rb>\r\n",
         "onGetStiffset [rb]"},
        {"db error", false, [](P& p) { p.dbServer->onStiffsetError(OAData::DBFailure9); },
         "<106,9>\r\n", "onStiffsetError 9"},
        {"copied", false,
         [](P& p) { p.dbServer->onStiffsetCopied("b", 12, OAData::DBSuccess, false); },
         "<107,101,b,12,0>\r\n", "onStiffsetCopied [b] 12 0 false"},
        {"renamed", false,
         [](P& p) { p.dbServer->onStiffsetCopied("b", 3, OAData::DBAlreadyExists, true); },
         "<107,107,b,3,2>\r\n", "onStiffsetCopied [b] 3 2 true"},
        {"deleted", false, [](P& p) { p.dbServer->onStiffsetDeleted("b", OAData::DBNotFound); },
         "<107,102,b,0,1>\r\n", "onStiffsetDeleted [b] 1"},
        {"exported", false,
         [](P& p) { p.dbServer->onStiffsetExported("b", OAData::DBSuccessToo); },
         "<107,103,b,0,5>\r\n", "onStiffsetExported [b] 5"},
        {"modified", false,
         [](P& p) { p.dbServer->onStiffsetModified("b", 7, OAData::DBSuccess); },
         "<107,104,b,7,0>\r\n", "onStiffsetModified [b] 7 0"},
        {"info", false, [](P& p) { p.dbServer->onStiffsetInfo("rb", threeTargets("rb")); },
         "<108,rb," + rec + ">\r\n", "onStiffsetInfo [rb] [" + desc + "]"},
        {"db list", false,
         [](P& p) {
             // Each name is followed by its count, after the number of bodies. The comma inside
             // the second name is escaped, so the argument count stays at 7.
             std::list<std::string> ids{"a", "b,c", "d"};
             std::list<unsigned> counts{3, 0, 12};
             p.dbServer->onStiffsetList(ids, counts);
         },
         "<109,3,a,3,b%2Cc,0,d,12>\r\n", "onStiffsetList [a=3;b,c=0;d=12;]"},
        {"rb id", true, [](P& p) { p.editUser->onRBId("rb,1>"); }, "<130,rb%2C1%3E>\r\n",
         "onRBId [rb,1>]"},
        {"save", true,
         [](P& p) {
             // Needs a named body, because onSave takes a reference that is not const and cannot
             // bind to a temporary.
             Rb::Stiffset rb = threeTargets("rb");
             p.editUser->onSave(rb);
         },
         "<131,rb," + rec + ">\r\n", "onSave [" + desc + "]"},
        {"abort", true, [](P& p) { p.editUser->onAbort(); }, "<132>\r\n", "onAbort"},
        {"status", true, [](P& p) { p.editUser->onStatus(RBEditData::Status4); }, "<133,4>\r\n",
         "onStatus 4"},
        {"add target", true,
         [](P& p) {
             // 0.000004 is below what five decimals can show, so it is sent and received as 0.
             const double pos[3] = {1.5, -2, 0.000004};
             p.editUser->onAddTarget(pos);
         },
         "<134,1.50000,-2.00000,0.00000>\r\n", "onAddTarget 1.5 -2 0"},
        {"del target", true, [](P& p) { p.editUser->onDelTarget(17); }, "<135,17>\r\n",
         "onDelTarget 17"},
        {"import ref", true, [](P& p) { p.editUser->onImportReflectors("C:\\r,1>.txt"); },
         "<136,C:\\r%2C1%3E.txt>\r\n", "onImportReflectors [C:\\r,1>.txt]"},
        {"targets none", false,
         [](P& p) {
             // Tip and direction are interleaved on the wire, x with x, y with y, z with z: 1 2 3
             // and 0 0 1 are sent as 1, 0, 2, 0, 3, 1.
             const double tip[3] = {1, 2, 3}, dir[3] = {0, 0, 1};
             p.editServer->onTargets(false, tip, dir, {}, {});
         },
         "<137,false,1.00000,0.00000,2.00000,0.00000,3.00000,1.00000,0>\r\n",
         "onTargets false 1 2 3 0 0 1 [{}] []"},
        {"targets two", false,
         [](P& p) {
             // The positions of both targets come first and the two states after them, so two
             // targets take 8 + 4 * 2 = 16 arguments. 65535 is the largest state a 16-bit value
             // holds.
             const double tip[3] = {1, 2, 3}, dir[3] = {0, 0, 1};
             p.editServer->onTargets(true, tip, dir, {rbVector(1, 2, 3), rbVector(4, 5, 6)},
                                     {7, 65535});
         },
         "<137,true,1.00000,0.00000,2.00000,0.00000,3.00000,1.00000,2,1.00000,2.00000,3.00000,"
         "4.00000,5.00000,6.00000,7,65535>\r\n",
         "onTargets true 1 2 3 0 0 1 [{(1 2 3)(4 5 6)}] [7;65535;]"},
        {"set rb", false, [](P& p) { p.editServer->onSetRB(threeTargets("rb")); },
         "<138,rb," + rec + ">\r\n", "onSetRB [" + desc + "]"},
        {"saved", false, [](P& p) { p.editServer->onSaved("rb", 3); }, "<139,rb,3>\r\n",
         "onSaved [rb] 3"},
        {"edit error", false, [](P& p) { p.editServer->onError(RBEditData::ReflectorsNotImported); },
         "<140,3>\r\n", "onError 3"},
        {"probe act", false, [](P& p) { p.editServer->onProbeAct(2); }, "<141,2>\r\n",
         "onProbeAct 2"},
        {"reflectors", false,
         [](P& p) { p.editServer->onImportReflectors({rbVector(0.5, 0, -1)}); },
         "<142,1,0.50000,0.00000,-1.00000>\r\n", "onImportReflectors [{(0.5 0 -1)}]"},
        {"transform", false,
         [](P& p) {
             // A new matrix is the identity, as the ones on the diagonal of the wire show. The
             // size 4, 4 goes first, then the values row by row, so the position lands at the end
             // of the first three rows.
             MatrixTH transform;
             transform.setVectorPos(rbVector(10, -20, 30.5));
             p.editServer->onRefToSensorTransf(transform);
         },
         "<143,4,4,1.00000,0.00000,0.00000,10.00000,0.00000,1.00000,0.00000,-20.00000,0.00000,"
         "0.00000,1.00000,30.50000,0.00000,0.00000,0.00000,1.00000>\r\n",
         "onRefToSensorTransf [4x4:10,-20,30.5,1]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RigidBodyPair pair;
        row.send(pair);
        const auto& sender = row.fromUser ? *pair.doors.user : *pair.doors.server;
        EXPECT_EQ(sender.wire, std::vector<std::string>{row.wire});
        EXPECT_EQ(sender.destinations, std::vector<int>{-1});
        EXPECT_EQ(pair.calls(), std::vector<std::string>{row.call});
    }
}

// Counts, flags, acknowledgements and the encoders' checks.
TEST(RigidBodyServices, BadPacketsAndRefusedEvents)
{
    struct Case {
        bool toServer;
        oadi::StPacket packet;
        std::string error;
    };
    std::vector<std::string> fifteen(15, "1");
    // A 4 by 4 matrix needs 2 + 16 = 18 arguments and this packet has 17.
    oadi::StPacket shortTransform(143);
    shortTransform.addArg(4);
    shortTransform.addArg(4);
    for (const auto& v : fifteen) shortTransform.addArg(v);
    // Some cases turn on a number. A count of 3 in 109 needs 7 arguments and gets 6; one target in
    // 137 needs 12 and gets 11 or 13. A lone count of -1 in 142 is an error, not an empty list.
    // Sizes -1 and -1 in 143 multiply to 1, and 2 + 1 would match the three arguments, yet the
    // packet is refused. A 1 by 2 matrix has the right number of arguments and fails on its
    // dimensions. 107 does not acknowledge 105.
    const std::vector<Case> cases = {
        {true, makePacket(101, {"a", "b"}), "pLArgs->size() == 3"},
        {true, makePacket(101, {"a", "b", "1"}), "Bad boolean argument 1"},
        {true, makePacket(102), "pLArgs->size() == 1"},
        {true, makePacket(103, {"a"}), "pLArgs->size() == 2"},
        {true, makePacket(104, {"a"}), "pLArgs->size() >= 2"},
        {false, makePacket(106, {"1", "2"}), "pLArgs->size() == 1"},
        {false, makePacket(107, {"101", "a", "1"}), "pLArgs->size() == 4"},
        {false, makePacket(107, {"105", "a", "1", "0"}), "Bad message aknowledged : 105"},
        {false, makePacket(109), "pLArgs->size() >= 1"},
        {false, makePacket(109, {"3", "a", "1", "b", "2", "c"}), "pLArgs->size() == 1+2*nbStiffset"},
        {false, makePacket(109, {"1", "a", "1", "b"}), "pLArgs->size() == 1+2*nbStiffset"},
        {true, makePacket(130), "pLArgs->size() == 1"},
        {true, makePacket(133, {"1", "2"}), "pLArgs->size() == 1"},
        {true, makePacket(134, {"1", "2"}), "pLArgs->size() >= 3"},
        {true, makePacket(135), "pLArgs->size() == 1"},
        {true, makePacket(136, {"a", "b"}), "pLArgs->size() == 1"},
        {false, makePacket(137, {"true", "1", "2", "3", "4", "5", "6"}), "pLArgs->size() >= 8"},
        {false, makePacket(137, {"true", "1", "2", "3", "4", "5", "6", "1", "1", "2", "3"}),
         "pLArgs->size() == 8 + 4*nbTargets"},
        {false,
         makePacket(137, {"true", "1", "2", "3", "4", "5", "6", "1", "1", "2", "3", "4", "5"}),
         "pLArgs->size() == 8 + 4*nbTargets"},
        {false, makePacket(137, {"true", "1", "2", "3", "4", "5", "6", "-1", "x"}),
         "pLArgs->size() == 8 + 4*nbTargets"},
        {false, makePacket(137, {"yes", "1", "2", "3", "4", "5", "6", "0"}),
         "Bad boolean argument yes"},
        {false, makePacket(139, {"rb"}), "pLArgs->size() == 2"},
        {false, makePacket(140), "pLArgs->size() == 1"},
        {false, makePacket(141, {"1", "2"}), "pLArgs->size() == 1"},
        {false, makePacket(142), "pLArgs->size() >= 1"},
        {false, makePacket(142, {"2", "1", "2", "3"}), "pLArgs->size() == 1 + 3*nbReflectors"},
        {false, makePacket(142, {"-1"}), "pLArgs->size() == 1 + 3*nbReflectors"},
        {false, makePacket(143, {"4"}), "pLArgs->size() >= 2"},
        {false, shortTransform, "pLArgs->size() == 2 + rows*cols"},
        {false, makePacket(143, {"-1", "-1", "x"}), "pLArgs->size() == 2 + rows*cols"},
        {false, makePacket(143, {"1", "2", "3", "4"}), "Bad matrix dimesions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error + " for " + std::to_string(c.packet.getMsgId()));
        RigidBodyPair pair;
        LogCapture log("Oadi");
        oadi::CommDoor& door = c.toServer ? static_cast<oadi::CommDoor&>(*pair.doors.server)
                                          : *pair.doors.user;
        door.receivePacket(c.packet, 1);
        EXPECT_TRUE(log.contains("received Message could not be decoded : " +
                                 std::to_string(c.packet.getMsgId()) + " because " + c.error));
        EXPECT_TRUE(pair.calls().empty());
        // One argument list suits both packets: 141 requires one argument and 132 ignores it. The
        // call that follows shows that the door still delivers after the error.
        door.receivePacket(makePacket(c.toServer ? 132 : 141, {"1"}), 1);
        EXPECT_EQ(pair.calls().size(), 1u);
    }

    // From here on the encoders are tested: they compare their arguments and throw before anything
    // is sent, which the two empty wires confirm after the whole list.
    RigidBodyPair pair;
    std::list<std::string> ids{"a", "b"};
    std::list<unsigned> counts{1};
    const double tip[3] = {0, 0, 0};
    // The lambdas refer to the locals above, so they must run within this test body. A copy onto
    // itself is refused, and so is a body whose id differs from the one announced: onStiffsetInfo
    // checks this, while onSetStiffset accepts a different id.
    const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
        {[&] { pair.dbUser->onCopyStiffset("a", "a", true); }, "StiffsetId != StiffsetSrcId"},
        {[&] { pair.dbServer->onStiffsetInfo("other", threeTargets("rb")); },
         "rb.getId() == StiffsetId"},
        {[&] { pair.dbServer->onStiffsetList(ids, counts); },
         "RB Name list does not match target count list !"},
        {[&] { pair.editServer->onTargets(true, tip, tip, {rbVector(1, 2, 3)}, {}); },
         "target states do not match target positions"},
        {[&] { pair.editServer->onTargets(true, tip, tip, {}, {1}); },
         "target states do not match target positions"},
    };
    for (const auto& [send, error] : refusals) EXPECT_TRUE(testsupport::raises(send, error));
    EXPECT_TRUE(pair.doors.server->wire.empty());
    EXPECT_TRUE(pair.doors.user->wire.empty());
    // A list request with stray arguments is served.
    pair.doors.server->receivePacket(makePacket(100, {"x"}), 1);
    EXPECT_EQ(pair.calls(), std::vector<std::string>{"onListRigidBodies"});
}

// The reference-frame services: each on its own door answers the shared
// ids; on one door the first coder added takes them.
TEST(RigidBodyServices, ReferenceFrameServicesShareIds)
{
    using testsupport::LoopbackDoors;
    // Declared outside the blocks, because they are compared after the doors are gone and used
    // again at the end.
    auto detectorLog = boost::make_shared<RFDetectorLog>();
    auto extendLog = boost::make_shared<RFExtendLog>();
    {
        LoopbackDoors doors;
        auto server = boost::make_shared<oisa::RFDetectorForUDoorCoder>();
        auto user = boost::make_shared<oisa::UforRFDetectorDoorCoder>();
        server->setCallback(detectorLog);
        user->setCallback(detectorLog);
        doors.server->addCoder(server, doors.server, -1);
        doors.user->addCoder(user, doors.user, -1);
        user->onRetry();
        user->onAbort();
        server->onProgress(-100, false);
        server->onDone();
        server->onFailed();
        server->onCancelled();
        EXPECT_EQ(doors.user->wire, (std::vector<std::string>{"<110>\r\n", "<111>\r\n"}));
        EXPECT_EQ(doors.server->wire,
                  (std::vector<std::string>{"<112,-100,false>\r\n", "<113>\r\n", "<114>\r\n",
                                            "<115>\r\n"}));
        // An argument that 111 does not need is ignored, which adds a seventh call, the second
        // detector onAbort at the end of the list.
        doors.server->receivePacket(makePacket(111, {"stray"}), 1);
        LogCapture log("Oadi");
        // 112 needs two arguments. With one it is logged as an error and adds no call to the list
        // compared below.
        doors.user->receivePacket(makePacket(112, {"1"}), 0);
        EXPECT_TRUE(log.contains("because pLArgs->size() == 2"));
    }
    EXPECT_EQ(detectorLog->calls,
              (std::vector<std::string>{"detector onRetry", "detector onAbort",
                                        "detector onProgress -100 false", "detector onDone",
                                        "detector onFailed", "detector onCancelled",
                                        "detector onAbort"}));
    {
        LoopbackDoors doors;
        auto server = boost::make_shared<oisa::RFExtendForUDoorCoder>();
        auto user = boost::make_shared<oisa::UforRFExtendDoorCoder>();
        server->setCallback(extendLog);
        user->setCallback(extendLog);
        doors.server->addCoder(server, doors.server, -1);
        doors.user->addCoder(user, doors.user, -1);
        user->onRetry();
        user->onAbort();
        user->onMoved();
        // This service reports progress as 121 with three arguments, where the detector uses 112
        // with two. Done, failed and cancelled keep the shared ids 113 to 115.
        server->onProgress(true, 40, true);
        server->onMovePlease();
        server->onProgress(false, -100, false);
        server->onDone();
        server->onFailed();
        server->onCancelled();
        EXPECT_EQ(doors.user->wire,
                  (std::vector<std::string>{"<110>\r\n", "<111>\r\n", "<120>\r\n"}));
        EXPECT_EQ(doors.server->wire,
                  (std::vector<std::string>{"<121,true,40,true>\r\n", "<122>\r\n",
                                            "<121,false,-100,false>\r\n", "<113>\r\n",
                                            "<114>\r\n", "<115>\r\n"}));
        EXPECT_FALSE(user->handled(112));
        LogCapture log("Oadi");
        // Two of three arguments: dropped with an error, so the list below ends with onCancelled.
        doors.user->receivePacket(makePacket(121, {"true", "1"}), 0);
        EXPECT_TRUE(log.contains("because pLArgs->size() == 3"));
    }
    EXPECT_EQ(extendLog->calls,
              (std::vector<std::string>{"extend onRetry", "extend onAbort", "extend onMoved",
                                        "extend onProgress true 40 true", "extend onMovePlease",
                                        "extend onProgress false -100 false", "extend onDone",
                                        "extend onFailed", "extend onCancelled"}));

    // Both user coders on one door: the first added takes the shared ids.
    detectorLog->calls.clear();
    // Both lists are emptied, otherwise the calls of the two blocks above would still be in them.
    extendLog->calls.clear();
    LoopbackDoors doors;
    auto detectorUser = boost::make_shared<oisa::UforRFDetectorDoorCoder>();
    auto extendUser = boost::make_shared<oisa::UforRFExtendDoorCoder>();
    detectorUser->setCallback(detectorLog);
    extendUser->setCallback(extendLog);
    // The order of these two lines decides who gets 113, 114 and 115. Exchanged, they would go to
    // the extend coder.
    doors.user->addCoder(detectorUser, doors.user, -1);
    doors.user->addCoder(extendUser, doors.user, -1);
    // 122 belongs to the extend coder alone, so it passes the first coder and reaches the second.
    for (int id : {113, 114, 115, 122}) doors.user->receivePacket(makePacket(id), 0);
    EXPECT_EQ(detectorLog->calls, (std::vector<std::string>{"detector onDone", "detector onFailed",
                                                            "detector onCancelled"}));
    EXPECT_EQ(extendLog->calls, std::vector<std::string>{"extend onMovePlease"});
}

// Ids each coder answers and the unknown-id errors.
TEST(RigidBodyServices, Registration)
{
    oisa::StiffsetDBForUDoorCoder dbServer;
    oisa::UforStiffsetDBDoorCoder dbUser;
    oisa::RBEditForUDoorCoder editServer;
    oisa::UforRBEditDoorCoder editUser;
    oisa::RFDetectorForUDoorCoder detectorServer;
    oisa::UforRFDetectorDoorCoder detectorUser;
    oisa::RFExtendForUDoorCoder extendServer;
    oisa::UforRFExtendDoorCoder extendUser;
    // Goes one below the lowest id and one above the highest, so the ends of the ranges are
    // covered. 116 to 119 and 123 to 129 are answered by none of the coders.
    for (int id = 99; id <= 144; ++id) {
        EXPECT_EQ(dbServer.handled(id), id >= 100 && id <= 105) << id;
        EXPECT_EQ(dbUser.handled(id), id >= 106 && id <= 109) << id;
        EXPECT_EQ(editServer.handled(id), id >= 130 && id <= 136) << id;
        EXPECT_EQ(editUser.handled(id), id >= 137 && id <= 143) << id;
        EXPECT_EQ(detectorServer.handled(id), id == 110 || id == 111) << id;
        EXPECT_EQ(detectorUser.handled(id), id >= 112 && id <= 115) << id;
        EXPECT_EQ(extendServer.handled(id), id == 110 || id == 111 || id == 120) << id;
        EXPECT_EQ(extendUser.handled(id), (id >= 113 && id <= 115) || id == 121 || id == 122)
            << id;
    }
    // The base class is enough for receivePacket; the text is the name the error message must
    // carry. The coders live on the stack above and are not owned here.
    const std::vector<std::pair<oadi::Coder*, std::string>> coders = {
        {&dbServer, "StiffsetDBForUDoorCoder"},     {&dbUser, "UforStiffsetDBDoorCoder"},
        {&editServer, "RBEditForUDoorCoder"},       {&editUser, "UforRBEditDoorCoder"},
        {&detectorServer, "RFDetectorForUDoorCoder"}, {&detectorUser, "UforRFDetectorDoorCoder"},
        {&extendServer, "RFExtendForUDoorCoder"},   {&extendUser, "UforRFExtendDoorCoder"},
    };
    for (const auto& [coder, name] : coders) {
        oadi::Coder* const c = coder;  // a lambda of C++17 captures no binding
        // 99 is answered by none of the eight coders. The packet goes straight to the coder, so
        // the exception reaches the test and is not turned into a log line by a door.
        EXPECT_TRUE(testsupport::raises([&] { c->receivePacket(makePacket(99), 1); },
                                        "Bad " + name + "::Packet Message Id  99"));
    }
}
