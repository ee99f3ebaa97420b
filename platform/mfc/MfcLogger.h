#pragma once

namespace log4cplus {
class Logger;
}

namespace mfc {

// The logger "Mfc".
log4cplus::Logger& logger();

}  // namespace mfc
