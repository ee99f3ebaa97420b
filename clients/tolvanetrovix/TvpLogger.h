#pragma once

namespace log4cplus {
class Logger;
}

namespace tvp {

// The plug-in's logger "TVP"; every line of the plug-in goes at TRACE.
log4cplus::Logger& logger();

}  // namespace tvp
