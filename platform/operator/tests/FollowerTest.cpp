// The simulated operator's reading of the server: which act each of the
// server's events begins on the camsim stage.

#include "platform/operator/Follower.h"

#include <gtest/gtest.h>

#include "platform/camsim/scene/Scene.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "testing/TestSupport.h"

using namespace oper;

namespace {

const char* kScenario =
    "camera 11 bus 0 model Grasshopper GRAS-20S4M\n"
    "camera 12 bus 1 model Grasshopper GRAS-20S4M\n"
    "camera-params 0 1500 1500 812 612 0 0 0 0 0 0\n"
    "camera-params 1 1500 1500 812 612 0 0 0 0 0 0\n";

TEST(Follower, ActsOfTheServersActions)
{
    const struct {
        int action, mode;
        const char* tip;
        const char* act;
    } cases[] = {
        {0, 0, "", "idle"},
        {1, 0, "SIMTIP", "stereo"},
        {2, 0, "SIMTIP", "tip-position:SIMTIP"},
        {2, 0, "", "tip-position"},
        {3, 0, "BENT", "tip-axis:BENT"},
        {4, 0, "", "frame-detection"},
        {5, 0, "", "frame-extension"},
        {6, 0, "", "body-editing"},
        {7, 0, "SIMTIP", "measure"},
        {7, 1, "SIMTIP", "reflectors"},
        {8, 0, "", "idle"},
        {9, 0, "", "preview"},
    };
    for (const auto& c : cases) EXPECT_EQ(Follower::actOf(c.action, -1, c.mode, c.tip), c.act) << c.action;
}

TEST(Follower, TheServersEventsBeginTheActsOnce)
{
    camsim::Stage& stage = camsim::Stage::instance();
    stage.clear();
    Follower follower(1, camsim::parseScenario(kScenario));
    // Before it plays, the follower only keeps what it hears.
    follower.onPacket(9, {"7", "0"});
    EXPECT_EQ(stage.current().name, "");
    follower.play();
    EXPECT_EQ(stage.current().name, "measure");
    // Measuring heard by every client; a tip activated; a mode.
    follower.onPacket(9, {"7", "0"});
    EXPECT_EQ(stage.current().name, "measure");
    follower.onPacket(56, {"SIMTIP", "3.00000", "true", "true"});
    follower.onPacket(12, {"1"});
    EXPECT_EQ(stage.current().name, "reflectors");
    follower.onPacket(12, {"0"});
    // The action the status names: the tip position calibration.
    follower.onPacket(11, {"2", "-1"});
    EXPECT_EQ(stage.current().name, "tip-position:SIMTIP");
    const double began = stage.current().startMs;
    // The same action again (the status of another client's request) does
    // not begin it again; an inactive tip does not change it.
    follower.onPacket(11, {"2", "-1"});
    follower.onPacket(56, {"OTHER", "2.00000", "false", "false"});
    EXPECT_EQ(stage.current().name, "tip-position:SIMTIP");
    EXPECT_EQ(stage.current().startMs, began);
    // Malformed numbers leave what was known.
    follower.onPacket(11, {"x"});
    EXPECT_EQ(stage.current().name, "tip-position:SIMTIP");
    follower.onPacket(11, {"7", "-1"});
    EXPECT_EQ(stage.current().name, "measure");
    ASSERT_EQ(stage.past().size(), 4u);
    EXPECT_EQ(stage.past().front().act.name, "tip-position:SIMTIP");
    stage.clear();
}

// The requester of a workflow hears it start and end: the act follows, and
// an end of another action or a refusal changes nothing.
TEST(Follower, TheRequestersAnswersBeginAndEndTheWorkflowsAct)
{
    camsim::Stage& stage = camsim::Stage::instance();
    stage.clear();
    Follower follower(1, camsim::parseScenario(kScenario));
    follower.play();
    const struct {
        std::vector<std::string> answer;
        const char* act;
    } steps[] = {
        {{"7", "0"}, "measure"},
        {{"1", "1"}, "measure"},  // refused: another action goes on
        {{"7", "4"}, "idle"},
        {{"2", "0"}, "tip-position"},
        {{"7", "4"}, "tip-position"},  // not the current action
        {{"2", "4"}, "idle"},
        {{"7", "0"}, "measure"},
        {{"9", "2"}, "measure"},  // refused: not ready
    };
    for (const auto& step : steps) {
        follower.onPacket(9, step.answer);
        EXPECT_EQ(stage.current().name, step.act) << step.answer[0] << "," << step.answer[1];
    }
    stage.clear();
}

// On the manual clock, in 10 ms steps: each press of the act falls at its
// cue, and until the first the follower's timer wakes its thread seldom, not
// at each step.
TEST(Follower, PressesFallAtTheirCuesWithoutATimerAtEachStep)
{
    timekeep::ManualClock clock;
    camsim::Stage& stage = camsim::Stage::instance();
    stage.clear();
    testsupport::LogCapture log("Operator");
    Follower follower(1, camsim::parseScenario(std::string(kScenario) +
                                               "act measure\npress 1000 second\npress 1250 first\n"));
    follower.watch();
    ASSERT_TRUE(follower.watching());
    follower.onPacket(9, {"7", "0"});
    follower.play();
    ASSERT_EQ(stage.current().name, "measure");
    int timerMessages = 0;
    std::vector<int> pressedAt;
    for (int ms = 10; ms <= 1400; ms += 10) {
        clock.advance(10);
        win::MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_TIMER && ms < 1000) ++timerMessages;
            win::DispatchMessage(&msg);
        }
        int n = 0;
        for (const std::string& m : log.messages(log4cplus::INFO_LOG_LEVEL)) n += m.find("presses the") != std::string::npos;
        while (static_cast<int>(pressedAt.size()) < n) pressedAt.push_back(ms);
    }
    EXPECT_EQ(pressedAt, (std::vector<int>{1000, 1250}));
    EXPECT_LE(timerMessages, 12);
    stage.clear();
}

}  // namespace
