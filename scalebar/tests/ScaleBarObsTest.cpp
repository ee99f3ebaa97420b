/*
 * Checks the computations on one scale bar observation: undistortion of its four image points,
 * triangulation, metric and epipolar residuals, and the status each step leaves behind. A
 * synthetic stereo head projects two known targets with its own formulas, which gives expected
 * values that do not come from the class itself. The calls have an order: 2D points are set, then
 * undistorted or flagged as such, and only then triangulated or turned into residuals; the metric
 * residual needs the real distance as well. Calls made too early raise, while geometry without a
 * solution sets a Failed status.
 */
#include "scalebar/ScaleBarObs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/lensmodel/DistoCorrection.h"
#include "scalebar/RodGaugeError.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/EpipolarGeometry.h"

using sbc::ScaleBarObs;
using sbc::ScaleBarPairId;
using testsupport::raises;

namespace {

Vector scaleBarObsTestVec(std::initializer_list<double> values)
{
    Vector v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

// A stereo head and two targets seen by it, projected independently of the
// code under test. The measured 2D points are found by fixed-point iteration
// so that the camera model's undistortion gives the exact projections.
struct ScaleBarObsTestHead {
    // As project() and distort() use them, entries 0 and 1 are the focal lengths, 2 and 3 the
    // principal point, 4 a term linear in y, 5 to 7 the radial and 8 and 9 the tangential terms.
    // The cameras differ in every entry but 7, so mixing them up would show.
    Vector cam0 = scaleBarObsTestVec({1500, 1490, 640, 480, 1e-4, -0.12, 0.05, 0.0, 4e-4, -3e-4});
    Vector cam1 = scaleBarObsTestVec({1480, 1475, 650, 470, -2e-4, -0.1, 0.03, 0.0, -2e-4, 5e-4});
    // Three rotation values, then the translation. Together they take a point from camera 0's
    // frame, in which x0 and x1 are given, to camera 1's frame.
    Vector tx = scaleBarObsTestVec({0.01, -0.25, 0.02, 600.0, 10.0, 80.0});
    Vector x0 = scaleBarObsTestVec({-120.0, 40.0, 2500.0});
    Vector x1 = scaleBarObsTestVec({380.0, 55.0, 2600.0});

    Vector inCam1(const Vector& x) const
    {
        const MatrixTH t(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]);
        return static_cast<const Matrix&>(t.getMatrixRot()) * x + t.getVectorPos();
    }
    static Vector project(const Vector& x, const Vector& cam)
    {
        return scaleBarObsTestVec({cam[0] * x[0] / x[2] + cam[2], cam[1] * x[1] / x[2] + cam[3]});
    }
    // Measured position m with m + A d(m) = p.
    static Vector distort(const Vector& p, const Vector& cam)
    {
        // Starts at the exact projection and repeats m = p - A d(m), where A scales by the focal
        // lengths. The distortion is small, so each round brings m closer, and after 100 rounds
        // the error left is too small for the 1e-9 checks to see.
        Vector m = p;
        for (int i = 0; i < 100; ++i) {
            const double x = (m[0] - cam[2]) / cam[0], y = (m[1] - cam[3]) / cam[1];
            const double r2 = x * x + y * y;
            const double radial = cam[5] * r2 + cam[6] * r2 * r2 + cam[7] * r2 * r2 * r2;
            const double dx =
                radial * x + cam[8] * (r2 + 2 * x * x) + 2 * cam[9] * x * y + cam[4] * y;
            const double dy = radial * y + cam[9] * (r2 + 2 * y * y) + 2 * cam[8] * x * y;
            m = scaleBarObsTestVec({p[0] - cam[0] * dx, p[1] - cam[1] * dy});
        }
        return m;
    }
    // With distorted false the exact projections are stored. A test can then leave out the lens
    // model and raise the undistorted flag itself.
    ScaleBarObs observation(bool distorted = true) const
    {
        ScaleBarObs obs;
        auto m = [&](const Vector& x, const Vector& cam, bool second) {
            const Vector p = project(second ? inCam1(x) : x, cam);
            return distorted ? distort(p, cam) : p;
        };
        // The order is target 0 then target 1 in image 0, then the same two in image 1. Swapping
        // the middle arguments would pair different targets in the triangulation.
        obs.set2DPoints(m(x0, cam0, false), m(x1, cam0, false), m(x0, cam1, true),
                        m(x1, cam1, true));
        // This is about 510.12 and agrees with the projections, so a correct triangulation gives a
        // metric residual of zero.
        obs.setRealDist((x1 - x0).length());
        return obs;
    }
    Matrix fund() const
    {
        Matrix f(3, 3);
        // f takes a point of image 0 to its epipolar line in image 1; the tests pass the transpose
        // for the other direction.
        vis::rigidTxToMatFund(cam0, cam1, MatrixTH(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]), f);
        return f;
    }
};

// ASSERT_EQ returns from this helper only: a size mismatch prevents reads past the end here, but
// the calling test goes on.
void expectNear(const Vector& a, const Vector& b, double tol)
{
    ASSERT_EQ(a.size(), b.size());
    for (unsigned i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

TEST(ScaleBarObs, NewObservationRefusesItsResults)
{
    const ScaleBarObs obs;
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { obs.getPt2D0Img0(); }, "Init 2D points before use"},
        {[&] { obs.getPt2D1Img1(); }, "Init 2D points before use"},
        {[&] { obs.getSPPt2D1Img0(); }, "Init 2D points before use"},
        {[&] { obs.getUnDistPt2D0Img1(); }, "Compute undisto 2D points before use"},
        {[&] { obs.getPt3D1(); }, "Can't get point 3D coordinates, check status"},
        {[&] { obs.getParallax0(); }, "Can't get point 3D coordinates, check status"},
        {[&] { obs.getRealDist(); }, "Set real dist before use"},
        {[&] { obs.getMetricResiduals(); }, "Can't get Metric Residuals, check status"},
        {[&] { obs.getEpipolarResidualsPt1Img1ToImg0(); },
         "Can't get Epipolar Residuals, check status"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(raises<sbc::RodGaugeError>(c.first, c.second)) << c.second;
    EXPECT_EQ(obs.getPt3DStatus(), ScaleBarObs::NotDone);
    EXPECT_EQ(obs.getMetricStatus(), ScaleBarObs::NotDone);
    EXPECT_EQ(obs.getEpipolarStatus(), ScaleBarObs::NotDone);
    EXPECT_EQ(obs.getObsStatus(), ScaleBarObs::Inlier);
    EXPECT_FALSE(obs.getBoolInitPts2D() || obs.getBoolInitSPPts2D() || obs.getBoolInitRealDist() ||
                 obs.getBoolUnDistPtsComputed());
    for (double v : obs.getFurtherValues()) EXPECT_EQ(v, 0.0);
}

TEST(ScaleBarObs, SettersCheckTheirValues)
{
    ScaleBarObs obs;
    // Zero is the lower limit and is accepted. Even a tiny negative value is refused, and the flag
    // stays down.
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { obs.setRealDist(-1e-9); },
                                           "Invalid distance, must be >= 0"));
    EXPECT_FALSE(obs.getBoolInitRealDist());
    obs.setRealDist(0);
    EXPECT_EQ(obs.getRealDist(), 0);
    const Vector p = scaleBarObsTestVec({1, 2}), bad = scaleBarObsTestVec({1, 2, 3});
    // Each round puts the three-value vector in another of the four places, so a check that left
    // out one argument would be noticed.
    for (int i = 0; i < 4; ++i) {
        const Vector& a = i == 0 ? bad : p;
        const Vector& b = i == 1 ? bad : p;
        const Vector& c = i == 2 ? bad : p;
        const Vector& d = i == 3 ? bad : p;
        EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { obs.set2DPoints(a, b, c, d); },
                                               "Invalid point 2D vector size"));
        EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { obs.setSP2DPoints(a, b, c, d); },
                                               "Invalid point 2D vector size"));
    }
    EXPECT_FALSE(obs.getBoolInitPts2D());
    EXPECT_FALSE(obs.getBoolInitSPPts2D());
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { obs.setBoolUnDistPtsComputed(); },
                                           "Init 2D points before use"));
    obs.setSP2DPoints(p, p, p, scaleBarObsTestVec({7, 8}));
    EXPECT_EQ(obs.getSPPt2D1Img1()[1], 8);
    EXPECT_FALSE(obs.getBoolInitPts2D());
    // Computations refuse in their order: the real distance comes first.
    ScaleBarObs noDist;
    // Setting 2D points does not count as undistorting them, so triangulation and epipolar
    // residuals still refuse below.
    noDist.set2DPoints(p, p, p, p);
    const ScaleBarObsTestHead h;
    EXPECT_TRUE(raises<sbc::RodGaugeError>(
        [&] { noDist.computeMetricResiduals(h.cam0, h.cam1, h.tx); }, "Set real dist before use"));
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { noDist.triangul(h.cam0, h.cam1, h.tx); },
                                           "Compute undisto 2D points before use"));
    EXPECT_TRUE(
        raises<sbc::RodGaugeError>([&] { noDist.computeEpipolarResiduals(h.fund(), h.fund()); },
                                   "Compute undisto 2D points before use"));
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { ScaleBarObs().computeUnDistPts(h.cam0, h.cam1); },
                                           "Init 2D points before use"));
    EXPECT_TRUE(raises<sbc::RodGaugeError>(
        [&] { ScaleBarObs().computeUnDistPts(h.cam0, h.cam1, h.tx, nullptr); },
        "Init 2D points before use"));
}

TEST(ScaleBarObs, KnownHeadTriangulatesBackWithZeroResiduals)
{
    const ScaleBarObsTestHead h;
    ScaleBarObs obs = h.observation();
    obs.computeUnDistPts(h.cam0, h.cam1);
    expectNear(obs.getUnDistPt2D0Img0(), ScaleBarObsTestHead::project(h.x0, h.cam0), 1e-9);
    expectNear(obs.getUnDistPt2D1Img1(), ScaleBarObsTestHead::project(h.inCam1(h.x1), h.cam1),
               1e-9);
    // triangul() is not called first: computeMetricResiduals() triangulates by itself and fills
    // the 3D points checked next.
    obs.computeMetricResiduals(h.cam0, h.cam1, h.tx);
    ASSERT_EQ(obs.getPt3DStatus(), ScaleBarObs::Done);
    ASSERT_EQ(obs.getMetricStatus(), ScaleBarObs::Done);
    expectNear(obs.getPt3D0(), h.x0, 1e-9);
    expectNear(obs.getPt3D1(), h.x1, 1e-9);
    // Rays that meet have no gap between them, so the parallax is zero.
    expectNear(obs.getParallax0(), scaleBarObsTestVec({0, 0, 0}), 1e-9);
    EXPECT_NEAR(obs.getMetricResiduals(), 0.0, 1e-9);
    const Matrix f = h.fund();
    obs.computeEpipolarResiduals(f, f.transpose());
    ASSERT_EQ(obs.getEpipolarStatus(), ScaleBarObs::Done);
    for (double r :
         {obs.getEpipolarResidualsPt0Img0ToImg1(), obs.getEpipolarResidualsPt1Img0ToImg1(),
          obs.getEpipolarResidualsPt0Img1ToImg0(), obs.getEpipolarResidualsPt1Img1ToImg0()})
        EXPECT_NEAR(r, 0.0, 1e-9);
}

TEST(ScaleBarObs, SignsOfTheResidualsOnDisplacedPoints)
{
    const ScaleBarObsTestHead h;
    // These are exact projections, so raising the flag is enough. Running computeUnDistPts() on
    // them would take away a distortion they do not have.
    ScaleBarObs base = h.observation(false);
    // A real distance 5 longer than the triangulated one: residual +5.
    ScaleBarObs obs = base;
    // The residual is real minus triangulated distance, so a positive value means that the
    // triangulated bar is too short.
    obs.setRealDist((h.x1 - h.x0).length() + 5);
    obs.setBoolUnDistPtsComputed();
    obs.computeMetricResiduals(h.cam0, h.cam1, h.tx);
    EXPECT_NEAR(obs.getMetricResiduals(), 5.0, 1e-9);

    // Pt0Img1 moved by 0.75 px along the normal of its epipolar line.
    const Matrix f = h.fund();
    const Vector p0 = base.getPt2D0Img0();
    const Vector l = f * scaleBarObsTestVec({p0[0], p0[1], 1});
    const double n = std::hypot(l[0], l[1]);
    // Dividing by n gives a unit normal, so the step is really 0.75 px. The point started on the
    // line, so its signed distance becomes +0.75, while the other target is untouched and stays at
    // zero.
    const Vector moved = base.getPt2D0Img1() + 0.75 * scaleBarObsTestVec({l[0] / n, l[1] / n});
    obs.set2DPoints(base.getPt2D0Img0(), base.getPt2D1Img0(), moved, base.getPt2D1Img1());
    obs.setBoolUnDistPtsComputed();
    obs.computeEpipolarResiduals(f, f.transpose());
    EXPECT_NEAR(obs.getEpipolarResidualsPt0Img0ToImg1(), 0.75, 1e-9);
    EXPECT_NEAR(obs.getEpipolarResidualsPt1Img0ToImg1(), 0.0, 1e-9);

    // The rays no longer meet: the parallax runs from ray 0 to ray 1.
    obs.triangul(h.cam0, h.cam1, h.tx);
    const Vector g = obs.getParallax0();
    // The gap must be clearly there: with a parallax near zero, the checks on its two ends would
    // pass whichever way it pointed.
    EXPECT_GT(g.length(), 0.1);
    // The 3D point lies in the middle of the gap, so half the parallax back reaches ray 0 and half
    // of it forward reaches ray 1.
    const Vector onRay0 = obs.getPt3D0() - 0.5 * g;
    const Vector d0 =
        scaleBarObsTestVec({(p0[0] - h.cam0[2]) / h.cam0[0], (p0[1] - h.cam0[3]) / h.cam0[1], 1});
    // The cross product of parallel vectors is zero, and dividing by the length keeps the
    // tolerance independent of depth.
    EXPECT_NEAR(onRay0.cross(d0).length() / onRay0.length(), 0.0, 1e-12);
    // Its end point on ray 1, in camera 1's frame, projects onto the moved point.
    const Vector onRay1 = h.inCam1(obs.getPt3D0() + 0.5 * g);
    expectNear(ScaleBarObsTestHead::project(onRay1, h.cam1), moved, 1e-6);
}

TEST(ScaleBarObs, ParallelRaysAndDegenerateLinesFail)
{
    ScaleBarObsTestHead h;
    // There is no rotation, only a sideways shift of 100, and the cameras are equal. The same
    // pixel in both images then gives parallel rays, which never meet.
    h.tx = scaleBarObsTestVec({0, 0, 0, 100, 0, 0});
    h.cam1 = h.cam0;
    ScaleBarObs obs;
    const Vector p = scaleBarObsTestVec({700, 500}), q = scaleBarObsTestVec({900, 420});
    obs.set2DPoints(p, q, p, q);  // same unit rays from both centres
    obs.setRealDist(10);
    obs.setBoolUnDistPtsComputed();
    // A geometric failure does not raise here. Without 3D points there is no distance to compare,
    // so both statuses become Failed, and it is the getters that raise afterwards.
    obs.computeMetricResiduals(h.cam0, h.cam1, h.tx);
    EXPECT_EQ(obs.getPt3DStatus(), ScaleBarObs::Failed);
    EXPECT_EQ(obs.getMetricStatus(), ScaleBarObs::Failed);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { obs.getMetricResiduals(); },
                                           "Can't get Metric Residuals, check status"));
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { obs.getPt3D0(); },
                                           "Can't get point 3D coordinates, check status"));

    Matrix flat(3, 3);
    // Every point gets the line (0, 0, 1). Its normal has length zero, so a distance to it would
    // need a division by zero.
    flat.at(2, 2) = 1;  // lines with no normal part
    obs.computeEpipolarResiduals(flat, flat);
    EXPECT_EQ(obs.getEpipolarStatus(), ScaleBarObs::Failed);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { obs.getEpipolarResidualsPt0Img0ToImg1(); },
                                           "Can't get Epipolar Residuals, check status"));

    // Errors of the camera model pass through and change no flag or status.
    ScaleBarObs fresh;
    fresh.set2DPoints(p, q, p, q);
    // Nine values are one short of a camera. The flag stays down after the throw, so later calls
    // cannot take the points as undistorted.
    EXPECT_THROW(fresh.computeUnDistPts(Vector(9), h.cam1), Error);
    EXPECT_FALSE(fresh.getBoolUnDistPtsComputed());
    fresh.setBoolUnDistPtsComputed();
    EXPECT_THROW(fresh.triangul(h.cam0, h.cam1, Vector(5)), Error);
    EXPECT_EQ(fresh.getPt3DStatus(), ScaleBarObs::NotDone);
}

TEST(ScaleBarObs, DepthDependentUndistortion)
{
    const ScaleBarObsTestHead h;
    const ScaleBarObs base = h.observation();
    ScaleBarObs plain = base;
    plain.computeUnDistPts(h.cam0, h.cam1);
    smd::DistoCorrection undefinedDisto;
    const smd::DistoCorrection* const distos[] = {nullptr, &undefinedDisto};
    // With no model, or one without parameters, the overload that takes tx has to give exactly
    // what the plain one gives, hence equality and no tolerance.
    for (const smd::DistoCorrection* d : distos) {
        ScaleBarObs obs = base;
        obs.computeUnDistPts(h.cam0, h.cam1, h.tx, d);
        EXPECT_TRUE(obs.getUnDistPt2D0Img0() == plain.getUnDistPt2D0Img0());
        EXPECT_EQ(obs.getUnDistPt2D1Img1()[0], plain.getUnDistPt2D1Img1()[0]);
        EXPECT_EQ(obs.getUnDistPt2D0Img1()[1], plain.getUnDistPt2D0Img1()[1]);
    }

    // With a defined model its own cameras are used (no lens distortion
    // here), and each point is corrected at its target's depth in its camera.
    const ScaleBarObs exact = h.observation(false);
    auto noDisto = [](const Vector& c) {
        return scaleBarObsTestVec({c[0], c[1], c[2], c[3], 0, 0, 0, 0, 0, 0});
    };
    smd::DistoCorrection disto;
    disto.setParams(noDisto(h.cam0), noDisto(h.cam1));
    disto.setDepthTerms(0, 0.01, 50);
    disto.setDepthTerms(1, -0.02, 80);
    ScaleBarObs obs = exact;
    // Empty vectors hold no camera to work with, so this call can succeed only if the cameras come
    // from disto.
    obs.computeUnDistPts(Vector(), Vector(), h.tx, &disto);
    ASSERT_TRUE(obs.getBoolUnDistPtsComputed());
    // One row for each image point, with the terms of its camera and the depth of its target
    // there. cam refers into h, which outlives the table.
    struct Case {
        Vector measured, got;
        const Vector& cam;
        double a, b, z;
    } const cases[] = {
        {exact.getPt2D0Img0(), obs.getUnDistPt2D0Img0(), h.cam0, 0.01, 50, h.x0[2]},
        {exact.getPt2D1Img0(), obs.getUnDistPt2D1Img0(), h.cam0, 0.01, 50, h.x1[2]},
        {exact.getPt2D0Img1(), obs.getUnDistPt2D0Img1(), h.cam1, -0.02, 80, h.inCam1(h.x0)[2]},
        {exact.getPt2D1Img1(), obs.getUnDistPt2D1Img1(), h.cam1, -0.02, 80, h.inCam1(h.x1)[2]},
    };
    for (const auto& c : cases) {
        const double x = (c.measured[0] - c.cam[2]) / c.cam[0],
                     y = (c.measured[1] - c.cam[3]) / c.cam[1];
        // In the first row a + b / z is 0.01 + 50 / 2500 = 0.03. With x = -120 / 2500 = -0.048 and
        // y = 40 / 2500 = 0.016, the squared radius is 0.00256 and k is 7.68e-5, so the point
        // moves by 1500 * k * x, about -0.0055 px.
        const double k = (c.a + c.b / c.z) * (x * x + y * y);
        EXPECT_NEAR(c.got[0], c.measured[0] + c.cam[0] * k * x, 1e-9);
        EXPECT_NEAR(c.got[1], c.measured[1] + c.cam[1] * k * y, 1e-9);
        // The shifts are small, so this makes sure that the point moved at all.
        EXPECT_GT(std::abs(c.got[0] - c.measured[0]), 1e-3);
    }

    // A failed triangulation leaves the 2D points, flagged undistorted.
    ScaleBarObs parallel;
    const Vector p = scaleBarObsTestVec({700, 500});
    parallel.set2DPoints(p, p, p, p);
    smd::DistoCorrection same;
    same.setParams(noDisto(h.cam0), noDisto(h.cam0));
    // The terms are not zero, so a correction applied in spite of the failed triangulation would
    // move the points away from p.
    same.setDepthTerms(0, 1, 1);
    parallel.computeUnDistPts(h.cam0, h.cam1, scaleBarObsTestVec({0, 0, 0, 100, 0, 0}), &same);
    EXPECT_TRUE(parallel.getBoolUnDistPtsComputed());
    EXPECT_TRUE(parallel.getUnDistPt2D1Img0() == p);
}

TEST(ScaleBarObs, CopiesCarryEverything)
{
    const ScaleBarObsTestHead h;
    ScaleBarObs obs = h.observation();
    obs.setScaleBarPairId(ScaleBarPairId("horiz", "T1", "T4"));
    obs.setPoseId("pose 7");
    obs.setObsStatus(ScaleBarObs::TxOutlier);
    obs.setFurtherValues({1, 2, 3, 4, 5, 6});
    obs.computeUnDistPts(h.cam0, h.cam1);
    ScaleBarObs copy(obs);
    // triangul() refuses unless the undistorted flag is up, so its success shows that the flag
    // came along with the copy. The original keeps its own status.
    copy.triangul(h.cam0, h.cam1, h.tx);
    EXPECT_EQ(copy.getPt3DStatus(), ScaleBarObs::Done);
    EXPECT_EQ(obs.getPt3DStatus(), ScaleBarObs::NotDone);
    EXPECT_EQ(copy.getScaleBarPairId()._ptId1, "T4");
    EXPECT_EQ(copy.getPoseId(), "pose 7");
    EXPECT_EQ(copy.getObsStatus(), ScaleBarObs::TxOutlier);
    EXPECT_EQ(copy.getFurtherValues()[5], 6);
    // Assignment copies the flags too, lowering them.
    copy = ScaleBarObs();
    EXPECT_FALSE(copy.getBoolUnDistPtsComputed());
    EXPECT_EQ(copy.getPt3DStatus(), ScaleBarObs::NotDone);
}

TEST(ScaleBarPairId, OrdersFieldByField)
{
    const ScaleBarPairId a("bar", "T1", "T2");
    // Each row gives the answer in both directions. T0, T9 sorts before T1, T2 because the first
    // point identifier decides before the second is looked at, and bas follows bar whatever its
    // points are. For equal identifiers neither is less, which a sorted map takes as the same key.
    struct Case {
        ScaleBarPairId other;
        bool aFirst, otherFirst;
    } const cases[] = {
        {{"bar", "T1", "T3"}, true, false},  {{"bar", "T1", "T1"}, false, true},
        {{"bar", "T0", "T9"}, false, true},  {{"bas", "A", "A"}, true, false},
        {{"bar", "T1", "T2"}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a < c.other, c.aFirst) << c.other._ptId1;
        EXPECT_EQ(c.other < a, c.otherFirst) << c.other._ptId1;
    }
}

}  // namespace
