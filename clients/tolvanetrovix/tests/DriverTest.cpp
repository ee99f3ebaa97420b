// The probe driver with the fake host objects on a host thread, fed through
// its own copy of the C API and client core by a scripted server on
// loopback, on the manual clock. The two loops sleep 10 ms per cycle: a step
// moves the clock on once both sleep, so each step is one cycle of each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>

#include "clients/measurelink/MeasureLink.h"
#include "clients/measurelink/tests/MetroTestSupport.h"
#include "clients/tolvanetrovix/CTolvaneTrovix.h"
#include "clients/tolvanetrovix/TolvaneTrovixSettings.h"
#include "clients/tolvanetrovix/tests/FakeHost.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/WinUser.h"
#include "platform/timekeep/Clock.h"
#include "testing/ComTestSupport.h"

using testsupport::LogCapture;

namespace {

constexpr int kValidate = 66, kCancel = 67;

struct Boxes {
    std::mutex m;
    std::vector<mfc::MessageBoxRequest> asked;

    std::vector<mfc::MessageBoxRequest> all()
    {
        std::lock_guard<std::mutex> lock(m);
        return asked;
    }
};

struct Driver : metrotest::MetroFixture {
    timekeep::ManualClock clock{1000.0};
    metrotest::ScriptedPeer peer;
    std::unique_ptr<MetroOmbrelClient> core;
    tvptest::CallLog log;
    tvptest::FakeProbeFeedback feedback{log};
    tvptest::FakePointSink sink{log};
    tvptest::FakeCommandCenter centre{log};
    tvptest::FakeSettingsStore store{log};
    testsupport::RecordingFilter hostFilter;
    std::unique_ptr<LogCapture> capture;
    Boxes boxes;
    std::unique_ptr<testsupport::StaThread> host;
    CTolvaneTrovix& driver = CTolvaneTrovix::Instance();
    InterArm& arm = InterArm::get_mutable_instance();
    DWORD storeCookie = 0, centreCookie = 0;

    void SetUp() override
    {
        MetroFixture::SetUp();
        tvp::installDriverLink(&driver);
        // The core sets the loggers' levels from this file, on its thread.
        testsupport::writeFile(data + "/log/_level.log", "WARN TVP#TRACE\n");
        core = coreFor(peer.port());
        capture = std::make_unique<LogCapture>("TVP");
        setInt("PROBING_MODE", 0);
        setInt("CONTINUOUS_TIME_DELAY_MS", 100);
        store.doubles[{"TolvaneTrovix Plugin", "CONTINUOUS_DISTANCE_DIST_MM"}] = 1.0;
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            std::lock_guard<std::mutex> lock(boxes.m);
            boxes.asked.push_back(r);
            return win::IDOK;
        });
        host = std::make_unique<testsupport::StaThread>();
        host->run([this] {
            CoRegisterMessageFilter(&hostFilter, nullptr);
            testsupport::globalTable()->RegisterInterfaceInGlobal(&store, IID_HostSettingsStore, &storeCookie);
            testsupport::globalTable()->RegisterInterfaceInGlobal(&centre, IID_HostCommandCenter, &centreCookie);
        });
        driver.SetPluginSiteCookie(storeCookie);
        driver.SetCommandCenterCookie(centreCookie);
    }
    void TearDown() override
    {
        EXPECT_TRUE(onHost([this] { return driver.Disconnect(); }));
        EXPECT_TRUE(drive([this] { return driver.RunningWorkers() == 0; }));
        host->run([this] {
            testsupport::globalTable()->RevokeInterfaceFromGlobal(storeCookie);
            testsupport::globalTable()->RevokeInterfaceFromGlobal(centreCookie);
            CoRegisterMessageFilter(nullptr, nullptr);
        });
        host.reset();
        driver.SetPluginSiteCookie(0);
        driver.SetCommandCenterCookie(0);
        closeOmbrelConnection();
        capture.reset();
        core.reset();
        mfc::setMessageBoxResponder({});
        tvp::installDriverLink(nullptr);
        MetroFixture::TearDown();
    }

    void setInt(const char* key, LONG value) { store.ints[{"TolvaneTrovix Plugin", key}] = value; }

    // Moves the clock on 10 ms at a time until done() holds (real-time limit).
    template <class F>
    bool drive(F done)
    {
        auto& c = timekeep::Clock::instance();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            c.awaitWaitFor(c.now() + timekeep::fromMs(10), std::chrono::milliseconds(5));
            clock.advance(10);
        }
        return true;
    }
    // Like drive, but the clock moves on only once `loops()` loop threads
    // (the old ones a relaunch kills) sleep: a kill's limit then counts
    // cycles of the loop it waits for, however late a loaded machine runs
    // that loop's thread. With no such loop, as drive.
    template <class F, class N>
    bool driveAsleep(F done, N loops)
    {
        auto& c = timekeep::Clock::instance();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            const int n = loops();
            const bool asleep = c.awaitWaitsFor(c.now() + timekeep::fromMs(10),
                                                static_cast<std::size_t>(std::max(n, 1)),
                                                std::chrono::milliseconds(5));
            if (asleep || n <= 0) clock.advance(10);
        }
        return true;
    }
    // Moves the clock on only to the deadline of a wait under way, one of
    // `periodsMs` ahead, until done() holds (real-time limit): a timed wait
    // then lasts exactly its time on the clock, however late its thread runs.
    template <class F>
    bool driveWaits(F done, std::initializer_list<double> periodsMs)
    {
        auto& c = timekeep::Clock::instance();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            for (double p : periodsMs)
                if (c.awaitWaitFor(c.now() + timekeep::fromMs(p), std::chrono::milliseconds(5))) {
                    clock.advance(p);
                    break;
                }
        }
        return true;
    }
    // f() on the host thread, the clock driven until it returns.
    template <class F>
    auto onHost(F f) -> decltype(f())
    {
        using R = decltype(f());
        auto done = std::make_shared<std::promise<R>>();
        std::future<R> result = done->get_future();
        host->post([f, done]() mutable { done->set_value(f()); });
        const bool returned =
            drive([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        if (!returned) {
            ADD_FAILURE() << "the host's call did not return";
            std::abort();
        }
        return result.get();
    }
    // Both loops asleep for their next 10 ms.
    bool loopsAsleep()
    {
        auto& c = timekeep::Clock::instance();
        return c.awaitWaitsFor(c.now() + timekeep::fromMs(10), 2, std::chrono::seconds(10));
    }
    // n cycles of both loops; they are asleep again on return.
    void step(int n)
    {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(loopsAsleep()) << "at step " << i;
            clock.advance(10);
        }
        ASSERT_TRUE(loopsAsleep());
    }

    // Connect on the host thread with the peer accepting, tips sent.
    void connect(IUnknown* withFeedback)
    {
        auto done = std::make_shared<std::promise<bool>>();
        std::future<bool> result = done->get_future();
        host->post([this, withFeedback, done] { done->set_value(driver.Connect(withFeedback)); });
        peer.identify("PolyWorks");
        peer.sendTips();
        ASSERT_TRUE(drive([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        ASSERT_TRUE(result.get());
        ASSERT_TRUE(loopsAsleep());
    }
    // A position the delivery loop has not taken: it takes one every 50 ms,
    // and the probing loop's wait leaves a new one each cycle. The next
    // delivery is then four cycles away.
    void freshPosition()
    {
        const auto delivered = [this] { return feedback.calls.named("ProbePositionDirection").size(); };
        const std::size_t before = delivered();
        for (int i = 0; i < 6 && delivered() == before; ++i) step(1);
        ASSERT_GT(delivered(), before);
        step(1);
    }
    // Disconnect on the host thread, the clock held until the delivery loop's
    // kill waits (so no cycle runs between the call and the kill), then
    // driven until it returns.
    bool disconnectHeld()
    {
        auto done = std::make_shared<std::promise<bool>>();
        std::future<bool> result = done->get_future();
        host->post([this, done] { done->set_value(driver.Disconnect()); });
        auto& c = timekeep::Clock::instance();
        EXPECT_TRUE(c.awaitWaitFor(c.now() + timekeep::fromMs(100), std::chrono::seconds(10)));
        EXPECT_TRUE(
            drive([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return result.get();
    }
    // A probing of the settings' mode, applied by the probing loop.
    void startProbing(IUnknown* receiver)
    {
        ASSERT_TRUE(host->run([&] { return driver.ProbingStart(receiver, true); }));
        step(3);
    }
    // Measured points (mode 1, or 0 for a position only) queued in the bridge.
    void sendPoints(const std::vector<std::array<double, 3>>& positions, int mode = 1,
                    std::array<double, 3> direction = {0, 0, 1})
    {
        const std::size_t before = arm.queuedRecords();
        for (const auto& p : positions) {
            oadi::StPacket measure(oisa::kMeasuredPointMsgId);
            oisa::encodeMeasuredPoint(measure, p.data(), direction.data(),
                                      static_cast<OAData::ProbeMode>(mode));
            peer.send(measure);
        }
        ASSERT_TRUE(metrotest::waitFor([&] { return arm.queuedRecords() == before + positions.size(); }));
    }
    void press(int button)
    {
        peer.send(testsupport::makePacket(button, {}));
        ASSERT_TRUE(metrotest::waitFor([&] { return arm.pendingButton() == (button == kValidate ? 1 : 2); }));
    }
    // The x of every point the sink received.
    std::vector<float> receivedX()
    {
        std::vector<float> xs;
        for (const auto& p : sink.points()) xs.push_back(p[0]);
        return xs;
    }
    // The calls of slot `method` that reached the host from other apartments.
    std::vector<testsupport::RecordingFilter::Asked> incoming(WORD method)
    {
        std::vector<testsupport::RecordingFilter::Asked> out;
        for (const auto& a : hostFilter.asked())
            if (a.what == 'H' && a.method == method) out.push_back(a);
        return out;
    }
};

std::vector<std::array<double, 3>> along(int n, double spacing, double from = 0)
{
    std::vector<std::array<double, 3>> out;
    for (int i = 0; i < n; ++i) out.push_back({from + i * spacing, 0, 0});
    return out;
}

}  // namespace

TEST_F(Driver, ConnectStartsBothLoopsInTurnAndTheProbingLoopTellsTheHostOfModeChanges)
{
    connect(feedback.unknown());
    EXPECT_NE(driver.ProbeFeedbackCookie(), 0u);
    EXPECT_EQ(driver.ControlOne(), CTolvaneTrovix::E_CONTROL_ON);
    EXPECT_EQ(driver.ControlTwo(), CTolvaneTrovix::E_CONTROL_ON);
    const auto lines = capture->snapshot();
    auto at = [&](const std::string& line) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].second == line) return static_cast<long>(i);
        return -1L;
    };
    EXPECT_LT(at("ThreadOneLaunch sets m_enControlOne to E_CONTROL_SUSPENDED"),
              at("ThreadOneResume sets m_enControlOne to E_CONTROL_ON"));
    EXPECT_LT(at("ThreadOneResume sets m_enControlOne to E_CONTROL_ON"), at("ThreadProcOne resumed"));
    EXPECT_LT(at("ThreadProcOne resumed"), at("ThreadProcTwo resumed"));
    EXPECT_GE(at("ThreadOneLaunch sets m_enControlOne to E_CONTROL_SUSPENDED"), 0);

    struct Case {
        int mode;
        const char* told;
    };
    for (const Case& c : {Case{1, "ContinuousMode 1"}, Case{0, "ContinuousMode 0"},
                          Case{2, "ContinuousMode 1"}, Case{-1, "ContinuousMode 0"}, Case{7, "ContinuousMode 0"}}) {
        SCOPED_TRACE(c.mode);
        feedback.calls.clear();
        host->run([&] { driver.ModeSet(c.mode); });
        // The wait under way ends on the change; the next cycle applies it.
        step(2);
        const auto told = feedback.calls.named("ContinuousMode");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].what, c.told);
        EXPECT_EQ(told[0].thread, host->id());
        EXPECT_EQ(driver.CurrentMode(), c.mode);
    }
    // The call came from the probing loop's own apartment.
    ASSERT_FALSE(incoming(15).empty());
    EXPECT_NE(incoming(15).back().task, host->id());

    // The bridge's notifications reach the status sink, the diameter in host units.
    peer.send(testsupport::makePacket(56, {"T1", "3.00000", "true", "true"}));
    EXPECT_TRUE(metrotest::waitFor([&] { return feedback.calls.count("TipDiameter 3") == 1; }));
    EXPECT_TRUE(metrotest::waitFor([&] { return feedback.calls.count("DeviceStatus") >= 1; }));
}

TEST_F(Driver, ContinuousTimeRecordsThePointsOfARunOncePerIntervalAndAfterAPauseAtOnce)
{
    setInt("PROBING_MODE", 1);
    connect(feedback.unknown());
    startProbing(&sink);
    EXPECT_EQ(driver.CurrentMode(), 1);
    // A point ends its wait a cycle later: one point per 20 ms.
    sendPoints(along(25, 1));  // x = 0 .. 24
    step(52);                  // and cycles without a point
    sendPoints({{100, 0, 0}});
    step(8);  // recorded at once, delivered within 50 ms
    EXPECT_EQ(receivedX(), (std::vector<float>{0, 5, 10, 15, 20, 100}));
}

TEST_F(Driver, ContinuousDistanceRecordsAPointFartherThanTheThresholdFromTheLastOne)
{
    setInt("PROBING_MODE", 2);
    connect(feedback.unknown());
    startProbing(&sink);
    sendPoints(along(11, 0.5));  // x = 0, 0.5, .. 5
    step(30);
    // 1.0 from 0 is not farther than 1 mm.
    EXPECT_EQ(receivedX(), (std::vector<float>{0, 1.5, 3.0, 4.5}));
}

TEST_F(Driver, SingleModeDeliversEveryPointAsFloatsInOrderAndThenTheLastPoint)
{
    connect(feedback.unknown());
    startProbing(&sink);
    const std::vector<std::array<double, 3>> points = {{1.1, 2.2, 3.3}, {4.4, 5.5, 6.6}, {7.7, 8.8, 9.9}};
    sendPoints(points, 1, {0, 0.6, 0.8});
    step(8);
    const auto got = sink.points();
    ASSERT_EQ(got.size(), points.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(got[i][k], static_cast<float>(points[i][k])) << i;
        EXPECT_EQ(got[i][3], 0.0f);
        EXPECT_EQ(got[i][4], static_cast<float>(-0.6));
        EXPECT_EQ(got[i][5], static_cast<float>(-0.8));
    }
    // Each batch is followed by the last point, in doubles.
    const auto calls = log.all();
    std::size_t batches = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind("ReceivePoints", 0) != 0) continue;
        ++batches;
        EXPECT_EQ(calls[i].substr(calls[i].size() - 2), " 0");
        ASSERT_LT(i + 1, calls.size());
        EXPECT_EQ(calls[i + 1], "LastPoint");
    }
    const auto last = feedback.calls.named("LastPoint");
    ASSERT_EQ(last.size(), batches);
    EXPECT_EQ(last.back().values, (std::vector<double>{7.7, 8.8, 9.9}));
    for (const auto& b : sink.batches()) EXPECT_EQ(b.thread, host->id());
    EXPECT_FALSE(incoming(3).empty());  // from the delivery loop's apartment
}

TEST_F(Driver, ProbePositionsGoToTheSecondFeedbackEvery50MsOrToTheFirstWithoutIt)
{
    for (bool second : {true, false}) {
        SCOPED_TRACE(second);
        feedback.withFeedback2 = second;
        feedback.calls.clear();
        connect(feedback.unknown());
        // A position only: it is not recorded, but it is the probe's.
        sendPoints({{1, 2, 3}}, 0, {0, 1, 0});
        step(1);
        feedback.calls.clear();
        step(20);
        std::vector<tvptest::HostCall> full, plain;
        for (const auto& c : feedback.calls.all()) {
            if (c.what == "ProbePositionDirection") full.push_back(c);
            if (c.what == "ProbePosition") plain.push_back(c);
        }
        const auto& positions = second ? full : plain;
        EXPECT_TRUE((second ? plain : full).empty());
        EXPECT_EQ(positions.size(), 4u);  // every 50 ms over 200 ms
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.back().values, second ? (std::vector<double>{1, 2, 3, 0, -1, 0})
                                                  : (std::vector<double>{1, 2, 3}));
        EXPECT_TRUE(onHost([this] { return driver.Disconnect(); }));
        peer.conn.close();
    }
}

TEST_F(Driver, ValidateWithoutAPointEndsTheProbingAndWithAPointOnlyMarksIt)
{
    connect(feedback.unknown());
    startProbing(&sink);

    // With a point in the same cycle: the point comes with the end button.
    sendPoints({{1, 0, 0}});
    press(kValidate);
    step(2);
    EXPECT_TRUE(capture->has(log4cplus::TRACE_LOG_LEVEL, "ThreadProcOne has E_BUTTON_END"));
    // The next press without a point only continues the wait.
    press(kValidate);
    step(3);
    EXPECT_FALSE(capture->contains("E_TPO_SHOULDSTOP as E_BUTTON_END"));
    EXPECT_EQ(feedback.calls.count("ProbingEnded"), 0u);
    EXPECT_EQ(receivedX(), std::vector<float>{1});
    EXPECT_EQ(capture->count("ThreadProcOne has E_BUTTON_END"), 1);

    // The wait under way keeps the press: its point comes with the button
    // too. After a wait that ended without it, a press without a point ends
    // the wait, and a worker of its own tells the host.
    sendPoints({{2, 0, 0}, {3, 0, 0}});
    step(4);
    const int stopped = capture->count("ThreadProcOne WaitForRecord returned 0");
    press(kValidate);
    step(1);
    EXPECT_TRUE(capture->contains("E_TPO_SHOULDSTOP as E_BUTTON_END"));
    EXPECT_EQ(capture->count("ThreadProcOne WaitForRecord returned 0"), stopped + 1);
    ASSERT_TRUE(metrotest::waitFor([&] { return feedback.calls.count("ProbingEnded") == 1; }));
    const auto ended = incoming(11);
    ASSERT_EQ(ended.size(), 1u);
    ASSERT_FALSE(incoming(15).empty());
    EXPECT_NE(ended[0].task, incoming(15).back().task);  // not the probing loop
    EXPECT_NE(ended[0].task, host->id());
}

TEST_F(Driver, CancelMakesTheHostUndoItsLastPointAndTheWaitGoesOn)
{
    connect(feedback.unknown());
    startProbing(&sink);
    const int waits = capture->count("ThreadProcOne WaitForRecord launched ");
    press(kCancel);
    step(3);
    EXPECT_EQ(log.has("ExecuteCommand PROBE UNDO_LAST_POINT"), true);
    EXPECT_EQ(log.has("CommandStatus 7"), true);
    EXPECT_TRUE(capture->has(log4cplus::TRACE_LOG_LEVEL, "ExecuteCommandOnApp PROBE UNDO_LAST_POINT 1"));
    EXPECT_EQ(capture->count("ThreadProcOne WaitForRecord launched "), waits);  // the same wait
    EXPECT_EQ(feedback.calls.count("ProbingEnded"), 0u);
    const auto commands = centre.calls.all();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].thread, host->id());
}

TEST_F(Driver, AbortingDuringAWaitEndsItWithoutRecordingAndASecondProbingEndIsRefused)
{
    connect(feedback.unknown());
    startProbing(&sink);
    freshPosition();
    // ProbingEnd held in its position delivery (on the host's thread, not the
    // delivery loop's), m_aborting set meanwhile. The gate outlives the test's
    // body and opens when it ends, so a failure never leaves a call waiting on
    // it.
    struct Gate {
        std::promise<void> promise;
        std::shared_future<void> open = promise.get_future().share();
        std::atomic<bool> held{false}, opened{false};
        void release()
        {
            if (!opened.exchange(true)) promise.set_value();
        }
    };
    auto gate = std::make_shared<Gate>();
    struct Release {
        std::shared_ptr<Gate> gate;
        ~Release() { gate->release(); }
    } release{gate};
    const win::DWORD hostThread = host->id();
    feedback.onPosition = [this, gate, hostThread] {
        if (win::GetCurrentThreadId() != hostThread) return;
        if (!capture->contains("ProbingEnd aborting ProbedPointSent") || gate->held.exchange(true)) return;
        gate->open.wait_for(std::chrono::seconds(20));
    };
    host->post([this] { driver.ProbingEnd(); });
    ASSERT_TRUE(metrotest::waitFor([&] { return gate->held.load(); }));
    EXPECT_FALSE(driver.ProbingEnd());
    sendPoints({{5, 0, 0}});
    step(3);
    EXPECT_TRUE(capture->contains("E_WFR_SHOULDSTOP as pProbe->m_aborting"));
    EXPECT_TRUE(driver.RecordedPoints().empty());
    gate->release();
    EXPECT_TRUE(drive([&] { return capture->contains("ProbingEnd return true"); }));
    step(0);  // no call under way
    feedback.onPosition = nullptr;
    EXPECT_TRUE(receivedX().empty());
}

// What the probe last saw in one connection is not the probe's position in
// the next: neither delivered as current nor taken as the end of a probing.
TEST_F(Driver, ANewConnectionStartsWithoutThePositionOfTheLastOne)
{
    const auto at = [this](double x) {
        std::size_t n = 0;
        for (const auto& c : feedback.calls.named("ProbePositionDirection"))
            if (c.values[0] == x) ++n;
        return n;
    };
    connect(feedback.unknown());
    sendPoints({{1013.46, 2, 3}}, 0, {0, 1, 0});
    step(10);
    ASSERT_GE(at(1013.46), 1u);
    EXPECT_TRUE(onHost([this] { return driver.Disconnect(); }));
    peer.conn.close();

    feedback.calls.clear();
    connect(feedback.unknown());
    step(20);
    EXPECT_EQ(at(1013.46), 0u);
    EXPECT_GE(feedback.calls.count("ProbePositionDirection"), 4u);  // the loops run
    CTolvaneTrovix::Point pending{};
    driver.TakePendingPosition(pending);
    EXPECT_NE(pending.v[0], 1013.46);

    // The new connection's own positions still come through.
    sendPoints({{7, 8, 9}}, 0, {0, 1, 0});
    step(10);
    EXPECT_GE(at(7), 1u);
}

TEST_F(Driver, DisconnectDeliversWhatIsPendingBeforeItRevokesTheFeedbackAndASecondOneFindsNothing)
{
    setInt("PROBING_MODE", 1);
    connect(feedback.unknown());
    startProbing(&sink);
    freshPosition();
    sendPoints({{1, 0, 0}});
    step(2);  // recorded; its batch waits for the next 50 ms
    const auto directBefore = feedback.calls.named("ProbePositionDirection").size() - incoming(17).size();
    EXPECT_TRUE(disconnectHeld());
    EXPECT_EQ(receivedX(), std::vector<float>{1});
    // ProbingEnd's own delivery of the position, on the host's thread.
    EXPECT_EQ(feedback.calls.named("ProbePositionDirection").size() - incoming(17).size(), directBefore + 1);
    EXPECT_EQ(driver.ProbeFeedbackCookie(), 0u);
    EXPECT_EQ(driver.PointSinkCookie(), 0u);
    EXPECT_EQ(driver.ControlOne(), CTolvaneTrovix::E_CONTROL_OFF);
    EXPECT_EQ(driver.ControlTwo(), CTolvaneTrovix::E_CONTROL_OFF);
    EXPECT_TRUE(drive([&] { return feedback.refs == 1 && sink.refs == 1; }));  // the table let go

    const std::size_t calls = log.all().size();
    EXPECT_TRUE(onHost([this] { return driver.Disconnect(); }));
    EXPECT_EQ(log.all().size(), calls);
    // The other registrations stay: the settings still read.
    EXPECT_EQ(host->run([] { return CTolvaneTrovixSettings::instance().GetContinuousTimeDelayMs(); }), 100);
}

TEST_F(Driver, AWorkerThatDoesNotEndInTimeIsLoggedAndDetachedAndDisconnectStillReturns)
{
    // The feedback on a second host thread, whose position call the test holds.
    testsupport::StaThread other;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::atomic<bool> hold{false}, held{false};
    feedback.onPosition = [&] {
        if (!hold || held.exchange(true)) return;
        open.wait_for(std::chrono::seconds(30));
    };
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> connected = done->get_future();
    other.post([this, done] { done->set_value(driver.Connect(feedback.unknown())); });
    peer.identify("PolyWorks");
    peer.sendTips();
    ASSERT_TRUE(drive([&] { return connected.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_TRUE(connected.get());
    hold = true;
    ASSERT_TRUE(drive([&] { return held.load(); }));  // the delivery loop is stuck in the host

    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> disconnected = result->get_future();
    host->post([this, result] { result->set_value(driver.Disconnect()); });
    const double start = clock.nowMs();
    // The kill waits in steps of 100 ms.
    EXPECT_TRUE(driveWaits([&] { return capture->contains("ThreadTwoKill: thread did not end"); }, {100}));
    EXPECT_GE(clock.nowMs() - start, 1000);
    EXPECT_LE(clock.nowMs() - start, 1100);
    // ProbingEnd's position waits for the held call; then all returns.
    gate.set_value();
    EXPECT_TRUE(drive([&] { return disconnected.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(disconnected.get());
    EXPECT_TRUE(drive([&] { return driver.RunningWorkers() == 0; }));  // it ended at its next look
    EXPECT_TRUE(capture->contains("ThreadProcTwo returns"));
    feedback.onPosition = nullptr;
}

TEST_F(Driver, AProbingLoopStuckInTheHostIsDetachedAfterTwoSeconds)
{
    // The feedback on a second host thread: the delivery loop is held in a
    // position call there, and the probing loop's mode call then waits
    // behind it. Both loops are stuck in the host, so each kill runs to its
    // limit, the second one's after the first's.
    testsupport::StaThread other;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::atomic<bool> hold{false}, held{false};
    feedback.onPosition = [&] {
        if (!hold || held.exchange(true)) return;
        open.wait_for(std::chrono::seconds(30));
    };
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> connected = done->get_future();
    other.post([this, done] { done->set_value(driver.Connect(feedback.unknown())); });
    peer.identify("PolyWorks");
    peer.sendTips();
    ASSERT_TRUE(drive([&] { return connected.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_TRUE(connected.get());
    hold = true;
    ASSERT_TRUE(drive([&] { return held.load(); }));
    host->run([this] { driver.ModeSet(1); });
    ASSERT_TRUE(drive([&] { return capture->count("ThreadProcOne mode  to 1") == 1; }));

    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> disconnected = result->get_future();
    host->post([this, result] { result->set_value(driver.Disconnect()); });
    const double start = clock.nowMs();
    // The delivery loop's kill waits in steps of 100 ms, for 1 s; only its
    // running out moves the host's thread on to the first loop's kill.
    EXPECT_TRUE(driveWaits([&] { return capture->contains("ThreadOneKill sets m_enControlOne"); }, {100}));
    EXPECT_TRUE(capture->contains("ThreadTwoKill: thread did not end"));
    EXPECT_EQ(clock.nowMs() - start, 1000);
    const double oneStart = clock.nowMs();
    EXPECT_TRUE(driveWaits([&] { return capture->contains("ThreadOneKill: thread did not end"); }, {2000}));
    EXPECT_EQ(clock.nowMs() - oneStart, 2000);
    gate.set_value();
    EXPECT_TRUE(drive([&] { return disconnected.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(disconnected.get());
    // Both ended at their next look, once the host let them go.
    EXPECT_TRUE(drive([&] { return driver.RunningWorkers() == 0; }));
    EXPECT_EQ(capture->count("ThreadProcOne returns"), 1);
    EXPECT_EQ(capture->count("ThreadProcTwo returns"), 1);
    feedback.onPosition = nullptr;
}

// A refused identification ends the connection: Connect fails at once (well
// inside its 20 s limit) with its box, and a later Connect works.
TEST_F(Driver, APeerThatRefusesTheIdentificationFailsConnectAtOnceWithABox)
{
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    const double start = clock.nowMs();
    host->post([this, done] { done->set_value(driver.Connect(feedback.unknown())); });
    peer.identify("PolyWorks", false, 3);
    ASSERT_TRUE(drive([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_FALSE(result.get());
    EXPECT_LT(clock.nowMs() - start, 20000);
    const auto asked = boxes.all();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Could not connect to Tolvane Trovix");
    EXPECT_EQ(asked[0].caption, "");
    EXPECT_EQ(asked[0].type, win::MB_OK | win::MB_ICONINFORMATION);
    EXPECT_EQ(driver.ProbeFeedbackCookie(), 0u);
    EXPECT_EQ(driver.RunningWorkers(), 0);

    ASSERT_TRUE(metrotest::waitFor([&] { return capture->contains("myConnectionCB false"); }));
    peer.conn.close();
    connect(feedback.unknown());
    EXPECT_EQ(driver.ControlOne(), CTolvaneTrovix::E_CONTROL_ON);
}

TEST_F(Driver, ProbingStartConnectsFirstAndANullFeedbackKeepsTheCookie)
{
    connect(feedback.unknown());
    const std::uint32_t cookie = driver.ProbeFeedbackCookie();
    ASSERT_NE(cookie, 0u);
    peer.conn.close();
    ASSERT_TRUE(metrotest::waitFor([&] { return feedback.calls.count("ConnectionLost") == 1; }));

    // Not connected: the probing connects first, with no feedback; the
    // loops start again.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    host->post([this, done] { done->set_value(driver.ProbingStart(&sink, true)); });
    peer.identify("PolyWorks");
    peer.sendTips();
    // The relaunch kills the old loops, which still run.
    const auto oldLoops = [this] {
        return 2 - capture->count("ThreadProcOne returns") - capture->count("ThreadProcTwo returns");
    };
    ASSERT_TRUE(driveAsleep([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                            oldLoops));
    EXPECT_TRUE(result.get());
    EXPECT_TRUE(arm.IsDeviceConnected());
    EXPECT_EQ(driver.ControlOne(), CTolvaneTrovix::E_CONTROL_ON);
    EXPECT_EQ(driver.ControlTwo(), CTolvaneTrovix::E_CONTROL_ON);
    EXPECT_EQ(driver.ProbeFeedbackCookie(), cookie);
    EXPECT_NE(driver.PointSinkCookie(), 0u);
    // The first loop went at once, though its wait had nothing to end it.
    EXPECT_EQ(capture->count("ThreadProcOne returns"), 1);
    EXPECT_FALSE(capture->contains("did not end"));
    // The feedback still hears from the driver.
    feedback.calls.clear();
    step(10);
    EXPECT_GE(feedback.calls.count("ProbePositionDirection"), 1u);
}

TEST_F(Driver, WithoutAReceiverOrWhenItFailsTheBatchIsDroppedAndTheLoopsGoOn)
{
    connect(feedback.unknown());
    startProbing(nullptr);
    sendPoints({{1, 0, 0}, {2, 0, 0}});
    step(6);
    EXPECT_TRUE(driver.RecordedPoints().empty());
    EXPECT_EQ(feedback.calls.count("LastPoint"), 0u);
    EXPECT_TRUE(onHost([this] { return driver.ProbingEnd(); }));

    sink.failWith = E_FAIL;
    startProbing(&sink);
    sendPoints({{3, 0, 0}});
    step(4);
    EXPECT_TRUE(log.has("ReceivePoints 1 0"));
    EXPECT_TRUE(driver.RecordedPoints().empty());
    EXPECT_EQ(feedback.calls.count("LastPoint"), 0u);
    sink.failWith = S_OK;
    sendPoints({{4, 0, 0}});
    step(4);
    EXPECT_EQ(receivedX(), std::vector<float>{4});
    EXPECT_EQ(feedback.calls.count("LastPoint"), 1u);

    // A mode outside -1 to 2 records nothing.
    setInt("PROBING_MODE", 5);
    startProbing(&sink);
    EXPECT_EQ(driver.CurrentMode(), 5);
    sendPoints({{5, 0, 0}});
    step(6);
    EXPECT_EQ(receivedX(), std::vector<float>{4});
}

TEST_F(Driver, ALostDeviceEndsEveryWaitAndBoxesAtMostEveryThreeSecondsWhileProbing)
{
    connect(feedback.unknown());
    startProbing(&sink);
    sendPoints(along(400, 0.1));
    peer.conn.close();
    ASSERT_TRUE(metrotest::waitFor([&] { return arm.DeviceHasError(); }));
    EXPECT_TRUE(metrotest::waitFor([&] { return feedback.calls.count("ConnectionLost") == 1; }));
    // A point per 20 ms: each is dropped, a box at once and 3 s later.
    step(2 * 151);
    EXPECT_EQ(boxes.all().size(), 2u);
    for (const auto& b : boxes.all()) {
        EXPECT_EQ(b.text, "Message");
        EXPECT_EQ(b.caption, "");
        EXPECT_EQ(b.type, win::MB_OK | win::MB_ICONINFORMATION);
    }
    EXPECT_TRUE(receivedX().empty());
    EXPECT_EQ(feedback.calls.count("ProbingEnded"), 0u);
    // Between probings no box; once the points are gone every wait ends the probing.
    host->run([this] { driver.ModeSet(-1); });
    step(2 * 249 + 10);  // past the time of a third box
    EXPECT_EQ(boxes.all().size(), 2u);
    EXPECT_EQ(arm.queuedRecords(), 0u);
    EXPECT_TRUE(drive([&] { return feedback.calls.count("ProbingEnded") >= 3; }));
}
