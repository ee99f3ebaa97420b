/*
 * Tests the parts of line estimation from the bottom up: the observation record, the linear
 * estimator, its use under a robust controller, and the cost function that rejects outliers. A
 * synthetic scene supplies a known 3D line and its segments in several cameras, moved by known
 * pixel amounts, so distances and residuals have exact expected values. The estimator takes
 * projection matrices and segment ends in matching order, with the sensors set first. The line
 * appears in three forms: two-plane for the estimator, Plücker for distances and spherical for the
 * cost function.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "library/processing/math/LMedS.h"
#include "library/processing/math/LineUtils.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/Random.h"
#include "vision/sightkit/Line2DData.h"
#include "vision/sightkit/LineIntersector.h"
#include "vision/sightkit/tests/LineScene.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::LineScene;
using vistest::vec;

namespace {

// Turns the eight-value two-plane form into the six values that computePt2DToProjDists demands.
Vector plucker(const Vector& cart)
{
    return testsupport::outputOf(cartToPluckerLine3D, cart, 6);
}

Vector spherical(const Vector& cart)
{
    return testsupport::outputOf(cartToSphericalLineCoords, cart, 4);
}

// Flattens a segment to the order u0, v0, u1, v1. The estimator finds observations by comparing
// these values, so two equal segments cannot be told apart.
Vector datum(const vis::Line2DData& d)
{
    return vec({d.getU0(), d.getV0(), d.getU1(), d.getV1()});
}

// Exposes the protected evaluation of the cost function.
class CostFunProbe : public vis::CFLineIntersector {
public:
    // An evaluation also updates the distances and inlier flags of the stored observations, so
    // read the collection after this call.
    const Vector& at(const Vector& x) { return getFunValue(x); }
};

// Estimator over the observations of the scene's cameras.
void setUp(vis::LineIntersector& li, const std::vector<vis::Line2DData>& obs)
{
    std::vector<Matrix> sensors;
    std::vector<Vector> data;
    for (const auto& d : obs) {
        // Both lists grow in the same pass, so sensor i belongs to datum i.
        sensors.push_back(d.getPt3DMatProj());
        data.push_back(datum(d));
    }
    // This order is required: setDataColl checks its count against the sensors and throws when
    // there are none.
    li.setSensors(sensors);
    li.setDataColl(data);
}

}  // namespace

TEST(Line2DData, DistancesToTheProjectedLine)
{
    const LineScene scene;
    for (const double shift : {0.0, 1.5, -4.0}) {
        vis::Line2DData d = scene.observe(2, shift);
        EXPECT_FALSE(d.isPt2DToProjDistComputed());
        d.computePt2DToProjDists(plucker(scene.cartesian()));
        ASSERT_TRUE(d.isPt2DToProjDistComputed());
        // The sign depends on which side of the projected line the point lies, so the size is
        // compared here and the common side of both ends below.
        EXPECT_NEAR(std::fabs(d.getPt2D0ProjDist()), std::fabs(shift), 1e-7) << shift;
        EXPECT_NEAR(d.getPt2D1ProjDist(), d.getPt2D0ProjDist(), 1e-7);  // same side
        EXPECT_NEAR(d.getPt2DProjDistRms(), std::fabs(shift), 1e-7);
    }
    // Shifts of 3 and 4 px give sqrt((9 + 16) / 2) = sqrt(12.5), about 3.54. The uncomputed
    // collection is kept apart for the error check at the end.
    const std::vector<vis::Line2DData> coll = {scene.observe(0, 3.0), scene.observe(1, 4.0)};
    std::vector<vis::Line2DData> computed = coll;
    for (auto& d : computed) d.computePt2DToProjDists(plucker(scene.cartesian()));
    EXPECT_NEAR(vis::computeRms(computed), std::sqrt(12.5), 1e-6);
    // The count relies on the status flag alone, so marking the second observation is enough
    // whatever its distance.
    computed[1].setStatus(vis::Line2DData::Outlier);
    EXPECT_EQ(vis::computeNbOutliers(computed), 1u);
    EXPECT_EQ(vis::computeNbOutliers({}), 0u);
    EXPECT_THROW(vis::computeRms(coll), vis::SightKitError);  // distances not computed
}

TEST(Line2DData, StateAndMisuse)
{
    const LineScene scene;
    const Vector cam = scene.camera, pose = LineScene::pose(0);
    vis::Line2DData d;
    expectError([&] { d.getU0(); }, "Call init before use");
    expectError([&] { d.getCamId(); }, "Call init before use");
    // The value 3 is invalid too, but the missing init is reported first; the same call after init
    // gives the enum error.
    expectError([&] { d.setStatus(vis::Line2DData::Status(3)); }, "Call init before use");
    expectError([&] { d.getPt2D0ProjDist(); }, "Call computePt2DToProjDists before use");
    expectError([&] { d.computePt2DToProjDists(Vector(5)); },
                "Invalid plucker line 3D params size");
    // The size is checked before the state: five values gave the size error above, and six reach
    // the init check on this empty object.
    expectError([&] { d.computePt2DToProjDists(Vector(6)); }, "Call init before use");
    // All three inputs are wrong here, which fixes the order of checks: points first, then camera
    // size, then pose size.
    expectError([&] { d.init("l", "c", "p", 1, 2, 1, 2, Vector(9), Vector(5)); },
                "Invalid line 2D support points, points should differ");
    expectError([&] { d.init("l", "c", "p", 1, 2, 1, 2.5, Vector(9), pose); },
                "Invalid camParams vector size");
    expectError([&] { d.init("l", "c", "p", 1, 2, 1, 2.5, cam, Vector(5)); },
                "Invalid poseParams vector size");

    // The ends differ in v alone, by 0.5, which is enough to define a segment.
    d.init("l", "c", "p", 1, 2, 1, 2.5, cam, pose);
    EXPECT_TRUE(d.isInit());
    EXPECT_EQ(d.getStatus(), vis::Line2DData::NotDef);
    EXPECT_EQ(d.getPoseId(), "p");
    expectError([&] { d.setStatus(vis::Line2DData::Status(3)); },
                "Invalid Line2DData status enum value");
    d.setStatus(vis::Line2DData::Inlier);
    d.computePt2DToProjDists(plucker(scene.cartesian()));

    // P = K [R | t]: the projection of a point matches the scene's.
    const Matrix& p = d.getPt3DMatProj();
    // The product is homogeneous, so it must be divided by its third value to give pixels.
    const Vector x = p * vec({0.3, 0.1, -0.2, 1.0});
    const std::vector<double> expected = scene.project(0, vec({0.3, 0.1, -0.2}));
    EXPECT_NEAR(x[0] / x[2], expected[0], 1e-9);
    EXPECT_NEAR(x[1] / x[2], expected[1], 1e-9);

    vis::Line2DData copy(d), assigned;
    assigned = d;
    // Self-assignment must keep the status and distances, which the loop below verifies along with
    // the plain copy.
    assigned = assigned;
    for (const vis::Line2DData* c : {&copy, &assigned}) {
        EXPECT_EQ(c->getStatus(), vis::Line2DData::Inlier);
        EXPECT_EQ(c->getPt2D0ProjDist(), d.getPt2D0ProjDist());
        EXPECT_EQ(c->getV1(), 2.5);
    }

    // A failed init clears the state; reset keeps the data.
    expectError([&] { d.init("l", "c", "p", 1, 2, 1, 2, cam, pose); },
                "Invalid line 2D support points, points should differ");
    EXPECT_FALSE(d.isInit());
    // The reset is done on the copy, which still held its own state after the failed init of d.
    copy.reset();
    EXPECT_FALSE(copy.isInit());
    expectError([&] { copy.getV1(); }, "Call init before use");
    expectError([&] { copy.getPt2D0ProjDist(); }, "Call computePt2DToProjDists before use");
}

TEST(Line2DData, FixedWidthTextForm)
{
    std::string header;
    vis::Line2DData::getStreamHeader(header);
    EXPECT_EQ(header,
              "InitDone  ;Line3DId       ;CamId          ;PoseId         ;ObsStatus ;"
              "U0             ;V0             ;U1             ;V1             ;ResStatus ;"
              "Pt2D0ProjDist  ;Pt2D1ProjDist  ;Pt2DProjDistRms;");

    // Columns are 10 or 15 characters wide, and values that are not available are filled with
    // blanks so that the separators stay aligned.
    const std::string empty10(10, ' '), empty15(15, ' ');
    std::ostringstream blank;
    blank << vis::Line2DData();
    EXPECT_EQ(blank.str(), "FALSE     ;" + empty15 + ";" + empty15 + ";" + empty15 + ";" + empty10 +
                               ";" + empty15 + ";" + empty15 + ";" + empty15 + ";" + empty15 + ";" +
                               "FALSE     ;" + empty15 + ";" + empty15 + ";" + empty15 + ";");

    const LineScene scene;
    vis::Line2DData d;
    d.init("L1", "cam0", "p0", 640.0, 512.0, 700.25, 530.5, scene.camera, LineScene::pose(0));
    std::ostringstream os;
    os << d;
    EXPECT_EQ(os.str(),
              "TRUE      ;L1             ;cam0           ;p0             ;NotDef    ;"
              "640.0000000000 ;512.0000000000 ;700.2500000000 ;530.5000000000 ;"
              "FALSE     ;" +
                  empty15 + ";" + empty15 + ";" + empty15 + ";");
    // Writing an observation leaves the stream in fixed notation with precision 10, which affects
    // numbers the caller writes afterwards.
    EXPECT_TRUE(os.flags() & std::ios::fixed);
    EXPECT_EQ(os.precision(), 10);

    d.computePt2DToProjDists(plucker(scene.cartesian()));
    d.setStatus(vis::Line2DData::Outlier);
    std::ostringstream computed;
    computed << d;
    const std::string s = computed.str();
    // With its separator a narrow column takes 11 characters and a wide one 16. The observation
    // status therefore starts at 11 + 3 * 16 = 59, and the result status at 59 + 11 + 4 * 16 =
    // 134.
    EXPECT_EQ(s.substr(11 + 3 * 16, 11), "Outlier   ;");
    EXPECT_EQ(s.substr(11 + 3 * 16 + 11 + 4 * 16, 11), "TRUE      ;");
}

TEST(LineIntersector, ExactLineFromTwoToSixCameras)
{
    const LineScene scene;
    // Two views are the minimum: each image line spans a plane with its camera centre, and two
    // different planes meet in one line. Further exact views must not change the result.
    for (int n = 2; n <= 6; ++n) {
        std::vector<vis::Line2DData> obs;
        for (int i = 0; i < n; ++i) obs.push_back(scene.observe(i));
        vis::LineIntersector li;
        setUp(li, obs);
        ASSERT_TRUE(li.estim()) << n;
        EXPECT_LT(scene.distanceTo(li.getEstimParams()), 1e-9) << n;
        // There is one residual per observation, not one per segment end, and the caller sizes the
        // vector.
        Vector residuals(n);
        li.getResiduals(li.getEstimParams(), residuals);
        EXPECT_LT(residuals.length(), 1e-6) << n;
    }
}

TEST(LineIntersector, ResidualsAndDegenerateData)
{
    const LineScene scene;
    vis::LineIntersector li;
    setUp(li, {scene.observe(0), scene.observe(1, 2.5), scene.observe(2)});
    Vector residuals(3);
    // Evaluated at the true line, without an estimate, so the 2.5 px shift of the second view
    // appears undiluted and without sign.
    li.getResiduals(scene.cartesian(), residuals);
    EXPECT_NEAR(residuals[0], 0.0, 1e-7);
    EXPECT_NEAR(residuals[1], 2.5, 1e-7);
    EXPECT_NEAR(residuals[2], 0.0, 1e-7);

    // The same image line seen twice by one camera: one plane only.
    vis::Line2DData a = scene.observe(1), b;
    // Extends segment a backwards by its own length: ends at u = 10 and 14 would give b the ends 6
    // and 10. The four values differ from a, so this is not a duplicate, yet both give the same
    // plane and estim returns false.
    b.init("edge", "cam1", "pose1", 2 * a.getU0() - a.getU1(), 2 * a.getV0() - a.getV1(), a.getU0(),
           a.getV0(), scene.camera, LineScene::pose(1));
    setUp(li, {a, b});
    EXPECT_FALSE(li.estim());

    // A datum present twice.
    const vis::Line2DData c = scene.observe(3);
    // Looking up c by value matches entries 0 and 2, so its sensor is ambiguous and estim throws
    // instead of returning false.
    setUp(li, {c, scene.observe(0), c});
    expectError([&] { li.estim(); }, "Multiple candidates for sample 2D data among all data coll");
}

TEST(LineIntersector, MisuseIsRefused)
{
    vis::LineIntersector li;
    const Matrix p(3, 4, Matrix::IDENTITY);
    expectError(
        [&] {
            li.setDataColl({vec({0, 0, 1, 1}), vec({0, 0, 1, 1})});
        },
        "Call setSensors before use");
    expectError([&] { li.setSensors({p}); }, "To few sensors data to process estimation");
    expectError([&] { li.setSensors({p, Matrix(3, 3)}); }, "Invalid projection matrix size");
    expectError(
        [&] {
            li.setDataColl({vec({0, 0, 1, 1}), vec({0, 0, 1, 1})});
        },
        "Call setSensors before use");  // the failed setSensors left none
    // Two valid matrices are now in place, so the errors below come from the data alone: first the
    // count, then the vector size, then equal points.
    li.setSensors({p, p});
    expectError(
        [&] {
            li.setDataColl({vec({0, 0, 1, 1})});
        },
        "Invalid 2D data coll size, mismatch with sensors coll");
    expectError(
        [&] {
            li.setDataColl({vec({0, 0, 1, 1}), vec({0, 0, 1})});
        },
        "Invalid pt2D cupple vector size");
    expectError(
        [&] {
            // 1 + 1e-16 rounds to exactly 1 in double precision, so the two ends are the same
            // point.
            li.setDataColl({vec({0, 0, 1, 1}), vec({1, 1, 1, 1 + 1e-16})});
        },
        "Invalid cupple of points, points should differ");
}

TEST(LineIntersector, RobustControllerFlagsAnOutlier)
{
    // The robust method draws random samples, so the seed keeps its choice of samples repeatable.
    initRandGene(5);
    const LineScene scene;
    std::vector<vis::Line2DData> obs;
    for (int i = 0; i < 6; ++i) obs.push_back(scene.observe(i, i == 3 ? 25.0 : 0.0));
    vis::LineIntersector li;
    setUp(li, obs);
    LMedS lmeds;
    // The controller works on li through the pointer, so li must outlive its use and holds the
    // final line afterwards.
    lmeds.setEstimator(&li);
    ASSERT_TRUE(lmeds.robustEstimation());
    EXPECT_EQ(lmeds.getNbOutliers(), 1u);
    EXPECT_TRUE(lmeds.isOutlier(3));
    // A 25 px error in one of six views would spoil a plain fit; this tolerance is met because the
    // flagged view has no part in the final estimate.
    EXPECT_LT(scene.distanceTo(li.getEstimParams()), 1e-9);
}

TEST(CFLineIntersector, MedianRejection)
{
    const LineScene scene;
    CostFunProbe cf;
    expectError([&] { cf.getLine2DDataColl(); }, "Call init before use");
    expectError(
        [&] {
            cf.init({scene.observe(0), vis::Line2DData()});
        },
        "Call init on all line2DData before use");
    // An empty collection is refused with a MathError, not with the error type used for the two
    // misuses above.
    EXPECT_THROW(cf.init({}), MathError);

    // RMS 1, 1 and 10 at the true line: median 1, threshold 3.7065.
    cf.init({scene.observe(0, 1.0), scene.observe(1, -1.0), scene.observe(2, 10.0)});
    // The threshold is 2.5 * 1.4826 * median, so 10 px lies outside it and 1 px inside. The values
    // are copied because getFunValue returns a reference.
    const Vector f = cf.at(spherical(scene.cartesian()));
    ASSERT_EQ(f.getSize(), 6);
    const auto& coll = cf.getLine2DDataColl();
    EXPECT_EQ(coll[0].getStatus(), vis::Line2DData::Inlier);
    EXPECT_EQ(coll[1].getStatus(), vis::Line2DData::Inlier);
    EXPECT_EQ(coll[2].getStatus(), vis::Line2DData::Outlier);
    EXPECT_NEAR(std::fabs(f[0]), 1.0, 1e-7);
    EXPECT_NEAR(f[1], f[0], 1e-7);
    EXPECT_NEAR(std::fabs(f[2]), 1.0, 1e-7);
    // A rejected observation keeps its two places in the vector but contributes zero, so the size
    // stays at two per observation. Its true distance remains readable in the collection, as the
    // 10 px RMS below shows.
    EXPECT_EQ(f[4], 0.0);
    EXPECT_EQ(f[5], 0.0);
    EXPECT_NEAR(coll[2].getPt2DProjDistRms(), 10.0, 1e-6);

    // A perfect fit: sigma is floored and every observation stays in.
    cf.init({scene.observe(0), scene.observe(1), scene.observe(2), scene.observe(4)});
    // All distances are rounding noise here. Without the floor, a median of 1e-12 would give a
    // threshold near 3.7e-12 and reject a view at 5e-12 that fits perfectly well.
    const Vector g = cf.at(spherical(scene.cartesian()));
    for (const auto& d : cf.getLine2DDataColl()) {
        EXPECT_LT(d.getPt2DProjDistRms(), 1e-9);
        EXPECT_EQ(d.getStatus(), vis::Line2DData::Inlier) << d.getPt2DProjDistRms();
    }
    EXPECT_LT(g.length(), 1e-8);
}
