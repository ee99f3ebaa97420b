#pragma once

namespace log4cplus {
class Logger;
}

namespace CMMDriverLib {

// The logger "CmmDriver".
log4cplus::Logger& logger();

}  // namespace CMMDriverLib
