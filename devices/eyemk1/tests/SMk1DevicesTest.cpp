#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include "devices/eyemk1/DHMk1.h"
#include "devices/eyemk1/TempGrabMk1.h"
#include "devices/eyemk1/TrigCmdMk1.h"
#include "devices/eyemk1/tests/EyeMk1OnSim.h"
#include "serial/OmbrelEyesBase.h"
#include "testing/TestSupport.h"

using mk1test::Journal;
using mk1test::Mk1OnSim;
using testsupport::raises;

// A find sends sequence 0, reports found, arms the minute check.
TEST_F(Mk1OnSim, FindSendsItsSequenceAndArmsTheCheck)
{
    sim.setMemoryWord(1, 0, 0, 5);
    makeDevice(true, true, true);
    EXPECT_TRUE(device->isInitialized());
    EXPECT_TRUE(oeBaseServer().isSerialPortInitialized());
    const std::size_t before = sim.frames().size();
    device->findDevice();
    device->findDevice();  // ongoing: nothing more
    ASSERT_TRUE(settled());
    EXPECT_EQ(
        framesFrom(before),
        (std::vector<std::string>{"op 65520", "read 0",  // reset, physical address
                                  "read 16", "read 2", "read 6", "read 48", "read 50",  // status
                                  "op 6", "op 5",                                       // master
                                  "read 128"}));  // version record
    EXPECT_EQ(events->events, (Journal{"found 1"}));
    EXPECT_EQ(device->getError(), 0);
    EXPECT_TRUE(device->isDeviceAvailable());
    EXPECT_TRUE(device->isCheckArmed());
    EXPECT_FALSE(device->isFindOngoing());
}

// A find that sees another physical address than before gives status 4.
TEST_F(Mk1OnSim, AnotherBaseAnsweringIsNotAvailable)
{
    sim.setMemoryWord(1, 0, 0, 3);
    makeDevice(false, false, false);
    device->findDevice();
    ASSERT_TRUE(settled());
    sim.setMemoryWord(1, 0, 0, 3);
    device->findDevice();
    ASSERT_TRUE(settled());
    EXPECT_EQ(device->getError(), 0);
    sim.setMemoryWord(1, 0, 0, 5);
    device->findDevice();
    ASSERT_TRUE(settled());
    EXPECT_EQ(events->events, (Journal{"found 1", "found 1", "found 1"}));
    EXPECT_EQ(device->getError(), 4);
    EXPECT_FALSE(device->isDeviceAvailable());
}

// The minute check asks for the physical address; a failed one gives status
// 5, onDeviceError and no further checks until a find succeeds.
TEST_F(Mk1OnSim, FailedMinuteCheckStopsTheChecks)
{
    makeDevice(false, false, false);
    device->findDevice();
    ASSERT_TRUE(settled());
    std::size_t before = sim.frames().size();
    cameras.advance(60000.0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(framesFrom(before), (std::vector<std::string>{"read 0"}));
    EXPECT_EQ(events->events, (Journal{"found 1"}));

    // The check goes unanswered, and then fails.
    before = sim.frames().size();
    sim.dropFrames(4);
    cameras.advance(60000.0);
    // Each unanswered try times out on the clock.
    for (int tick = 0; tick < 200 && events->events.size() < 2; ++tick) {
        win::pumpMessagesUntil([&] { return events->events.size() == 2; },
                               std::chrono::milliseconds(20));
        cameras.advance(100.0);
    }
    ASSERT_TRUE(settled());
    EXPECT_EQ(events->events, (Journal{"found 1", "error"}));
    EXPECT_EQ(device->getError(), 5);
    EXPECT_FALSE(device->isCheckArmed());
    before = sim.frames().size();
    cameras.advance(180000.0);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(framesFrom(before).empty());
}

// Results the device does not expect are logged with their id.
TEST_F(Mk1OnSim, UnknownResultsAreLogged)
{
    makeDevice(false, false, false);
    testsupport::LogCapture log("EyeMk1");
    device->onCmdSuccessful(2, static_cast<osc::BaseDataType>(0));
    device->onConnectionError(9, static_cast<osc::BaseDataType>(0));
    EXPECT_TRUE(
        log.has(log4cplus::ERROR_LOG_LEVEL, "SMk1Devices::onCmdSuccessful : message not handled2"));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "SMk1Devices::onConnectionError : message not handled9"));
    // A stored-data result while the data role is off only sets the status.
    device->onConnectionError(-89, static_cast<osc::BaseDataType>(0));
    EXPECT_EQ(device->getError(), 5);
    device->onCmdSuccessful(-89, static_cast<osc::BaseDataType>(0));
    EXPECT_EQ(device->getError(), 0);
}

// Bad addresses raise and change nothing; so does acting before init.
TEST_F(Mk1OnSim, BadAddressesAndNoLink)
{
    v1::SMk1Devices mk1;
    EXPECT_TRUE(
        raises([&] { mk1.findDevice(); }, "SMk1Devices::findDevice()  not initialized : 0"));
    EXPECT_TRUE(
        raises([&] { mk1.resetDevice(); }, "SMk1Devices::resetHdw() failed as not initialized"));
    EXPECT_TRUE(
        raises([&] { mk1.testDevice(); }, "SMk1Devices::confirmHdw() failed as not initialized"));
    EXPECT_TRUE(raises([&] { mk1.isDeviceAvailable(); },
                       "SMk1Devices::isDeviceAvailable()  not initialized : 0"));
    mk1.setParam(4, 2);
    EXPECT_TRUE(
        raises([&] { mk1.setParam(1, 8); }, "SMk1Devices::init() incorrect logical adress 8"));
    EXPECT_EQ(mk1.getLogicalAddress(), 2);
    EXPECT_TRUE(
        raises([&] { mk1.initDevice(); }, "SMk1Devices::init() Cannot initialize baseServer 4"));
    EXPECT_EQ(mk1.getError(), 1);
    EXPECT_FALSE(mk1.checkSerialConnection());
    EXPECT_TRUE(raises([] { v1::DHMk1 h(8); }, "DHMk1::DHMk1() incorrect logical adress 8"));
    EXPECT_TRUE(raises([] { v1::TempGrabMk1 h(9); },
                       "TempGrabMk1::TempGrabMk1() incorrect logical adress 9"));
    EXPECT_TRUE(
        raises([] { v1::TrigCmdMk1 h(8); }, "TrigCmdMk1::TrigCmdMk1() incorrect logical adress 8"));
}
