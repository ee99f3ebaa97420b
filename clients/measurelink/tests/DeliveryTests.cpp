/*
 * Checks how numbered channels posted to the client thread's window become host callbacks, and how
 * that thread ends. The fixture starts the thread without connecting, so the tests post the
 * channels themselves. The callbacks write lines to the shared hostCalls() log, and fence() lets
 * earlier posts run before a test reads it. The last tests compare counts of live windows and
 * threads around the end of a core.
 */
#include <gtest/gtest.h>

#include "clients/measurelink/tests/ApiTestSupport.h"
#include "clients/measurelink/tests/MetroTestSupport.h"
#include "testing/TestSupport.h"

using namespace metrotest;

namespace {

struct Delivery : MetroFixture {
    std::unique_ptr<MetroOmbrelClient> core;
    void SetUp() override
    {
        MetroFixture::SetUp();
        core = coreFor(testsupport::RawSocket::unusedPort());
        ASSERT_TRUE(core->startThread());
        // The window may not exist yet when startThread returns, and deliver() needs its handle.
        ASSERT_TRUE(waitFor([&] { return core->getWindow() != nullptr; }));
    }
    // Posts a channel to the client thread.
    void deliver(int channel, int flag = 0)
    {
        win::PostMessage(core->getWindow(), MetroOmbrelClient::callbackMessage(), channel, flag);
    }
    // Returns once what was posted before ran: a frame-rate call behind it.
    void fence()
    {
        // Call fence() only after setInterfaceMode(2): a callback set before asynchronous mode is
        // not stored, and the wait below would fail.
        core->setCbkFrameRate(&onFrameRate);
        const std::size_t n = hostCalls().count("fence");
        deliver(9);
        ASSERT_TRUE(waitFor([&] { return hostCalls().count("fence") > n; }));
        // The log is refilled without the fence lines, so tests compare only the calls they
        // caused.
        auto calls = hostCalls().all();
        hostCalls().clear();
        for (const auto& c : calls)
            if (c != "fence") hostCalls().add(c);
    }
};

}  // namespace

TEST_F(Delivery, InterfaceModeIsSetOnce)
{
    EXPECT_EQ(0, core->getInterfaceMode());
    EXPECT_TRUE(core->setInterfaceMode(1));
    EXPECT_TRUE(core->setInterfaceMode(1));
    // Repeating the same mode is accepted; a different one is refused and leaves the first in
    // force.
    EXPECT_FALSE(core->setInterfaceMode(2));
    EXPECT_EQ(1, core->getInterfaceMode());
}

TEST_F(Delivery, SettersBeforeAsynchronousModeStoreNothing)
{
    core->setCbkConnection(&onConnection);
    core->setCbkValidate(&onValidate);
    core->setInterfaceMode(2);
    deliver(0);
    deliver(2);
    fence();
    EXPECT_EQ(0u, hostCalls().size());
    // The same setter now keeps its callback. The core never connected, so channel 0 reports
    // false.
    core->setCbkConnection(&onConnection);
    deliver(0);
    fence();
    EXPECT_EQ((std::vector<std::string>{"connection false"}), hostCalls().all());
}

TEST_F(Delivery, ChannelsRunTheirCallbacksOrNothing)
{
    core->setInterfaceMode(2);
    // Without callbacks every channel is a no-op.
    for (int channel = 0; channel <= 11; ++channel) deliver(channel);
    // The long presses alone do not run.
    core->setCbkLValidate(&onLValidate);
    core->setCbkLCancel(&onLCancel);
    deliver(2, 1);
    deliver(3, 1);
    fence();
    EXPECT_EQ(0u, hostCalls().size());

    core->setCbkValidate(&onValidate);
    core->setCbkCancel(&onCancel);
    core->setCbkStylusInfo(&onStylusInfo);
    core->setCbkStatus(&onStatus);
    core->setCbkStyliiDB(&onStylii);
    // Flag 0 is a short press, 1 a long one. Four posts give four lines: a long press runs only
    // the long callback, yet needs the short one set as well.
    deliver(2, 0);
    deliver(2, 1);
    deliver(3, 0);
    deliver(3, 1);
    // A post carries only a channel and a flag, so the stylus and statuses are stored in the core
    // before their channels are posted.
    core->setActiveStylus("T1", 3.0);
    deliver(1);
    core->setStatuses(13, 17, 0, 0, 2);
    deliver(7);
    // No tip list was received, so the callback gets a count of 0.
    deliver(4);
    fence();
    EXPECT_EQ((std::vector<std::string>{"validate", "long validate", "cancel", "long cancel",
                                        "stylus T1 3.000000", "status 11001", "stylii 0"}),
              hostCalls().all());
}

TEST_F(Delivery, APoseWithoutTargetsPassesNoBuffer)
{
    core->setInterfaceMode(2);
    core->setCbkPose(&onPose);
    double m[16] = {};
    m[3] = 7.5;
    core->setPose("RF", 2.0, m, {}, 3);
    deliver(6);
    // Lets the first pose be delivered before the next setPose. Without targets the host gets
    // count 0 and a null pointer; with {4, 9}, count 2 and a buffer.
    fence();
    core->setPose("RF", 2.0, m, {4, 9}, 3);
    deliver(6);
    fence();
    EXPECT_EQ((std::vector<std::string>{"pose RF 2.000000 7.500000 0 null 3",
                                        "pose RF 2.000000 7.500000 2 buffer 3 4 9"}),
              hostCalls().all());
}

TEST_F(Delivery, TheTipListChannelEndsConnectingEvenWithoutItsCallback)
{
    // The listener never answers, so the core stays at status 1 until the posted channel 4 moves
    // it to 8.
    testsupport::RawSocket listener = testsupport::RawSocket::listenOn();
    auto connecting = coreFor(listener.port());
    ASSERT_TRUE(connecting->startThread());
    ASSERT_TRUE(waitFor([&] { return connecting->getWindow() != nullptr; }));
    connecting->setInterfaceMode(2);
    connecting->connect(true);
    ASSERT_EQ(1, connecting->getConnectStatus());
    win::PostMessage(connecting->getWindow(), MetroOmbrelClient::callbackMessage(), 4, 0);
    EXPECT_TRUE(waitFor([&] { return connecting->getConnectStatus() == 8; }));
}

TEST_F(Delivery, TheEndMessageStopsTheLoopBeforeWhatFollows)
{
    core->setInterfaceMode(2);
    core->setCbkConnection(&onConnection);
    // Saved now, because getWindow() gives null once the loop has ended.
    const win::HWND window = core->getWindow();
    const std::size_t windows = liveWindows();
    win::PostThreadMessage(core->getThreadId(), MetroOmbrelClient::END_MESSAGE, 0, 0);
    // The connection callback is set, so an empty log proves that this post was not handled.
    win::PostMessage(window, MetroOmbrelClient::callbackMessage(), 0, 0);
    ASSERT_TRUE(waitFor([&] { return core->getWindow() == nullptr; }));
    EXPECT_GT(windows, liveWindows());
    EXPECT_EQ(0u, hostCalls().size());
    core.reset();
    EXPECT_EQ(0u, hostCalls().size());
}

TEST_F(Delivery, DestructionEndsTheThreadWithMessagesWaitingAndLeavesNoWindow)
{
    // Removes the fixture's own window and thread before the baseline counts are taken.
    core.reset();
    const std::size_t windows = liveWindows();
    const std::size_t threads = liveThreads();
    for (int round = 0; round < 3; ++round) {
        auto busy = coreFor(testsupport::RawSocket::unusedPort());
        ASSERT_TRUE(busy->startThread());
        ASSERT_TRUE(waitFor([&] { return busy->getWindow() != nullptr; }));
        busy->setInterfaceMode(2);
        busy->setCbkConnection(&onConnection);
        for (int i = 0; i < 200; ++i)
            win::PostMessage(busy->getWindow(), MetroOmbrelClient::callbackMessage(), 0, 0);
        busy.reset();
        // Checked without waiting: the window must be gone when the destructor returns. The thread
        // count may lag, so it is waited for after the loop.
        EXPECT_EQ(windows, liveWindows());
    }
    EXPECT_TRUE(waitFor([&] { return liveThreads() <= threads; })) << liveThreads();
}

// Held in a host callback, the client thread does not end: the destruction
// waits 5000 ms on the clock, logs, and leaves the thread, which ends on its
// own once the callback returns, touching nothing of the core.
TEST_F(Delivery, DestructionWaitsAtMost5000MsThenLeavesTheThread)
{
    core.reset();  // the fixture's, made on the real clock
    timekeep::ManualClock clock(1000.0);
    const std::size_t threads = liveThreads();
    auto held = coreFor(testsupport::RawSocket::unusedPort());
    ASSERT_TRUE(held->startThread());
    ASSERT_TRUE(waitFor([&] { return held->getWindow() != nullptr; }));
    held->setInterfaceMode(2);
    ClientThreadGate& gate = ClientThreadGate::get();
    gate.arm();
    held->setCbkCancel(&ClientThreadGate::hold);
    win::PostMessage(held->getWindow(), MetroOmbrelClient::callbackMessage(), 3, 0);
    // The thread must be inside the callback before the destruction starts, or it could end
    // normally and no timeout would occur.
    ASSERT_TRUE(gate.waitEntered());

    testsupport::LogCapture log("MeasureLink");
    // The destructor blocks, so it runs on another thread while this one moves the manual clock.
    // The 1 only shows that it returned.
    auto destroyed = startCall([&] {
        held.reset();
        return 1;
    });
    EXPECT_EQ(1, driveClock(destroyed, MetroOmbrelClient::THREAD_END_MS, clock));
    // 258 is WAIT_TIMEOUT, the result of a wait that ran out.
    EXPECT_TRUE(log.contains("Could not finish MetroOmbrelClient _hThread : 258 after 5000 ms: "
                             "left to end on its own"));
    gate.release();
    EXPECT_TRUE(waitFor([&] { return liveThreads() <= threads; })) << liveThreads();
}
