/*
 * Checks a probe's orientation and averages directions and positions while leaving outliers out.
 * The three public functions keep no state between calls. The flags that computeRobustCentroid
 * fills have the form computeMeanDir takes, but they stay empty when the centroid was found
 * without the robust fit, and computeMeanDir raises on a flag list whose size differs from that of
 * the directions.
 */
#include "detection/ProbeDirection.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "detection/AnalyzerLogger.h"
#include "detection/CentroidEstimator.h"
#include "library/processing/math/LMedS.h"
#include "library/processing/math/MatrixTH.h"

namespace {

// The reason text brings its own spaces and comparison sign, so the limit can follow it directly.
void pdLogRefusal(double rms, int nbOutliers, std::size_t n, const char* reason, double limit)
{
    if (!g_analyzerLogger.isEnabledFor(log4cplus::ERROR_LOG_LEVEL)) return;
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << "computeRobustCentroid " << " Inlier RMS = " << rms << " Outlier # = " << nbOutliers
       << " Nb Data = " << n << reason << limit;
    g_analyzerLogger.forcedLog(log4cplus::ERROR_LOG_LEVEL, os.str(), __FILE__, __LINE__);
}

}  // namespace

bool checkProbeDirection(const MatrixTH& pose, double maxAngle)
{
    // R (0, 0, -1): minus the third column of R.
    const double dz = -pose[2][2];
    // The absolute value accepts both senses of the axis. With maxAngle = 60 the cosine is 0.5, so
    // dz = -0.7 passes and dz = 0.3 does not.
    return std::cos(maxAngle * 0.017453292519943295) <= std::fabs(dz);
}

bool computeMeanDir(const std::vector<Vector>& dirs, Vector& mean, std::vector<bool> outlier)
{
    if (dirs.empty()) ANALYZER_THROW("Can't compute, empty data collection");
    if (outlier.size() != dirs.size())
        ANALYZER_THROW("Can't compute, dirColl and vOutlier are different sizes");
    Vector sum(dirs.front().size());
    unsigned int k = 0;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        if (outlier[i]) continue;
        sum += dirs[i];
        ++k;
    }
    if (k == 0) {
        // The output is written on failure too, here with the bare accumulator.
        mean = sum;
        LOG4CPLUS_ERROR(g_analyzerLogger, "computeMeanDir has no Inlier.");
        return false;
    }
    sum /= static_cast<double>(k);
    // Stored before the length test, so a caller that gets false still receives the mean without
    // normalisation.
    mean = sum;
    const double length = sum.length();
    // Opposite directions cancel: (0,0,1) and (0,0,-1) average to zero, which has no direction to
    // normalise.
    if (length <= std::numeric_limits<double>::epsilon()) {
        LOG4CPLUS_ERROR(g_analyzerLogger, "computeMeanDir result norm is 0.");
        return false;
    }
    mean = sum / length;
    return true;
}

bool computeRobustCentroid(const std::vector<Vector>& points, Vector& centroid, double maxRms,
                           double maxOutlierRatio, double& rms, int& nbOutliers,
                           std::vector<bool>& outlier)
{
    // Cleared first so that flags of a former call do not survive the early returns. Those returns
    // leave rms and nbOutliers untouched, so the caller must initialise them.
    outlier.clear();
    CentroidEstimator estimator(3);
    const std::size_t n = points.size();
    if (n == 0) return false;
    if (n == 1) {
        centroid = points.front();
        return true;
    }
    estimator.setDataColl(points);
    // Too few points for rejection: a plain estimation over the whole set, with no flags written.
    if (n < 2 * estimator.getNbMinData()) {
        if (!estimator.estim()) return false;
        centroid = estimator.getEstimParams();
        LOG4CPLUS_DEBUG(g_analyzerLogger, "computeRobustCentroid does simple estimation");
        return true;
    }
    LMedS robust;
    // The fit gets the address of a local, which is declared earlier and so outlives it.
    robust.setEstimator(&estimator);
    if (!robust.robustEstimation()) return false;
    centroid = robust.getEstimParams();
    rms = robust.getInlierRms();
    nbOutliers = static_cast<int>(robust.getNbOutliers());
    // The outputs are complete before the limits are tested, so a refused caller can still see the
    // centroid, the RMS and which points were rejected.
    for (unsigned int i = 0; i < n; ++i) outlier.push_back(robust.isOutlier(i));

    if (maxRms > 0 && rms > maxRms) {
        pdLogRefusal(rms, nbOutliers, n, " refused for rms > ", maxRms);
        return false;
    }
    // Kept as a fraction, not rounded: 10 points at a ratio of 0.25 allow 2.5, so 2 outliers pass
    // and 3 are refused.
    const double maxCount = static_cast<double>(n) * maxOutlierRatio;
    if (maxOutlierRatio > 0 && nbOutliers > maxCount) {
        pdLogRefusal(rms, nbOutliers, n, " refused for outliers count > ", maxCount);
        return false;
    }
    return true;
}
