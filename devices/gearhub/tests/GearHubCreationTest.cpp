/*
 * Checks how GearHub creates, wires and clears its devices for different role settings. Most cases
 * run on a FakeFactory whose devices write their calls to a shared Journal, and the tests compare
 * its entries in order, so the sequence of creation and start-up is checked too. Release is
 * checked through use counts: the factory keeps one reference to each fake, so a higher count
 * means that something else still holds it. The last two cases run the default factory with
 * simulated devices.
 */
#include "devices/gearhub/GearHub.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "devices/eyemock/EyeMock.h"
#include "devices/wandmock/PSimuDevices.h"
#include <log4cplus/loglevel.h>

#include "devices/gearhub/GearHubAdapters.h"
#include "testing/GearHubFakes.h"
#include "platform/win/Registry.h"
#include "settings/DirectorySettings.h"
#include "testing/TestSupport.h"

namespace {

using ghtest::FakeFactory;
using ghtest::Journal;
using testsupport::raises;

// The order of the members matters: the journal goes into the factory and the factory into the
// hub. Destruction runs backwards, so the hub goes first, while the journal its devices write to
// still exists.
struct CreationHub {
    Journal journal;
    boost::shared_ptr<FakeFactory> factory{new FakeFactory(journal)};
    GearHub hub{factory};

    // The journal entries that start with `prefix`.
    Journal made() const
    {
        // Cuts the 5 characters of "make " from each match, so "make talvik" gives "talvik". Calls
        // on devices are left out.
        Journal out;
        for (const std::string& e : journal)
            if (e.rfind("make ", 0) == 0) out.push_back(e.substr(5));
        return out;
    }
    // True while anything besides the factory holds a device. The factory's own reference counts 1
    // and an empty slot 0, so neither is reported.
    bool anyDevice() const
    {
        for (const auto& s : factory->sensors)
            if (s.use_count() > 1) return true;
        for (const auto& p : factory->probes)
            if (p.use_count() > 1) return true;
        return false;
    }
};

// The calls made on one device, in order and without its name: "talvik.findDevice" gives
// "findDevice". The dot in the search text keeps out devices whose longer name merely starts the
// same.
Journal callsOf(const Journal& journal, const std::string& device)
{
    Journal out;
    for (const std::string& e : journal)
        if (e.rfind(device + ".", 0) == 0) out.push_back(e.substr(device.size() + 1));
    return out;
}

}  // namespace

TEST(GearHubCreation, DefaultRolesCreateTheSecondGenerationPair)
{
    CreationHub h;
    EXPECT_EQ(h.hub.getVideoType(), VDTFlyCap);
    EXPECT_TRUE(h.hub.isProbeDataHandled() && h.hub.isProbeUIHandled());
    h.hub.createHdw();
    EXPECT_TRUE(h.hub.isHdwCreated());
    EXPECT_EQ(h.made(), (Journal{"talvik", "wandGen2"}));
    // The mask has one bit per sensor type: SDTTalvik is 1, and 1 shifted left by 1 is 0x2.
    EXPECT_EQ(h.hub.getSensorMask(), 0x2u);
    // Roles and video type have to be set before initDevice, and the search comes last, when the
    // handled hardware exists. The 1 after setVideoType is VDTFlyCap.
    EXPECT_EQ(callsOf(h.journal, "talvik"),
              (Journal{"handleVideo 1", "setVideoType 1", "handleData", "handleTemperature",
                       "handleTrig", "initDevice", "createHandledHdw", "findDevice"}));
    EXPECT_EQ(callsOf(h.journal, "wandGen2"),
              (Journal{"initDevice", "findDevice", "createUIHandler"}));
    // A reference to the factory's slot, not a copied pointer. A copy would raise the use count
    // and make the anyDevice check at the end fail.
    const auto& probe = h.factory->probes[PDTTalvik];
    EXPECT_TRUE(probe->isDataHandled() && probe->isUIHandled() && probe->isHdwCreated());
    EXPECT_EQ(h.hub.getSensorDevice(), h.factory->sensors[SDTTalvik]);
    EXPECT_EQ(h.hub.getProbeDataDevices(), probe);
    // The receivers carry the variant; the video one its flag.
    auto* own = dynamic_cast<ODDHCB*>(h.factory->sensors[SDTTalvik]->getCB().get());
    auto* video = dynamic_cast<ODDHCB*>(h.factory->sensors[SDTTalvik]->videoCB().get());
    auto* probeCB = dynamic_cast<OPDCB*>(probe->getCB().get());
    // Stops the test when a receiver is missing or of another class, since all three pointers are
    // used next.
    ASSERT_TRUE(own && video && probeCB);
    EXPECT_TRUE(own->getType() == SDTTalvik && !own->isVideo());
    EXPECT_TRUE(video->getType() == SDTTalvik && video->isVideo());
    EXPECT_EQ(probeCB->getType(), PDTTalvik);

    h.hub.clearHdw();
    EXPECT_FALSE(h.hub.isHdwCreated());
    EXPECT_EQ(h.hub.getSensorMask(), 0u);
    EXPECT_FALSE(h.anyDevice());
}

TEST(GearHubCreation, ProbeCombinations)
{
    struct Case {
        ProbeDeviceTypes data, ui;
        const char* error;  // null: accepted
        Journal made;
    };
    // First and second generation exclude each other in both directions, while a simulated probe
    // goes with either. The lists also fix the order: simulated and first-generation probes are
    // made before the role's sensor, the wireless probe after it. PDTNone makes no probe, which
    // leaves the default sensor.
    const Case cases[] = {
        {PDTMk1, PDTTalvik, "Use of Talvik & Mk1 Probe devices are not compatible", {}},
        {PDTTalvik, PDTMk1, "Use of Talvik & Mk1 Probe devices are not compatible", {}},
        {PDTMk1, PDTSimu, nullptr, {"eyeMk1", "wandMk1", "wandMock", "talvik"}},
        {PDTSimu, PDTTalvik, nullptr, {"wandMock", "talvik", "wandGen2"}},
        {PDTNone, PDTNone, nullptr, {"talvik"}},
    };
    for (const Case& c : cases) {
        // Adds the two type numbers to a failure message, such as "0 1" for the first row.
        SCOPED_TRACE(std::to_string(c.data) + " " + std::to_string(c.ui));
        // A new hub for each row, so the journal starts empty and no setting carries over.
        CreationHub h;
        h.hub.setProbeDataType(c.data);
        h.hub.setProbeUIType(c.ui);
        if (c.error) {
            // A refused combination must leave the hub as it was before createHdw: not created, no
            // device held and an empty mask.
            EXPECT_TRUE(raises([&] { h.hub.createHdw(); }, c.error));
            EXPECT_FALSE(h.hub.isHdwCreated());
            EXPECT_FALSE(h.anyDevice());
            EXPECT_EQ(h.hub.getSensorMask(), 0u);
            // Configuration is open again.
            h.hub.setProbeUIType(PDTSimu);
        } else {
            h.hub.createHdw();
            EXPECT_EQ(h.made(), c.made);
            // PDTNone has no probe object to ask, so the role check is skipped for it.
            if (c.data != PDTNone) {
                EXPECT_TRUE(h.factory->probes[c.data]->isDataHandled());
            }
            if (c.ui != PDTNone) {
                EXPECT_TRUE(h.factory->probes[c.ui]->isUIHandled());
            }
            EXPECT_EQ(h.hub.isProbeDataHandled(), c.data != PDTNone);
        }
    }
}

TEST(GearHubCreation, FirstGenerationProbeBringsItsSensorOutsideTheMask)
{
    CreationHub h;
    h.hub.setProbeDataType(PDTMk1);
    h.hub.setProbeUIType(PDTMk1);
    h.hub.setMk1Params(4, 3);
    h.hub.createHdw();
    EXPECT_EQ(h.made(), (Journal{"eyeMk1", "wandMk1", "talvik"}));
    // The first-generation sensor is made for its probe and has no sensor role, so bit 0 stays
    // clear. With it counted the mask would be 0x3.
    EXPECT_EQ(h.hub.getSensorMask(), 0x2u);
    // No handleData, handleTemperature or handleTrig appears, and handleVideo gets 0: the device
    // is started without any role. The port and address are set before everything else.
    EXPECT_EQ(callsOf(h.journal, "eyeMk1"),
              (Journal{"setParam 4 3", "handleVideo 0", "initDevice", "createHandledHdw",
                       "findDevice"}));
    // Only the masked second-generation sensor is asked.
    h.factory->sensors[SDTMk1]->available = false;
    EXPECT_TRUE(h.hub.isSensorConnected());
    h.factory->sensors[SDTTalvik]->available = false;
    EXPECT_FALSE(h.hub.isSensorConnected());
    // The first-generation probe starts after the sensors.
    const auto at = [&](const std::string& e) {
        return std::find(h.journal.begin(), h.journal.end(), e) - h.journal.begin();
    };
    EXPECT_LT(at("talvik.findDevice"), at("wandMk1.initDevice"));
    h.hub.clearHdw();
    EXPECT_FALSE(h.anyDevice());
}

TEST(GearHubCreation, SimulatedSensorTakesItsReceiverBeforeInit)
{
    CreationHub h;
    h.hub.setSensorDataType(SDTSimu);
    h.hub.setSensorTempType(SDTSimu);
    h.hub.setSensorTrigType(SDTSimu);
    // The hub does not judge VDTOther; its value 2 reaches the device unchanged, as "setVideoType
    // 2" below.
    h.hub.setVideoType(VDTOther, SDTSimu);
    h.hub.setProbeDataType(PDTSimu);
    h.hub.setProbeUIType(PDTSimu);
    h.hub.createHdw();
    EXPECT_EQ(h.made(), (Journal{"wandMock", "eyeMock"}));
    // SDTSimu is 2, and 1 shifted left by 2 is 0x4.
    EXPECT_EQ(h.hub.getSensorMask(), 0x4u);
    // The entry reads "initDevice cb" here, against a plain "initDevice" for the second-generation
    // sensor in the first test.
    EXPECT_EQ(callsOf(h.journal, "eyeMock"),
              (Journal{"handleVideo 1", "setVideoType 2", "handleData", "handleTemperature",
                       "handleTrig", "initDevice cb", "createHandledHdw", "findDevice"}));
    h.hub.clearHdw();
    EXPECT_EQ(callsOf(h.journal, "eyeMock").back(), "clearHdw");
    // The simulated probe gets no initDevice or findDevice, unlike the wireless one.
    EXPECT_EQ(callsOf(h.journal, "wandMock"), (Journal{"createUIHandler", "clearHdw"}));
    EXPECT_FALSE(h.anyDevice());
}

TEST(GearHubCreation, RefusedConfigurations)
{
    struct Case {
        std::function<void(GearHub&)> setup;
        const char* error;
    };
    // Each setup changes just the video settings and leaves the other roles at their
    // second-generation defaults. The numbers in the texts are the refused values: 3 is VDTNone
    // and 2 is SDTSimu.
    const Case cases[] = {
        // A second-generation role with BCAM video, even for a video role of
        // another variant.
        {[](GearHub& g) { g.setVideoType(VDTBcam, SDTMk1); },
         "Use of Talvik device and BCAM video not compatible"},
        {[](GearHub& g) { g.setVideoType(VDTNone, SDTTalvik); }, "Video Server not implemented 3"},
        {[](GearHub& g) { g.setVideoType(VDTFlyCap, SDTSimu); },
         "GearHub::createHdw no device for video role 2"},
    };
    for (const Case& c : cases) {
        CreationHub h;
        c.setup(h.hub);
        EXPECT_TRUE(raises([&] { h.hub.createHdw(); }, c.error));
        EXPECT_FALSE(h.hub.isHdwCreated());
        EXPECT_FALSE(h.anyDevice());
    }
    // Nothing at all is made for the lone simulated video role.
    CreationHub lone;
    lone.hub.setVideoType(VDTFlyCap, SDTSimu);
    EXPECT_ANY_THROW(lone.hub.createHdw());
    // Stricter than anyDevice, which would also accept a device that was made and then released.
    EXPECT_TRUE(lone.made().empty());

    CreationHub h;
    using S = SensorDeviceTypes;
    using P = ProbeDeviceTypes;
    // The first refused number differs by kind. Sensor roles refuse 3, which is SDTNone. Probe
    // roles accept 3 as PDTNone and refuse 4. The video type also accepts 3 in the setter, and
    // VDTNone fails later, in createHdw.
    EXPECT_TRUE(raises([&] { h.hub.setSensorDataType(S(3)); }, "GearHub::setSensorDataType bad type"));
    EXPECT_TRUE(raises([&] { h.hub.setSensorTempType(S(3)); }, "GearHub::setSensorTempType bad type"));
    EXPECT_TRUE(raises([&] { h.hub.setSensorTrigType(S(3)); }, "GearHub::setSensorTrigType bad type"));
    EXPECT_TRUE(raises([&] { h.hub.setVideoType(VideoDeviceTypes(4), SDTTalvik); },
                       "GearHub::setVideoType bad type"));
    EXPECT_TRUE(raises([&] { h.hub.setVideoType(VDTFlyCap, S(3)); },
                       "GearHub::setVideoType bad type"));
    EXPECT_TRUE(raises([&] { h.hub.setProbeDataType(P(4)); }, "GearHub::setProbeDataType bad type"));
    EXPECT_TRUE(raises([&] { h.hub.setProbeUIType(P(4)); }, "GearHub::setProbeUIType bad type"));
    // The refused setVideoType calls must leave the earlier role in place.
    EXPECT_EQ(h.hub.getVideoRole(), SDTTalvik);
    // The registry store is put into a temporary directory, so the settings below are read from
    // keys made by this test.
    testsupport::TempDir registry;
    win::setRegistryStoreRoot((registry.path / "registry").string());
    win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
    // The variable key is both parent and result, so each pass goes one level deeper and the loop
    // ends with CONFIG open.
    for (const char* name : {"SOFTWARE", "Tolvane 3D", "App", "2.1", "CONFIG"})
        ASSERT_EQ(win::regCreateKey(key, name, win::RegAccess::ReadWrite, key), win::RegStatus::Ok);
    win::regSetString(key, "ServerAppPath", "/opt/tracker/server");
    win::regSetString(key, "Data path", registry.path.string());
    DirectorySettings settings("App", "2.1", "");
    EXPECT_TRUE(raises([&] { h.hub.handleParameters(settings); },
                       "GearHub::handleParameters() hdw must be created first"));
    EXPECT_TRUE(raises([&] { h.hub.isSensorConnected(); },
                       "GearHub::isSensorConnected hdw must be created first"));
    h.hub.createHdw();
    // Kept as functions because they run twice: refused while the hardware exists and accepted
    // after clearHdw. The values are valid ones, so the refusal can come just from the created
    // state.
    const std::pair<std::function<void()>, const char*> late[] = {
        {[&] { h.hub.setSensorDataType(SDTTalvik); }, "GearHub::setSensorDataType hdw already created"},
        {[&] { h.hub.setSensorTempType(SDTTalvik); }, "GearHub::setSensorTempType hdw already created"},
        {[&] { h.hub.setSensorTrigType(SDTTalvik); }, "GearHub::setSensorTrigType hdw already created"},
        {[&] { h.hub.setVideoType(VDTFlyCap, SDTTalvik); }, "GearHub::setVideoType hdw already created"},
        {[&] { h.hub.setProbeDataType(PDTTalvik); }, "GearHub::setProbeDataType hdw already created"},
        {[&] { h.hub.setProbeUIType(PDTTalvik); }, "GearHub::setProbeUIType hdw already created"},
    };
    for (const auto& l : late) EXPECT_TRUE(raises(l.first, l.second));
    h.hub.handleParameters(settings);
    win::setRegistryStoreRoot("");
    EXPECT_EQ(h.journal.back(), "wandGen2.handleParameters");
    h.hub.clearHdw();
    for (const auto& l : late) l.first();  // allowed again
}

TEST(GearHubCreation, FailingDeviceStepClearsEverything)
{
    CreationHub h;
    struct Failing : FakeFactory {
        using FakeFactory::FakeFactory;
        boost::shared_ptr<SensorDevices> makeSensorDevice(SensorDeviceTypes t) override
        {
            auto s = FakeFactory::makeSensorDevice(t);
            // Set after the base class has made the fake and before the hub gets it, so making the
            // sensor succeeds and its later initialisation fails.
            sensors[t]->failInit = "no camera";
            return s;
        }
    };
    Journal journal;
    boost::shared_ptr<Failing> factory(new Failing(journal));
    GearHub hub(factory);
    // The device's own error text has to come through createHdw unchanged.
    EXPECT_TRUE(raises([&] { hub.createHdw(); }, "no camera"));
    EXPECT_FALSE(hub.isHdwCreated());
    // A count of 1 is the factory's own reference. The probe is checked too: it was made, and must
    // be let go although the failure was the sensor's.
    EXPECT_EQ(factory->sensors[SDTTalvik].use_count(), 1);
    EXPECT_EQ(factory->probes[PDTTalvik].use_count(), 1);
}

TEST(GearHubCreation, DefaultFactoryMakesTheSimulatedSensor)
{
    GearHub hub;
    hub.setSensorDataType(SDTSimu);
    hub.setSensorTempType(SDTSimu);
    hub.setSensorTrigType(SDTSimu);
    // The video role defaults to the second-generation sensor, so it has to move with the other
    // three for the simulated device to be the only one needed.
    hub.setVideoType(VDTFlyCap, SDTSimu);
    hub.setProbeDataType(PDTNone);
    hub.setProbeUIType(PDTNone);
    hub.createHdw();
    EXPECT_TRUE(hub.isHdwCreated());
    EXPECT_TRUE(boost::dynamic_pointer_cast<EyeMock>(hub.getSensorDevice()));
    // The simulated sensor offers no trigger commander, even though it has the trigger role.
    EXPECT_FALSE(hub.getSensorDevice()->getTrigCommander());
}

TEST(GearHubCreation, DefaultFactoryMakesTheSimulatedProbe)
{
    GearHub hub;
    hub.setSensorDataType(SDTSimu);
    hub.setSensorTempType(SDTSimu);
    hub.setSensorTrigType(SDTSimu);
    hub.setVideoType(VDTFlyCap, SDTSimu);
    hub.setProbeDataType(PDTSimu);
    hub.setProbeUIType(PDTSimu);
    hub.createHdw();
    EXPECT_TRUE(hub.isHdwCreated());
    // The cast shows that the factory made the simulated class, and gives access to
    // getProbeHandler below.
    const auto probe = boost::dynamic_pointer_cast<PSimuDevices>(hub.getProbeDataDevices());
    ASSERT_TRUE(probe);
    // Data and UI roles were both set to PDTSimu, so this one object must carry both.
    EXPECT_TRUE(probe->isDataHandled());
    EXPECT_TRUE(probe->isUIHandled());
    EXPECT_TRUE(probe->getProbeHandler());
    hub.clearHdw();
}

