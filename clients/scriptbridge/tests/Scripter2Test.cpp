// The older scripts' engine: the Scripter object as a script sees it, the
// protocol's calls into the script, errors raised with the disconnection
// that follows, and the script's own probe database.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clients/scriptbridge/DriverDialogs.h"
#include "clients/scriptbridge/tests/RecordingSink.h"
#include "clients/scriptbridge/tests/ScriptHostFixture.h"
#include "platform/com/Guid.h"
#include "platform/win/Registry.h"
#include "testing/ModalAnswers.h"

using namespace scripthost;

namespace {

// The cast is not checked, so this is valid just for an engine made with makeEngine(true, ...).
scriptbridge::CMMDriverScript2Internal& olderEngine(_IScriptEngine* engine)
{
    return *static_cast<scriptbridge::CMMDriverScript2Internal*>(engine);
}

// Style bits that the recorded message boxes carry in addition to those the caller asked for.
constexpr UINT kBoxStyleAdded = 0x51000;

// Counts whole records, so a box with another style, title or text does not count.
int boxesShown(CMMDriverLib::CThreadSafeCMMProtocolStatus& status, const std::string& box)
{
    int n = 0;
    for (const std::string& c : status.calls()) n += c == box;
    return n;
}

std::string deliveredText(const std::vector<CMMDriverLib::DeliveredPoint>& points)
{
    std::string out;
    for (const auto& p : points) {
        char line[160];
        std::snprintf(line, sizeof line, "%d %g %g %g %g %g %g;", static_cast<int>(p.kind), p.x, p.y, p.z, p.i,
                      p.j, p.k);
        out += line;
    }
    return out;
}

// A VT_R8 variant owns nothing, so callers may pass the result on without clearing it.
VARIANT realValue(double d)
{
    VARIANT v;
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}

}  // namespace

// settings() has to be called before points(): besides the values it answers, it sets
// AcceptIntermediatePoint, and points() later sends an intermediate point.
TEST_F(ScriptHost, TheScripterReportsPointsAndSettingsThroughTheStatus)
{
    makeEngine(true, R"(
function settings() {
  var before = [TrackingSupported, RigidProbe, BeepOnContact, TimerInterval, LastPointProcessed()].join();
  TrackingSupported = false; RigidProbe = true; BeepOnContact = true; AcceptIntermediatePoint = true;
  return before + '|' + [TrackingSupported, RigidProbe, BeepOnContact].join();
}
function points() {
  SendTrackPoint(1, 2, 3);
  SendTrackPoint(1, 2, 3, 0, '0.5', 1);
  SendTrackPoint(4, 5, 6, 0, 'north', 1);
  SendContactPoint(7, 8, 9, 0, 0, -1);
  SendIntermediatePoint(10, 11, 12);
  SendVirtualCommand(3); SendVirtualCommand(4);
  ReportCNCError(12);
  try { SendVirtualCommand(0); return 'sent'; } catch (e) { return e.message; }
}
)");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    // The start: tracking, a manual Cartesian CMM, homed, 100 ms ticks.
    EXPECT_TRUE(status().GetTrackingSupported());
    EXPECT_EQ(CONVENTIONAL_CARTESIAN_MANUAL_CMM, status().GetCMMType());
    EXPECT_TRUE(status().GetHomed());
    EXPECT_NE(debugOutput.text().find("Script has started\n"), std::string::npos);
    // Left of the bar are the values the script found at its start, with 100 as the timer
    // interval; right of it are the three it then changed, read back.
    EXPECT_EQ("true,false,false,100,true|false,true,true", call(u"settings"));
    EXPECT_FALSE(status().GetTrackingSupported());
    // The CMM type is not set by name in the script: it moves from the manual Cartesian machine to
    // the articulated arm as a result of settings().
    EXPECT_EQ(ARTICULATED_ARM, status().GetCMMType());
    EXPECT_TRUE(status().GetBeepOnContact());

    // SendVirtualCommand(0) raises an error that the script catches, and the message it sees is
    // the result code in hexadecimal.
    EXPECT_EQ("0x80004001", call(u"points")) << "E_NOTIMPL, nothing sent";
    // Kind 0 is a track point, 1 a contact point, 2 an intermediate point and 3 a virtual command,
    // where commands 3 and 4 arrive as 0 and 1. A missing direction is 0 0 0. The text '0.5' is
    // converted, but 'north' is not, and then the valid 1 beside it is dropped as well: the whole
    // direction becomes 0 0 0. ReportCNCError delivers no point.
    EXPECT_EQ("0 1 2 3 0 0 0;0 1 2 3 0 0.5 1;0 4 5 6 0 0 0;1 7 8 9 0 0 -1;2 10 11 12 0 0 0;3 0 0 0 0 0 0;"
              "3 1 0 0 0 0 0;",
              deliveredText(status().delivered()));
}

// A missing handler is no fault of the script, yet its code reaches the caller unchanged. For a
// connection the answer is set all the same; for a move the failing code is what denies it.
TEST_F(ScriptHost, AScriptWithoutScripterFunctionsConnectsAndItsMovesAreDenied)
{
    makeEngine(true, "var quiet = 1;\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    onHost([&] {
        scriptbridge::CScriptProtocolAdaptor2 adaptor(proxy);
        // Starts as the opposite of the expected answer, so that the 1 must have been written by
        // the call.
        BOOL answer = 0;
        EXPECT_EQ(DISP_E_UNKNOWNNAME, adaptor.DoConnection(&answer));
        EXPECT_EQ(1, answer) << "accepted";
        EXPECT_EQ(DISP_E_UNKNOWNNAME, adaptor.OnStartTransaction());
        EXPECT_EQ(DISP_E_UNKNOWNNAME, adaptor.OnStopTransaction());
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(DISP_E_UNKNOWNNAME, adaptor.RapidMoveTo(1, 2, 3, &result));
        EXPECT_EQ(DISP_E_UNKNOWNNAME, adaptor.MeasureTo(1, 2, 3, 0, 0, 1, &result));
        EXPECT_EQ(DISP_E_UNKNOWNNAME, adaptor.SetProbeHeadAngles(90, 45, &result));
        VariantClear(&result);
    });
}

TEST_F(ScriptHost, TheOlderScriptsMovesAreOkUnlessTheyFailAndTheHeadMoveHasFourArguments)
{
    // The fast move returns 2, which must not come through, and the measure move throws. The angle
    // handler declares no parameters and reads the arguments object, so it can record how many
    // values arrive and of which type.
    makeEngine(true, R"(
var seen = '';
function Scripter_OnCNCFastMove(x, y, z) { seen = [x, y, z].join(); return 2; }
function Scripter_OnCNCMeasureMove(x, y, z, i, j, k) { throw new Error('no probe'); }
function Scripter_OnSetPH9PH10ProbeAngle() {
  var a = []; for (var n = 0; n < arguments.length; n++) a.push(typeof arguments[n] + ' ' + arguments[n]);
  seen = arguments.length + ': ' + a.join();
}
function last() { return seen; }
)");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    onHost([&] {
        scriptbridge::CScriptProtocolAdaptor2 adaptor(proxy);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(S_OK, adaptor.RapidMoveTo(1.5, 2, -3, &result));
        EXPECT_EQ("1", text(result)) << "ActionOK whatever the script returns";
        EXPECT_TRUE(FAILED(adaptor.MeasureTo(1, 2, 3, 0, 0, 1, &result))) << "a run-time error: denied";
        EXPECT_EQ(S_OK, adaptor.SetProbeHeadAngles(90, 45.5, &result));
        EXPECT_EQ("1", text(result));
        VariantClear(&result);
    });
    // The caller gave two angles; the script gets two zeros after them. The text is that of the
    // angle handler, since it was the last to write seen.
    EXPECT_EQ("4: number 90,number 45.5,number 0,number 0", call(u"last"));
}

// Two things happen at different times here: RaiseError refuses the connection within the call
// itself, while the stop and the disconnection wait for a message that the engine's thread takes
// later. The test checks them in that order.
TEST_F(ScriptHost, RaiseErrorRefusesTheConnectionAndTheEngineThreadThenDisconnects)
{
    makeEngine(true, R"(
var ticks = 0, answer = -1;
TimerEnabled = true;
function Scripter_OnTimer() { ticks++; }
function Scripter_OnPostConnection() { answer = RaiseError(7, 'Probe lost'); }
function count() { return ticks + ' ' + answer; }
)");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    runClock(200);
    // TimerInterval is left at its start value of 100 ms, so 200 ms give two ticks. The answer is
    // still -1, as nothing has connected yet.
    EXPECT_EQ("2 -1", call(u"count"));
    status().SetConnected(true);
    // Starts as true, so that the check also fails if the observer is never called.
    bool timerOnDuringBox = true;
    status().setMessageBoxObserver([&] {  // on the engine's thread, inside RaiseError
        VARIANT_BOOL enabled = VARIANT_TRUE;
        host().hostTimer()->get_Enabled(&enabled);
        timerOnDuringBox = enabled != VARIANT_FALSE;
    });
    // The disconnection waits until the engine's thread takes its message.
    std::unique_ptr<TakenMessages> taken(onEngine([] {
        return new TakenMessages(scriptbridge::CMMDriverScript2Internal::disconnectMessage());
    }));
    onHost([&] {
        scriptbridge::CScriptProtocolAdaptor2 adaptor(proxy);
        BOOL answer = 1;
        // The call succeeds although the connection is refused: the refusal is in the answer, not
        // in the result code.
        EXPECT_EQ(S_OK, adaptor.DoConnection(&answer));
        EXPECT_EQ(0, answer) << "refused";
    });
    // The observer refers to a local variable and is not wanted for the second error, so it is
    // removed here.
    status().setMessageBoxObserver({});
    EXPECT_FALSE(timerOnDuringBox) << "the timer stops at once";
    // The text has a leading blank and puts the error's number before the script's own words. The
    // script passes no style, so the added bits stand alone.
    const std::string box = "MessageBoxA " + std::to_string(0 | kBoxStyleAdded) + "|Generic Protocol| System Error : #7\nProbe lost";
    EXPECT_EQ(1, boxesShown(status(), box));
    // The stop follows from this message, so the state is checked after the message is known to
    // have been taken. An ASSERT is used because the checks below mean nothing without it.
    ASSERT_TRUE(taken->waitFor(1));
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); })) << "stopped";
    EXPECT_FALSE(status().GetConnected()) << "the status shows the protocol disconnected";
    EXPECT_FALSE(onEngine([&] { return olderEngine(engine).disconnectHooked(); }));
    VARIANT_BOOL raised = VARIANT_FALSE;
    EXPECT_EQ(S_OK, onHost([&] { return proxy->get_ErrorRaised(&raised); }));
    EXPECT_EQ(VARIANT_TRUE, raised);
    // Destroyed on the engine's thread, where it was made.
    onEngine([&] { taken.reset(); });

    // A new run: the next error hooks again.
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    status().SetConnected(true);
    onHost([&] {
        scriptbridge::CScriptProtocolAdaptor2 adaptor(proxy);
        BOOL answer = 1;
        EXPECT_EQ(S_OK, adaptor.DoConnection(&answer));
        EXPECT_EQ(0, answer);
    });
    // This time nothing waits for the message. The question itself goes to the engine's thread and
    // finds the script already stopped.
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
    EXPECT_FALSE(status().GetConnected());
    // The same box, once for each of the two runs.
    EXPECT_EQ(2, boxesShown(status(), box));
}

TEST_F(ScriptHost, TheDiameterAndTheReportedAnglesTellTheSinksOnlyOfChanges)
{
    makeEngine(true, R"(
function diameterTwice() { ProbeDiameter = 2; ProbeDiameter = 2; return ProbeDiameter; }
function angles(a, b) { ReportProbeAngle(a, b); }
)");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    // The sinks live on the stack and start with one reference of their own, which is why they
    // must be unadvised and back at 1 before the test ends.
    sinktest::RecordingSink tips(DIID__ISimpleProbeDatabaseEvents);
    sinktest::RecordingSink head(DIID__IIndexableProbeHeadProtocolEvents);
    DWORD tipCookie = 0, headCookie = 0;
    // Both connections are made on the engine's thread, straight on the objects. The cookies are
    // needed to undo them.
    onEngine([&] {
        EXPECT_EQ(S_OK, olderEngine(engine).probeDatabase().events().Advise(&tips, &tipCookie));
        EXPECT_EQ(S_OK, host().probeHead().events().Advise(&head, &headCookie));
    });
    // The second assignment stores the value already there and must raise no event.
    EXPECT_EQ("2", call(u"diameterTwice"));
    const std::string tipEvent = "id 1 lcid 1024 flags 1 result no (dispatch null, dispatch null)";
    EXPECT_EQ(std::vector<std::string>{tipEvent}, tips.calls()) << "one change, one event";
    // Angles as stored (0, 0): no tip event, yet the head stores and tells.
    call(u"angles", {realValue(0), realValue(0)});
    EXPECT_EQ(1u, tips.calls().size());
    EXPECT_EQ(std::vector<std::string>{"id 1 lcid 1024 flags 1 result no (r8 0, r8 0)"}, head.calls());
    EXPECT_TRUE(onEngine([&] { return host().probeHead().anglesChanged(); }));
    // New angles now reach both sinks: a second event from the probe database, whose arguments are
    // always two null objects here, and one from the head that carries the angles.
    call(u"angles", {realValue(30), realValue(-45)});
    EXPECT_EQ((std::vector<std::string>{tipEvent, tipEvent}), tips.calls());
    EXPECT_EQ("id 1 lcid 1024 flags 1 result no (r8 30, r8 -45)", head.calls().back());
    EXPECT_EQ(30, onEngine([&] { return host().probeHead().angleA(); }));
    EXPECT_EQ(-45, onEngine([&] { return olderEngine(engine).probeDatabase().angleB(); }));
    onEngine([&] {
        EXPECT_EQ(S_OK, olderEngine(engine).probeDatabase().events().Unadvise(tipCookie));
        EXPECT_EQ(S_OK, host().probeHead().events().Unadvise(headCookie));
    });
    EXPECT_EQ(1u, tips.refs.load());
    EXPECT_EQ(1u, head.refs.load());
}

TEST_F(ScriptHost, TheScriptsProbeDatabaseNamesItsProbeAndAnswersItsProperties)
{
    // Every property the database answers from is set by this one function, so a second call with
    // other values turns all of them over.
    makeEngine(true, R"(
function setUp(diameter, rigid, handling, heads) {
  ProbeDiameter = diameter; RigidProbe = rigid; ProbeHandling = handling; usePH9PH10 = heads;
  ReportProbeAngle(15, 25);
  return [ProbeHandling, usePH9PH10, ProbeID].join();
}
)");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    // Offered to the host only while the script wants it so.
    onHost([&] {
        // Points at itself to begin with, a value that is surely not null, so the null found
        // afterwards was written by the call. The answer S_FALSE counts as success, so callers
        // must look at the pointer too.
        ISimpleProbeDatabase* none = reinterpret_cast<ISimpleProbeDatabase*>(&none);
        EXPECT_EQ(S_FALSE, proxy->GetCustomProbeDatabase(&none));
        EXPECT_EQ(nullptr, none);
        IIndexableProbeHeadProtocol* noHead = reinterpret_cast<IIndexableProbeHeadProtocol*>(&noHead);
        EXPECT_EQ(S_FALSE, proxy->GetProbeHeadProtocol(&noHead));
        EXPECT_EQ(nullptr, noHead);
    });
    EXPECT_EQ(E_POINTER, onEngine([&] { return engine->GetCustomProbeDatabase(nullptr); }));
    EXPECT_EQ(E_POINTER, onEngine([&] { return engine->GetProbeHeadProtocol(nullptr); }));

    VARIANT yes;
    yes.vt = VT_BOOL;
    yes.boolVal = VARIANT_TRUE;
    // Without a protocol call-back the change is only stored; the connector
    // hears of the probe head.
    EXPECT_EQ("true,true,-3", call(u"setUp", {realValue(2), yes, yes, yes}));
    // The first setUp turns usePH9PH10 on and the connector is told once. Repeating it with equal
    // values leaves the count at 1.
    EXPECT_EQ(1, management.arrangementChanges.load());
    EXPECT_EQ("true,true,-3", call(u"setUp", {realValue(2), yes, yes, yes}));
    EXPECT_EQ(1, management.arrangementChanges.load()) << "no change, no notice";
    onHost([&] {
        ISimpleProbeDatabase* database = nullptr;
        ASSERT_EQ(S_OK, proxy->GetCustomProbeDatabase(&database));
        ASSERT_TRUE(database);
        BSTR name = nullptr;
        EXPECT_EQ(S_OK, database->get_ActiveSensorName(&name));
        // The name is made from the diameter with four decimals: 2 gives 2.0000, and 0.5 further
        // down gives 0.5000.
        EXPECT_EQ("GENERIC, Diameter 2.0000 mm", com::fromBstr(name));
        SysFreeString(name);
        _PROBESENSORTYPE type = PROBESENSOR_UNDEFINED;
        EXPECT_EQ(S_OK, database->get_ActiveSensorType(&type));
        // The sensor type follows RigidProbe: a rigid sphere here, and a trigger probe once the
        // flag is false.
        EXPECT_EQ(RIGIDPROBE_SPHERE, type);
        struct Property {
            _SENSORPROPERTY property;
            HRESULT hr;
            std::string value;
        };
        for (const Property& p : {Property{sp_DIAMETER, S_OK, "2.000000"}, Property{sp_ANGLE_A, S_OK, "15.000000"},
                                  Property{sp_ANGLE_B, S_OK, "25.000000"}, Property{sp_CALIBRATIONSTATE, S_OK, "true"},
                                  Property{sp_PROBE_LENGTH, E_FAIL, "7"}}) {
            // Filled with 7 before each question. A property that fails must leave it there, as
            // the probe length does; the others overwrite it.
            VARIANT value = number(7);
            EXPECT_EQ(p.hr, database->get_Property(p.property, &value)) << p.property;
            EXPECT_EQ(p.value, text(value)) << p.property;
            VariantClear(&value);
        }
        VARIANT point = realValue(1.25);
        // Both directions succeed and between them leave the point at 1.25.
        EXPECT_EQ(S_OK, database->Compensate(&point));
        EXPECT_EQ(S_OK, database->Uncompensate(&point));
        EXPECT_EQ(1.25, point.dblVal);
        VARIANT nowhere;
        VariantInit(&nowhere);
        // These members are part of the interface but not offered by the script's database. They
        // must say so with E_NOTIMPL instead of pretending success.
        EXPECT_EQ(E_NOTIMPL, database->CalibrateActiveSensor());
        EXPECT_EQ(E_NOTIMPL, database->Save(nowhere));
        EXPECT_EQ(E_NOTIMPL, database->Load(nowhere));
        _ACTIVATESENSORRESULT activated = asr_OK;
        EXPECT_EQ(E_NOTIMPL, database->ActivateSensor(nullptr, 0, &activated));
        EXPECT_EQ(E_NOTIMPL, database->ReconcileSensor(nullptr, 0));
        EXPECT_EQ(E_NOTIMPL, database->EditSensor(nullptr, 0));
        EXPECT_EQ(E_NOTIMPL, database->get_SensorProperty(nullptr, sp_DIAMETER, &nowhere));
        EXPECT_EQ(E_POINTER, database->get_Protocol(nullptr));
        database->Release();

        IIndexableProbeHeadProtocol* head = nullptr;
        EXPECT_EQ(S_OK, proxy->GetProbeHeadProtocol(&head));
        ASSERT_TRUE(head);
        head->Release();
    });
    ICMMProtocol* answered = nullptr;
    // The answered protocol is the one the fixture gave, with a reference added for the caller,
    // which the test gives back.
    EXPECT_EQ(S_OK, onEngine([&] { return olderEngine(engine).probeDatabase().get_Protocol(&answered); }));
    EXPECT_EQ(reinterpret_cast<ICMMProtocol*>(protocol), answered);
    if (answered) answered->Release();

    VARIANT no;
    no.vt = VT_BOOL;
    no.boolVal = VARIANT_FALSE;
    EXPECT_EQ("false,false,-3", call(u"setUp", {realValue(0.5), no, no, no}));
    // usePH9PH10 went from true to false, the second real change, so the count goes from 1 to 2.
    EXPECT_EQ(2, management.arrangementChanges.load());
    onEngine([&] {
        _PROBESENSORTYPE type = PROBESENSOR_UNDEFINED;
        EXPECT_EQ(S_OK, olderEngine(engine).probeDatabase().get_ActiveSensorType(&type));
        EXPECT_EQ(TRIGGERPROBE_SPHERE, type);
        BSTR name = nullptr;
        olderEngine(engine).probeDatabase().get_ActiveSensorName(&name);
        EXPECT_EQ("GENERIC, Diameter 0.5000 mm", com::fromBstr(name));
        SysFreeString(name);
    });
}

TEST_F(ScriptHost, TheStringMembersAnswerWhatTheStringToolsAnswer)
{
    // Inside the raw string the script sees '\\d+', which it reads as the pattern \d+. The
    // functions of the first part pass 0 where an out value belongs, which must be accepted; those
    // of the second part pass objects to be filled.
    makeEngine(true, R"(
function strings() {
  return [Match('\\d+', '123'), Match('\\d+', 'a1'), Search('\\d+', 'a1'), CheckPattern('(a', 0),
          CheckPattern('a+', 0), SplitString('x;y;z', ';', 0), StringTools.Search('y$', 'xy')].join();
}
function outValues() {
  var parts = {value: null}, start = {value: 7}, len = {value: 7}, message = {value: ''};
  var n = SplitString('x;y;', ';', parts);
  var found = SearchEx('y', 'xyz', start, len);
  var ok = CheckPattern('(a', message);
  var none = {value: 7}, noLength = {value: 7};
  MatchEx('y', 'xyz', none, noLength);
  return [n, parts.value.join('|'), start.value, len.value, found && message.value.length > 0, ok,
          none.value, noLength.value].join();
}
)");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    // Match wants the whole subject to fit, so 'a1' fails, whereas Search finds the digit inside
    // it. The pattern '(a' is not closed and is refused, and x;y;z splits into 3 parts.
    EXPECT_EQ("true,false,true,false,true,3,true", call(u"strings"));
    // Out values reach the script through objects holding a value.
    EXPECT_EQ("3,x|y|,1,1,true,false,-1,0", call(u"outValues"));

    // The out values, as an automation caller passing references gets them.
    IStringTools* tools = nullptr;
    // A separate StringTools object serves as the yardstick: what the Scripter answers must equal
    // what this one answers.
    ASSERT_EQ(S_OK, CMMDriverLib::createStringTools(nullptr, IID_IStringTools, reinterpret_cast<void**>(&tools)));
    onEngine([&] {
        auto& scripter = olderEngine(engine);
        BSTR pattern = com::toBstr("X=(-?\\d+)"), subject = com::toBstr("POS X=-12 Y=3");
        VARIANT mine[4], theirs[4];
        // Initialised first, so that neither the calls nor the clearing below meet a variant with
        // a random type.
        for (VARIANT* v : {&mine[0], &mine[1], &mine[2], &mine[3], &theirs[0], &theirs[1], &theirs[2], &theirs[3]})
            VariantInit(v);
        // Neither value is a proper VARIANT_BOOL and they differ, so they can become equal just by
        // both being written.
        VARIANT_BOOL a = 7, b = 8;
        EXPECT_EQ(tools->SearchEx(pattern, subject, &theirs[0], &theirs[1], &b),
                  scripter.SearchEx(pattern, subject, &mine[0], &mine[1], &a));
        EXPECT_EQ(b, a);
        // Counted from 0, the match X=-12 begins at index 4 of the subject and is 5 characters
        // long.
        EXPECT_EQ("4 5", text(mine[0]) + " " + text(mine[1]));
        EXPECT_EQ(text(theirs[0]) + text(theirs[1]), text(mine[0]) + text(mine[1]));
        EXPECT_EQ(tools->MatchEx(pattern, subject, &theirs[2], &theirs[3], &b),
                  scripter.MatchEx(pattern, subject, &mine[2], &mine[3], &a));
        EXPECT_EQ(b, a);
        EXPECT_EQ(text(theirs[2]) + text(theirs[3]), text(mine[2]) + text(mine[3]));
        int n = 0, m = 0;
        VARIANT parts, theirParts;
        VariantInit(&parts);
        VariantInit(&theirParts);
        // The range z-a runs backwards, which makes the pattern invalid and must bring a message.
        BSTR blank = com::toBstr(" "), wrong = com::toBstr("[z-a]");
        // The split itself succeeds with S_OK; the number of parts comes through its own parameter
        // and is compared with the tool's.
        EXPECT_EQ(S_OK, scripter.SplitString(subject, blank, &parts, &n));
        tools->SplitString(subject, blank, &theirParts, &m);
        EXPECT_EQ(m, n);
        EXPECT_EQ(VT_ARRAY | VT_VARIANT, parts.vt);
        VARIANT message;
        VariantInit(&message);
        EXPECT_EQ(S_OK, scripter.CheckPattern(wrong, &message, &a));
        EXPECT_EQ(VARIANT_FALSE, a);
        EXPECT_FALSE(text(message).empty());
        for (VARIANT* v : {&mine[0], &mine[1], &mine[2], &mine[3], &theirs[0], &theirs[1], &theirs[2], &theirs[3],
                           &parts, &theirParts, &message})
            VariantClear(v);
        for (BSTR b : {pattern, subject, blank, wrong}) SysFreeString(b);
    });
    tools->Release();
}

TEST_F(ScriptHost, TimerMembersWithoutTheTimerRaiseTheirErrorToTheScript)
{
    makeEngine(true, R"(
function interval() { try { TimerInterval = 5; return 'set'; } catch (e) { return e.message; } }
)");
    // Shut down, the engine has no timer; run again, the start ignores it.
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Shutdown(); }));
    IGlobalInterfaceTable* git = testsupport::globalTable();
    // The fixture's proxy is for use on the host's thread. This thread takes its own pointer out
    // of the global interface table by cookie.
    _IScriptEngine* fromMta = nullptr;
    ASSERT_EQ(S_OK, git->GetInterfaceFromGlobal(cookie, IID__IScriptEngine, reinterpret_cast<void**>(&fromMta)));
    git->Release();
    EXPECT_EQ(S_OK, fromMta->put_ManagementObject(&management));
    fromMta->Release();
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    EXPECT_NE(call(u"interval").find("Cannot access the intrusive timer object"), std::string::npos);
    onEngine([&] {
        auto& scripter = olderEngine(engine);
        LONG interval = 0;
        VARIANT_BOOL enabled = VARIANT_FALSE;
        // Kept as callables so that the four timer members go through the same checks of the error
        // object.
        const std::function<HRESULT()> members[] = {[&] { return scripter.put_TimerInterval(5); },
                                                    [&] { return scripter.get_TimerInterval(&interval); },
                                                    [&] { return scripter.put_TimerEnabled(VARIANT_TRUE); },
                                                    [&] { return scripter.get_TimerEnabled(&enabled); }};
        for (const auto& member : members) {
            EXPECT_EQ(DISP_E_EXCEPTION, member());
            IErrorInfo* error = nullptr;
            // GetErrorInfo hands over the thread's error object and clears it, so every member
            // must have set a new one. It has to be called on the thread where the member failed.
            ASSERT_EQ(S_OK, GetErrorInfo(0, &error));
            BSTR source = nullptr, description = nullptr;
            // Starts as a real interface id, so that GUID_NULL must have been written by GetGUID.
            GUID iid = IID_IDispatch;
            error->GetSource(&source);
            error->GetDescription(&description);
            error->GetGUID(&iid);
            // The source is the text of the class id, not a readable name.
            EXPECT_EQ(com::guidText(CLSID_CMMDriverScript2Internal), com::fromBstr(source));
            EXPECT_EQ("Cannot access the intrusive timer object", com::fromBstr(description));
            EXPECT_EQ(GUID_NULL, iid);
            SysFreeString(source);
            SysFreeString(description);
            error->Release();
        }
        // Rich errors are promised for the script's interface but not for the engine's, and
        // S_FALSE is the regular way to say no.
        EXPECT_EQ(S_OK, scripter.InterfaceSupportsErrorInfo(IID__ICMMDriver2Script));
        EXPECT_EQ(S_FALSE, scripter.InterfaceSupportsErrorInfo(IID__IScriptEngine));
        ISupportErrorInfo* support = nullptr;
        EXPECT_EQ(S_OK, engine->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
        if (support) support->Release();
    });
}

TEST_F(ScriptHost, AToolboxObjectThatCannotBeMadeCostsOnlyItsNamedItem)
{
    win::RegKey root = win::RegKey::root(win::RegRoot::ClassesRoot);
    win::RegKey progId;
    ASSERT_EQ(win::RegStatus::Ok, win::regOpenKey(root, "PWIToolbox.CommDevice", win::RegAccess::ReadWrite, progId));
    // The child key goes first, since a registry key that still has subkeys is not removed by a
    // plain delete. The handle is closed before its own key is deleted.
    ASSERT_EQ(win::RegStatus::Ok, win::regDeleteKey(progId, "CLSID"));
    win::regCloseKey(progId);
    ASSERT_EQ(win::RegStatus::Ok, win::regDeleteKey(root, "PWIToolbox.CommDevice"));
    // Made after the keys are gone, so that the engine meets the missing object. Along with the
    // named items the script asks for two of the Scripter's members, which it can use as global
    // functions.
    makeEngine(true, "function items() { return [typeof Scripter, typeof Comm, typeof Socket, typeof StringTools,\n"
                     "  typeof SendContactPoint, typeof Match].join(); }\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    // The run succeeds and Comm alone is undefined; the items after it in the list are there.
    EXPECT_EQ("object,undefined,object,object,function,function", call(u"items"));
    EXPECT_NE(debugOutput.text().find("GENERIC SCRIPT ENGINE 2 : CANNOT CREATE OBJECT Comm {PROGID:PWIToolbox.CommDevice}"),
              std::string::npos);
}

namespace {

// The handlers are variables that setUp fills or leaves undefined, so one script can play every
// case. For the dialog, 'none' means no handler, 'same' leaves the number alone and any other
// value becomes the new number. For the acceptance, 'none' means no handler, 'leave' keeps the
// flag as it came and any other value is stored in it. seen() tells what was called with which
// values, and the ProbeID that resulted.
const char* const kSelectionScript = R"(
var calls = [];
var Scripter_OpenProbeSelectionDialogBox, Scripter_SelectProbe;
function setUp(preset, dialog, accept) {
  ProbeID = preset; ProbeHandling = true;
  calls = [];
  Scripter_OpenProbeSelectionDialogBox = dialog === 'none' ? undefined : function (n) {
    calls.push('dialog ' + n.value); if (dialog !== 'same') n.value = dialog; };
  Scripter_SelectProbe = accept === 'none' ? undefined : function (n, ok) {
    calls.push('select ' + n + ' ' + ok.value); if (accept !== 'leave') ok.value = accept; };
}
function seen() { return calls.join(';') + ' now ' + ProbeID; }
)";

// Allocates a string, so whoever holds the result has to clear it once.
VARIANT textValue(const char* s)
{
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = com::toBstr(s);
    return v;
}

// Uses the automation constants because VARIANT_TRUE is -1; a plain true stored here would be 1.
VARIANT flagValue(bool b)
{
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

}  // namespace

TEST_F(ScriptHost, EditDatabaseAsksTheScriptOrTheOperatorAndTakesOnlyAnAcceptedNewNumber)
{
    makeEngine(true, kSelectionScript);
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    struct Case {
        const char* name;
        LONG preset;
        VARIANT dialog, accept;
        int box;  // the operator's answer to the message box, 0: no box
        HRESULT hr;
        std::string seen;
    };
    // Two examples. In "accepted" the script's dialog turns -3 into 5, the selection handler gets
    // 5 with a false flag and sets it, and ProbeID becomes 5. In "box Cancel" there is no
    // selection handler, so the operator is asked about 8 and declines, and ProbeID stays 2.
    // Wherever the result is not S_OK the old number must survive, also when a value cannot be
    // converted.
    const Case cases[] = {
        {"unchanged", -3, textValue("same"), flagValue(true), 0, S_FALSE, "dialog -3 now -3"},
        {"accepted", -3, number(5), flagValue(true), 0, S_OK, "dialog -3;select 5 false now 5"},
        {"left false", 2, number(6), textValue("leave"), 0, S_FALSE, "dialog 2;select 6 false now 2"},
        {"text number", 2, textValue("7"), flagValue(true), 0, S_OK, "dialog 2;select 7 false now 7"},
        {"no number", 2, textValue("abc"), flagValue(true), 0, DISP_E_TYPEMISMATCH, "dialog 2 now 2"},
        {"no flag", 2, number(9), textValue("maybe"), 0, DISP_E_TYPEMISMATCH, "dialog 2;select 9 false now 2"},
        {"box OK", 2, number(8), textValue("none"), win::IDOK, S_OK, "dialog 2 now 8"},
        {"box Cancel", 2, number(8), textValue("none"), win::IDCANCEL, S_FALSE, "dialog 2 now 2"},
    };
    // 0x41 joined with the added bits is recorded in decimal as 331841.
    const std::string box = "MessageBoxA " + std::to_string(0x41 | kBoxStyleAdded) +
                            "|Generic Protocol|Please change the CMM's probe to probe number 8";
    for (const Case& c : cases) {
        call(u"setUp", {number(c.preset), c.dialog, c.accept});
        // Cases without a box get OK as well, so that a box shown by mistake would accept the
        // number and not pass for a refusal.
        status().setMessageBoxAnswer(c.box ? c.box : win::IDOK);
        const std::size_t before = status().calls().size();
        // As the host asks, through the database's proxy.
        EXPECT_EQ(c.hr, onHost([&] {
            ISimpleProbeDatabase* database = nullptr;
            EXPECT_EQ(S_OK, proxy->GetCustomProbeDatabase(&database));
            if (!database) return E_UNEXPECTED;
            const HRESULT hr = database->EditDatabase();
            database->Release();
            return hr;
        })) << c.name;
        EXPECT_EQ(c.seen, call(u"seen")) << c.name;
        const std::vector<std::string> calls = status().calls();
        // Counts every call recorded by the status, not just boxes: a case without a box must
        // leave no trace there at all.
        EXPECT_EQ(c.box ? 1u : 0u, calls.size() - before) << c.name;
        if (c.box) {
            EXPECT_EQ(box, calls.back()) << c.name;
        }
    }
    for (const Case& c : cases) {
        // The cases are const, so copies are cleared. A copy shares the string of its original,
        // which is freed by this and must not be used afterwards. For numbers and flags the
        // clearing frees nothing.
        VARIANT d = c.dialog, a = c.accept;
        VariantClear(&d);
        VariantClear(&a);
    }
}

// The dialog's answers come on real timer ticks. The stand-in's windows
// get their widgets on the GUI thread only, so the test calls the database
// there while the engine's thread is idle.
class ScriptHostOnRealTime : public ScriptHost {
protected:
    // The flag tells the base fixture to do without the manual clock.
    ScriptHostOnRealTime() : ScriptHost(false) {}
};

TEST_F(ScriptHostOnRealTime, EditDatabaseWithoutTheScriptsDialogOpensTheProbeSelectionFromOne)
{
    makeEngine(true, kSelectionScript);
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    testsupport::ModalAnswers answers;
    struct Case {
        LONG preset;
        const char* typed;  // null: Cancel
        HRESULT hr;
        std::string shown, seen;
    };
    // A preset below 1, such as -3 or 0, is shown as 1, while 4 is shown as it is. The last two
    // cases end in S_FALSE for different reasons: an unchanged number and a cancelled dialog. In
    // both the script is not asked, so the list of calls before " now 4" is empty.
    const Case cases[] = {
        {-3, "12", S_OK, "1", "select 12 false now 12"},
        {0, "3", S_OK, "1", "select 3 false now 3"},
        {4, "4", S_FALSE, "4", " now 4"},  // the same number: nothing asked
        {4, nullptr, S_FALSE, "4", " now 4"},
    };
    for (const Case& c : cases) {
        // Without the script's dialog handler the database has to open its own window. The
        // acceptance handler is there and agrees to whatever number it gets.
        VARIANT none = textValue("none");
        call(u"setUp", {number(c.preset), none, flagValue(true)});
        VariantClear(&none);
        std::string shown;
        int disabledDuring = 0;
        // Registered before EditDatabase, because that call does not return until the dialog is
        // closed. The lambda runs while the dialog is open, so the references to these locals are
        // valid.
        answers.add("Probe Selection", [&](win::HWND d) {
            const win::HWND edit = win::GetDlgItem(d, scriptbridge::CProbeSelectionDialog::IDC_PROBE_NUMBER);
            char text[32] = {};
            win::GetWindowText(edit, text, sizeof text);
            // Taken before the new text is typed in, so this is the number the dialog itself
            // proposed.
            shown = text;
            disabledDuring = status().DisabledModelessCount();
            if (c.typed) win::SetWindowText(edit, c.typed);
            // Posted, not sent: the dialog closes after this lambda has returned, not beneath it.
            win::PostMessage(d, win::WM_COMMAND, c.typed ? win::IDOK : win::IDCANCEL, 0);
        });
        EXPECT_EQ(c.hr, olderEngine(engine).probeDatabase().EditDatabase()) << c.preset;
        EXPECT_EQ(c.shown, shown) << c.preset;
        EXPECT_EQ(1, disabledDuring) << "the host's windows are disabled meanwhile";
        // Back at 0 whichever way the dialog ended, so Cancel enables the host's windows again
        // too.
        EXPECT_EQ(0, status().DisabledModelessCount());
        EXPECT_EQ(c.seen, call(u"seen")) << c.preset;
    }
    // No prepared answer is left over, so the dialog opened in each of the cases.
    EXPECT_EQ(0u, answers.pending());
}
