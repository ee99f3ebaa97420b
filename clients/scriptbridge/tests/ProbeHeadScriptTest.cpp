// The probe-head members against the running scripts of both engines,
// called from the protocol's apartment through the engine's proxy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/scriptbridge/tests/RecordingSink.h"
#include "clients/scriptbridge/tests/ScriptHostFixture.h"

namespace {

// Checks how a probe-head move or trust question from the host ends up in the script's functions,
// and what comes back as status, stored angles, sink events and the trust flag. start() runs a
// script, fetches the head through the proxy in the host's apartment and advises two sinks on the
// engine's thread. setAngles, angles, trusted and reset then go through onHost, while script
// functions such as answerWith set the globals that decide the next reply. Those globals keep
// their value, so a test picks the answer before it makes the move.
const char* const kHeadScript3 = R"(
usePH9PH10 = true;
var answer, trusted, moves = [];
function Protocol_SetProbeHeadAngles(a, b) { moves.push(a + "," + b); return answer; }
function Protocol_GetProbeHeadAnglesAreTrusted(t) { return trusted; }
function answerWith(kind) {
  var all = { nothing: undefined, pending: 3, one: "1", denied: 2, word: "abc" };
  answer = all[kind];
}
function trustWith(kind) {
  var all = { nothing: undefined, yes: true, no: false, zero: 0, seven: 7, word: "abc" };
  trusted = all[kind];
}
function dropTheMove() { Protocol_SetProbeHeadAngles = undefined; }
function made() { return moves.join(" "); }
)";

// Passes the name of an answer rather than the value: the script looks it up in its own table,
// which lets undefined, booleans and numbers be chosen from C++ by one string argument.
VARIANT word(const char* text)
{
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = com::toBstr(text);
    return v;
}

class HeadScript : public scripthost::ScriptHost {
protected:
    // The order matters. The head is released in the apartment that got it, then the sinks are
    // unadvised while the engine still exists, and the base tears down last. The sinks are members
    // of this fixture, so a registration left behind would point at destroyed objects.
    void TearDown() override
    {
        if (head) onHost([&] { head->Release(); });
        head = nullptr;
        if (engine) onEngine([&] {
            for (DWORD c : cookies) host().probeHead().events().Unadvise(c);
        });
        ScriptHost::TearDown();
    }

    // The running script's probe head, as the protocol's apartment gets
    // it, and two sinks advised on the engine's thread.
    void start(bool older, const std::string& script)
    {
        makeEngine(older, script);
        ASSERT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
        // Run has to come first: usePH9PH10 = true at the top of the script makes the engine offer
        // its own head. With no arrangement chosen the call gives S_FALSE and null.
        onHost([&] { EXPECT_EQ(S_OK, proxy->GetProbeHeadProtocol(&head)); });
        ASSERT_TRUE(head);
        onEngine([&] {
            for (sinktest::RecordingSink* s : {&first, &second}) {
                DWORD c = 0;
                EXPECT_EQ(S_OK, host().probeHead().events().Advise(s, &c));
                cookies.push_back(c);
            }
        });
    }
    ::status setAngles(double a, double b)
    {
        return onHost([&] {
            ::status result = ::status(0);
            // A refusal travels in result; the HRESULT stays S_OK even when the script denies the
            // move.
            EXPECT_EQ(S_OK, head->SetAngles(a, b, &result));
            return result;
        });
    }
    std::string angles()
    {
        return onHost([&] {
            // The -7 start values would show up in the text if GetAngles left an output unwritten.
            // to_string prints six decimals, so 90 becomes "90.000000".
            double a = -7, b = -7;
            EXPECT_EQ(S_OK, head->GetAngles(&a, &b));
            return std::to_string(a) + " " + std::to_string(b);
        });
    }
    bool trusted(VARIANT_BOOL initial)
    {
        return onHost([&] {
            // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an unwritten reply fails
            // below, and so does a script's 7 passed on without being turned into -1.
            VARIANT_BOOL answer = 5;
            EXPECT_EQ(S_OK, head->AnglesAreTrusted(initial, &answer));
            EXPECT_TRUE(answer == VARIANT_TRUE || answer == VARIANT_FALSE) << answer;
            return answer != VARIANT_FALSE;
        });
    }
    void reset()
    {
        onHost([&] { EXPECT_EQ(S_OK, proxy->ResetProbeHeadAnglesChanged()); });
    }

    IIndexableProbeHeadProtocol* head = nullptr;  // of the host's apartment
    sinktest::RecordingSink first{DIID__IIndexableProbeHeadProtocolEvents};
    sinktest::RecordingSink second{DIID__IIndexableProbeHeadProtocolEvents};
    std::vector<DWORD> cookies;
};

const std::string kHeadEvent = "id 1 lcid 1024 flags 1 result no ";

TEST_F(HeadScript, AVersion3MoveStoresAndTellsOnlyWhatTheScriptAccepted)
{
    start(false, kHeadScript3);
    EXPECT_EQ("0.000000 0.000000", angles()) << "before any set";
    EXPECT_FALSE(trusted(VARIANT_FALSE));

    struct Case {
        const char* answer;
        ::status expected;
    };
    // The script's 3 reads as ActionPending, its 2 as ActionDenied, and "abc", which is no number,
    // as ActionError.
    const Case refused[] = {{"pending", ActionPending}, {"denied", ActionDenied}, {"word", ActionError}};
    for (const Case& c : refused) {
        callWith(u"answerWith", {word(c.answer)});
        EXPECT_EQ(c.expected, setAngles(15, 30)) << c.answer;
    }
    EXPECT_EQ("0.000000 0.000000", angles()) << "nothing stored";
    EXPECT_TRUE(first.calls().empty());
    EXPECT_FALSE(trusted(VARIANT_FALSE)) << "nothing accepted";

    // No value, and a value that reads as 1: accepted, stored and told to
    // each sink once.
    callWith(u"answerWith", {word("nothing")});
    EXPECT_EQ(ActionOK, setAngles(90, -45.5));
    EXPECT_EQ("90.000000 -45.500000", angles());
    EXPECT_EQ(std::vector<std::string>{kHeadEvent + "(r8 90, r8 -45.5)"}, first.calls());
    EXPECT_EQ(std::vector<std::string>{kHeadEvent + "(r8 90, r8 -45.5)"}, second.calls());
    // The move came from the host's apartment, yet the sink is called on the engine's thread.
    EXPECT_EQ(engineThread->id(), first.thread());
    callWith(u"answerWith", {word("one")});
    EXPECT_EQ(ActionOK, setAngles(0, 7.5));
    EXPECT_EQ("0.000000 7.500000", angles());
    EXPECT_EQ(2u, second.calls().size());
    // The three refused moves are listed too: the script is asked first, and its answer then
    // decides about storing and telling.
    EXPECT_EQ("15,30 15,30 15,30 90,-45.5 0,7.5", call(u"made"));

    // Without the script function: denied, nothing changes.
    reset();
    call(u"dropTheMove");
    EXPECT_EQ(ActionDenied, setAngles(1, 2));
    EXPECT_EQ("0.000000 7.500000", angles());
    EXPECT_EQ(2u, first.calls().size());
    EXPECT_FALSE(trusted(VARIANT_FALSE)) << "the flag stays as the reset left it";
}

TEST_F(HeadScript, AVersion3ScriptsAnswerToTrustedWinsAndItsSilenceFallsBackToTheRule)
{
    start(false, kHeadScript3);
    struct Case {
        const char* answer;
        VARIANT_BOOL initial;
        bool expected;
    };
    // Numbers count as booleans: 0 is false, 7 is true. undefined and "abc" leave the decision to
    // the rule, which trusts an initial value of exactly VARIANT_TRUE; the last row's 1 therefore
    // gives false.
    const Case cases[] = {
        {"yes", VARIANT_FALSE, true},  {"no", VARIANT_TRUE, false},     {"zero", VARIANT_TRUE, false},
        {"seven", VARIANT_FALSE, true}, {"nothing", VARIANT_TRUE, true}, {"nothing", VARIANT_FALSE, false},
        {"word", VARIANT_TRUE, true},   {"word", VARIANT_FALSE, false},  {"nothing", 1, false},
    };
    for (const Case& c : cases) {
        callWith(u"trustWith", {word(c.answer)});
        EXPECT_EQ(c.expected, trusted(c.initial)) << c.answer << " " << c.initial;
    }
    // The rule's second half: angles set since the last reset.
    onEngine([&] { host().probeHead().reportAngles(3, 4); });
    // The initial value is VARIANT_FALSE here, so the true result can come from the reported
    // angles alone.
    callWith(u"trustWith", {word("nothing")});
    EXPECT_TRUE(trusted(VARIANT_FALSE));
    callWith(u"trustWith", {word("no")});
    EXPECT_FALSE(trusted(VARIANT_FALSE)) << "the script's answer wins";
}

TEST_F(HeadScript, AVersion2MoveIsAcceptedWheneverTheCallSucceedsAndTrustFollowsTheRule)
{
    // The version-2 function takes four arguments. The host's two angles arrive as a and b, and c
    // and d are 0, hence "45,180,0,0".
    start(true, "usePH9PH10 = true;\nvar seen = '';\n"
                "function Scripter_OnSetPH9PH10ProbeAngle(a, b, c, d) { seen = [a, b, c, d].join(','); return 3; }\n"
                "function report() { return seen; }\n");
    EXPECT_TRUE(trusted(VARIANT_TRUE));
    EXPECT_FALSE(trusted(VARIANT_FALSE));
    EXPECT_FALSE(trusted(1)) << "only VARIANT_TRUE trusts the initial values";

    EXPECT_EQ(ActionOK, setAngles(45, 180)) << "the script's 3 is dropped";
    EXPECT_EQ("45,180,0,0", call(u"report"));
    EXPECT_EQ("45.000000 180.000000", angles());
    EXPECT_EQ(1u, first.calls().size());
    EXPECT_EQ(1u, second.calls().size());
    EXPECT_TRUE(trusted(VARIANT_FALSE)) << "accepted since the last reset";

    // Clears the flag set by the accepted move, so that the later true can be credited to
    // reportAngles.
    reset();
    EXPECT_FALSE(trusted(VARIANT_FALSE));
    EXPECT_EQ("45.000000 180.000000", angles()) << "a reset keeps the angles";
    onEngine([&] { host().probeHead().reportAngles(-90, 0); });
    EXPECT_TRUE(trusted(VARIANT_FALSE)) << "reported since the last reset";
}

TEST_F(HeadScript, AVersion2ScriptWithoutTheHeadFunctionDeniesTheMove)
{
    start(true, "usePH9PH10 = true;\nvar a = 1;\n");
    EXPECT_EQ(ActionDenied, setAngles(10, 20));
    EXPECT_EQ("0.000000 0.000000", angles());
    EXPECT_TRUE(first.calls().empty());
    EXPECT_FALSE(trusted(VARIANT_FALSE));
    onHost([&] {
        // Missing outputs give E_POINTER, also when just the second of the two is null.
        EXPECT_EQ(E_POINTER, head->SetAngles(1, 2, nullptr));
        double a = 0;
        EXPECT_EQ(E_POINTER, head->GetAngles(&a, nullptr));
        EXPECT_EQ(E_POINTER, head->AnglesAreTrusted(VARIANT_TRUE, nullptr));
    });
}

}  // namespace
