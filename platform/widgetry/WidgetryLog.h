#pragma once

namespace log4cplus {
class Logger;
}

namespace widgetry {

// The logger "Widgetry" of the library.
log4cplus::Logger& logger();

}  // namespace widgetry
