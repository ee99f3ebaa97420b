#pragma once

// The controller's surroundings for its tests: the monitor's states kept
// aside, a settings store on a temporary data tree, and a device manager
// whose sensor was found with a given data coder.

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "platform/win/Registry.h"
#include "sensor/VideoDevice.h"
#include "server/conductor/AppSettings.h"
#include "testing/GearHubFakes.h"
#include "testing/TestSupport.h"
#include "testing/VideoHub.h"

namespace ctrltest {

// A copy of the monitor's states, put back when the test ends.
struct SavedMonitor : OmbrelMonitor {
    SavedMonitor() : OmbrelMonitor(OmbrelMonitor::getInstance()) {}
    ~SavedMonitor() { OmbrelMonitor::getInstance() = *this; }
};

// A settings store on a temporary data tree (product key "Server" 1.1).
struct Store {
    Store()
    {
        win::setRegistryStoreRoot((registry.path / "store").string());
        win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
        for (const char* name : {"SOFTWARE", "Tolvane 3D", "Server", "1.1", "CONFIG"})
            EXPECT_EQ(win::regCreateKey(key, name, win::RegAccess::ReadWrite, key),
                      win::RegStatus::Ok);
        win::regSetString(key, "ServerAppPath", "/opt/server");
        win::regSetString(key, "Data path", root.path.string());
        boost::filesystem::create_directories(root.path / "config");
        settings = boost::make_shared<AppSettings>("Server", "1.1.0", "id");
    }
    ~Store() { win::setRegistryStoreRoot(""); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    testsupport::TempDir registry{"oactrl-reg"};
    testsupport::TempDir root{"oactrl-data"};
    boost::shared_ptr<AppSettings> settings;
};

// A device manager whose sensor was found with `coder` (no video).
struct SensorHub {
    explicit SensorHub(boost::shared_ptr<SensorDataCoder> coder)
    {
        hub->setProbeDataType(PDTNone);
        hub->setProbeUIType(PDTNone);
        hub->setCB(heard);
        hub->createHdw();
        sensor().setCoder(coder);
        sensor().getCB()->onDeviceFound(true);
    }
    ~SensorHub() { hub->clearHdw(); }
    SensorHub(const SensorHub&) = delete;
    SensorHub& operator=(const SensorHub&) = delete;
    ghtest::FakeSensor& sensor() { return *factory->sensors[SDTTalvik]; }

    std::vector<std::string> journal;
    boost::shared_ptr<ghtest::FakeFactory> factory{new ghtest::FakeFactory(journal)};
    boost::shared_ptr<GearHub> hub{new GearHub(factory)};
    boost::shared_ptr<ghtest::Receiver> heard{new ghtest::Receiver};
};

// A device manager over two simulated cameras, brought up to video ready.
using testsupport::VideoHub;

}  // namespace ctrltest
