#include <cmath>
#include <random>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/LineUtils.h"
#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/LineIntersectorCtrl.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::pinholeCamera;
using vistest::vec;

namespace {

// Sum of squared support-point distances of the observations, over the four
// spherical parameters of the line: the cost of a fixed set of inliers.
class InlierCost : public CostFun {
public:
    explicit InlierCost(std::vector<vis::Line2DData> inliers) : _inliers(std::move(inliers))
    {
        initCostFun(static_cast<unsigned int>(2 * _inliers.size()), 4u);
        setBoolAnaDer(false);
    }

protected:
    void computeFunValue(const Vector& x) override
    {
        Vector cart(8), plucker(6);
        sphericalToCartLineCoords(x, cart);
        cartToPluckerLine3D(cart, plucker);
        for (std::size_t i = 0; i < _inliers.size(); ++i) {
            _inliers[i].computePt2DToProjDists(plucker);
            _vFunValue[static_cast<unsigned int>(2 * i)] = _inliers[i].getPt2D0ProjDist();
            _vFunValue[static_cast<unsigned int>(2 * i + 1)] = _inliers[i].getPt2D1ProjDist();
        }
    }

private:
    std::vector<vis::Line2DData> _inliers;
};

struct SceneKind {
    int views;
    double spread;  // camera angles within +-spread rad
    double half;    // support points +-half m along the line
    double noise;   // px, each coordinate of a support point
};

// A random 3D line near the origin seen by views cameras about 2 m away,
// the support points with Gaussian noise: clean data.
std::vector<vis::Line2DData> randomScene(std::mt19937& rng, const SceneKind& k)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::normal_distribution<double> noise(0.0, k.noise);
    const Vector camera = pinholeCamera();
    for (;;) {
        const Vector point = vec({0.1 * u(rng), 0.1 * u(rng), 0.1 * u(rng)});
        Vector dir = vec({u(rng), u(rng), u(rng)});
        if (dir.length() < 0.2) continue;
        dir = dir / dir.length();
        std::vector<vis::Line2DData> obs;
        for (int v = 0; v < k.views; ++v) {
            const Vector pose = vec({k.spread * u(rng), k.spread * u(rng), k.spread * u(rng),
                                     0.3 * u(rng), 0.3 * u(rng), 2.1 + 0.3 * u(rng)});
            const MatrixTH t(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
            double uv[2][2];
            for (int e = 0; e < 2; ++e) {
                const Vector x = point + (e == 0 ? -k.half : k.half) * dir;
                const Vector c = static_cast<const Matrix&>(t) * vec({x[0], x[1], x[2], 1.0});
                uv[e][0] = camera[0] * c[0] / c[2] + camera[2] + noise(rng);
                uv[e][1] = camera[1] * c[1] / c[2] + camera[3] + noise(rng);
            }
            if (std::hypot(uv[1][0] - uv[0][0], uv[1][1] - uv[0][1]) < 20.0) break;  // end-on
            vis::Line2DData d;
            d.init("edge", "cam" + std::to_string(v), "pose" + std::to_string(v), uv[0][0],
                   uv[0][1], uv[1][0], uv[1][1], camera, pose);
            obs.push_back(d);
        }
        if (static_cast<int>(obs.size()) == k.views) return obs;
    }
}

double sumOfSquares(CostFun& cost, const Vector& x)
{
    const Vector& f = cost.getFunValue(x);
    return f.dot(f);
}

}  // namespace

// The estimate is the minimum of the cost of its final inliers: a fresh
// minimisation over them from the estimate gains nothing. With three views
// (no robust linear pass) clean data keep every view. Short segments seen
// with 1 px of noise from cameras up to 1 rad apart.
TEST(LineIntersectorCtrlOptimum, EndsAtTheOptimumOfItsFinalInliers)
{
    const SceneKind kinds[] = {{3, 0.5, 0.03, 1.0}, {6, 1.0, 0.10, 1.0}};
    for (const SceneKind& k : kinds) {
        std::mt19937 rng(21);
        unsigned flagged = 0, away = 0;
        for (int scene = 0; scene < 480; ++scene) {
            const std::vector<vis::Line2DData> obs = randomScene(rng, k);
            vis::LineIntersectorCtrl ctrl;
            ctrl.setLine2DDataColl(obs);
            ctrl.computeEstimation();
            ASSERT_EQ(vis::LIC_EstimationSuccess, ctrl.getStatus()) << scene;
            if (ctrl.getNbOutliers() > 0) ++flagged;

            std::vector<vis::Line2DData> inliers;
            for (const vis::Line2DData& d : ctrl.getLine2DDataColl())
                if (d.getStatus() == vis::Line2DData::Inlier) inliers.push_back(d);
            InlierCost cost(inliers);
            const Vector x = ctrl.getEstimParams();
            const double before = sumOfSquares(cost, x);
            LMMinPack lm;
            lm.setCostFun(&cost);
            lm.setTolerance(1e-12);
            lm.setInitVecSol(x);
            lm.solve();
            const double after = sumOfSquares(cost, lm.getVecSol());
            if (before - after > 1e-6 * before + 1e-12) ++away;
        }
        EXPECT_EQ(0u, away) << "of 480 scenes of " << k.views << " views";
        if (k.views == 3) {
            EXPECT_EQ(0u, flagged) << "of 480 scenes of 3 views";
        }
    }
}
