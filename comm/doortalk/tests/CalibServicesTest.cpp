/*
 * Tests the coders of three calibration services, stereo, tip position and tip direction, from the
 * call at one end to the call at the other. CalibPair joins the server and user coders through
 * loopback doors and gives each a log that turns the calls it receives into text. The tests call a
 * coder or feed a raw packet to a door, then compare the bytes on the wire, the destinations and
 * the logged calls. Refused packets are checked through the error log and by a good packet that
 * must still get through. The last test uses a real server with two clients to check reserved
 * destinations.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "comm/doortalk/StereoCalibForUDoorCoder.h"
#include "comm/doortalk/TipDirCalibForUDoorCoder.h"
#include "comm/doortalk/TipPosCalibForUDoorCoder.h"
#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "comm/doortalk/UforTipDirCalibDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "comm/doortalk/tests/ServiceEnds.h"
#include "library/processing/math/Euler.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::makePacket;

namespace {

// Ten significant digits are enough to show the eight decimals of the angles: 3.14159265 has nine
// digits and prints in full, while the stream's default of six would print 3.14159. Very small
// values switch to exponent form, so 1e-8 appears as 1e-08 in the expected texts.
std::string calibVectorText(const Vector& v)
{
    std::ostringstream os;
    os << std::setprecision(10) << "(";
    for (unsigned int i = 0; i < v.size(); ++i) os << (i ? " " : "") << v[i];
    os << ")";
    return os.str();
}

std::string calibPointsText(const std::vector<Vector>& points)
{
    std::string out;
    for (const auto& p : points) out += calibVectorText(p);
    return "{" + out + "}";
}

// The size of the result is the number of values given. The tests rely on this to build points
// with one, two or three components, including sizes the encoders must refuse.
Vector calibVector(std::initializer_list<double> values)
{
    const std::vector<double> v(values);
    return Vector(v.data(), static_cast<int>(v.size()));
}

// Receives the stereo requests at the server end. Each override logs its own name and arguments,
// so a request decoded as the wrong operation shows up as a different text. Enum values are logged
// as numbers, for example "onSetMode 2".
struct StereoRequestLog : oisa::UtoStereoCalibCB, testsupport::CallLog {
    void onSetMode(OAData::SensorCalibMode m) override { add("onSetMode", m); }
    void onSuspend() override { add("onSuspend"); }
    void onAbort() override { add("onAbort"); }
    void onReset() override { add("onReset"); }
    void onSave(bool s) override { add("onSave", s); }
};

// Receives the stereo events at the user end. Vectors and point lists are first turned into text,
// which the log then puts in square brackets like other strings, as in "onChangeBar [bar 1] 3".
struct StereoEventLog : oisa::StereoCalibToUCB, testsupport::CallLog {
    void onStart() override { add("onStart"); }
    void onError(StereoCalibData::Error e) override { add("onError", e); }
    void onInfo(double v) override { add("onInfo", v); }
    void onModeSet(OAData::SensorCalibMode m, const double a[3], const double b[3]) override
    {
        // The arrays are logged component by component, since an array parameter is only a pointer
        // and would not show its three values.
        add("onModeSet", m, a[0], a[1], a[2], b[0], b[1], b[2]);
    }
    void onProgress(int v, bool f, std::vector<Vector>& a, std::vector<Vector>& b,
                    bool last) override
    {
        add("onProgress", v, f, calibPointsText(a), calibPointsText(b), last);
    }
    void OnNewMeasure(bool d, unsigned int c, unsigned int b, bool in1, const Vector& box1,
                      double v1, bool in2, const Vector& box2, double v2, Vector ca, Vector cb,
                      Vector cc, Vector cd, bool dazzled) override
    {
        add("OnNewMeasure", d, c, b, in1, calibVectorText(box1), v1, in2, calibVectorText(box2),
            v2, calibVectorText(ca), calibVectorText(cb), calibVectorText(cc),
            calibVectorText(cd), dazzled);
    }
    void onSuspended(bool s) override { add("onSuspended", s); }
    void onChangeBar(std::string bar, int v) override { add("onChangeBar", bar, v); }
    void onCompute() override { add("onCompute"); }
    void onDone(bool ok, double a, double b) override { add("onDone", ok, a, b); }
    void onFailed() override { add("onFailed"); }
    void onSaved(bool s) override { add("onSaved", s); }
    void onResetDone(bool d) override { add("onResetDone", d); }
    void onEnd() override { add("onEnd"); }
};

// Logs the tip-position requests that reach the server end. Its operation names also occur in the
// other request logs, so the text alone does not tell which service was called.
struct TipPosRequestLog : oisa::UtoTipPosCalibCB, testsupport::CallLog {
    void onSuspend() override { add("onSuspend"); }
    void onAbort() override { add("onAbort"); }
    void onReset() override { add("onReset"); }
    void onSave(bool s) override { add("onSave", s); }
};

// Logs the tip-position events at the user end and also keeps the first set of angles of the
// latest progress as numbers.
struct TipPosEventLog : oisa::TipPosCalibToUCB, testsupport::CallLog {
    void onStart(bool t) override { add("onStart", t); }
    void onError(ActionError e) override { add("onError", e); }
    void onProgress(int p, bool a, bool b, const Euler& e1, const Euler& e2) override
    {
        add("onProgress", p, a, b, calibVectorText(e1), calibVectorText(e2));
        // The logged text is rounded to ten digits, so an exact comparison of a decoded angle
        // needs the value itself.
        lastAngles = e1;
    }
    void onSuspended(bool s) override { add("onSuspended", s); }
    void onCompute() override { add("onCompute"); }
    void onDone(bool r, double v) override { add("onDone", r, v); }
    void onFailed() override { add("onFailed"); }
    void onSaved(bool s) override { add("onSaved", s); }
    void onResetDone(bool d) override { add("onResetDone", d); }
    void onEnd() override { add("onEnd"); }
    Euler lastAngles;
};

// Logs the tip-direction requests at the server end. The shot and cancel requests exist only in
// this service.
struct TipDirRequestLog : oisa::UtoTipDirCalibCB, testsupport::CallLog {
    void onShot() override { add("onShot"); }
    void onCancelLastShot() override { add("onCancelLastShot"); }
    void onAbort() override { add("onAbort"); }
    void onReset() override { add("onReset"); }
    void onSave(bool s) override { add("onSave", s); }
};

// Logs the tip-direction events at the user end, with the two shot counters in the order in which
// they are passed.
struct TipDirEventLog : oisa::TipDirCalibToUCB, testsupport::CallLog {
    void onStart() override { add("onStart"); }
    void onError(ActionError e) override { add("onError", e); }
    void onShotState(int t, int n) override { add("onShotState", t, n); }
    void onCompute() override { add("onCompute"); }
    void onDone(bool r) override { add("onDone", r); }
    void onFailed() override { add("onFailed"); }
    void onSaved(bool s) override { add("onSaved", s); }
    void onEnd() override { add("onEnd"); }
};

// The three services' coders on a pair of loopback doors (their ids do not
// overlap).
struct CalibPair {
    // The member initializers have already created the doors, coders and logs when this body runs.
    // The body only links them: each server coder gets a request log and each user coder an event
    // log, and then the coders join the doors.
    CalibPair()
    {
        stereoServer->setCallback(stereoRequests);
        stereoUser->setCallback(stereoEvents);
        posServer->setCallback(posRequests);
        posUser->setCallback(posEvents);
        dirServer->setCallback(dirRequests);
        dirUser->setCallback(dirEvents);
        // The three coders have different types, and a braced list in a range loop needs a single
        // one, so each pointer is converted to the base type first.
        for (boost::shared_ptr<oadi::Coder> c : {boost::shared_ptr<oadi::Coder>(stereoServer),
                                                 boost::shared_ptr<oadi::Coder>(posServer),
                                                 boost::shared_ptr<oadi::Coder>(dirServer)})
            doors.server->addCoder(c, doors.server, -1);
        for (boost::shared_ptr<oadi::Coder> c : {boost::shared_ptr<oadi::Coder>(stereoUser),
                                                 boost::shared_ptr<oadi::Coder>(posUser),
                                                 boost::shared_ptr<oadi::Coder>(dirUser)})
            doors.user->addCoder(c, doors.user, -1);
    }
    // Joins the six logs in a fixed order: stereo, position, direction, with requests before
    // events in each. The result is therefore not in order of arrival across logs, only within one
    // log. Reading all six also reveals a call that reached the wrong service.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> all;
        const testsupport::CallLog* logs[] = {stereoRequests.get(), stereoEvents.get(),
                                              posRequests.get(),    posEvents.get(),
                                              dirRequests.get(),    dirEvents.get()};
        for (const auto* log : logs) all.insert(all.end(), log->calls.begin(), log->calls.end());
        return all;
    }
    // Public so that tests can read what an end has sent or put a packet straight into a door.
    testsupport::LoopbackDoors doors;
    // The pair keeps its own pointer to each coder besides handing it to a door, because the tests
    // send messages by calling the coders directly.
    boost::shared_ptr<oisa::StereoCalibForUDoorCoder> stereoServer =
        boost::make_shared<oisa::StereoCalibForUDoorCoder>();
    boost::shared_ptr<oisa::UforStereoCalibDoorCoder> stereoUser =
        boost::make_shared<oisa::UforStereoCalibDoorCoder>();
    boost::shared_ptr<oisa::TipPosCalibForUDoorCoder> posServer =
        boost::make_shared<oisa::TipPosCalibForUDoorCoder>();
    boost::shared_ptr<oisa::UforTipPosCalibDoorCoder> posUser =
        boost::make_shared<oisa::UforTipPosCalibDoorCoder>();
    boost::shared_ptr<oisa::TipDirCalibForUDoorCoder> dirServer =
        boost::make_shared<oisa::TipDirCalibForUDoorCoder>();
    boost::shared_ptr<oisa::UforTipDirCalibDoorCoder> dirUser =
        boost::make_shared<oisa::UforTipDirCalibDoorCoder>();
    // The logs are shared between the pair and the coders: a coder calls into its log, and the
    // pair reads the same object afterwards.
    boost::shared_ptr<StereoRequestLog> stereoRequests = boost::make_shared<StereoRequestLog>();
    boost::shared_ptr<StereoEventLog> stereoEvents = boost::make_shared<StereoEventLog>();
    boost::shared_ptr<TipPosRequestLog> posRequests = boost::make_shared<TipPosRequestLog>();
    boost::shared_ptr<TipPosEventLog> posEvents = boost::make_shared<TipPosEventLog>();
    boost::shared_ptr<TipDirRequestLog> dirRequests = boost::make_shared<TipDirRequestLog>();
    boost::shared_ptr<TipDirEventLog> dirEvents = boost::make_shared<TipDirEventLog>();
};

// One message to send and what it must produce at both ends.
struct CalibRow {
    const char* name;
    // Tells which door is the sender, and so whose wire and destinations are checked.
    bool fromUser;
    // Takes the pair as an argument because each row runs on a new pair that does not exist yet
    // when the table is built.
    std::function<void(CalibPair&)> send;
    std::string wire;
    std::string call;
};

}  // namespace

// Each message of the three services: the bytes, the reserved destination
// (none reserved: every connection) and the call at the other end.
TEST(CalibServices, MessagesTravelBothWays)
{
    using P = CalibPair;
    // Ids 35, 84 and 95 each carry several events and tell them apart by the first argument: 0
    // start, 2 compute, 3 done, 4 failed, 5 saved, 6 not saved, 7 end. The flag of onSaved is thus
    // not sent as true or false but chooses between 5 and 6. The rows also fix the number of
    // decimals, for example three for the values of done and four for progress points.
    const std::vector<CalibRow> rows = {
        {"stereo suspend", true, [](P& p) { p.stereoUser->onSuspend(); }, "<30>\r\n",
         "onSuspend"},
        {"stereo mode", true, [](P& p) { p.stereoUser->onSetMode(OAData::Trajectory2); },
         "<31,2>\r\n", "onSetMode 2"},
        {"stereo abort", true, [](P& p) { p.stereoUser->onAbort(); }, "<32>\r\n", "onAbort"},
        {"stereo reset", true, [](P& p) { p.stereoUser->onReset(); }, "<33>\r\n", "onReset"},
        {"stereo save", true, [](P& p) { p.stereoUser->onSave(true); }, "<34,true>\r\n",
         "onSave true"},
        {"stereo start", false, [](P& p) { p.stereoServer->onStart(); }, "<35,0>\r\n", "onStart"},
        {"stereo compute", false, [](P& p) { p.stereoServer->onCompute(); }, "<35,2>\r\n",
         "onCompute"},
        {"stereo done", false, [](P& p) { p.stereoServer->onDone(true, 1.25, -0.5); },
         "<35,3,true,1.250,-0.500>\r\n", "onDone true 1.25 -0.5"},
        {"stereo failed", false, [](P& p) { p.stereoServer->onFailed(); }, "<35,4>\r\n",
         "onFailed"},
        {"stereo saved", false, [](P& p) { p.stereoServer->onSaved(true); }, "<35,5>\r\n",
         "onSaved true"},
        {"stereo not saved", false, [](P& p) { p.stereoServer->onSaved(false); }, "<35,6>\r\n",
         "onSaved false"},
        {"stereo end", false, [](P& p) { p.stereoServer->onEnd(); }, "<35,7>\r\n", "onEnd"},
        {"stereo error", false,
         [](P& p) { p.stereoServer->onError(static_cast<StereoCalibData::Error>(7)); },
         "<36,7>\r\n", "onError 7"},
        {"stereo progress k=2 m=1", false,
         [](P& p) {
             // The second point has a third component, 9, which must not reach the wire, as only
             // two per point are written. With k=2 and m=1 the packet has 5 + 4 + 2 = 11
             // arguments: four leading ones, six coordinates and the closing flag.
             std::vector<Vector> a{calibVector({1, 2}), calibVector({3.5, -4, 9})};
             std::vector<Vector> b{calibVector({0.125, 0})};
             p.stereoServer->onProgress(12, true, a, b, false);
         },
         "<37,12,true,2,1,1.0000,2.0000,3.5000,-4.0000,0.1250,0.0000,false>\r\n",
         "onProgress 12 true [{(1 2)(3.5 -4)}] [{(0.125 0)}] false"},
        {"stereo empty progress", false,
         [](P& p) {
             // The lists are taken by non-const reference, so a named variable is needed, and one
             // empty list can serve for both. With k=0 and m=0 just the five fixed arguments
             // remain.
             std::vector<Vector> none;
             p.stereoServer->onProgress(0, false, none, none, true);
         },
         "<37,0,false,0,0,true>\r\n", "onProgress 0 false [{}] [{}] true"},
        {"stereo change bar", false, [](P& p) { p.stereoServer->onChangeBar("bar 1", 3); },
         "<38,bar 1,3>\r\n", "onChangeBar [bar 1] 3"},
        {"stereo suspended", false, [](P& p) { p.stereoServer->onSuspended(true); },
         "<39,true>\r\n", "onSuspended true"},
        {"stereo reset done", false, [](P& p) { p.stereoServer->onResetDone(false); },
         "<40,false>\r\n", "onResetDone false"},
        {"stereo mode set", false,
         [](P& p) {
             // All six numbers differ, so swapped arrays or components would change the wire text.
             // With the mode in front the packet has seven arguments.
             const double a[3] = {1, 2, 3}, b[3] = {-1, 0.5, 0};
             p.stereoServer->onModeSet(OAData::Trajectory1, a, b);
         },
         "<41,1,1.000000,2.000000,3.000000,-1.000000,0.500000,0.000000>\r\n",
         "onModeSet 1 1 2 3 -1 0.5 0"},
        {"stereo new measure", false,
         [](P& p) {
             // The four last vectors are written by component and not by vector: first 1, 4, 7,
             // 10, then 2, 5, 8, 11, then 3, 6, 9, 12. The receiving end has to regroup them,
             // which the expected call confirms. The whole packet has 3 + 5 + 5 + 12 + 1 = 26
             // arguments.
             p.stereoServer->OnNewMeasure(true, 40, 75, false, calibVector({1, 2, 3}), 0.25, true,
                                          calibVector({4, 5, 6}), -0.5, calibVector({1, 2, 3}),
                                          calibVector({4, 5, 6}), calibVector({7, 8, 9}),
                                          calibVector({10, 11, 12}), false);
         },
         "<42,true,40,75,false,1.000000,2.000000,3.000000,0.250000,true,4.000000,5.000000,"
         "6.000000,-0.500000,1.000000,4.000000,7.000000,10.000000,2.000000,5.000000,8.000000,"
         "11.000000,3.000000,6.000000,9.000000,12.000000,false>\r\n",
         "OnNewMeasure true 40 75 false [(1 2 3)] 0.25 true [(4 5 6)] -0.5 [(1 2 3)] [(4 5 6)] "
         "[(7 8 9)] [(10 11 12)] false"},
        {"stereo info", false, [](P& p) { p.stereoServer->onInfo(2.5); }, "<43,2.5000>\r\n",
         "onInfo 2.5"},
        {"pos suspend", true, [](P& p) { p.posUser->onSuspend(); }, "<80>\r\n", "onSuspend"},
        {"pos abort", true, [](P& p) { p.posUser->onAbort(); }, "<81>\r\n", "onAbort"},
        {"pos reset", true, [](P& p) { p.posUser->onReset(); }, "<82>\r\n", "onReset"},
        {"pos save", true, [](P& p) { p.posUser->onSave(false); }, "<83,false>\r\n",
         "onSave false"},
        {"pos start", false, [](P& p) { p.posServer->onStart(true); }, "<84,0,true>\r\n",
         "onStart true"},
        {"pos compute", false, [](P& p) { p.posServer->onCompute(); }, "<84,2>\r\n", "onCompute"},
        {"pos done", false, [](P& p) { p.posServer->onDone(true, 0.375); },
         "<84,3,true,0.375>\r\n", "onDone true 0.375"},
        {"pos failed", false, [](P& p) { p.posServer->onFailed(); }, "<84,4>\r\n", "onFailed"},
        {"pos saved", false, [](P& p) { p.posServer->onSaved(true); }, "<84,5>\r\n",
         "onSaved true"},
        {"pos not saved", false, [](P& p) { p.posServer->onSaved(false); }, "<84,6>\r\n",
         "onSaved false"},
        {"pos end", false, [](P& p) { p.posServer->onEnd(); }, "<84,7>\r\n", "onEnd"},
        {"pos error", false, [](P& p) { p.posServer->onError(ActionError3); }, "<85,3>\r\n",
         "onError 3"},
        {"pos progress", false,
         [](P& p) {
             // The value 1e-8 is the smallest step that eight decimals can carry. It travels as
             // 0.00000001 and must not come back as zero.
             p.posServer->onProgress(50, true, false, Euler(0.12345678, -1, 3.14159265),
                                     Euler(0, 0, 1e-8));
         },
         "<86,50,true,false,0.12345678,-1.00000000,3.14159265,0.00000000,0.00000000,0.00000001>"
         "\r\n",
         "onProgress 50 true false [(0.12345678 -1 3.14159265)] [(0 0 1e-08)]"},
        {"pos suspended", false, [](P& p) { p.posServer->onSuspended(false); }, "<87,false>\r\n",
         "onSuspended false"},
        {"pos reset done", false, [](P& p) { p.posServer->onResetDone(true); }, "<88,true>\r\n",
         "onResetDone true"},
        {"dir shot", true, [](P& p) { p.dirUser->onShot(); }, "<90>\r\n", "onShot"},
        {"dir cancel", true, [](P& p) { p.dirUser->onCancelLastShot(); }, "<91>\r\n",
         "onCancelLastShot"},
        {"dir abort", true, [](P& p) { p.dirUser->onAbort(); }, "<92>\r\n", "onAbort"},
        {"dir reset", true, [](P& p) { p.dirUser->onReset(); }, "<93>\r\n", "onReset"},
        {"dir save", true, [](P& p) { p.dirUser->onSave(true); }, "<94,true>\r\n",
         "onSave true"},
        {"dir start", false, [](P& p) { p.dirServer->onStart(); }, "<95,0>\r\n", "onStart"},
        {"dir compute", false, [](P& p) { p.dirServer->onCompute(); }, "<95,2>\r\n", "onCompute"},
        {"dir done", false, [](P& p) { p.dirServer->onDone(false); }, "<95,3,false>\r\n",
         "onDone false"},
        {"dir failed", false, [](P& p) { p.dirServer->onFailed(); }, "<95,4>\r\n", "onFailed"},
        {"dir saved", false, [](P& p) { p.dirServer->onSaved(true); }, "<95,5>\r\n",
         "onSaved true"},
        {"dir not saved", false, [](P& p) { p.dirServer->onSaved(false); }, "<95,6>\r\n",
         "onSaved false"},
        {"dir end", false, [](P& p) { p.dirServer->onEnd(); }, "<95,7>\r\n", "onEnd"},
        {"dir error", false, [](P& p) { p.dirServer->onError(ActionError1); }, "<96,1>\r\n",
         "onError 1"},
        {"dir shots", false, [](P& p) { p.dirServer->onShotState(3, 8); }, "<97,3,8>\r\n",
         "onShotState 3 8"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new pair for each row keeps the wire and the logs free of earlier messages, so the
        // checks can ask for exactly one entry.
        CalibPair pair;
        row.send(pair);
        const auto& sender = row.fromUser ? *pair.doors.user : *pair.doors.server;
        // Comparing the whole list also fails when a message is sent twice or split into two
        // packets.
        EXPECT_EQ(sender.wire, std::vector<std::string>{row.wire});
        EXPECT_EQ(sender.destinations, std::vector<int>{-1});
        // Checked right after sending and without any waiting, as the loopback doors deliver
        // within the call. All logs are compared, so no other handler may have been called as
        // well.
        EXPECT_EQ(pair.calls(), std::vector<std::string>{row.call});
    }
}

// Packets that do not decode are dropped with their errors, and the next
// packet decodes.
TEST(CalibServices, BadPacketsAreDropped)
{
    // One packet that must be refused, the end that receives it and the reason expected in the
    // error log.
    struct Case {
        bool toServer;
        oadi::StPacket packet;
        std::string error;
    };
    // The reason shared by the progress cases whose argument count does not fit the two point
    // counts they announce.
    const std::string progress = "pLArgs->size() == 5 + 2*k + 2*m";
    // These are 25 arguments, one fewer than a new measure needs: 13 up to the second box value
    // and 12 coordinates, without the closing flag.
    const std::vector<std::string> newMeasure = {
        "true", "1", "2", "true", "1", "2", "3", "4", "true", "1", "2", "3", "4",
        "1",    "2", "3", "4",    "5", "6", "7", "8", "9",    "1", "2", "3"};
    oadi::StPacket shortMeasure(42), longMeasure(42);
    for (const auto& a : newMeasure) shortMeasure.addArg(a);
    for (const auto& a : newMeasure) longMeasure.addArg(a);
    // Two more arguments make 27, so the required 26 is tested from both sides.
    longMeasure.addArg(true);
    longMeasure.addArg(false);
    // The progress cases with odd counts would pass under a loose reading. With k=1.5 there are
    // seven arguments, which is what k=1 would need, so the fraction must not be cut off. With
    // k=65536 there are five, which would fit if the count were cut to 16 bits and became 0. The
    // cases for id 86 show that its numbers must fill the whole argument: spaces before or after,
    // a trailing letter and an unfinished exponent are refused.
    const std::vector<Case> cases = {
        {true, makePacket(30, {"x"}), "pLArgs->size() == 0"},
        {true, makePacket(31), "pLArgs->size() == 1"},
        {true, makePacket(34, {"1"}), "Bad boolean argument 1"},
        {false, makePacket(35), "pLArgs->size() >= 1"},
        {false, makePacket(35, {"3", "true", "1"}), "pLArgs->size() == 4"},
        {false, makePacket(35, {"3", "true", "1", "2", "3"}), "pLArgs->size() == 4"},
        {false, makePacket(36), "pLArgs->size() == 1"},
        {false, makePacket(37, {"1", "true", "0"}), "pLArgs->size() >= 4"},
        {false, makePacket(37, {"1", "true", "0", "0"}), progress},
        {false, makePacket(37, {"1", "true", "0", "0", "true", "x"}), progress},
        {false, makePacket(37, {"1", "true", "2", "1", "1", "2", "3", "4", "5", "6"}), progress},
        {false, makePacket(37, {"1", "true", "2", "1", "1", "2", "3", "4", "5", "6", "true", "x"}),
         progress},
        {false, makePacket(37, {"1", "true", "1.5", "0", "1", "2", "true"}), progress},
        {false, makePacket(37, {"1", "true", "-1", "0", "true"}), progress},
        {false, makePacket(37, {"1", "true", "65536", "0", "true"}), progress},
        {false, makePacket(37, {"1", "true", "0", "0", "maybe"}), "Bad boolean argument maybe"},
        {false, makePacket(38, {"b"}), "pLArgs->size() == 2"},
        {false, makePacket(41, {"1", "1", "2", "3", "4", "5"}), "pLArgs->size() == 7"},
        {false, shortMeasure, "pLArgs->size() == 26"},
        {false, longMeasure, "pLArgs->size() == 26"},
        {false, makePacket(43), "pLArgs->size() == 1"},
        {true, makePacket(80, {"x"}), "pLArgs->size() == 0"},
        {true, makePacket(83), "pLArgs->size() == 1"},
        {false, makePacket(84), "pLArgs->size() >= 1"},
        {false, makePacket(84, {"0"}), "pLArgs->size() == 2"},
        {false, makePacket(84, {"3", "true"}), "pLArgs->size() == 3"},
        {false, makePacket(85), "pLArgs->size() == 1"},
        {false, makePacket(86, {"50", "true", "false", "1", "2", "3", "4", "5"}),
         "pLArgs->size() == 9"},
        {false, makePacket(86, {"50 ", "true", "false", "1", "2", "3", "4", "5", "6"}),
         "Bad number argument 50 "},
        {false, makePacket(86, {"5x", "true", "false", "1", "2", "3", "4", "5", "6"}),
         "Bad number argument 5x"},
        {false, makePacket(86, {"50", "true", "false", "1", " 2", "3", "4", "5", "6"}),
         "Bad number argument  2"},
        {false, makePacket(86, {"50", "true", "false", "1", "2", "3", "4", "5", "6e"}),
         "Bad number argument 6e"},
        {false, makePacket(87), "pLArgs->size() == 1"},
        {false, makePacket(88, {"maybe"}), "Bad boolean argument maybe"},
        {true, makePacket(94), "pLArgs->size() == 1"},
        {false, makePacket(95), "pLArgs->size() >= 1"},
        {false, makePacket(95, {"3"}), "pLArgs->size() == 2"},
        {false, makePacket(95, {"3", "true", "x"}), "pLArgs->size() == 2"},
        {false, makePacket(96), "pLArgs->size() == 1"},
        {false, makePacket(97, {"1", "2", "3"}), "pLArgs->size() == 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error + " for " + std::to_string(c.packet.getMsgId()));
        CalibPair pair;
        // Has to exist before the packet is handed over, since the error is logged during that
        // call.
        LogCapture log("Oadi");
        // The cast gives both branches the common base type, so that one reference can stand for
        // either end.
        oadi::CommDoor& door = c.toServer ? static_cast<oadi::CommDoor&>(*pair.doors.server)
                                          : *pair.doors.user;
        // The packet goes straight into the receiving door, because the encoders would not produce
        // most of these argument lists.
        door.receivePacket(c.packet, 1);
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "received Message could not be decoded : " +
                                std::to_string(c.packet.getMsgId()) + " because " + c.error));
        EXPECT_TRUE(pair.calls().empty());
        // The same two arguments suit both ends. Id 97 needs exactly two numbers, while id 92, an
        // abort request, ignores whatever it is given.
        door.receivePacket(makePacket(c.toServer ? 92 : 97, {"1", "2"}), 1);
        // Exactly one call proves that the refused packet left nothing behind and that the door
        // still decodes.
        EXPECT_EQ(pair.calls().size(), 1u);
    }
}

// Notification values outside the lists are ignored; notifications without
// values and the tip-direction requests ignore extra arguments; strict
// numbers take whole numbers and read 8 decimals back as written.
TEST(CalibServices, IgnoredValuesAndStrictNumbers)
{
    CalibPair pair;
    // The three values lie in the gap between 0 and 2, just past the last value 7, and below zero.
    for (const char* value : {"1", "8", "-3"}) {
        pair.doors.user->receivePacket(makePacket(35, {value}), 0);
        pair.doors.user->receivePacket(makePacket(84, {value, "x"}), 0);
        pair.doors.user->receivePacket(makePacket(95, {value}), 0);
    }
    // Must be checked before the packets below, which do produce calls in the same logs.
    EXPECT_TRUE(pair.calls().empty());
    pair.doors.user->receivePacket(makePacket(84, {"4", "a", "b"}), 0);
    pair.doors.user->receivePacket(makePacket(95, {"0", "true"}), 0);
    pair.doors.user->receivePacket(makePacket(35, {"7", "x"}), 0);
    pair.doors.server->receivePacket(makePacket(90, {"a", "b"}), 1);
    pair.doors.server->receivePacket(makePacket(93, {"a"}), 1);
    // Negative whole numbers and exponent form count as strict numbers: -7 and -2.5e-3 are
    // accepted.
    pair.doors.user->receivePacket(
        makePacket(86, {"-7", "false", "true", "0.12345679", "-2.5e-3", "1", "0", "0", "3"}), 0);
    // The order follows the logs and not the sending: onEnd was triggered third but comes first,
    // because the stereo events are listed before those of the other services.
    EXPECT_EQ(pair.calls(),
              (std::vector<std::string>{
                  "onEnd", "onFailed",
                  "onProgress -7 false true [(0.12345679 -0.0025 1)] [(0 0 3)]", "onShot",
                  "onReset", "onStart"}));
    // Exact equality is intended: the decoded angle must be the very double that the standard
    // conversion gives for the same text.
    EXPECT_EQ(pair.posEvents->lastAngles[0], std::stod("0.12345679"));

    // Encoders refuse what the wire cannot carry, and send nothing.
    std::vector<Vector> shortPoint{calibVector({1})}, none;
    // The first list is empty and valid, so the refusal comes from the single-component point in
    // the second one.
    EXPECT_TRUE(testsupport::raises(
        [&] { pair.stereoServer->onProgress(1, true, none, shortPoint, true); },
        "progress point needs 2 components"));
    EXPECT_TRUE(testsupport::raises(
        [&] {
            const Vector v3 = calibVector({1, 2, 3});
            // Only the second box is too short. The other vectors have three components, so one
            // wrong vector is enough to refuse the whole message.
            pair.stereoServer->OnNewMeasure(true, 1, 1, true, v3, 0, true, calibVector({1, 2}), 0,
                                            v3, v3, v3, v3, false);
        },
        "new measure vector needs 3 components"));
    // Nothing was sent from this end earlier in the test, so an empty wire shows that the refused
    // calls did not write even a partial packet.
    EXPECT_TRUE(pair.doors.server->wire.empty());
}

// Ids each coder answers, and the unknown-id errors.
TEST(CalibServices, Registration)
{
    // These coders are never added to a door, so the ids they answer and the errors below come
    // from the coders alone.
    oisa::StereoCalibForUDoorCoder stereoServer;
    oisa::UforStereoCalibDoorCoder stereoUser;
    oisa::TipPosCalibForUDoorCoder posServer;
    oisa::UforTipPosCalibDoorCoder posUser;
    oisa::TipDirCalibForUDoorCoder dirServer;
    oisa::UforTipDirCalibDoorCoder dirUser;
    // The range starts before the first id and ends after the last, and it takes in the gaps
    // between the services, so an extra id in between is noticed too.
    for (int id = 28; id <= 99; ++id) {
        EXPECT_EQ(stereoServer.handled(id), id >= 30 && id <= 34) << id;
        EXPECT_EQ(stereoUser.handled(id), id >= 35 && id <= 43) << id;
        EXPECT_EQ(posServer.handled(id), id >= 80 && id <= 83) << id;
        EXPECT_EQ(posUser.handled(id), id >= 84 && id <= 88) << id;
        EXPECT_EQ(dirServer.handled(id), id >= 90 && id <= 94) << id;
        EXPECT_EQ(dirUser.handled(id), id >= 95 && id <= 97) << id;
    }
    // Holds plain pointers to the local coders above, which outlive this list.
    const std::vector<std::pair<oadi::Coder*, std::string>> coders = {
        {&stereoServer, "StereoCalibForUDoorCoder"}, {&stereoUser, "UforStereoCalibDoorCoder"},
        {&posServer, "TipPosCalibForUDoorCoder"},    {&posUser, "UforTipPosCalibDoorCoder"},
        {&dirServer, "TipDirCalibForUDoorCoder"},    {&dirUser, "UforTipDirCalibDoorCoder"},
    };
    for (const auto& [coder, name] : coders) {
        oadi::Coder* const c = coder;  // a lambda of C++17 captures no binding
        // No coder here answers 99. Called directly, the coder throws, and the text names its own
        // class and has two spaces before the number.
        EXPECT_TRUE(testsupport::raises([&] { c->receivePacket(makePacket(99), 1); },
                                        "Bad " + name + "::Packet Message Id  99"));
    }
}

// On a real server with two clients, an action coder's events go to the
// reserved connection alone; a refused progress packet does not stop the
// next one on the same connection.
TEST(CalibServices, ReservedDestinationOnARealServer)
{
    // The server coders are added to this end before the clients join it.
    ServiceServerEnd end;
    auto dirServer = boost::make_shared<oisa::TipDirCalibForUDoorCoder>();
    auto posServer = boost::make_shared<oisa::TipPosCalibForUDoorCoder>();
    dirServer->setCallback(boost::make_shared<TipDirRequestLog>());
    posServer->setCallback(boost::make_shared<TipPosRequestLog>());
    end.add(dirServer);
    end.add(posServer);

    ServiceClientEnd a, b;
    auto dirA = boost::make_shared<TipDirEventLog>(), dirB = boost::make_shared<TipDirEventLog>();
    auto posA = boost::make_shared<TipPosEventLog>();
    // Both clients get a working tip-direction coder with its own log. Without one at the second
    // client, an event sent there by mistake would leave no trace.
    for (auto [client, log] : {std::make_pair(&a, dirA), std::make_pair(&b, dirB)}) {
        auto coder = boost::make_shared<oisa::UforTipDirCalibDoorCoder>();
        coder->setCallback(log);
        client->add(coder);
    }
    auto posUser = boost::make_shared<oisa::UforTipPosCalibDoorCoder>();
    posUser->setCallback(posA);
    a.add(posUser);
    // The returned id is how the server knows this connection. It is used below both to reserve
    // the destination and to address the raw packet.
    const unsigned int idA = a.join(end);
    b.join(end);

    // The reservation belongs to a single coder, so each of the two needs its own call, made
    // before it sends its events.
    dirServer->reserveDestSockId(idA);
    posServer->reserveDestSockId(idA);
    dirServer->onShotState(1, 4);
    // Sent as a raw packet because the encoder writes numbers only and could not produce "5x". The
    // first client must drop it and still decode the valid progress that follows on the same
    // connection.
    end.server->sendPacket(
        makePacket(86, {"5x", "true", "false", "1", "2", "3", "4", "5", "6"}), int(idA));
    posServer->onProgress(60, false, true, Euler(1, 2, 3), Euler());
    // Sent after the events under test and awaited at both clients, so the check for an empty log
    // at the second client is not made too early.
    end.oaCoder->onUserLevel(2);
    // Messages arrive only while the message loop runs, so the test pumps it until the awaited
    // calls are in. If they do not come, the test stops here instead of comparing incomplete logs.
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        return a.oaEvents->calls.size() >= 2 && b.oaEvents->calls.size() >= 2 &&
               posA->calls.size() >= 1;
    }));
    EXPECT_EQ(dirA->calls, std::vector<std::string>{"onShotState 1 4"});
    EXPECT_TRUE(dirB->calls.empty());
    // A single entry shows that the refused packet produced no call of its own. The default Euler
    // value arrives as three zeros.
    EXPECT_EQ(posA->calls,
              std::vector<std::string>{"onProgress 60 false true [(1 2 3)] [(0 0 0)]"});
}
