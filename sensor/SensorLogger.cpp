/*
 * Creates the shared logger object that SENSOR_THROW hands to Error.
 */
#include "sensor/SensorLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_sensorLogger = log4cplus::Logger::getInstance("Sensor");
