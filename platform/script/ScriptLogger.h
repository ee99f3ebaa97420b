#pragma once

namespace log4cplus {
class Logger;
}

namespace script {

// The logger "Script".
log4cplus::Logger& logger();

}  // namespace script
