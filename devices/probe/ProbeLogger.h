#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "Probe" of the probe library: the probe devices' base, the probe
// data, its text and file, and the probe data coders.
extern log4cplus::Logger g_probeLogger;

// Raises an Error on "Probe" at error level.
#define PROBE_THROW(message) throw ::Error(__LINE__, __FILE__, (message), &::g_probeLogger, 40000)
