#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/processing/math/BSplineSimple.h"
#include "library/processing/math/MatchedPointInfo.h"

namespace {

Vector pt(double x, double y)
{
    const double v[2] = {x, y};
    return Vector(v, 2);
}

std::vector<Vector> someControls(int n)
{
    std::vector<Vector> controls;
    for (int i = 0; i < n; ++i) {
        controls.push_back(pt(std::cos(1.3 * i) + 0.2 * i, std::sin(0.7 * i * i)));
    }
    return controls;
}

BSplineSimple curve(int order, int nbControls, bool open)
{
    BSplineSimple spline;
    spline.init(order, someControls(nbControls), open);
    return spline;
}

// Weighted least squares of T by c0 phi0(s) + c1 phi1(s): the 2 x 2 normal
// equations solved in closed form.
std::pair<double, double> weightedFit(const std::vector<double>& s, const std::vector<double>& w,
                                      const std::vector<double>& T, double (*phi0)(double),
                                      double (*phi1)(double))
{
    double a00 = 0, a01 = 0, a11 = 0, b0 = 0, b1 = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double p = phi0(s[i]), q = phi1(s[i]);
        a00 += w[i] * p * p;
        a01 += w[i] * p * q;
        a11 += w[i] * q * q;
        b0 += w[i] * p * T[i];
        b1 += w[i] * q * T[i];
    }
    const double det = a00 * a11 - a01 * a01;
    return {(a11 * b0 - a01 * b1) / det, (a00 * b1 - a01 * b0) / det};
}

double falling(double s)
{
    return 1.0 - s;
}
double rising(double s)
{
    return s;
}

}  // namespace

TEST(BSplineRefinementTest, SamplesCarryPointAndUnitNormal)
{
    const BSplineSimple spline = curve(4, 7, true);  // maxS = 4
    std::vector<MatchedPointInfo> points(3);
    spline.initMatchedPoints(points);
    ASSERT_EQ(40u, points.size());
    EXPECT_NEAR(3.9, points.back().param, 1e-12);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MatchedPointInfo& p = points[i];
        EXPECT_NEAR(0.1 * i, p.param, 1e-12);
        EXPECT_FALSE(p.matched);
        EXPECT_TRUE(p.matchedPoint == pt(0, 0));
        EXPECT_TRUE(p.curvePoint.equals(spline.computeCurvePoint(p.param), 1e-12));
        EXPECT_NEAR(1.0, p.normal.length(), 1e-12);
        EXPECT_NEAR(0.0, p.normal.dot(spline.computeTangentToCurve(p.param)), 1e-12);
    }

    BSplineSimple flat;
    flat.init(3, std::vector<Vector>(4, pt(0, 0)), false);
    flat.initMatchedPoints(points);
    for (const auto& p : points) {
        EXPECT_TRUE(p.normal == pt(0, 0));  // no tangent, no normal
    }
}

TEST(BSplineRefinementTest, NoTargetGivesZeroControlPoints)
{
    const BSplineSimple spline = curve(3, 6, true);
    std::vector<MatchedPointInfo> points;
    spline.initMatchedPoints(points);
    std::vector<Vector> fresh(6, pt(5, 5));
    spline.refinement(points, fresh);
    for (const auto& p : fresh) {
        EXPECT_TRUE(p.equals(pt(0, 0), 1e-12));
    }
}

TEST(BSplineRefinementTest, TargetsOnAMovedCurveMoveTheControlPoints)
{
    // Targets on the curve itself give it back (displacement 0); targets on
    // the curve shifted by d give control points shifted by d (a partition of
    // unity) and a mean squared displacement of |d|^2.
    struct Case {
        int order, nbControls;
        bool open;
    };
    const Case cases[] = {{3, 6, true}, {4, 8, true}, {3, 7, false}, {4, 6, false}};
    for (const auto& c : cases) {
        const BSplineSimple spline = curve(c.order, c.nbControls, c.open);
        for (const Vector& d : {pt(0, 0), pt(0.3, -0.4)}) {
            std::vector<MatchedPointInfo> points;
            spline.initMatchedPoints(points);
            for (auto& p : points) {
                p.matched = true;
                p.matchedPoint = p.curvePoint + d;
            }
            std::vector<Vector> fresh(c.nbControls);
            const double displacement = spline.refinement(points, fresh);
            for (int i = 0; i < c.nbControls; ++i) {
                EXPECT_TRUE(fresh[i].equals(spline.getControlPoints()[i] + d, 1e-9))
                    << c.order << (c.open ? " open " : " closed ") << i;
            }
            EXPECT_NEAR(d.dot(d), displacement, 1e-12);
        }
    }
}

TEST(BSplineRefinementTest, EachTargetWeighsTheIntervalToTheNext)
{
    // Order 2: on span 0 the curve is c0 (1 - s) + c1 s. Three targets there
    // cannot all be met, so the weights decide.
    const std::vector<std::size_t> picked = {2, 5, 8};
    const std::vector<double> targets = {1.0, -2.0, 0.5};

    // Open, one span: the first target also weighs [0, s1], the last one up
    // to maxS = 1.
    BSplineSimple open;
    open.init(2, {pt(0, 0), pt(1, 1)}, true);
    // Closed, three spans: the last target weighs around the end to the
    // first one; functions 2 and 0 live on span 0.
    BSplineSimple closed;
    closed.init(2, {pt(0, 0), pt(1, 1), pt(2, 0)}, false);

    for (BSplineSimple* spline : {&open, &closed}) {
        std::vector<MatchedPointInfo> points;
        spline->initMatchedPoints(points);
        std::vector<double> s;
        for (std::size_t i = 0; i < picked.size(); ++i) {
            MatchedPointInfo& p = points[picked[i]];
            p.matched = true;
            p.matchedPoint = pt(0.0, targets[i]);
            s.push_back(p.param);
        }
        const double maxS = spline->getMaxS();
        const std::vector<double> w =
            spline->getOpen() ? std::vector<double>{s[1], s[2] - s[1], maxS - s[2]}
                              : std::vector<double>{s[1] - s[0], s[2] - s[1], maxS + s[0] - s[2]};
        const auto expected = weightedFit(s, w, targets, falling, rising);
        std::vector<Vector> fresh(spline->getNbBSplines());
        spline->setSmoothParam(0.0);
        spline->refinement(points, fresh);
        const int first = spline->getOpen() ? 0 : 2;  // function of (1 - s)
        const int second = spline->getOpen() ? 1 : 0;
        EXPECT_NEAR(expected.first, fresh[first][1], 1e-12) << spline->getOpen();
        EXPECT_NEAR(expected.second, fresh[second][1], 1e-12) << spline->getOpen();
    }
}

TEST(BSplineRefinementTest, SmoothingFillsSpansWithoutTargets)
{
    // Order 2, spans [0, 1) with targets at height 1 and [1, 2) without: the
    // last control point is free. Without smoothing it takes the minimum norm
    // (0); with smoothing the slope on span 1 is pulled to zero.
    BSplineSimple spline;
    spline.init(2, {pt(0, 0), pt(1, 0), pt(2, 0)}, true);
    for (const double lambda : {0.0, 1.0}) {
        spline.setSmoothParam(lambda);
        std::vector<MatchedPointInfo> points;
        spline.initMatchedPoints(points);
        for (auto& p : points) {
            if (p.param < 1.0 - 1e-9) {
                p.matched = true;
                p.matchedPoint = pt(p.param, 1.0);
            }
        }
        std::vector<Vector> fresh(3);
        spline.refinement(points, fresh);
        EXPECT_NEAR(1.0, fresh[0][1], 1e-9) << lambda;
        EXPECT_NEAR(1.0, fresh[1][1], 1e-9) << lambda;
        EXPECT_NEAR(lambda == 0.0 ? 0.0 : 1.0, fresh[2][1], 1e-9) << lambda;
    }
}
