#pragma once

namespace log4cplus {
class Logger;
}

namespace com {

// The logger "Com".
log4cplus::Logger& logger();

}  // namespace com
