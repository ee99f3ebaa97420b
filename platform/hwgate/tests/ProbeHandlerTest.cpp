/*
 * Checks what the probe handler and temperature grabber bases store on their own, using derived
 * classes whose own operations do nothing. The probe tests follow the current probe and listening
 * mode through changes and a copy, then pass button records to a receiver. The grabber test checks
 * the defaults, then that a copy carries the conversion, the read status and the receiver.
 */
#include "platform/hwgate/ProbeHandler.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "platform/hwgate/TemperatureGrabber.h"

namespace {

// A handler with nothing of its own beyond the base's records.
class PlainProbeHandler final : public ProbeHandler {
public:
    void attachProbeToDongle() const override {}
    void notifyMeasured(bool) override {}
    void notifyVisibleState(bool) override {}
    // Derived from the base's record, so it turns true as soon as a probe other than kNoProbe is
    // set.
    bool isProbeDefined() const override { return getCurrentProbe() != kNoProbe; }
};

// Keeps copies of the last event's records, so they can be compared after the call has returned.
struct WakeUps : ProbeHandlerCB {
    unsigned long id = 0;
    ButtonsStatus status{};
    ButtonsEvents events{};
    void onWakeUp(unsigned long probe, ButtonsStatus s, ButtonsEvents e) override
    {
        id = probe;
        status = s;
        events = e;
    }
};

// Never reads a temperature; it exists to make the bases's protected status setter reachable from
// the test.
class SteppedGrabber final : public TemperatureGrabber {
public:
    using TemperatureGrabber::setReadStatus;
    void startGrab(unsigned long) override {}
    void stopGrab() override {}
    bool isGrabbing() const override { return false; }
    bool isTemperatureAvailable(unsigned int) const override { return false; }
    double getTemperature(unsigned int) const override { return 0.0; }
};

}  // namespace

TEST(ProbeHandler, BaseRecordsCurrentProbeAndListeningMode)
{
    PlainProbeHandler h;
    EXPECT_EQ(h.getCurrentProbe(), 0xFFFFFFFFul);
    EXPECT_TRUE(h.isListeningAllItems());
    EXPECT_FALSE(h.isProbeDefined());

    // Choosing a probe must not switch to exclusive listening; only listenExcl changes both
    // records.
    h.setCurrentProbe(3);
    EXPECT_EQ(h.getCurrentProbe(), 3u);
    EXPECT_TRUE(h.isListeningAllItems());

    h.listenExcl(5);
    EXPECT_EQ(h.getCurrentProbe(), 5u);
    EXPECT_FALSE(h.isListeningAllItems());
    // A copy keeps both.
    PlainProbeHandler copy(h);
    EXPECT_EQ(copy.getCurrentProbe(), 5u);
    EXPECT_FALSE(copy.isListeningAllItems());

    h.listenAllItems();
    EXPECT_TRUE(h.isListeningAllItems());
    EXPECT_EQ(h.getCurrentProbe(), 5u);  // the current probe stays
}

TEST(ProbeHandler, ReceiverGetsButtonRecordsByValueUntilCleared)
{
    PlainProbeHandler h;
    auto cb = boost::make_shared<WakeUps>();
    h.setCB(cb);
    const ButtonsStatus up = {{1, 1, 0}};
    const ButtonsEvents click = {{BE_None, BE_Clicked, BE_Pressed}};
    // The event is raised by hand through the stored receiver, since the plain handler produces
    // none itself.
    h.getCB()->onWakeUp(7, up, click);
    EXPECT_EQ(cb->id, 7u);
    // Button 2 is held down, so its status is 0 while its event is BE_Pressed, which is 2.
    EXPECT_EQ(cb->status.button[2], 0u);
    EXPECT_EQ(cb->events.button[1], 1u);
    EXPECT_EQ(cb->events.button[2], 2u);
    // Three 4-byte values without padding give 12 bytes, the layout that C code sharing these
    // records relies on.
    static_assert(sizeof(ButtonsStatus) == 12 && sizeof(ButtonsEvents) == 12,
                  "three 32-bit values");
    h.clearCB();
    EXPECT_FALSE(h.getCB());
}

TEST(TemperatureGrabber, BaseKeepsConversionReadStatusAndReceiver)
{
    SteppedGrabber g;
    EXPECT_EQ(g.getReadStatus(), 0u);
    EXPECT_EQ(boost::get<0>(g.getTemperatureConversion()), 1.0);
    EXPECT_EQ(boost::get<1>(g.getTemperatureConversion()), 0.0);
    // Both values are exact in binary, so the copies can be compared with plain equality.
    g.setTemperatureConversion(boost::tuples::make_tuple(0.125, -3.0));
    g.setReadStatus(TemperatureGrabber::RS_Cam1Failed);
    struct Reads : TemperatureGrabberCB {
        int n = 0;
        void onTemperatureRead(bool) override { ++n; }
    };
    auto cb = boost::make_shared<Reads>();
    g.setCB(cb);
    SteppedGrabber copy(g);
    EXPECT_EQ(boost::get<0>(copy.getTemperatureConversion()), 0.125);
    EXPECT_EQ(boost::get<1>(copy.getTemperatureConversion()), -3.0);
    EXPECT_EQ(copy.getReadStatus(), 2u);
    // Called through the copy but counted in cb, so both grabbers hold the same receiver.
    copy.getCB()->onTemperatureRead(true);
    EXPECT_EQ(cb->n, 1);
}
