#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "bundle/adjuststore/MdlColl.h"

namespace log4cplus {
class Logger;
}

namespace bdl {

class Transformation;

namespace detail {

// Columns shared by the transformation tables after their leading
// identifier columns: estimable flag, observation counts, the six values,
// their standard deviations and estimation flags.
using TxCell = std::pair<std::string, int>;  // text, width

void logTxHeader(log4cplus::Logger& logger, int level, std::initializer_list<TxCell> leading);
void logTxLine(log4cplus::Logger& logger, int level, std::initializer_list<TxCell> leading,
               const Transformation& tx, const ParamsColl& observations);

}  // namespace detail
}  // namespace bdl
