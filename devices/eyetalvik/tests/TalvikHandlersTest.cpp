// The camera memory handler and the camera temperature grabber over the
// simulated head and the FlyCapture video server.

#include <gtest/gtest.h>

#include <boost/shared_array.hpp>
#include <cstring>
#include <vector>

#include "cameras/IEEE1394VideoServer.h"
#include "devices/eyetalvik/DHTalvik.h"
#include "devices/eyetalvik/TempGrabberInt.h"
#include "platform/win/Window.h"
#include "sensor/VideoDevice.h"
#include "testing/TalvikHead.h"

namespace {

using testsupport::raises;
using testsupport::TalvikHead;

// Every answer of a data handler, with a copy of its bytes.
struct HandlerAnswers : DataHandlerCB {
    struct Answer {
        bool saved;
        bool ok;
        unsigned long offset, size;
        // A copy made during the callback, so the checks do not depend on how long the handler
        // keeps its buffer.
        std::vector<unsigned char> bytes;
    };
    std::vector<Answer> answers;
    void onDataRed(bool ok, unsigned long offset, unsigned long size, unsigned char* b) override
    {
        // Copies size bytes for failed answers too, so a failure must also come with a readable
        // buffer of that length.
        answers.push_back({false, ok, offset, size, std::vector<unsigned char>(b, b + size)});
    }
    void onDataSaved(bool ok, unsigned long offset, unsigned long size, unsigned char* b) override
    {
        answers.push_back({true, ok, offset, size, std::vector<unsigned char>(b, b + size)});
    }
    void onError() override {}
};

struct TemperatureReads : TemperatureGrabberCB {
    // One entry per reading, true only when no camera failed.
    std::vector<bool> reads;
    void onTemperatureRead(bool ok) override { reads.push_back(ok); }
};

// The head with the FlyCapture server made by a video device.
struct ServedHead {
    TalvikHead head;
    VideoDevice device;
    // The search is served here, so the server knows the cameras before a test creates a handler
    // or grabber.
    explicit ServedHead(int secondBus = 1) : head(secondBus)
    {
        device.setVideoType(FlyCapVS);
        device.setCameraModel(static_cast<CameraModel>(5));
        device.createHandledHdw();
        device.findDevice();
        win::pumpMessages();
    }
    ~ServedHead()
    {
        // Runs before the members are destroyed, so the server goes while the simulated head still
        // exists.
        if (isVideoServerAllocated()) destroyVideoServer();
    }
};

}  // namespace

TEST(DHTalvik, ReadsAndWritesTheCameraMemoryAndFailsForARemovedCamera)
{
    ServedHead h;
    talvik::DHTalvik handler(TalvikHead::guid(0));
    boost::shared_ptr<HandlerAnswers> heard(new HandlerAnswers);
    handler.setCB(heard);
    EXPECT_EQ(handler.getGuid(), TalvikHead::guid(0));
    EXPECT_TRUE(handler.isSrcAvailable());

    handler.read(4, 6);
    // The answer is there without any message being pumped: the handler calls back before read
    // returns.
    ASSERT_EQ(heard->answers.size(), 1u);
    EXPECT_TRUE(heard->answers[0].ok);
    EXPECT_EQ(heard->answers[0].offset, 4u);
    // Six bytes from offset 4 are bytes 4 to 9, so the expected range ends before begin() + 10.
    EXPECT_EQ(heard->answers[0].bytes,
              std::vector<unsigned char>(h.head.images[0].begin() + 4, h.head.images[0].begin() + 10));

    boost::shared_array<unsigned char> bytes(new unsigned char[5]{1, 2, 3, 4, 5});
    // Covers bytes 7 to 11, starting off a four-byte boundary. Reading the same range back shows
    // that the bytes landed exactly there.
    handler.save(7, 5, bytes);
    handler.read(7, 5);
    // In order: the first read, the save and the read back.
    ASSERT_EQ(heard->answers.size(), 3u);
    EXPECT_TRUE(heard->answers[1].saved);
    EXPECT_TRUE(heard->answers[1].ok);
    EXPECT_EQ(heard->answers[2].bytes, std::vector<unsigned char>({1, 2, 3, 4, 5}));

    // Beyond the memory: refused, answered as failed.
    handler.read(40000, 8);
    EXPECT_FALSE(heard->answers.back().ok);
    EXPECT_EQ(handler.getError(), DataHandler::DHE_Failed);

    ASSERT_TRUE(h.head.sims.bus().removeCamera(simhead::kSerial[0]));
    EXPECT_FALSE(handler.isSrcAvailable());
    // Empties the list so that the failed read is answer 0 and the failed save answer 1.
    heard->answers.clear();
    handler.read(16, 32);
    handler.save(16, 5, bytes);
    ASSERT_EQ(heard->answers.size(), 2u);
    for (const auto& a : heard->answers) {
        EXPECT_FALSE(a.ok);
        // A failed answer still carries the offset and size asked for, which lets the listener
        // tell which request it belongs to.
        EXPECT_EQ(a.offset, 16u);
    }
    EXPECT_EQ(heard->answers[0].size, 32u);
    EXPECT_EQ(heard->answers[1].size, 5u);

    // Another camera on the same server is still served.
    talvik::DHTalvik other(TalvikHead::guid(1));
    // Losing one camera does not spoil the server for the others.
    EXPECT_TRUE(other.isSrcAvailable());
}

TEST(TempGrabberInt, ReadsAtStartThenEachPeriod)
{
    ServedHead h;
    talvik::TempGrabberInt grabber(TalvikHead::guid(0), TalvikHead::guid(1));
    boost::shared_ptr<TemperatureReads> heard(new TemperatureReads);
    grabber.setCB(heard);
    EXPECT_TRUE(raises([&] { grabber.isTemperatureAvailable(2); }, "Bad temperature sensor idx2"));
    // Index 0 is valid but has no reading yet, which raises a different error from an index out of
    // range.
    EXPECT_TRUE(raises([&] { grabber.getTemperature(0); }, "temperature not available for sensor idx0"));
    // The index is checked before the value, so getTemperature reports the bad index and not a
    // missing temperature.
    EXPECT_TRUE(raises([&] { grabber.getTemperature(3); }, "Bad temperature sensor idx3"));

    grabber.startGrab(1000);
    EXPECT_TRUE(grabber.isGrabbing());
    EXPECT_TRUE(heard->reads.empty());  // on the posted message
    win::pumpMessages();
    EXPECT_EQ(heard->reads, std::vector<bool>({true}));
    EXPECT_EQ(grabber.getReadStatus(), 0u);
    EXPECT_TRUE(grabber.isTemperatureAvailable(1));
    const double first = grabber.getTemperature(0);

    h.head.sims.bus().camera(simhead::kSerial[0])->setTemperature(first + 2.0);
    // The first reading started the 1000 ms timer: 999 ms bring no tick, 1 ms more brings exactly
    // one.
    h.head.sims.advance(999);
    win::pumpMessages();
    EXPECT_EQ(heard->reads.size(), 1u);
    h.head.sims.advance(1);
    win::pumpMessages();
    EXPECT_EQ(heard->reads.size(), 2u);
    // The sensor reports in steps of 0.1 K, so the value may be off by one step; 0.11 leaves room
    // for floating-point error.
    EXPECT_NEAR(grabber.getTemperature(0), first + 2.0, 0.11);  // tenths of a kelvin

    grabber.stopGrab();
    // Five periods pass without a reading, so the timer is really gone.
    h.head.sims.advance(5000);
    win::pumpMessages();
    EXPECT_EQ(heard->reads.size(), 2u);
    EXPECT_FALSE(grabber.isGrabbing());

    // A stop before the start message is served: no reading, no timer.
    grabber.startGrab(100);
    grabber.stopGrab();
    win::pumpMessages();
    // Ten periods of 100 ms, enough to show any timer the dropped start message might have set.
    h.head.sims.advance(1000);
    win::pumpMessages();
    EXPECT_EQ(heard->reads.size(), 2u);

    su::CamGUID g0, g1;
    grabber.getGuids(g0, g1);
    EXPECT_EQ(g1, TalvikHead::guid(1));
}

// Follows the read status from one failed camera to two, then checks that a one-camera grabber
// uses the flag of camera 0 and ignores the absent second camera.
TEST(TempGrabberInt, FailedCamerasKeepTheirLastValue)
{
    // Camera 1 without a sensor, camera 0 removed after one reading.
    TalvikHead head(1, false);
    camsim::CameraDescription d1 = testsupport::talvikCamera(simhead::kSerial[1], 1, head.images[1]);
    d1.temperaturePresent = false;
    head.sims.add(testsupport::talvikCamera(simhead::kSerial[0], 0, head.images[0]));
    head.sims.add(d1);
    VideoDevice device;
    device.setVideoType(FlyCapVS);
    device.createHandledHdw();
    // The server is reset directly to take in the cameras just added; no device search runs in
    // this test.
    videoServer().reset(false);
    {
        talvik::TempGrabberInt grabber(TalvikHead::guid(0), TalvikHead::guid(1));
        boost::shared_ptr<TemperatureReads> heard(new TemperatureReads);
        grabber.setCB(heard);
        grabber.startGrab(500);
        win::pumpMessages();
        EXPECT_EQ(heard->reads, std::vector<bool>({false}));
        // Status 2 is the flag of camera 1 alone. The reading as a whole is reported as failed,
        // yet the value of camera 0 is stored and available.
        EXPECT_EQ(grabber.getReadStatus(), 2u);
        EXPECT_TRUE(grabber.isTemperatureAvailable(0));
        EXPECT_FALSE(grabber.isTemperatureAvailable(1));
        const double t0 = grabber.getTemperature(0);

        ASSERT_TRUE(head.sims.bus().removeCamera(simhead::kSerial[0]));
        head.sims.advance(500);
        win::pumpMessages();
        EXPECT_EQ(heard->reads, std::vector<bool>({false, false}));
        // Both flags together, 1 and 2, make 3.
        EXPECT_EQ(grabber.getReadStatus(), 3u);
        // The failed read left the stored value untouched, so an old temperature stays available;
        // only the status shows that it is not fresh.
        EXPECT_EQ(grabber.getTemperature(0), t0);

        // The one-camera form is read as soon as camera 0 is.
        talvik::TempGrabberInt single(TalvikHead::guid(1));
        single.setCB(heard);
        single.startGrab(500);
        // Both grabbers share one callback, so the first is stopped before the messages are
        // pumped.
        grabber.stopGrab();
        win::pumpMessages();
        // The camera is the head's second one but this grabber's first, so its missing sensor sets
        // flag 1, not 2.
        EXPECT_EQ(single.getReadStatus(), 1u);
    }
    head.sims.add(testsupport::talvikCamera(0x77, 0, head.images[0]));
    videoServer().reset(false);
    talvik::TempGrabberInt single(su::CamGUID(0x77, 0));
    boost::shared_ptr<TemperatureReads> heard(new TemperatureReads);
    single.setCB(heard);
    single.startGrab(500);
    win::pumpMessages();
    EXPECT_EQ(heard->reads, std::vector<bool>({true}));
    // Status 0 with no second camera: the empty GUID is not taken for a failure.
    EXPECT_EQ(single.getReadStatus(), 0u);
    device.clearHdw();
}
