#pragma once

namespace log4cplus {
class Logger;
}

namespace scriptbridge {

// The logger "ScriptBridge".
log4cplus::Logger& logger();

}  // namespace scriptbridge
