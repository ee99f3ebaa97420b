#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "DoorTalk" of the service coders.
extern log4cplus::Logger g_doorTalkLogger;

// Raises Error at the caller's line and file, on "DoorTalk" at the error level.
#define DOORTALK_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &g_doorTalkLogger, 40000)
