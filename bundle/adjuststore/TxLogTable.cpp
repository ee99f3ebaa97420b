/*
 * Builds the header and the lines of the transformation tables, with the caller's leading cells in
 * front of the shared columns. The two functions must keep the same column order and widths, or
 * the values no longer stand under their titles.
 */
#include "bundle/adjuststore/TxLogTable.h"

#include <cmath>

#include "bundle/adjuststore/LogTable.h"
#include "bundle/adjuststore/Model.h"
#include "bundle/adjuststore/Transformation.h"

namespace bdl {
namespace detail {

void logTxHeader(log4cplus::Logger& logger, int level, std::initializer_list<TxCell> leading)
{
    static const char* const names[6] = {"Chi", "Beta", "Alpha", "Tx", "Ty", "Tz"};
    TableLine head;
    for (const TxCell& c : leading) head.cell(c.first, c.second);
    head.cell("Estimable", 10).cell("Nb Obs", 15).cell("Nb Not Usable", 15).cell("Nb Outlier", 15);
    for (const char* name : names) head.cell(name, 15);
    for (const char* name : names) head.cell("Sigma" + std::string(name), 15);
    for (const char* name : names) head.cell(std::string(name) + "Estim", 10);
    logLine(logger, level, head);
}

void logTxLine(log4cplus::Logger& logger, int level, std::initializer_list<TxCell> leading,
               const Transformation& tx, const ParamsColl& observations)
{
    MdlColl models;
    // The flag counts below work on models, so the observations are converted first.
    toMdlColl(observations, models);
    const Vector& v = tx.getParams();
    const Matrix& cov = tx.getCovMatrix();
    TableLine line;
    for (const TxCell& c : leading) line.cell(c.first, c.second);
    line.cell(tx.getBoolEstimable(), 10);
    line.cell(static_cast<unsigned int>(models.size()), 15);
    // Flag 1 cleared counts as not usable, flag 2 set as outlier; an observation can be in both
    // counts.
    line.cell(countNbWithFlag(models, 1, false), 15);
    line.cell(countNbWithFlag(models, 2, true), 15);
    for (unsigned int i = 0; i < 6; ++i) line.cell(v[i], 15);
    // Standard deviation from the diagonal; a negative variance would print as NaN.
    for (unsigned int i = 0; i < 6; ++i) line.cell(std::sqrt(cov[i][i]), 15);
    for (unsigned int i = 0; i < 6; ++i) line.cell(tx.getEstimFlag(i), 10);
    logLine(logger, level, line);
}

}  // namespace detail
}  // namespace bdl
