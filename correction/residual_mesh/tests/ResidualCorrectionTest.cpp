#include "correction/residual_mesh/ResidualCorrection.h"

#include <cmath>

#include "correction/residual_mesh/MeshInterpolator.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/WarpMeshError.h"
#include "testing/MeshTestValues.h"

using rc::BilinearMeshInterpolator;
using rc::RegularMesh;
using rc::ResidualCorrection;
using testsupport::fieldMesh;
using testsupport::raises;

namespace {

// A 3 x 3 mesh over 640 x 480 whose cell (0, 0) has the corner residuals
// 0, 1, 2, 3 and every other node residual 0.
std::shared_ptr<RegularMesh> cornerMesh()
{
    auto mesh = fieldMesh(640, 480, 3, 3, [](double, double) { return 0.0; });
    mesh->setNodeResidual(0, 1, 1.0f, rc::Significant, {}, false);
    mesh->setNodeResidual(1, 0, 2.0f, rc::Significant, {}, false);
    mesh->setNodeResidual(1, 1, 3.0f, rc::Significant, {}, false);
    return mesh;
}

// A global bilinear field with values exact in single precision at the nodes
// and exact in double precision at the probes.
double bilinearField(double u, double v)
{
    return 0.25 + u / 1024.0 - v / 2048.0 + u * v / 1048576.0;
}

// A smooth field of a few tenths of a pixel and the exact inverse of the
// correction it makes: p + F(p) = q solved for p by fixed-point iteration.
double smoothU(double u, double v)
{
    return 0.4 * std::sin(u / 300.0) + 0.2 * std::cos(v / 250.0);
}
double smoothV(double u, double v)
{
    return -0.3 * std::cos(u / 350.0) + 0.25 * std::sin(v / 200.0 + 0.5);
}
void solveInverse(double qu, double qv, double& pu, double& pv)
{
    pu = qu;
    pv = qv;
    for (int k = 0; k < 60; ++k) {
        pu = qu - smoothU(pu, pv);
        pv = qv - smoothV(pu, pv);
    }
}

}  // namespace

TEST(ResidualCorrectionTest, ForwardLookupInterpolatesTheCell)
{
    auto mesh = cornerMesh();
    const BilinearMeshInterpolator interpolator(*mesh);
    struct Case {
        double u, v, expected;
    };
    for (const Case c : {Case{160, 120, 1.5}, Case{0, 0, 0.0}, Case{320, 0, 1.0}, Case{0, 240, 2.0},
                         Case{80, 60, 0.25 * 0.75 * 1 + 0.25 * 0.75 * 2 + 0.0625 * 3}}) {
        double out = -1.0;
        EXPECT_TRUE(interpolator.getResidualValue(c.u, c.v, out));
        EXPECT_DOUBLE_EQ(out, c.expected) << c.u << ", " << c.v;
    }
}

// Nodes sampled from a global bilinear field reproduce it everywhere in the
// image, forward and inverse.
TEST(ResidualCorrectionTest, GlobalBilinearFieldIsReproducedExactly)
{
    auto mesh = fieldMesh(640, 480, 5, 5, bilinearField, bilinearField);
    const BilinearMeshInterpolator interpolator(*mesh);
    for (double u = 0.0; u < 640.0; u += 12.5)
        for (double v = 0.0; v < 480.0; v += 7.25) {
            double forward = 0.0, inverse = 0.0;
            ASSERT_TRUE(interpolator.getResidualValue(u, v, forward));
            ASSERT_TRUE(interpolator.getInvResidualValue(u, v, inverse));
            EXPECT_NEAR(forward, bilinearField(u, v), 1e-12) << u << ", " << v;
            EXPECT_NEAR(inverse, bilinearField(u, v), 1e-12) << u << ", " << v;
        }
}

TEST(ResidualCorrectionTest, NonSignificantCornerRefusesTheCell)
{
    auto mesh = cornerMesh();
    mesh->setNodeResidual(0, 0, 3.0f, rc::InfThreshold, {}, false);
    const BilinearMeshInterpolator interpolator(*mesh);
    double out = 5.0;
    EXPECT_FALSE(interpolator.getResidualValue(100, 100, out));
    EXPECT_EQ(out, 0.0);
    EXPECT_TRUE(interpolator.getResidualValue(400, 300, out));
}

// Off the grid: before it the parameter leaves [0, 1]; on or beyond the last
// node the validity test reaches past the grid.
TEST(ResidualCorrectionTest, LookupsOffTheGridRaise)
{
    auto mesh = cornerMesh();
    const BilinearMeshInterpolator interpolator(*mesh);
    double out = 0.0;
    struct Case {
        double u, v;
        const char* message;
    };
    for (const Case c : {Case{-1, 10, "U is not between 0 et 1!"},
                         Case{10, -1, "V is not between 0 et 1!"},
                         Case{std::nan(""), 10, "U is not between 0 et 1!"},
                         Case{640, 10, " Index Col is not corrrect!"},
                         Case{10, 480, " Index Row is not corrrect!"}})
        EXPECT_TRUE(raises<WarpMeshError>(
            [&] { interpolator.getResidualValue(c.u, c.v, out); }, c.message))
            << c.u << ", " << c.v;
}

// The inverse lookup refuses the bands of the margin width just before and
// beyond the image; further out it behaves as the forward lookup.
TEST(ResidualCorrectionTest, InverseLookupRefusesTheMarginBands)
{
    auto mesh = fieldMesh(640, 480, 3, 3, [](double, double) { return 0.0; },
                          [](double, double) { return 1.0; });
    BilinearMeshInterpolator interpolator(*mesh);
    struct Case {
        double u, v;
        bool refused;
    };
    for (const Case c : {Case{-5, 10, true}, Case{10, -9.5, true}, Case{645, 10, true},
                         Case{10, 489, true}, Case{0, 10, false}, Case{10, 0, false}}) {
        double out = 7.0;
        if (c.refused) {
            EXPECT_FALSE(interpolator.getInvResidualValue(c.u, c.v, out)) << c.u << ", " << c.v;
            EXPECT_EQ(out, 0.0);
        } else {
            EXPECT_TRUE(interpolator.getInvResidualValue(c.u, c.v, out)) << c.u << ", " << c.v;
            EXPECT_EQ(out, 1.0);
        }
    }
    double out = 0.0;
    EXPECT_TRUE(raises<WarpMeshError>([&] { interpolator.getInvResidualValue(-15, 10, out); },
                                      "U is not between 0 et 1!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { interpolator.getInvResidualValue(-10, 10, out); },
                                      "U is not between 0 et 1!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { interpolator.getInvResidualValue(650, 10, out); },
                                      " Index Col is not corrrect!"));
    interpolator.setOffsetImageSize(20);
    EXPECT_FALSE(interpolator.getInvResidualValue(-15, 10, out));
    const BilinearMeshInterpolator copy(interpolator);
    EXPECT_FALSE(copy.getInvResidualValue(-15, 10, out));
    EXPECT_EQ(&copy.getMesh(), mesh.get());
}

// With inverse nodes from the exact inverse of a smooth field, removing an
// added correction gives the position back.
TEST(ResidualCorrectionTest, AddThenRemoveGivesThePositionBack)
{
    const auto inverseU = [](double qu, double qv) {
        double pu, pv;
        solveInverse(qu, qv, pu, pv);
        return -smoothU(pu, pv);
    };
    const auto inverseV = [](double qu, double qv) {
        double pu, pv;
        solveInverse(qu, qv, pu, pv);
        return -smoothV(pu, pv);
    };
    auto meshU = fieldMesh(640, 480, 33, 25, smoothU, inverseU);
    auto meshV = fieldMesh(640, 480, 33, 25, smoothV, inverseV);
    double worst = 0.0, largestShift = 0.0;
    for (double u = 3.0; u < 630.0; u += 9.7)
        for (double v = 3.0; v < 470.0; v += 8.3) {
            double cu = u - 100.0, cv = v - 50.0;
            ASSERT_TRUE(rc::addCorrection(cu, cv, *meshU, *meshV, 100.0, 50.0));
            largestShift = std::max(largestShift, std::hypot(cu + 100.0 - u, cv + 50.0 - v));
            ASSERT_TRUE(rc::removeCorrection(cu, cv, *meshU, *meshV, 100.0, 50.0));
            worst = std::max(worst, std::hypot(cu + 100.0 - u, cv + 50.0 - v));
        }
    EXPECT_GT(largestShift, 0.5);
    EXPECT_LT(worst, 1e-3);
}

TEST(ResidualCorrectionTest, RemoveCorrectionInTheMarginBandKeepsThePosition)
{
    auto mesh = fieldMesh(640, 480, 3, 3, [](double, double) { return 0.0; },
                          [](double, double) { return 1.0; });
    double u = -5.0, v = 100.0;
    EXPECT_FALSE(rc::removeCorrection(u, v, *mesh, *mesh, 0.0, 0.0));
    EXPECT_EQ(u, -5.0);
    EXPECT_EQ(v, 100.0);
    u = -15.0;
    EXPECT_TRUE(raises<WarpMeshError>([&] { rc::removeCorrection(u, v, *mesh, *mesh, 0.0, 0.0); },
                                      "U is not between 0 et 1!"));
}

TEST(ResidualCorrectionTest, CorrectsOnlyWhenDefinedAndOn)
{
    auto meshU = cornerMesh();
    auto meshV = fieldMesh(640, 480, 3, 3, [](double, double) { return -0.5; });
    ResidualCorrection correction;
    EXPECT_FALSE(correction.isEnabled());
    EXPECT_FALSE(correction.areParamsDefined());
    double u = 160.0, v = 120.0, du = 9.0, dv = 9.0;
    correction.enable(true);
    EXPECT_FALSE(correction.correct(u, v, 42.0));
    EXPECT_FALSE(correction.getCorrectionValue(u, v, du, dv));
    EXPECT_EQ(du, 9.0);
    EXPECT_TRUE(correction.setParams(meshU, meshV));
    correction.enable(false);
    EXPECT_FALSE(correction.correct(u, v, 42.0));
    EXPECT_EQ(u, 160.0);
    correction.enable(true);
    EXPECT_TRUE(correction.correct(u, v, 42.0));
    EXPECT_DOUBLE_EQ(u, 161.5);
    EXPECT_DOUBLE_EQ(v, 119.5);
    EXPECT_TRUE(correction.getCorrectionValue(160.0, 120.0, du, dv));
    EXPECT_DOUBLE_EQ(du, 1.5);
    EXPECT_DOUBLE_EQ(dv, -0.5);
    correction.cleanParams();
    EXPECT_FALSE(correction.areParamsDefined());
    EXPECT_FALSE(correction.correct(u, v, 0.0));
    EXPECT_DOUBLE_EQ(u, 161.5);
}

// The region origin moves the lookup, not the position.
TEST(ResidualCorrectionTest, RegionOriginMovesTheLookup)
{
    auto meshU = fieldMesh(640, 480, 5, 5, bilinearField);
    auto meshV = fieldMesh(640, 480, 5, 5, [](double u, double v) { return -bilinearField(v, u); });
    ResidualCorrection correction;
    correction.setParams(meshU, meshV);
    correction.enable(true);
    correction.setROIOrigin(100.0, 50.0);
    double u = 10.0, v = 10.0;
    EXPECT_TRUE(correction.correct(u, v, 0.0));
    EXPECT_NEAR(u, 10.0 + bilinearField(110.0, 60.0), 1e-12);
    EXPECT_NEAR(v, 10.0 - bilinearField(60.0, 110.0), 1e-12);
}

// One axis refused: only the other is corrected, and the result is false. A
// position off the image is refused the same way, not raised.
TEST(ResidualCorrectionTest, RefusedAxisLeavesTheOtherCorrected)
{
    auto meshU = cornerMesh();
    meshU->setNodeResidual(0, 0, 0.0f, rc::NoSignificant, {}, false);
    auto meshV = fieldMesh(640, 480, 3, 3, [](double, double) { return -0.5; });
    ResidualCorrection correction;
    correction.setParams(meshU, meshV);
    correction.enable(true);
    double u = 100.0, v = 100.0;
    EXPECT_FALSE(correction.correct(u, v, 0.0));
    EXPECT_EQ(u, 100.0);
    EXPECT_EQ(v, 99.5);

    auto flatU = fieldMesh(640, 480, 3, 3, [](double, double) { return 0.25; });
    correction.setParams(flatU, meshV);
    struct Case {
        double u, v;
        double du, dv;
    };
    // Off the image in u, in v, at the far border (exclusive) and NaN.
    for (const Case c : {Case{-1.0, 10.0, 0.0, 0.0}, Case{10.0, -0.5, 0.0, 0.0},
                         Case{640.0, 10.0, 0.0, 0.0}, Case{10.0, 480.0, 0.0, 0.0}}) {
        double cu = c.u, cv = c.v;
        EXPECT_FALSE(correction.correct(cu, cv, 0.0)) << c.u << ", " << c.v;
        EXPECT_EQ(cu, c.u);
        EXPECT_EQ(cv, c.v);
        double du = 1.0, dv = 1.0;
        EXPECT_FALSE(correction.getCorrectionValue(c.u, c.v, du, dv));
        EXPECT_EQ(du, 0.0);
        EXPECT_EQ(dv, 0.0);
    }
    double nu = std::nan(""), nv = 10.0;
    EXPECT_FALSE(correction.correct(nu, nv, 0.0));
    // The last pixel inside is corrected.
    double lu = 639.5, lv = 479.5;
    EXPECT_TRUE(correction.correct(lu, lv, 0.0));
    EXPECT_DOUBLE_EQ(lu, 639.75);
    EXPECT_DOUBLE_EQ(lv, 479.0);
}

TEST(ResidualCorrectionTest, SetParamsNeedsBothMeshes)
{
    auto mesh = cornerMesh();
    std::shared_ptr<RegularMesh> none;
    ResidualCorrection correction;
    EXPECT_FALSE(correction.setParams(mesh, none));
    EXPECT_FALSE(correction.areParamsDefined());
    EXPECT_FALSE(correction.setParams(none, mesh));
    EXPECT_TRUE(correction.setParams(mesh, mesh));
    EXPECT_FALSE(correction.setParams(none, none));
    EXPECT_FALSE(correction.areParamsDefined());
}

TEST(ResidualCorrectionTest, SetParamsFromFiles)
{
    testsupport::TempDir dir;
    testsupport::LogCapture log("WarpMesh");
    auto meshU = cornerMesh();
    auto meshV = fieldMesh(640, 480, 3, 3, [](double, double) { return -0.5; });
    meshU->save(dir / "u.rm");
    meshV->save(dir / "v.rm");
    ResidualCorrection correction;
    correction.enable(true);
    EXPECT_TRUE(correction.setParams(dir / "u.rm", dir / "v.rm"));
    double u = 160.0, v = 120.0;
    EXPECT_TRUE(correction.correct(u, v, 0.0));
    EXPECT_DOUBLE_EQ(u, 161.5);
    EXPECT_DOUBLE_EQ(v, 119.5);

    EXPECT_FALSE(correction.setParams(dir / "u.rm", dir / "none.rm"));
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL,
                        "Cannot set Residuals for " + (dir / "u.rm") + " and " + (dir / "none.rm")));
    EXPECT_FALSE(correction.areParamsDefined());

    testsupport::writeFile(dir / "bad.rm", "not a mesh");
    EXPECT_FALSE(correction.setParams(dir / "u.rm", dir / "bad.rm"));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "Incorrect Residual files for " + (dir / "u.rm") + " and " + (dir / "bad.rm")));
    EXPECT_FALSE(correction.correct(u, v, 0.0));
    // The meshes read before stay in use once defined again.
    EXPECT_TRUE(correction.setParams(dir / "v.rm", dir / "u.rm"));
    u = 160.0;
    v = 120.0;
    EXPECT_TRUE(correction.correct(u, v, 0.0));
    EXPECT_DOUBLE_EQ(u, 159.5);
    EXPECT_DOUBLE_EQ(v, 121.5);
}

TEST(ResidualCorrectionTest, CameraIdentifiersAndDirections)
{
    const auto zero = [](double, double) { return 0.0; };
    ResidualCorrection correction;
    EXPECT_TRUE(raises<WarpMeshError>([&] { correction.checkCamGuids(1, 2); },
                                      "Cannot checkCamGuids while Params are not defined"));
    struct Case {
        rc::MeshDirection dirU, dirV;
        std::uint32_t lowU, highU, lowV, highV;
        const char* failure;  // null: accepted
    };
    const Case cases[] = {
        {rc::UMeshDirection, rc::VMeshDirection, 7, 9, 7, 9, nullptr},
        {rc::VMeshDirection, rc::VMeshDirection, 7, 9, 7, 9, "Bad U mesh direction"},
        {rc::UMeshDirection, rc::VMeshDirection, 7, 8, 7, 9, "Bad U GUID High"},
        {rc::UMeshDirection, rc::VMeshDirection, 6, 9, 7, 9, "Bad U GUID Low"},
        {rc::UMeshDirection, rc::UMeshDirection, 7, 9, 7, 9, "Bad V mesh direction"},
        {rc::UMeshDirection, rc::VMeshDirection, 7, 9, 7, 8, "Bad V GUID High"},
        {rc::UMeshDirection, rc::VMeshDirection, 7, 9, 6, 9, "Bad V GUID Low"},
        {rc::UMeshDirection, rc::VMeshDirection, 9, 7, 9, 7, "Bad U GUID High"},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log("WarpMesh");
        auto u = fieldMesh(640, 480, 3, 3, zero, {}, c.dirU, c.lowU, c.highU);
        auto v = fieldMesh(640, 480, 3, 3, zero, {}, c.dirV, c.lowV, c.highV);
        correction.setParams(u, v);
        EXPECT_EQ(correction.checkCamGuids(7, 9), c.failure == nullptr);
        if (c.failure) {
            EXPECT_TRUE(log.contains(c.failure)) << c.failure;
        }
    }
}
