#include "devices/wandgen2/PHV2.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include "devices/wandgen2/tests/WandGen2TestSupport.h"
#include "platform/win/Registry.h"
#include "settings/BuzzParam.h"
#include "settings/DirectorySettings.h"
#include "testing/TestSupport.h"

using namespace wandgen2test;
using testsupport::LogCapture;
using testsupport::raises;

namespace {

// The registry store in a temporary folder, with the product key of "App" 2.1.
struct BuzzDeviceTest : DeviceTest {
    testsupport::TempDir dir;
    std::unique_ptr<DirectorySettings> layout;
    BuzzDeviceTest()
    {
        win::setRegistryStoreRoot((dir.path / "registry").string());
        win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
        for (const char* name : {"SOFTWARE", "Tolvane 3D", "App", "2.1", "CONFIG"})
            EXPECT_EQ(win::regCreateKey(key, name, win::RegAccess::ReadWrite, key),
                      win::RegStatus::Ok);
        win::regSetString(key, "ServerAppPath", "/opt/tracker/server");
        win::regSetString(key, "Data path", (dir.path / "data").string());
        layout.reset(new DirectorySettings("App", "2.1", ""));
        layout->setModeReadOnly(false);
    }
    ~BuzzDeviceTest() override { win::setRegistryStoreRoot(""); }

    // Stores a sequence where the device reads it, the store's fields left
    // as they were.
    void store(BuzzParamTypes kind, const std::vector<BuzzPrms>& buzzes)
    {
        const auto range = layout->getRange();
        const auto nature = layout->getNature();
        const auto domain = layout->getDomain();
        layout->setRange(admin::WendrixProductReg::CURRENT_USER);
        layout->setNature(admin::WendrixProductReg::SOFTWARE);
        layout->setDomain(admin::WendrixProductReg::PARAMS);
        saveBuzzParam(*layout, kind, buzzes);
        layout->setRange(range);
        layout->setNature(nature);
        layout->setDomain(domain);
    }
    // The buzz commands the probe has received once `count` came.
    std::vector<std::string> buzzes(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sim->probe(probe).buzzes.size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // The buzz thread has returned the dongle's lock.
        bool used = false;
        while (isPortUsed(&used) == DE_Busy && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return sim->probe(probe).buzzes;
    }
};

}  // namespace

TEST_F(BuzzDeviceTest, DefaultSequencesOnThreadsOfTheirOwn)
{
    EXPECT_TRUE(raises([&] { handler()->notifyMeasured(true); },
                       "PHV2::notifyMeasured() Probe not defined "));
    EXPECT_TRUE(raises([&] { handler()->notifyVisibleState(true); },
                       "PHV2::notifyVisibleState() Probe not defined "));
    scanRadio();
    handler()->setCurrentProbe(kProbe);
    handler()->notifyMeasured(true);
    EXPECT_EQ((std::vector<std::string>{"SZ:1,dac,1,32"}), buzzes(1));
    handler()->notifyVisibleState(false);
    EXPECT_EQ("BS:2,fa0,1,78,190,1,50", buzzes(2).back());
    handler()->notifyMeasured(false);
    EXPECT_EQ("SZ:1,7d0,1,50", buzzes(3).back());
    handler()->notifyVisibleState(true);
    EXPECT_EQ("BS:2,708,1,3c,ed8,1,50", buzzes(4).back());

    EXPECT_TRUE(raises([&] { handler()->setBuzz(static_cast<BuzzParamTypes>(4), {}); },
                       "invalid BuzzParamType 4"));
}

// Stored sequences replace the defaults, an empty kind included; the store's
// fields are given back as they were.
TEST_F(BuzzDeviceTest, HandleParametersReadsTheStoredSequences)
{
    PV2Devices before;
    EXPECT_TRUE(raises([&] { before.handleParameters(*layout); },
                       "PV2Devices::handleParameters() hdw must be created first"));
    device.reset();
    device.reset(new PV2Devices);
    device->setCB(events);
    device->handleData(true);
    device->handleUI(true);
    device->createUIHandler();

    store(BuzzSuccess, {{1000, 2, 100}, {1200, 3, 120}});
    store(BuzzFailed, {});
    layout->setRange(admin::WendrixProductReg::LOCAL_MACHINE);
    layout->setNature(admin::WendrixProductReg::HARDWARE);
    layout->setDomain(admin::WendrixProductReg::CONFIG);
    device->handleParameters(*layout);
    EXPECT_EQ(admin::WendrixProductReg::LOCAL_MACHINE, layout->getRange());
    EXPECT_EQ(admin::WendrixProductReg::HARDWARE, layout->getNature());
    EXPECT_EQ(admin::WendrixProductReg::CONFIG, layout->getDomain());
    EXPECT_FALSE(layout->getOpenKey());
    EXPECT_EQ(0u, PHV2::getBuzz(BuzzVisible).size()) << "nothing stored: empty";

    scanRadio();
    handler()->setCurrentProbe(kProbe);
    handler()->notifyMeasured(true);
    EXPECT_EQ("BS:2,3e8,2,64,4b0,3,78", buzzes(1).back());
    handler()->notifyMeasured(false);
    EXPECT_EQ(0u, buzzes(2).back().find("BS:0"));
}

// A sequence replaced while buzz threads still play: each plays its own copy
// (run under ThreadSanitizer).
TEST_F(BuzzDeviceTest, ReplacingSequencesDuringBuzzesIsSafe)
{
    scanRadio();
    handler()->setCurrentProbe(kProbe);
    const std::vector<BuzzPrms> three{{1800, 1, 60}, {3800, 1, 80}, {1000, 1, 10}};
    for (int i = 0; i < 5; ++i) {
        handler()->setBuzz(BuzzVisible, three);
        handler()->notifyVisibleState(true);
        handler()->setBuzz(BuzzVisible, {{900, 1, 20}});
        device->handleParameters(*layout);
    }
    // Busy answers lose a buzz, so only the lines played are checked.
    for (const auto& b : buzzes(1)) EXPECT_EQ("BS:3,708,1,3c,ed8,1,50,3e8,1,a", b);
}
