#pragma once

// A device callback that records what it was told, in order ("found 1",
// "reset 0", "tested 1", "error").

#include <string>
#include <vector>

#include "platform/hwgate/DeviceHandlerCB.h"

namespace testsupport {

struct DeviceEvents : DeviceHandlerCB {
    std::vector<std::string> events;
    void onDeviceFound(bool b) override
    {
        events.push_back(std::string("found ") + (b ? "1" : "0"));
    }
    void onDeviceReset(bool b) override
    {
        events.push_back(std::string("reset ") + (b ? "1" : "0"));
    }
    void onDeviceTested(bool b) override
    {
        events.push_back(std::string("tested ") + (b ? "1" : "0"));
    }
    void onDeviceError() override { events.push_back("error"); }
};

}  // namespace testsupport
