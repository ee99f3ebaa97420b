#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "Sensor" of the sensor data library.
extern log4cplus::Logger g_sensorLogger;

// Raises an Error on "Sensor" at error level.
#define SENSOR_THROW(message) throw ::Error(__LINE__, __FILE__, (message), &::g_sensorLogger, 40000)
