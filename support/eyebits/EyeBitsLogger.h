#pragma once

namespace log4cplus {
class Logger;
}

// Logger "EyeBits" of the camera identifier library.
extern log4cplus::Logger g_eyeBitsLogger;
