// The probe device over the base-unit simulator: base 0 of "COM1" is the
// connected master, the process clock is the manual clock of the fixture.
#include <gtest/gtest.h>


#include <boost/shared_array.hpp>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "devices/probe/ProbeDataCoder.h"
#include "devices/wandmk1/PDHMk1.h"
#include "devices/wandmk1/PHMk1.h"
#include "devices/wandmk1/PMk1Devices.h"
#include "platform/hwgate/DataHandlerCB.h"
#include "platform/hwgate/DeviceHandlerCB.h"
#include "platform/hwgate/ProbeHandlerCB.h"
#include "serial/tests/ProbeOnSim.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::raises;

namespace {

using Journal = std::vector<std::string>;

class DeviceEvents : public DeviceHandlerCB {
public:
    Journal events;
    void onDeviceFound(bool ok) override { events.push_back(ok ? "found 1" : "found 0"); }
    void onDeviceReset(bool ok) override { events.push_back(ok ? "reset 1" : "reset 0"); }
    void onDeviceTested(bool ok) override { events.push_back(ok ? "tested 1" : "tested 0"); }
    void onDeviceError() override { events.push_back("error"); }
};

// The results of a data handler, with the bytes they carry.
class DataResults : public DataHandlerCB {
public:
    Journal events;
    std::vector<std::uint8_t> bytes;
    void onDataRed(bool ok, unsigned long offset, unsigned long size, unsigned char* data) override
    {
        record("red", ok, offset, size, data);
    }
    void onDataSaved(bool ok, unsigned long offset, unsigned long size, unsigned char* data) override
    {
        record("saved", ok, offset, size, data);
    }
    void onError() override { events.push_back("error"); }

private:
    void record(const char* what, bool ok, unsigned long offset, unsigned long size,
                unsigned char* data)
    {
        events.push_back(std::string(what) + (ok ? " 1 " : " 0 ") + std::to_string(offset) + " " +
                         std::to_string(size));
        bytes.assign(data, data + (data ? size : 0));
    }
};

class Model : public ProbeHandlerCB {
public:
    Journal events;
    void onButton(unsigned long id, ButtonsStatus, ButtonsEvents e) override
    {
        events.push_back("button " + std::to_string(id) + " " + std::to_string(e.button[1]));
    }
    void onWakeUp(unsigned long id, ButtonsStatus, ButtonsEvents) override
    {
        events.push_back("wake " + std::to_string(id));
    }
};

class PMk1DevicesTest : public probetest::ProbeOnSimTest {
protected:
    void TearDown() override
    {
        device.reset();
        // The fixture's base 0 again, should a test have stopped without it.
        if (!oeBaseServer().baseExists(0)) oeBaseServer().createBase(0);
        ProbeOnSimTest::TearDown();
    }
    void makeDevice(bool data, bool ui)
    {
        device.reset(new v1::PMk1Devices);
        device->handleData(data);
        device->handleUI(ui);
        device->setCB(events);
        device->initDevice();
        device->findDevice();
    }
    // The probe at `address` brought up by the registry.
    void bringUp(unsigned char address)
    {
        sim.setMemoryWord(0, address, 0, static_cast<std::uint16_t>(0x0100 + address));
        oprobeServer().createBase(address);
        ASSERT_TRUE(settled());
    }
    // Lets the `count` host frames from frame `from` on go unanswered, each
    // for `waitMs` (a read of several words waits 700 ms).
    bool unanswered(std::size_t from, unsigned count, double waitMs)
    {
        for (unsigned n = 1; n <= count; ++n) {
            if (!win::pumpMessagesUntil([&] { return sim.frames().size() >= from + n; }))
                return false;
            clock.advance(waitMs);
        }
        return true;
    }
    // Bytes of the probe's stored data as the simulator holds them.
    std::vector<std::uint8_t> memory(std::uint8_t probe, unsigned offset, unsigned size) const
    {
        std::vector<std::uint8_t> out;
        for (unsigned i = offset; i < offset + size; ++i) {
            const std::uint16_t word = sim.memoryWord(0, probe, static_cast<std::uint16_t>(172 + (i & ~1u)));
            out.push_back(static_cast<std::uint8_t>((i & 1) ? word >> 8 : word & 0xFF));
        }
        return out;
    }

    boost::shared_ptr<DeviceEvents> events{new DeviceEvents};
    boost::shared_ptr<v1::PMk1Devices> device;
};

}  // namespace

TEST_F(PMk1DevicesTest, AvailabilityIsReportedEveryTwoSeconds)
{
    makeDevice(true, true);
    EXPECT_TRUE(events->events.empty());
    for (int n = 1; n <= 3; ++n) {
        clock.advance(2000);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return events->events.size() >= std::size_t(n); }));
    }
    EXPECT_EQ(events->events, (Journal{"found 1", "found 1", "found 1"}));
    device->resetDevice();
    device->testDevice();
    EXPECT_EQ(events->events, (Journal{"found 1", "found 1", "found 1", "reset 0", "tested 0"}));

    // Base 0 gone: nothing is connected.
    oeBaseServer().destroyBase(0);
    LogCapture log("WandMk1");
    clock.advance(2000);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return events->events.size() >= 6; }));
    EXPECT_EQ(events->events.back(), "found 0");
    EXPECT_TRUE(log.contains("PMk1Devices::isDeviceAvailable : no Base connected"));
    oeBaseServer().createBase(0);
    ASSERT_TRUE(settled());
}

TEST_F(PMk1DevicesTest, SecondOfTwoBasesBeingMasterMakesItAvailable)
{
    makeDevice(true, true);
    oeBaseServer().destroyBase(0);
    OmbrelEyesBase& first = oeBaseServer().createBase(1);
    OmbrelEyesBase& second = oeBaseServer().createBase(2);
    first.requestStatus();
    second.requestConnection();
    ASSERT_TRUE(settled());
    std::list<unsigned char> connected;
    oeBaseServer().getListConnectedBases(connected);
    ASSERT_EQ(connected, (std::list<unsigned char>{1, 2}));
    {
        LogCapture log("WandMk1");
        EXPECT_FALSE(device->isDeviceAvailable());
        EXPECT_TRUE(log.contains("PMk1Devices::isDeviceAvailable : isBaseMaster error"));
    }
    second.setBaseMaster();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(device->isDeviceAvailable());
    oeBaseServer().destroyBase(1);
    oeBaseServer().destroyBase(2);
    oeBaseServer().createBase(0);
    ASSERT_TRUE(settled());
}

TEST_F(PMk1DevicesTest, InitialisedProbeGetsHandlerAndCoderThatReadItsMemory)
{
    makeDevice(true, true);
    EXPECT_FALSE(device->isValid(3)) << "before the hardware is created";
    EXPECT_TRUE(raises([&] { device->getProbeHandler(); },
                       "PMk1Devices::getProbeHandler probe handler not created"));
    device->createUIHandler();
    ASSERT_TRUE(device->getProbeHandler());
    boost::shared_ptr<Model> model(new Model);
    device->getProbeHandler()->setCB(model);

    const std::vector<std::uint8_t> image = {'V', 1, 0x21, 0, 0xAA, 0x55, 7, 9};
    for (unsigned i = 0; i < image.size(); i += 2)
        sim.setMemoryWord(0, 3, static_cast<std::uint16_t>(172 + i),
                          static_cast<std::uint16_t>(image[i] | image[i + 1] << 8));
    bringUp(3);
    EXPECT_TRUE(device->isDataHandlerKnown(3));
    EXPECT_TRUE(device->isValid(3));
    EXPECT_EQ(model->events, Journal{"wake 3"});
    EXPECT_TRUE(device->getDataCoder(3));
    EXPECT_TRUE(raises([&] { device->getDataCoder(6); }, "PMk1Devices::getDataCoder unknown 6"));
    EXPECT_TRUE(raises([&] { device->getDataHandler(6); }, "PMk1Devices::getDataHandler unknown 6"));
    {
        LogCapture log("WandMk1");
        device->createDataHandler(3);
        device->createDataHandler(6);
        EXPECT_TRUE(log.contains("PMk1Devices::createDataHandler already created 3"));
        EXPECT_TRUE(log.contains("PMk1Devices::createDataHandler should have been created 6"));
    }

    // The handler reads and writes the probe's memory; the coder is its receiver.
    const boost::shared_ptr<DataHandler> handler = device->getDataHandler(3);
    boost::shared_ptr<DataResults> results(new DataResults);
    handler->setCB(results);
    handler->read(0, 8);
    ASSERT_TRUE(settled());
    EXPECT_EQ(results->events, Journal{"red 1 0 8"});
    EXPECT_EQ(results->bytes, image);

    boost::shared_array<unsigned char> bytes(new unsigned char[4]{1, 2, 3, 4});
    handler->save(4, 4, bytes);
    bytes.reset();
    ASSERT_TRUE(settled());
    EXPECT_EQ(results->events, (Journal{"red 1 0 8", "saved 1 4 4"}));
    EXPECT_EQ(memory(3, 4, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));

    // A read the probe never answers fails.
    sim.setProbePresent(3, false);
    const std::size_t from = sim.frames().size();
    handler->read(0, 8);
    ASSERT_TRUE(unanswered(from, 4, 700));  // the frame and its three repeats
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return results->events.size() >= 3; }));
    EXPECT_EQ(results->events.back(), "red 0 0 0") << "a failure carries no transfer";
    sim.setProbePresent(3, true);

    // The LED after a measurement: green when it succeeded, red when not; the
    // link sends the LED-off to that probe 300 ms later.
    device->getProbeHandler()->setCurrentProbe(3);
    struct Led {
        bool ok;
        std::uint32_t on, off;
        bool red;
    };
    for (const Led& c : {Led{true, 98, 99, false}, Led{false, 96, 97, true}}) {
        SCOPED_TRACE(c.ok ? "good" : "failed");
        device->getProbeHandler()->notifyMeasured(c.ok);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.ledOn(3, c.red); }));
        EXPECT_EQ(sim.probeOps().back().probe, 3);
        EXPECT_EQ(sim.probeOps().back().op, c.on);
        const std::size_t ops = sim.probeOps().size();
        clock.advance(299);
        ASSERT_TRUE(settled());
        EXPECT_EQ(sim.probeOps().size(), ops) << "nothing before 300 ms";
        clock.advance(1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.probeOps().size() > ops; }));
        EXPECT_EQ(sim.probeOps().back().op, c.off);
        EXPECT_EQ(sim.probeOps().back().probe, 3);
        EXPECT_FALSE(sim.ledOn(3, c.red));
    }

    device->clearHdw();
    EXPECT_FALSE(device->isDataHandlerKnown(3));
    EXPECT_TRUE(device->isHdwCreated());
}

TEST_F(PMk1DevicesTest, HandlerErrorsAreLoggedAndButtonsNeedTheUIRole)
{
    makeDevice(true, true);
    device->createUIHandler();
    bringUp(2);  // no receiver on the probe handler: its wake-up raises
    LogCapture log("WandMk1");
    sim.pressButton(2, basesim::kNextButtonCode);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return log.contains("CB function to be defined first"); }));

    // Only the data role: events go nowhere, and no registry callback is ours.
    boost::shared_ptr<v1::PMk1Devices> dataOnly(new v1::PMk1Devices);
    dataOnly->handleData(true);
    dataOnly->createUIHandler();
    EXPECT_FALSE(dataOnly->getProbeHandler());
    EXPECT_FALSE(dataOnly->isValid(5));
    dataOnly->onButtonEventClick(5, 0);
    dataOnly->onInitialize(5);
    EXPECT_TRUE(dataOnly->isValid(5));
}

TEST_F(PMk1DevicesTest, RegistryCallbackOutlivingTheDeviceDoesNothing)
{
    makeDevice(false, true);
    device->createUIHandler();
    device.reset();
    bringUp(4);  // reaches a callback whose device is gone
    EXPECT_TRUE(oprobeServer().getBase(4, false));
}
