// The default factory's second-generation sensor on the simulated head: the
// device manager finds it, reads its stored data and starts its images.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "acquisition/grabmaster/GrabMaster.h"
#include "cameras/IEEE1394VideoServer.h"
#include "devices/eyetalvik/SV2Devices.h"
#include "devices/gearhub/GearHub.h"
#include "devices/gearhub/GearHubAdapters.h"
#include "testing/GearHubFakes.h"
#include "platform/win/Window.h"
#include "sensor/SensorDataCoder.h"
#include "testing/TalvikHead.h"

namespace {

using testsupport::TalvikHead;

struct TalvikHub {
    TalvikHead head;
    GearHub hub;
    boost::shared_ptr<ghtest::Receiver> heard{new ghtest::Receiver};

    TalvikHub()
    {
        hub.setProbeDataType(PDTNone);
        hub.setProbeUIType(PDTNone);
        hub.setCB(heard);
        hub.createHdw();
        serveFind();
    }
    ~TalvikHub()
    {
        // The cameras' acquisition threads end at their next frame wait,
        // which runs on the process clock: it moves until the hub is cleared,
        // however late a loaded machine schedules those threads.
        std::atomic<bool> cleared{false};
        std::thread ticker([this, &cleared] {
            while (!cleared) {
                head.sims.advance(10);
                std::this_thread::yield();
            }
        });
        hub.clearHdw();
        cleared = true;
        ticker.join();
        if (isVideoServerAllocated()) destroyVideoServer();
    }
    talvik::SV2Devices& sensor()
    {
        return dynamic_cast<talvik::SV2Devices&>(*hub.getSensorDevice());
    }
    // The search message sleeps 100 ms on the process clock.
    void serveFind()
    {
        head.sims.pumpAdvancing([] { win::pumpMessages(); }, 100);
        win::pumpMessages();
    }
};

}  // namespace

TEST(GearHubTalvik, FindsReadsAndStreamsTheDefaultSensor)
{
    TalvikHub h;
    ASSERT_TRUE(h.hub.getSensorDevice());
    EXPECT_TRUE(dynamic_cast<talvik::SV2Devices*>(h.hub.getSensorDevice().get()));
    EXPECT_EQ(h.heard->events, (ghtest::Journal{"sensorFound", "videoReady", "dataKnown 1",
                                               "videoReady"}));
    EXPECT_EQ(h.sensor().getError(), 4);  // first cameras seen
    ASSERT_TRUE(h.hub.isSensorDataKnown());
    const boost::shared_ptr<SensorDataCoder> coder = h.sensor().getSensorDataCoder();
    EXPECT_EQ(h.hub.getSDC(), coder);
    const CamData read[2] = {coder->getCameraData(CamIdx0), coder->getCameraData(CamIdx1)};
    const CamData want[2] = {simhead::cameraData(0), simhead::cameraData(1)};
    EXPECT_TRUE(simhead::sameRecords(simhead::description(), want, coder->getSensorDescription(),
                                     read));

    // The acquisition runs with the sensor's settings; its pairs reach the
    // receiver.
    ASSERT_TRUE(h.hub.getVideoGrabber());
    const grabMaster::GrabParams& p = h.hub.getVideoGrabber()->getDefaultStreamingParams();
    EXPECT_EQ(p.camVideoCfg(su::Camera0).getStrobeDuration(0), 250u);
    EXPECT_EQ(p.camVideoCfg(su::Camera1).getTrigStatus(),
              grabMaster::CamVideoCfgOnTheFly::TS_Triggered);
    h.heard->events.clear();
    ODACCB relay(h.hub);
    ImageSample i0, i1;
    relay.onImages(p, i0, i1);
    EXPECT_EQ(h.heard->events, (ghtest::Journal{"images"}));
}
