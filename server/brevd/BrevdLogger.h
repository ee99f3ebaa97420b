#pragma once

namespace log4cplus {
class Logger;
}

namespace brevd {

// The program's logger, "Brevon".
log4cplus::Logger& brevdLogger();

}  // namespace brevd
