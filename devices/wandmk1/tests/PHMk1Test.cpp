#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "devices/wandmk1/PDHMk1.h"
#include "devices/wandmk1/PHMk1.h"
#include "platform/hwgate/ButtonRecords.h"
#include "platform/hwgate/ProbeHandlerCB.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Sound.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::raises;

namespace {

struct Note {
    std::string what;
    unsigned long id;
    std::vector<unsigned> status, events;
    bool operator==(const Note& o) const
    {
        return what == o.what && id == o.id && status == o.status && events == o.events;
    }
};

std::ostream& operator<<(std::ostream& s, const Note& n)
{
    s << n.what << " " << n.id << " [";
    for (unsigned v : n.status) s << v;
    s << "] [";
    for (unsigned v : n.events) s << v;
    return s << "]";
}

class Receiver : public ProbeHandlerCB {
public:
    std::vector<Note> notes;
    void onAttachementFailed() override { notes.push_back({"attach failed", 0, {}, {}}); }
    void onButton(unsigned long id, ButtonsStatus s, ButtonsEvents e) override
    {
        notes.push_back({"button", id, values(s.button), values(e.button)});
    }
    void onWakeUp(unsigned long id, ButtonsStatus s, ButtonsEvents e) override
    {
        notes.push_back({"wake", id, values(s.button), values(e.button)});
    }
    void onShutdown(unsigned long id) override { notes.push_back({"shutdown", id, {}, {}}); }

private:
    static std::vector<unsigned> values(const std::uint32_t (&b)[3]) { return {b[0], b[1], b[2]}; }
};

class PHMk1Test : public ::testing::Test {
protected:
    void SetUp() override { handler.setCB(receiver); }
    v1::PHMk1 handler;
    boost::shared_ptr<Receiver> receiver{new Receiver};
};

}  // namespace

TEST_F(PHMk1Test, ButtonTable)
{
    struct Case {
        int kind;  // 0 click, 1 long press, 2 release
        unsigned short code;
        std::vector<unsigned> status, events;
    };
    const Case cases[] = {
        {0, 0, {1, 1, 1}, {0, 1, 0}}, {0, 1, {1, 1, 1}, {0, 0, 1}}, {0, 2, {1, 1, 1}, {1, 0, 0}},
        {1, 1, {1, 1, 0}, {0, 0, 2}}, {1, 2, {0, 1, 1}, {2, 0, 0}}, {2, 1, {1, 1, 1}, {0, 0, 3}},
        {2, 0, {1, 1, 1}, {0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.code));
        receiver->notes.clear();
        if (c.kind == 0) handler.onButtonEventClick(2, c.code);
        if (c.kind == 1) handler.onButtonEventLongPress(2, c.code);
        if (c.kind == 2) handler.onButtonEventReleasePress(2, c.code);
        EXPECT_EQ(receiver->notes, (std::vector<Note>{{"button", 2, c.status, c.events}}));
        EXPECT_EQ(handler.getCurrentProbe(), 2u);
    }
    LogCapture log("WandMk1");
    receiver->notes.clear();
    handler.onButtonEventClick(2, 5);
    handler.onButtonEventLongPress(3, 3);
    EXPECT_TRUE(receiver->notes.empty());
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "PHMk1::onButtonEventClick 2 Bad button 5"));
    EXPECT_TRUE(
        log.has(log4cplus::ERROR_LOG_LEVEL, "PHMk1::onButtonEventLongPress 3 Bad button 3"));
}

TEST_F(PHMk1Test, ExclusiveListening)
{
    handler.listenExcl(1);
    handler.onButtonEventClick(4, 0);
    handler.onShutdown(4);
    handler.onWakeUp(4, true);
    EXPECT_TRUE(receiver->notes.empty());
    EXPECT_EQ(handler.getCurrentProbe(), 1u);
    handler.onShutdown(1);
    handler.onWakeUp(1, true);
    EXPECT_EQ(receiver->notes,
              (std::vector<Note>{{"shutdown", 1, {}, {}}, {"wake", 1, {1, 1, 1}, {0, 1, 0}}}));

    EXPECT_TRUE(raises([&] { handler.listenExcl(2); }, "PHMk1::listenExcl() already exclusive for 1"));
    handler.listenAllItems();
    EXPECT_TRUE(raises([&] { handler.listenExcl(8); }, "PHMk1::listenExcl() invalid id 8"));
    handler.listenExcl(2);
    EXPECT_EQ(handler.getCurrentProbe(), 2u);
    EXPECT_TRUE(raises([&] { handler.setCurrentProbe(9); }, "PHMk1::setCurrentProbe() invalid id 9"));
}

TEST_F(PHMk1Test, WakeUpOnlyWhenConnected)
{
    handler.onWakeUp(3, false);
    EXPECT_TRUE(receiver->notes.empty());
    EXPECT_EQ(handler.getCurrentProbe(), ProbeHandler::kNoProbe);
    handler.onWakeUp(3, true);
    EXPECT_EQ(receiver->notes, (std::vector<Note>{{"wake", 3, {1, 1, 1}, {0, 1, 0}}}));
    EXPECT_EQ(handler.getCurrentProbe(), 3u);
}

// "No probe" is the handler base's value, as every probe handler reports it.
TEST_F(PHMk1Test, NoProbeIsTheHandlerBaseValue)
{
    v1::PHMk1 fresh;
    const ProbeHandler& base = fresh;
    EXPECT_EQ(base.getCurrentProbe(), ProbeHandler::kNoProbe);
    EXPECT_FALSE(fresh.isProbeDefined());
    EXPECT_TRUE(raises([&] { fresh.notifyMeasured(true); }, "PHMk1::probe() no current probeId"));
}

TEST_F(PHMk1Test, WithoutReceiverEventsRaise)
{
    v1::PHMk1 bare;
    EXPECT_TRUE(raises([&] { bare.onButtonEventClick(1, 0); },
                       "PHMk1::onButtonEventClick CB function to be defined first"));
    EXPECT_TRUE(raises([&] { bare.onButtonEventReleasePress(1, 0); },
                       "PHMk1::onButtonEventReleasePress CB function to be defined first"));
    EXPECT_TRUE(raises([&] { bare.onWakeUp(1, true); }, "PHMk1::onWakeUp CB function to be defined first"));
    EXPECT_TRUE(raises([&] { bare.onShutdown(1); }, "PHMk1::onShutdown CB function to be defined first"));
    EXPECT_TRUE(raises([&] { bare.onNextButton(1); }, "PHMk1::onNextButton CB function to be defined first"));
    EXPECT_TRUE(raises([&] { bare.attachProbeToDongle(); },
                       "PHMk1::attachProbeToDongle CB function to be defined first"));
    EXPECT_FALSE(bare.isProbeDefined());
    EXPECT_TRUE(raises([&] { bare.notifyMeasured(true); }, "PHMk1::probe() no current probeId"));

    handler.attachProbeToDongle();
    EXPECT_EQ(receiver->notes, (std::vector<Note>{{"attach failed", 0, {}, {}}}));
}

TEST_F(PHMk1Test, VisibilityTones)
{
    using Tones = std::vector<win::Tone>;
    struct Case {
        bool visible;
        Tones tones;
    };
    const Case cases[] = {{true, {{750, 50}, {1300, 75}, {750, 50}}},
                          {false, {{1300, 200}, {750, 50}, {1300, 200}}}};
    timekeep::ManualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visible);
        win::clearToneLog();
        auto played = std::async(std::launch::async, [&] { handler.notifyVisibleState(c.visible); });
        for (const win::Tone& t : c.tones) {
            const timekeep::Duration due = timekeep::Clock::instance().now() + timekeep::fromMs(t.durationMs);
            timekeep::Clock::instance().awaitEvent(due);
            clock.advance(t.durationMs);
        }
        ASSERT_EQ(played.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(win::toneLog(), c.tones);
    }
}

TEST(PDHMk1, AddressAndVersions)
{
    EXPECT_TRUE(raises([] { v1::PDHMk1 h(8); }, "PDHMk1::PDHMk1() incorrect logical adress 8"));
    v1::PDHMk1 h(6);
    EXPECT_FALSE(h.isSrcAvailable());
    EXPECT_TRUE(raises([&] { h.read(0, 8); }, "PDHMk1::read src device not available "));
    boost::shared_array<unsigned char> bytes(new unsigned char[8]());
    EXPECT_TRUE(raises([&] { h.save(0, 8, bytes); }, "PDHMk1::save src device not available "));
    EXPECT_FALSE(h.isStreamVersionCompatibleWithHdw(31));
    EXPECT_TRUE(h.isStreamVersionCompatibleWithHdw(32));
}
