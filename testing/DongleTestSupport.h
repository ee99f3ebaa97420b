#pragma once

// Serial ports COM1 to COM31 for tests of the radio dongle's library: they
// lead nowhere unless a test binds one to a simulated dongle. Tests that
// include this link Portlib.

#include <string>

#include "platform/portlib/Rs232.h"

namespace testsupport {

inline void bindMissingPorts()
{
    for (int n = 1; n <= 31; ++n)
        portlib::setPortPath("COM" + std::to_string(n), "/nonexistent/dongle-port-" + std::to_string(n));
}

inline void unbindPorts()
{
    for (int n = 1; n <= 31; ++n) portlib::setPortPath("COM" + std::to_string(n), "");
}

}  // namespace testsupport
