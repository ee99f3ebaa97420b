#pragma once

namespace log4cplus {
class Logger;
}

namespace oper {

// Logger "Operator" of the scripted operator.
extern log4cplus::Logger g_operatorLogger;

}  // namespace oper
