/*
 * Computes two epipolar distances per stereo pair as residuals for fitting a fundamental matrix.
 * setDataColl() stores the pairs and sizes the problem, so it comes before any evaluation.
 */
#include "vision/sightkit/CFMFundamental.h"

#include "library/processing/math/Matrix.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

CFMFundamental::CFMFundamental()
{
    setBoolAnaDer(false);
}

CFMFundamental::~CFMFundamental() = default;

void CFMFundamental::setDataColl(const std::vector<Vector>& data)
{
    _dataColl = data;
    initCostFun(static_cast<unsigned int>(2 * data.size()), 9);
}

void CFMFundamental::computeFunValue(const Vector& x)
{
    const Matrix f(x.data(), 3, 3);
    // The transpose swaps the roles of the two images, so one distance function serves both
    // directions.
    const Matrix ft = f.transpose();
    Vector p0(2), p1(2);
    for (std::size_t i = 0; i < _dataColl.size(); ++i) {
        const Vector& d = _dataColl[i];
        p0[0] = d[0];
        p0[1] = d[1];
        p1[0] = d[2];
        p1[1] = d[3];
        double d1 = 0.0, d0 = 0.0;
        // One failed distance ends the whole evaluation; residuals of earlier pairs have already
        // been overwritten by then.
        if (!pointToLineEpipolarDist(f, p0, p1, d1) || !pointToLineEpipolarDist(ft, p1, p0, d0))
            SIGHTKIT_THROW("Invalid fundamental matrix, can't compute residuals");
        _vFunValue[static_cast<int>(2 * i)] = d1;
        _vFunValue[static_cast<int>(2 * i + 1)] = d0;
    }
}

}  // namespace vis
