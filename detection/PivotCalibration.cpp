/*
 * Finds the point that stays fixed while a tracked body pivots about it. Poses are gathered as
 * 6-value vectors and given to an invariant-point estimator, which a least-median-of-squares fit
 * drives so that bad poses are set aside. The solution holds the fixed point in the absolute frame
 * first, then in the object frame. A single flag guards the results: adding or clearing a measure
 * drops it, and the getters raise until compute has succeeded again. Once the estimation returns,
 * compute writes the data log and the status log whatever the outcome.
 */
#include "detection/PivotCalibration.h"

#include <log4cplus/logger.h>

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "detection/AnalyzerLogger.h"
#include "detection/InvariantPointEstimator.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/LMedS.h"
#include "library/processing/math/MatrixR.h"

namespace {

// The suffix must begin with a dot: log4cplus reads dotted names as a hierarchy, so the logger
// becomes a child of the analyzer's and inherits its level and appenders unless configured itself.
log4cplus::Logger pivotLogger(const char* suffix)
{
    return log4cplus::Logger::getInstance(g_analyzerLogger.getName() + suffix);
}

// forcedLog skips the level test, so callers test the level once before they format anything.
void pivotLine(log4cplus::Logger& logger, const std::string& text)
{
    logger.forcedLog(log4cplus::INFO_LOG_LEVEL, text, __FILE__, __LINE__);
}

struct PivotStream {
    // The classic locale keeps a decimal point and no digit grouping in the logs, whatever the
    // global locale is.
    PivotStream() { os.imbue(std::locale::classic()); }
    std::ostringstream os;
};

// "label" then each value right-aligned in 15 characters, 6 significant digits.
std::string pivotStatusLine(const char* label, const double* v, int n)
{
    PivotStream s;
    s.os << label;
    // A width holds for one insertion only, so it is set again for each value.
    for (int i = 0; i < n; ++i) s.os << std::setw(15) << v[i];
    return s.os.str();
}

std::string pivotCountLine(const char* label, unsigned int n)
{
    PivotStream s;
    s.os << label << std::setw(15) << n;
    return s.os.str();
}

const char* const kPivotDashes = "------------------------------------------------";

}  // namespace

InterfacePivotCalibration::InterfacePivotCalibration(const std::string& name) : _name(name) {}
InterfacePivotCalibration::InterfacePivotCalibration(const InterfacePivotCalibration& other) =
    default;
InterfacePivotCalibration& InterfacePivotCalibration::operator=(
    const InterfacePivotCalibration& other) = default;
InterfacePivotCalibration::~InterfacePivotCalibration() = default;

LinearPivotCalibration::LinearPivotCalibration(const std::string& name)
    : InterfacePivotCalibration(name),
      _pMeasures(new std::vector<Vector>),
      _pEstimator(new InvariantPointEstimator),
      _pRobust(new LMedS)
{
}

// Defined here because the unique_ptr members point to types that the header only declares;
// destroying them needs the complete types.
LinearPivotCalibration::~LinearPivotCalibration()
{
    // The robust fit was handed a raw pointer to the estimator, so it goes first.
    _pRobust.reset();
    _pEstimator.reset();
    _pMeasures.reset();
}

void LinearPivotCalibration::addMeasure(double a, double b, double c, double x, double y,
                                        double z)
{
    // The stored results no longer match the measures, so the getters must refuse them until the
    // next compute.
    _bEstimated = false;
    const double v[6] = {a, b, c, x, y, z};
    _pMeasures->push_back(Vector(v, 6));
}

unsigned int LinearPivotCalibration::getNbMeasures() const
{
    return static_cast<unsigned int>(_pMeasures->size());
}

void LinearPivotCalibration::clearMeasures()
{
    _bEstimated = false;
    _pMeasures->clear();
}

bool LinearPivotCalibration::compute()
{
    _pEstimator->setDataColl(*_pMeasures);
    _pRobust->setEstimator(_pEstimator.get());
    const bool ok = _pRobust->robustEstimation();
    // Set before the two logs below, which read the flag to decide whether there is a solution to
    // print.
    _bEstimated = ok;
    if (ok) {
        const Vector& p = _pRobust->getEstimParams();
        const Matrix& cov = _pEstimator->getEstimCov();
        for (int k = 0; k < 3; ++k) {
            // Values 3 to 5 of the solution are the point in the object frame, the one
            // getPivotPoint returns.
            _pivot[k] = p[k + 3];
            _stDev[k] = std::sqrt(cov[k][k]);
        }
        _dRms = _pRobust->getInlierRms();
    }
    logData();
    logStatus();
    return _bEstimated;
}

void LinearPivotCalibration::checkEstimated() const
{
    // The getters call this before they assign anything, so the caller's variables keep their
    // values when it raises.
    if (!_bEstimated) ANALYZER_THROW("Not yet estimated or estimation has failed");
}

void LinearPivotCalibration::getPivotPoint(double& x, double& y, double& z) const
{
    checkEstimated();
    x = _pivot[0];
    y = _pivot[1];
    z = _pivot[2];
}

void LinearPivotCalibration::getEstimStDev(double& x, double& y, double& z) const
{
    checkEstimated();
    x = _stDev[0];
    y = _stDev[1];
    z = _stDev[2];
}

double LinearPivotCalibration::getRms() const
{
    checkEstimated();
    return _dRms;
}

void LinearPivotCalibration::logStatus() const
{
    log4cplus::Logger logger = pivotLogger(".LinearPivotCalibration.Status");
    if (!logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    pivotLine(logger, kPivotDashes);
    pivotLine(logger, "- Tips  calibration status for " + _name);
    pivotLine(logger, kPivotDashes);
    pivotLine(logger, "");
    // After a failed estimation only the title block is written, and the solution is not read.
    if (!_bEstimated) return;
    const Vector& p = _pRobust->getEstimParams();
    const double abs[3] = {p[0], p[1], p[2]};
    const double obj[3] = {p[3], p[4], p[5]};
    const double rms = _pRobust->getInlierRms();
    pivotLine(logger, pivotStatusLine("Fixed point in abs ref : ", abs, 3));
    pivotLine(logger, pivotStatusLine("Fixed point in obj ref : ", obj, 3));
    pivotLine(logger, pivotStatusLine("Standard deviation     : ", _stDev, 3));
    pivotLine(logger, pivotCountLine("Number of data         : ", getNbMeasures()));
    pivotLine(logger, pivotCountLine("Number of outlier      : ", _pRobust->getNbOutliers()));
    pivotLine(logger, pivotStatusLine("RMS     : ", &rms, 1));
}

void LinearPivotCalibration::logData() const
{
    log4cplus::Logger logger = pivotLogger(".LinearPivotCalibration.Data");
    if (!logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    {
        PivotStream s;
        s.os << std::left;
        // The titles follow the order of the rows below: six pose values, the status, three
        // residuals. This header row is written even when the estimation failed.
        for (const char* title : {"Chi", "Beta", "Alpha", "Tx", "Ty", "Tz", "Status", "ResXAbs",
                                  "ResYAbs", "ResZAbs"})
            s.os << std::setw(15) << title << ";";
        s.os << _name << ";";
        pivotLine(logger, s.os.str());
    }
    if (!_bEstimated) return;
    const Vector& p = _pRobust->getEstimParams();
    for (unsigned int i = 0; i < _pMeasures->size(); ++i) {
        const Vector& m = (*_pMeasures)[i];
        const MatrixR R(Euler(m(0, 3)));
        PivotStream s;
        s.os << std::left << std::setprecision(8);
        for (unsigned int k = 0; k < 6; ++k) s.os << std::setw(15) << m[k] << ";";
        s.os << std::setw(15) << (_pRobust->isOutlier(i) ? "Outlier" : "Inlier") << ";";
        // R^T (b - t) - a: the residual in the absolute frame.
        for (int r = 0; r < 3; ++r) {
            double v = -p[r];
            // R[k][r] with k summed is the product with the transpose. With no rotation, t =
            // (1,0,0), b = (5,0,0) and a = (4,0,0), the first residual is -4 + (5 - 1) = 0: the
            // pose agrees with the solution.
            for (int k = 0; k < 3; ++k) v += R[k][r] * (p[3 + k] - m[3 + k]);
            s.os << std::setw(15) << v << ";";
        }
        pivotLine(logger, s.os.str());
    }
}
