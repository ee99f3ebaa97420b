/*
 * Defines the shared log4cplus logger, fetched by name during static initialisation.
 */
#include "platform/operator/OperatorLog.h"

#include <log4cplus/logger.h>

namespace oper {

log4cplus::Logger g_operatorLogger = log4cplus::Logger::getInstance("Operator");

}  // namespace oper
