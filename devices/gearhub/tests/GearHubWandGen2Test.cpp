// GearHub with the wireless probe variant of the default factory over a
// simulated dongle (the sensor a fake).
#include <gtest/gtest.h>

#include "devices/dudovoz/dudovoz.h"
#include "devices/gearhub/GearHub.h"
#include "devices/gearhub/GearHubFactory.h"
#include "testing/GearHubFakes.h"
#include "devices/wandgen2/PV2Devices.h"
#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/dongle/DongleSim.h"
#include "platform/win/Window.h"
#include "testing/AsyncTestSupport.h"

namespace {

// Fake sensors, the probe variants of the default factory.
class WirelessFactory : public ghtest::FakeFactory {
public:
    using FakeFactory::FakeFactory;
    boost::shared_ptr<ProbeDevices> makeProbeDevice(ProbeDeviceTypes type) override
    {
        return GearHubDefaultFactory().makeProbeDevice(type);
    }
    void handleParameters(ProbeDevices& wireless, DirectorySettings& settings) override
    {
        GearHubDefaultFactory().handleParameters(wireless, settings);
    }
};

}  // namespace

TEST(GearHubWandGen2, ScanFindsTheSimulatedDongle)
{
    for (int n = 1; n <= 31; ++n)
        portlib::setPortPath("COM" + std::to_string(n), "/nonexistent/gearhub-port-" + std::to_string(n));
    timekeep::ManualClock clock(0.0);
    {
        donglesim::DongleSim sim("COM5");
        ghtest::Journal journal;
        boost::shared_ptr<WirelessFactory> factory(new WirelessFactory(journal));
        GearHub hub(factory);
        boost::shared_ptr<ghtest::Receiver> heard(new ghtest::Receiver);
        hub.setProbeDataType(PDTTalvik);
        hub.setProbeUIType(PDTTalvik);
        hub.setCB(heard);
        hub.createHdw();
        ASSERT_TRUE(boost::dynamic_pointer_cast<PV2Devices>(hub.getProbeDataDevices()));
        EXPECT_TRUE(hub.getPH());
        std::vector<double> pauses(30 * 5, 50.0);
        pauses.push_back(10.0);
        {
            testsupport::ScriptedPump pump(pauses);
            ASSERT_TRUE(win::pumpMessagesUntil([&] {
                for (const auto& e : heard->events)
                    if (e.rfind("probeStream", 0) == 0) return true;
                return false;
            }));
        }
        EXPECT_EQ(1, std::count(heard->events.begin(), heard->events.end(), "probeStream 1"));
        hub.clearHdw();
        closePort();
    }
    for (int n = 1; n <= 31; ++n) portlib::setPortPath("COM" + std::to_string(n), "");
}
