#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "clients/measurelink/MeasureLink.h"

// The seven client functions the driver calls, recorded; the handlers it
// registered, for a test thread to call as the client core's thread would.
namespace fakelink {

struct Record {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::string clientName;
    ConnectionCB connection = nullptr;
    MeasureCB measure = nullptr;
    StylusCB stylus = nullptr;
    ButtonCB validate = nullptr;
    ButtonCB cancel = nullptr;
};

Record& record();
std::vector<std::string> calls();
void clearCalls();

}  // namespace fakelink
