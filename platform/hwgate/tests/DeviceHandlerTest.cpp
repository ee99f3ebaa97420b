/*
 * Checks the base device's bookkeeping through a small derived device that makes the protected end
 * and error calls public. The tests cover the independence of the three action marks, what a copy
 * or assignment carries over, and which error value counts as changed hardware.
 */
#include "platform/hwgate/DeviceHandler.h"

#include <gtest/gtest.h>

namespace {

// A device that starts an action and ends it when told.
class StepDevice : public DeviceHandler {
public:
    using DeviceHandler::endFind;
    using DeviceHandler::endReset;
    using DeviceHandler::endTest;
    using DeviceHandler::setError;
};

struct Heard : DeviceHandlerCB {
    int found = 0;
    void onDeviceFound(bool) override { ++found; }
};

}  // namespace

TEST(DeviceHandler, EachActionIsOngoingUntilItsDeviceEndsIt)
{
    struct Case {
        // Calls through these base pointers still dispatch virtually, so an override in the device
        // would be the one run.
        void (DeviceHandler::*start)();
        void (StepDevice::*end)();
        bool (DeviceHandler::*flag)() const;
    };
    // Each row ties a start to its own end and flag; the loop below tells rows apart by their end
    // pointer.
    const Case cases[] = {
        {&DeviceHandler::findDevice, &StepDevice::endFind, &DeviceHandler::isFindOngoing},
        {&DeviceHandler::resetDevice, &StepDevice::endReset, &DeviceHandler::isResetOngoing},
        {&DeviceHandler::testDevice, &StepDevice::endTest, &DeviceHandler::isTestOngoing},
    };
    for (const Case& c : cases) {
        StepDevice d;
        EXPECT_FALSE(d.isActionOngoing());
        (d.*c.start)();
        EXPECT_TRUE(d.isActionOngoing());
        EXPECT_TRUE((d.*c.flag)());
        // Ending another action leaves this one on.
        for (const Case& other : cases)
            if (other.end != c.end) (d.*other.end)();
        EXPECT_TRUE(d.isActionOngoing());
        (d.*c.end)();
        EXPECT_FALSE(d.isActionOngoing());
        EXPECT_FALSE(d.isInitialized());
        EXPECT_FALSE(d.isDeviceAvailable());
    }
}

TEST(DeviceHandler, CopyTakesFlagsErrorAndSharedCallback)
{
    StepDevice d;
    boost::shared_ptr<Heard> cb(new Heard);
    d.setCB(cb);
    // 6 is not a DeviceStatus value, so this shows that a device's own code is copied unchanged.
    d.setError(6);
    d.testDevice();
    StepDevice copy(d);
    EXPECT_TRUE(copy.isTestOngoing());
    EXPECT_EQ(copy.getError(), 6);
    EXPECT_EQ(copy.getCB(), cb);
    StepDevice assigned;
    assigned = d;
    EXPECT_TRUE(assigned.isTestOngoing());
    EXPECT_EQ(assigned.getError(), 6);
    // The call goes through the assigned device but is counted in cb, which proves that the
    // receiver is shared and not duplicated.
    assigned.getCB()->onDeviceFound(true);
    EXPECT_EQ(cb->found, 1);
}

TEST(DeviceHandler, OnlyTheOtherHardwareStatusMeansChanged)
{
    StepDevice d;
    EXPECT_FALSE(d.hasDeviceChanged());
    // The 6 shows that a code outside the enumeration does not count as a change either.
    for (const int status :
         std::initializer_list<int>{DeviceHandler::DS_None, DeviceHandler::DS_Initialising,
                                    DeviceHandler::DS_Failed, DeviceHandler::DS_Error, 6}) {
        d.setError(status);
        EXPECT_FALSE(d.hasDeviceChanged()) << status;
    }
    d.setError(DeviceHandler::DS_OtherHardware);
    EXPECT_TRUE(d.hasDeviceChanged());
    EXPECT_EQ(d.getError(), 4);
}
