#include "detection/BootModel.h"

#include <log4cplus/logger.h>

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "detection/AnalyzerLogger.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/SVDSolver.h"

namespace {

// Each element fixed with 3 decimals in 13 characters, no separator; the
// stream's format is left as it was.
void bootWriteVector(std::ostream& os, const Vector& v)
{
    const std::ios_base::fmtflags flags = os.flags();
    const std::streamsize precision = os.precision();
    for (unsigned int i = 0; i < v.size(); ++i)
        os << std::fixed << std::setprecision(3) << std::setw(13) << v[i];
    os.flags(flags);
    os.precision(precision);
}

}  // namespace

namespace ttool {

double boot_model(const Vector& params, double t)
{
    return params[0] + params[1] * std::log(1 + 0.001 * t);
}

Vector boot_model_estimation(const std::map<double, double>& samples)
{
    const int n = static_cast<int>(samples.size());
    // A single sample fixes A + B ln(1 + t) only; a zero row lets the solver
    // (which wants as many rows as unknowns) give that minimum-norm answer
    // without changing it.
    const int rows = n == 1 ? 2 : n;
    Matrix m(rows, 2, Matrix::ZERO);
    Vector y(rows, Vector::ZERO);
    int i = 0;
    for (const auto& s : samples) {
        m[i][0] = 1.0;
        m[i][1] = std::log(1 + 0.001 * s.first);
        y[i] = s.second;
        ++i;
    }
    SVDSolver solver;
    solver.solve(m, y);
    const Vector solution = solver.getVecSol();

    if (g_analyzerLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {
        Vector spread = solver.getCov().getDiagVector();
        for (unsigned int k = 0; k < spread.size(); ++k) spread[k] = std::sqrt(spread[k]);
        std::ostringstream os;
        os.imbue(std::locale::classic());
        os << "Boost estimation: "
           << "\n Final Model      = ";
        bootWriteVector(os, solution);
        os << "\n Model diag(cov)  = ";
        bootWriteVector(os, spread);
        os << "\n Rank             = " << solver.getMatRank() << "\n Temp values#     = " << n
           << "\n RMS After        = " << solver.getRMS()
           << "\n Unit. Weight. Std= " << solver.getSEUW();
        g_analyzerLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, os.str(), __FILE__, __LINE__);
    }
    return solution;
}

}  // namespace ttool
