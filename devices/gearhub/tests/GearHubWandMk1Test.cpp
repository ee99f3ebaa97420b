// GearHub with the first-generation probe of the default factory in both
// probe roles, over the base-unit simulator (the sensor a fake; the link is
// opened by the fixture, base 0 the connected master).
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <memory>
#include <string>
#include <vector>

#include "devices/gearhub/GearHub.h"
#include "devices/gearhub/GearHubFactory.h"
#include "testing/GearHubFakes.h"
#include "devices/probe/ProbeDataCoder.h"
#include "devices/wandmk1/PHMk1.h"
#include "devices/wandmk1/PMk1Devices.h"
#include "platform/hwgate/ProbeHandlerCB.h"
#include "serial/tests/ProbeOnSim.h"
#include "testing/ProbeImages.h"
#include "testing/ProbeRecords.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// Fake sensors, the probe variants of the default factory.
class Mk1Factory : public ghtest::FakeFactory {
public:
    using FakeFactory::FakeFactory;
    boost::shared_ptr<ProbeDevices> makeProbeDevice(ProbeDeviceTypes type) override
    {
        return GearHubDefaultFactory().makeProbeDevice(type);
    }
};

class WakeUps : public ProbeHandlerCB {
public:
    ghtest::Journal events;
    void onWakeUp(unsigned long id, ButtonsStatus, ButtonsEvents) override
    {
        events.push_back("wake " + std::to_string(id));
    }
};

class GearHubWandMk1 : public probetest::ProbeOnSimTest {
protected:
    void SetUp() override
    {
        ProbeOnSimTest::SetUp();
        if (HasFatalFailure()) return;
        hub.reset(new GearHub(factory));
        hub->setProbeDataType(PDTMk1);
        hub->setProbeUIType(PDTMk1);
        hub->setCB(heard);
        hub->createHdw();
    }
    void TearDown() override
    {
        if (hub) hub->clearHdw();
        hub.reset();
        ProbeOnSimTest::TearDown();
    }
    v1::PMk1Devices& device()
    {
        return dynamic_cast<v1::PMk1Devices&>(*hub->getProbeDataDevices());
    }
    // Probe `address` wakes up for the first time, its memory holding `image`
    // from the stored-data address on.
    void wakeUp(unsigned char address, const std::vector<unsigned char>& image)
    {
        for (unsigned i = 0; i < image.size(); i += 2) {
            const unsigned high = i + 1 < image.size() ? image[i + 1] : 0;
            sim.setMemoryWord(0, address, static_cast<std::uint16_t>(172 + i),
                              static_cast<std::uint16_t>(image[i] | high << 8));
        }
        sim.setMemoryWord(0, address, 0, static_cast<std::uint16_t>(0x0100 + address));
        oprobeServer().createBase(address);
        ASSERT_TRUE(settled());
    }

    ghtest::Journal journal;
    boost::shared_ptr<Mk1Factory> factory{new Mk1Factory(journal)};
    boost::shared_ptr<ghtest::Receiver> heard{new ghtest::Receiver};
    std::unique_ptr<GearHub> hub;
};

}  // namespace

TEST_F(GearHubWandMk1, ProbeRolesZeroMakeTheFirstGenerationProbe)
{
    const auto device = boost::dynamic_pointer_cast<v1::PMk1Devices>(hub->getProbeDataDevices());
    ASSERT_TRUE(device);
    EXPECT_TRUE(boost::dynamic_pointer_cast<v1::PHMk1>(hub->getPH()));
    EXPECT_TRUE(factory->sensors[SDTMk1]) << "the sensor the probe shares the link with";

    // Availability every 2000 ms while the connected base 0 is master.
    for (std::size_t n = 1; n <= 2; ++n) {
        clock.advance(2000);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return heard->events.size() >= n; }));
    }
    EXPECT_EQ(heard->events, (ghtest::Journal{"probeStream 1", "probeStream 1"}));
    EXPECT_TRUE(raises([&] { hub->getPDC(6); }, "PMk1Devices::getDataCoder unknown 6"));
}

TEST_F(GearHubWandMk1, FirstWakeUpGivesACoderThatReadsTheProbesMemory)
{
    boost::shared_ptr<WakeUps> model(new WakeUps);
    hub->getPH()->setCB(model);
    EXPECT_FALSE(device().isValid(3));

    testsupport::ProbeImageSpec spec;
    spec.targets = {{600, 1500, -2250, 300000}, {650, -4000, 5000, 0, std::array<int, 3>{0, 0, 100}}};
    spec.dir = {0, 0, 1000};
    spec.mask = 25;
    spec.id = "WAND3";
    spec.checksum = 0x4321;
    wakeUp(3, testsupport::probeImage(spec));
    EXPECT_EQ(model->events, ghtest::Journal{"wake 3"});
    EXPECT_TRUE(device().isValid(3));
    ASSERT_TRUE(hub->getDataHandler(3));
    const boost::shared_ptr<ProbeDataCoder> coder = hub->getPDC(3);
    ASSERT_TRUE(coder);
    EXPECT_TRUE(raises([&] { hub->getPDC(6); }, "PMk1Devices::getDataCoder unknown 6"));

    // The probe model's read of the stored data, through the link.
    auto results = boost::make_shared<testsupport::ProbeCoderResults>();
    coder->setCB(results);
    coder->readAll();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !results->events.empty(); }));
    EXPECT_EQ(results->events, (std::vector<std::pair<char, bool>>{{'a', true}}));
    const ProbeData& data = coder->getProbeData();
    EXPECT_EQ(data.getStiffset().getId(), "WAND3");
    EXPECT_EQ(data.getStiffset().getNbTargets(), 2);
    EXPECT_EQ(data.getChecksum(), 0x4321u);
    EXPECT_EQ(data.getMaskThickness(), 25);
}
