#pragma once

// Result callbacks of a sensor data coder that record each end in order:
// 'r' read, 's' saved, with its outcome.

#include <utility>
#include <vector>

#include "sensor/SensorDataCoder.h"

namespace testsupport {

struct CoderResults : SensorDataCoderCB {
    std::vector<std::pair<char, bool>> events;
    void onAllRed(bool ok) override { events.emplace_back('r', ok); }
    void onSaved(bool ok) override { events.emplace_back('s', ok); }
};

}  // namespace testsupport
