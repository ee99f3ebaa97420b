/*
 * Formats parameter values, covariance diagonals and fixed-width table rows as text, and sends
 * finished lines to the logger at INFO level.
 */
#include "bundle/adjustpilot/ControllerLog.h"

#include <log4cplus/logger.h>

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjuststore/Parameter.h"

namespace bctrl {

namespace {

constexpr int kCellWidth = 15;

}  // namespace

void logInfoLine(const std::string& text)
{
    // forcedLog does not test the level, so it is tested here.
    if (g_AdjustPilotLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        g_AdjustPilotLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text);
}

void writeValueList(std::ostream& out, const bdl::Parameter& p)
{
    const Vector& v = p.getParams();
    for (int i = 0; i < v.getSize(); ++i) out << v[i] << '\t';
}

void writeCovDiagonal(std::ostream& out, const bdl::Parameter& p)
{
    const Matrix& cov = p.getCovMatrix();
    // The smaller dimension bounds the loop, so an empty matrix writes nothing.
    const unsigned int n = std::min(cov.getNbRow(), cov.getNbCol());
    for (unsigned int i = 0; i < n; ++i) out << cov[i][i] << '\t';
}

std::string tableRow(const std::string& label, const std::vector<std::string>& cells)
{
    std::ostringstream out;
    out << std::left << std::setw(kCellWidth) << label;
    // The width resets after each output and must be set again, while left alignment stays.
    for (const std::string& c : cells) out << std::setw(kCellWidth) << c;
    return out.str();
}

std::string tableRow(const std::string& label, const std::vector<double>& values)
{
    std::ostringstream out;
    out << std::left << std::setw(kCellWidth) << label;
    // The default format has six significant digits, so 57.29577951 becomes 57.2958; a finite
    // value takes at most 13 characters and leaves a gap.
    for (double v : values) out << std::setw(kCellWidth) << v;
    return out.str();
}

}  // namespace bctrl
