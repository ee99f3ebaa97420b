/*
 * Checks stereo triangulation with temperature compensation, first as free functions in ttool and
 * then through the CorrectTemperatureXYZ object. Head projects a known camera-0 point into
 * distorted pixel positions for both cameras, unitOf turns such positions back into undistorted
 * rays, and vis::intersect on those rays gives the reference result. The 11-entry model runs
 * through the whole set: entries 0 and 1 are the reference temperatures, 2 to 7 the drift per
 * degree of the six stereo parameters, and 8 to 10 the shift of the point per degree and per unit
 * of distance. The object tests add state to this: camera, stereo and model parameters,
 * temperatures, region origins and an on/off switch, which together decide whether correct
 * compensates.
 */
#include "correction/temperature/TempCompXYZ.h"

#include <cmath>

#include "correction/temperature/CorrectTemperatureXYZ.h"
#include "correction/temperature/ThermoKitError.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixTH.h"
#include "testing/MathTestValues.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/Intersection.h"
#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/Point3DProj.h"

using testsupport::maxAbsDiff;
using testsupport::raises;
using testsupport::vec;
using ttool::CorrectTemperatureXYZ;
using ttool::ThermoKitError;

namespace {

// A stereo head: two mildly distorted cameras 1280 x 960, camera 1 300 mm to
// the right and turned toward the scene (camera-0 to camera-1 transformation:
// it sees (150, 0, 1000) near its centre).
struct Head {
    Vector cam0 = vec({1200, 1190, 640, 480, 0, 0.03, -0.01, 0, 4e-4, -3e-4});
    Vector cam1 = vec({1210, 1205, 630, 470, 0, -0.02, 0.005, 0, -2e-4, 5e-4});
    Vector inv0 = Vector(5), inv1 = Vector(5);
    Vector tx = vec({0.01, 0.149, 0.005, -295.9, -4.98418, 49.4694});
    Head()
    {
        // The inverse parameters are derived from cam0 and cam1, so they must be recomputed if
        // those change; see needs them to put distortion onto ideal positions.
        vis::computeInvCamParams(cam0, inv0, 2000);
        vis::computeInvCamParams(cam1, inv1, 2000);
    }
    // Distorted positions of a camera-0 point, by the vision library.
    void see(const Vector& p, Vector& uv0, Vector& uv1) const
    {
        uv0 = Vector(2);
        uv1 = Vector(2);
        // The default MatrixTH is the identity, because points are given in the frame of camera 0.
        // The projection is free of lens distortion until invDisto rewrites both coordinates in
        // place.
        vis::euclidianPerspProjPoint3D(p, MatrixTH(), cam0, uv0);
        vis::invDisto(cam0, inv0, uv0[0], uv0[1]);
        // The first three entries of tx are the Euler angles and the last three the translation,
        // which is the order the model's drift entries 2 to 7 follow as well.
        const MatrixTH pose(Euler(tx[0], tx[1], tx[2]), tx(3, 3));
        vis::euclidianPerspProjPoint3D(p, pose, cam1, uv1);
        vis::invDisto(cam1, inv1, uv1[0], uv1[1]);
    }
};

// Ray of a measured pixel, as the unit-plane coordinates that vis::intersect takes. Distortion has
// to come off first, while the values are still pixels; both calls overwrite u and v, so they work
// on locals and leave uv alone.
Vector unitOf(const Vector& uv, const Vector& cam)
{
    double u = uv[0], v = uv[1];
    vis::unDisto(cam, u, v);
    vis::pixelToUnit(cam, u, v);
    return vec({u, v});
}

// Builds a model from its leading entries and leaves the rest zero, so model11({20, 22}) has
// reference temperatures but no effect. At most 11 values may be given.
Vector model11(std::initializer_list<double> values)
{
    Vector m(11, Vector::ZERO);
    int k = 0;
    for (double x : values) m[k++] = x;
    return m;
}

// Reference temperatures 20 and 22, every coefficient set.
const Vector kModel =
    model11({20, 22, 1e-4, -2e-4, 5e-5, 0.02, -0.01, 0.05, 2e-6, -1e-6, 3e-6});

}  // namespace

// The two elementary laws by themselves, with numbers small enough to work out by hand, and the
// size checks on their arguments.
TEST(TempCompXYZTest, TransformationAndPointLaws)
{
    const Vector tx = vec({0.1, 0.2, 0.3, 10, 20, 30});
    const Vector moved = ttool::rigidtx_temp_compensation(tx, 30, 25, kModel);
    // The factor 5 is 30 - 25. For k = 3 the drift is kModel[5] = 0.02, so the x translation goes
    // from 10 to 10 + 5 * 0.02 = 10.1.
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(moved[k], tx[k] + 5 * kModel[k + 2]);
    // x moves by 1000 * 1e-5 * 10.
    const Vector shifted =
        ttool::temp_xyz_correction(vec({0, 0, 1000}), 30, 20, model11({0, 0, 0, 0, 0, 0, 0, 0, 1e-5}));
    EXPECT_NEAR(shifted[0], 0.1, 1e-12);
    // The y and z coefficients are zero here, so these coordinates must come through bit for bit,
    // hence no tolerance.
    EXPECT_EQ(shifted[1], 0.0);
    EXPECT_EQ(shifted[2], 1000.0);
    // The working temperature of the pair is the mean of the two cameras: (20 + 23) / 2.
    EXPECT_EQ(ttool::stereotx_temp(20, 23), 21.5);
    EXPECT_TRUE(raises<ThermoKitError>(
        [&] { ttool::rigidtx_temp_compensation(tx, 1, 2, Vector(10)); },
        "Invalid model params vector size"));
    // The model has the right size in this call, so the stereo vector is the one thing left to
    // refuse.
    EXPECT_TRUE(raises<ThermoKitError>(
        [&] { ttool::rigidtx_temp_compensation(vec({1, 2}), 1, 2, kModel); },
        "Invalid stereo params vector size"));
}

// A zero model intersects exactly as the vision library does.
TEST(TempCompXYZTest, ZeroModelIntersectsAsTheVisionLibrary)
{
    const Head head;
    Vector uv0, uv1;
    head.see(vec({35, -20, 900}), uv0, uv1);
    // Moving one position by a pixel gives the gap a real length. Otherwise the comparison of the
    // gaps below would hold for almost any result near zero, which the final check on gap.length()
    // rules out.
    uv0[1] += 1.0;  // rays that do not quite meet
    Vector point, gap;
    ASSERT_TRUE(vis::intersect(point, unitOf(uv0, head.cam0), unitOf(uv1, head.cam1), head.tx, &gap));
    // The temperatures differ by 11 degrees, but every coefficient they multiply is zero, so the
    // match with the library is required to be exact.
    const auto result = ttool::temp_comp_intersect(uv0, uv1, head.cam0, head.cam1, head.tx, 31.0,
                                                   20.0, Vector(11, Vector::ZERO));
    ASSERT_TRUE(result.get<2>());
    EXPECT_EQ(maxAbsDiff(result.get<0>(), point), 0.0);
    EXPECT_EQ(maxAbsDiff(result.get<1>(), gap), 0.0);
    EXPECT_GT(gap.length(), 0.01);
}

// The compensated intersection is the plain intersection with the moved
// transformation, then shifted in proportion to the distance.
TEST(TempCompXYZTest, CompensatedIntersectionFollowsItsDefinition)
{
    const Head head;
    Vector uv0, uv1;
    head.see(vec({-60, 40, 1200}), uv0, uv1);
    const double T0 = 27, T1 = 29;
    // This overload takes a temperature and a reference per camera. It has to reduce them to
    // means, (27 + 29) / 2 = 28 and (20 + 22) / 2 = 21, which leaves 7 degrees of difference.
    const auto result = ttool::temp_comp_intersect(uv0, uv1, head.cam0, head.cam1, head.tx, T0, T1,
                                                   kModel[0], kModel[1], kModel);
    ASSERT_TRUE(result.get<2>());
    const double T = 28, Tref = 21;
    Vector txT = Vector().initVector(head.tx);
    for (int k = 0; k < 6; ++k) txT[k] += (T - Tref) * kModel[k + 2];
    Vector point, gap;
    ASSERT_TRUE(vis::intersect(point, unitOf(uv0, head.cam0), unitOf(uv1, head.cam1), txT, &gap));
    // The distance is that of the point found with the moved transformation, before any shift. At
    // a length of 1200 the x shift is 1200 * 2e-6 * 7 = 0.0168 mm.
    const double length = point.length();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(result.get<0>()[i], point[i] + length * kModel[8 + i] * (T - Tref), 1e-9);
    // Guards against a compensation that does nothing: the drifted transformation must carry the
    // result well away from the point that was projected.
    EXPECT_GT(maxAbsDiff(result.get<0>(), vec({-60, 40, 1200})), 1.0);
}

// The positions temp_comp_uv gives intersect, without compensation, at the
// compensated point.
TEST(TempCompXYZTest, CompensatedPositionsReprojectOntoTheCompensatedPoint)
{
    const Head head;
    for (const Vector& p : {vec({35, -20, 900}), vec({-150, 90, 1500}), vec({200, 150, 2500})}) {
        Vector uv0, uv1;
        head.see(p, uv0, uv1);
        const double T = 31, Tref = 21;
        const Vector pc = ttool::temp_comp_intersect(uv0, uv1, head.cam0, head.cam1, head.tx, T,
                                                     Tref, kModel)
                              .get<0>();
        // Works backwards from pc: the compensation is folded into the pixel positions, so a later
        // intersection with the unmodified head.tx lands on the compensated point. The inverse
        // camera parameters are needed to return to distorted pixels.
        const auto moved = ttool::temp_comp_uv(uv0, uv1, head.cam0, head.inv0, head.cam1,
                                               head.inv1, head.tx, T, Tref, kModel);
        Vector back, gap;
        ASSERT_TRUE(vis::intersect(back, unitOf(moved.get<0>(), head.cam0),
                                   unitOf(moved.get<1>(), head.cam1), head.tx, &gap));
        EXPECT_GT(maxAbsDiff(moved.get<0>(), uv0), 0.1);
        // The tolerance grows with depth, from 0.0018 at 900 to 0.005 at 2500, since the same
        // pixel error displaces a far point more.
        EXPECT_LT(maxAbsDiff(back, pc), 2e-3 * p[2] / 1000.0) << p[2];
        EXPECT_LT(gap.length(), 2e-3 * p[2] / 1000.0);
    }
}

// Compares exactly, so projection must follow the same steps as Head::see: project, then distort,
// with tx applied for camera 1.
TEST(TempCompXYZTest, ProjectionIsTheVisionLibrarysPerCamera)
{
    const Head head;
    const Vector p = vec({10, 20, 1000});
    Vector uv0, uv1;
    head.see(p, uv0, uv1);
    const auto result = ttool::projection(p, head.tx, head.cam0, head.inv0, head.cam1, head.inv1);
    EXPECT_EQ(maxAbsDiff(result.get<0>(), uv0), 0.0);
    EXPECT_EQ(maxAbsDiff(result.get<1>(), uv1), 0.0);
}

TEST(TempCompXYZTest, CorrectionObjectSetters)
{
    CorrectTemperatureXYZ c;
    const Head head;
    EXPECT_FALSE(c.isEnabled());
    EXPECT_TRUE(raises<ThermoKitError>([&] { c.setCameraParams("0", Vector(9), head.inv0); },
                                       "Invalid camera vector size"));
    EXPECT_TRUE(raises<ThermoKitError>([&] { c.setCameraParams("0", head.cam0, Vector(4)); },
                                       "Invalid inverse camera vector size"));
    EXPECT_TRUE(raises<ThermoKitError>([&] { c.setStereoParams(Vector(5)); },
                                       "Invalid stereo params vector size"));
    EXPECT_TRUE(raises<ThermoKitError>([&] { c.setModelParams(Vector(10)); },
                                       "Invalid model params vector size"));
    // Reading the model before one has been set is refused with the same message as a wrong size.
    EXPECT_TRUE(raises<ThermoKitError>([&] { c.getModelParams(); },
                                       "Invalid model params vector size"));
    // Zero cannot be set as a temperature; it is also what temperature() returns for a camera that
    // has none, as the loop below shows.
    EXPECT_TRUE(raises<ThermoKitError>([&] { c.setTemperature("0", 0.0); },
                                       "incorrect temperature : "));
    c.setCameraParams("0", head.cam0, head.inv0);
    c.setStereoParams(head.tx);
    // Camera 1 is still missing. The loop completes the set without a model, so a model is not
    // part of this condition.
    EXPECT_FALSE(c.areParamsDefined());
    // Every id other than "0" is camera 1.
    for (const char* id : {"1", "right", ""}) {
        // The copy brings camera 0 and the stereo parameters along. If an id were taken for camera
        // 0, camera 1 would stay undefined and the check would fail.
        CorrectTemperatureXYZ d(c);
        d.setCameraParams(id, head.cam1, head.inv1);
        EXPECT_TRUE(d.areParamsDefined()) << id;
        d.setTemperature(id, 25.0);
        EXPECT_EQ(d.temperature("1"), 25.0) << id;
        EXPECT_EQ(d.temperature("0"), 0.0) << id;
    }
    c.setModelParams(kModel);
    EXPECT_EQ(c.getModelParams()[1], 22.0);
}

// correct: compensated only when switched on with a model and both camera
// temperatures; positions in region coordinates.
TEST(TempCompXYZTest, CorrectionObjectTriangulates)
{
    const Head head;
    CorrectTemperatureXYZ c;
    Vector uv0, uv1, point(3), gap(3);
    head.see(vec({35, -20, 900}), uv0, uv1);
    // Without camera and stereo parameters there is nothing to triangulate with, and correct
    // reports this by returning false.
    EXPECT_FALSE(c.correct(uv0, uv1, point, gap));
    c.setCameraParams("0", head.cam0, head.inv0);
    c.setCameraParams("1", head.cam1, head.inv1);
    c.setStereoParams(head.tx);
    c.setModelParams(kModel);
    c.enable(true);
    c.setROIOrigin("0", 100, 40);
    c.setROIOrigin("1", 60, 20);
    const Vector full0 = Vector().initVector(uv0), full1 = Vector().initVector(uv1);
    // Region coordinates are full-image coordinates minus the region origin. The library calls
    // below use the full ones, while correct receives and returns the region ones.
    Vector r0 = full0 - vec({100, 40}), r1 = full1 - vec({60, 20});

    // No temperatures yet: the plain intersection, positions unchanged.
    Vector plain, plainGap;
    ASSERT_TRUE(vis::intersect(plain, unitOf(full0, head.cam0), unitOf(full1, head.cam1), head.tx,
                               &plainGap));
    Vector a0 = Vector().initVector(r0), a1 = Vector().initVector(r1);
    ASSERT_TRUE(c.correct(a0, a1, point, gap));
    EXPECT_LT(maxAbsDiff(point, plain), 1e-9);
    EXPECT_LT(maxAbsDiff(a0, r0), 1e-12);

    c.setTemperature("0", 30);
    ASSERT_TRUE(c.correct(a0, a1, point, gap));
    EXPECT_LT(maxAbsDiff(point, plain), 1e-9);  // camera 1 still has none
    c.setTemperature("1", 32);
    // Now both temperatures are known and a0 and a1 are overwritten with compensated positions.
    // They still equalled r0 and r1 before this call, so the expected values can be computed from
    // full0 and full1.
    ASSERT_TRUE(c.correct(a0, a1, point, gap));
    const auto expected = ttool::temp_comp_intersect(full0, full1, head.cam0, head.cam1, head.tx,
                                                     30, 32, 20, 22, kModel);
    EXPECT_LT(maxAbsDiff(point, expected.get<0>()), 1e-9);
    const auto moved = ttool::temp_comp_uv(full0, full1, head.cam0, head.inv0, head.cam1,
                                           head.inv1, head.tx, 30, 32, 20, 22, kModel);
    EXPECT_LT(maxAbsDiff(a0, moved.get<0>() - vec({100, 40})), 1e-9);
    EXPECT_LT(maxAbsDiff(a1, moved.get<1>() - vec({60, 20})), 1e-9);

    // Temperatures whose mean is the references' mean, or a model of zeros
    // but the references: no effect.
    for (const auto& [t0, t1, m] : {std::make_tuple(19.0, 23.0, kModel),
                                    std::make_tuple(30.0, 32.0, model11({20, 22}))}) {
        c.setModelParams(m);
        c.setTemperature("0", t0);
        c.setTemperature("1", t1);
        // Each round starts from the original positions, because correct writes its output into
        // its arguments.
        Vector b0 = Vector().initVector(r0), b1 = Vector().initVector(r1);
        ASSERT_TRUE(c.correct(b0, b1, point, gap));
        EXPECT_LT(maxAbsDiff(point, plain), 1e-9);
        EXPECT_LT(maxAbsDiff(b0, r0), 1e-9);
        EXPECT_LT(maxAbsDiff(b1, r1), 1e-9);
    }
    // The temperatures 30 and 32 remain set and kModel is back, so the switch alone now holds the
    // compensation off.
    c.enable(false);
    c.setModelParams(kModel);
    Vector b0 = Vector().initVector(r0), b1 = Vector().initVector(r1);
    ASSERT_TRUE(c.correct(b0, b1, point, gap));
    EXPECT_LT(maxAbsDiff(point, plain), 1e-9);
}

// Parallel rays: false, point and gap untouched, positions back as they came.
TEST(TempCompXYZTest, ParallelRaysAreNotTriangulated)
{
    CorrectTemperatureXYZ c;
    const Vector pinhole = vec({1000, 1000, 640, 480, 0, 0, 0, 0, 0, 0});
    c.setCameraParams("0", pinhole, Vector(5));
    c.setCameraParams("1", pinhole, Vector(5));
    // Identical cameras with no rotation between them, 100 apart along x: the same pixel in both
    // gives the same direction, so the rays do not meet.
    c.setStereoParams(vec({0, 0, 0, -100, 0, 0}));
    c.setROIOrigin("0", 10.1, 20.3);
    c.setROIOrigin("1", 10.1, 20.3);
    // Covers the plain and the compensating path. The model has zero drift, so the 5 degrees of
    // difference leave the rays parallel.
    for (const bool on : {false, true}) {
        c.enable(on);
        c.setModelParams(model11({20, 20}));
        c.setTemperature("0", 25);
        c.setTemperature("1", 25);
        Vector uv0 = vec({700, 500}), uv1 = vec({700, 500}), point = vec({1, 2, 3}),
               gap = vec({4, 5, 6});
        EXPECT_FALSE(c.correct(uv0, uv1, point, gap));
        EXPECT_EQ(maxAbsDiff(point, vec({1, 2, 3})), 0.0);
        EXPECT_EQ(maxAbsDiff(gap, vec({4, 5, 6})), 0.0);
        // The region origin is added and taken off again, and 10.1 and 20.3 have no exact binary
        // form, so a rounding error is allowed here, unlike for point and gap.
        EXPECT_LT(maxAbsDiff(uv0, vec({700, 500})), 1e-12);
        EXPECT_LT(maxAbsDiff(uv1, vec({700, 500})), 1e-12);
    }
}
