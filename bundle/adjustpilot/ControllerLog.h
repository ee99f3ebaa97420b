#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace bdl {
class Parameter;
}

namespace bctrl {

// Pieces of the controllers' INFO records.

// Writes text as one INFO record of the "AdjustPilot" logger when enabled.
void logInfoLine(const std::string& text);

// Every parameter value, or every diagonal element of the covariance matrix,
// each followed by a tab, in the stream's format.
void writeValueList(std::ostream& out, const bdl::Parameter& p);
void writeCovDiagonal(std::ostream& out, const bdl::Parameter& p);

// Cells of 15 characters, left-justified, never cut; numbers in the default
// stream format. The label cell comes first (empty for a header row).
std::string tableRow(const std::string& label, const std::vector<std::string>& cells);
std::string tableRow(const std::string& label, const std::vector<double>& values);

}  // namespace bctrl
