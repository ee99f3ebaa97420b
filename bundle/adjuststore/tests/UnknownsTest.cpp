// Cameras, 3D points and transformations: construction, block access,
// matrices and the temperature model.
#include <cmath>
#include <optional>

#include "bundle/adjuststore/tests/TestSupport.h"
#include "library/processing/math/MatrixTH.h"

using bdltest::expectError;
using bdltest::mat;
using bdltest::vec;

// A camera keeps 20 values in two blocks of 10, one per light mode: 0 to 9 for the first, 10 to 19
// for the second. A new one estimates just the first block.
TEST(Camera, NewCamera)
{
    bdl::Camera cam;
    EXPECT_TRUE(cam.getParams() == Vector(20, Vector::ZERO));
    EXPECT_TRUE(cam.getCovMatrix() == Matrix(20, 20, Matrix::IDENTITY));
    std::vector<bool> flags(20, false);
    for (int i = 0; i < 10; ++i) flags[i] = true;
    EXPECT_EQ(cam.getEstimFlags(), flags);
    EXPECT_EQ(cam.getNbEstimParams(), 10u);
    EXPECT_EQ(cam.getRigidTx(), nullptr);
    EXPECT_TRUE(cam.getSensorId().empty());
    EXPECT_TRUE(cam.getBoolAnaDer());
    EXPECT_EQ(cam.getFlags(), std::vector<bool>{true});

    // Choosing a light mode replaces the selection instead of adding to it: the count stays at 10,
    // where both blocks together would give 20.
    cam.setEstimFlags(vis::SecondLightMode);
    for (int i = 0; i < 20; ++i) flags[i] = i >= 10;
    EXPECT_EQ(cam.getEstimFlags(), flags);
    EXPECT_EQ(cam.getNbEstimParams(), 10u);
}

TEST(Camera, BlocksPerLightModeAndCalibrationMatrix)
{
    bdl::Camera cam;
    // The first four values land in K at (0,0), (1,1), (0,2) and (1,2). The fifth, 0.5, does not
    // enter the matrix; it is found at index 10 + 4 = 14 of the full vector.
    cam.setParams(vis::SecondLightMode, vec({800, 810, 320, 240, 0.5, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(cam.getKMatrix(vis::SecondLightMode) ==
                mat(3, 3, {800, 0, 320, 0, 810, 240, 0, 0, 1}));
    EXPECT_TRUE(cam.getKMatrix(vis::FirstLightMode) == mat(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(cam.getParams()[14], 0.5);
    EXPECT_TRUE(cam.getParams(vis::FirstLightMode) == Vector(10, Vector::ZERO));
    expectError([&] { cam.setParams(vis::FirstLightMode, vec({1, 2})); }, "Invalid vector size");
    EXPECT_THROW(cam.getParams(static_cast<vis::LightMode>(2)), MathError);
    EXPECT_THROW(cam.setParams(static_cast<vis::LightMode>(2), Vector(10)), MathError);
    EXPECT_EQ(cam.getParams()[10], 800.0);
}

TEST(Point3D, NewPoint)
{
    // Points are homogeneous: the fourth coordinate starts at 1 and stays out of the estimation,
    // hence 3 estimated values out of 4.
    bdl::Point3D p;
    EXPECT_TRUE(p.getParams() == vec({0, 0, 0, 1}));
    EXPECT_EQ(p.getEstimFlags(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(p.getNbEstimParams(), 3u);
    EXPECT_EQ(p.getFlags(), std::vector<bool>{true});
    EXPECT_TRUE(p.getCovMatrix() == Matrix(4, 4, Matrix::IDENTITY));
}

TEST(RigidTx, NewRigidTransformation)
{
    bdl::RigidTx r;
    Vector expected(24, Vector::ZERO);
    // Six base values come first, then a triple of coefficients for each. The last of a triple
    // starts at 1, at index 6 + 3k + 2, which gives 8, 11 and so on up to 23.
    for (int i : {8, 11, 14, 17, 20, 23}) expected[i] = 1.0;
    EXPECT_TRUE(r.getParams() == expected);
    std::vector<bool> flags(24, false);
    for (int i = 0; i < 6; ++i) flags[i] = true;
    EXPECT_EQ(r.getEstimFlags(), flags);
    for (double t : {0.0, 3.5, -10.0})
        EXPECT_TRUE(r.getMatrixTH(t) == Matrix(4, 4, Matrix::IDENTITY));
    EXPECT_TRUE(r.getParams(bdl::RigidTx::TemperatureParams) ==
                vec({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    // An unknown mode yields an empty vector here, whereas Camera throws a MathError for an
    // unknown light mode.
    EXPECT_EQ(r.getParams(static_cast<bdl::RigidTx::EstimMode>(2)).size(), 0u);
}

TEST(RigidTx, ModesOfValuesAndEstimation)
{
    bdl::RigidTx r;
    r.setEstimFlags(bdl::RigidTx::TemperatureParams);
    std::vector<bool> flags(24, true);
    for (int i = 0; i < 6; ++i) flags[i] = false;
    EXPECT_EQ(r.getEstimFlags(), flags);
    // An unknown mode is not refused either: it clears the whole selection.
    r.setEstimFlags(static_cast<bdl::RigidTx::EstimMode>(7));
    EXPECT_EQ(r.getNbEstimParams(), 0u);

    expectError([&] { r.setParams(bdl::RigidTx::RigidParams, Vector(5)); }, "Invalid Vector size");
    expectError([&] { r.setParams(bdl::RigidTx::TemperatureParams, Vector(6)); },
                "Invalid Vector size");
    // Base Tx = 10, coefficients (0, 0.01, 1): effective 10.2 at offset 2.
    r.setParams(bdl::RigidTx::RigidParams, vec({0, 0, 0, 10, 0, 0}));
    // Starting from the current coefficients keeps the other five triples neutral. Indices 9 to 11
    // belong to base value 3, since 3 * 3 = 9, and the factor at offset 2 is 0.01 * 2 + 1 = 1.02.
    Vector c = r.getParams(bdl::RigidTx::TemperatureParams);
    c[9] = 0.0;
    c[10] = 0.01;
    c[11] = 1.0;
    r.setParams(bdl::RigidTx::TemperatureParams, c);
    EXPECT_DOUBLE_EQ(r.getMatrixTH(2.0)[0][3], 10.2);
    EXPECT_EQ(r.getMatrixTH()[0][3], 10.0);  // the stored matrix holds the base values
}

TEST(Transformation, ValuesAndMatrixStayInStep)
{
    bdl::SensorTx s;
    // The first value is a rotation about z. In floating point cos(M_PI / 2) is about 6e-17
    // instead of 0, hence the tolerance below.
    s.setParams(vec({M_PI / 2, 0, 0, 1, 2, 3}));
    bdltest::expectNear(s.getMatrixTH(),
                        mat(4, 4, {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}), 1e-15, "M");
    bdl::FrameTx f;
    f.setMatrixTH(s.getMatrixTH());
    bdltest::expectNear(bdltest::mat(1, 6,
                                     {f.getParams()[0], f.getParams()[1], f.getParams()[2],
                                      f.getParams()[3], f.getParams()[4], f.getParams()[5]}),
                        mat(1, 6, {M_PI / 2, 0, 0, 1, 2, 3}), 1e-15, "values");
    EXPECT_TRUE(f.getMatrixTH() == s.getMatrixTH());

    // setMatrixTH on a rigid transformation keeps the temperature coefficients.
    bdl::RigidTx r;
    Vector c(18, Vector::ZERO);
    // Distinct values, so that a coefficient overwritten or moved by setMatrixTH would show.
    for (int i = 0; i < 18; ++i) c[i] = 0.1 * i;
    r.setParams(bdl::RigidTx::TemperatureParams, c);
    r.setMatrixTH(s.getMatrixTH());
    EXPECT_TRUE(r.getParams(bdl::RigidTx::TemperatureParams) == c);
    expectError([&] { s.setParams(Vector(24)); }, "Invalid vector size");
}

TEST(SensorTx, TemperatureOffset)
{
    bdl::SensorTx s;
    EXPECT_EQ(s.getNbFlags(), 2u);
    EXPECT_FALSE(s.getBoolInitDeltaT());
    expectError([&] { s.getDeltaT(); }, "Set deltaT before use");
    // Zero is a valid offset: a separate flag, not the value, tells whether one has been set.
    s.setDeltaT(0.0);
    EXPECT_TRUE(s.getBoolInitDeltaT());
    EXPECT_EQ(s.getDeltaT(), 0.0);
}

TEST(FrameTx, RigidAtOffsetAndUpdate)
{
    bdltest::Bundle b;
    bdl::FrameTx* f1 = b.frames[2];  // pose P2 (offset 1.5), camera 0
    bdltest::expectNear(f1->getRigidTH(), b.rigid[0]->getMatrixTH(1.5), 0, "rigid at offset");
    // The order of the product matters: the pose applies first, then the rigid transformation at
    // the pose's offset.
    bdltest::expectNear(f1->getMatrixTH(), b.rigid[0]->getMatrixTH(1.5) * b.pose[1]->getMatrixTH(),
                        1e-12, "frame");
    bdl::FrameTx* f0 = b.frames[0];  // pose P1, no offset
    EXPECT_TRUE(f0->getRigidTH() == b.rigid[0]->getMatrixTH());
    // Without a copy: the rigid's own matrix, or the one at the offset.
    std::optional<MatrixTH> shifted;
    // Addresses are compared, not values: without an offset the caller's optional stays unused.
    EXPECT_EQ(&f0->rigidTH(shifted), &b.rigid[0]->getMatrixTH());
    EXPECT_FALSE(shifted.has_value());
    // With an offset the matrix is built inside the caller's optional and the reference points
    // into it, so the optional must outlive the reference.
    const MatrixTH& atOffset = f1->rigidTH(shifted);
    ASSERT_TRUE(shifted.has_value());
    EXPECT_EQ(&atOffset, &*shifted);
    bdltest::expectNear(atOffset, b.rigid[0]->getMatrixTH(1.5), 0, "rigid at offset, no copy");

    // Parameters follow a changed pose only through updateParams.
    const Vector before = Vector().initVector(f0->getParams());
    b.pose[0]->setParams(vec({0, 0, 0, 0, 0, 100}));
    EXPECT_TRUE(f0->getParams() == before);
    f0->updateParams();
    bdltest::expectNear(f0->getMatrixTH(), b.rigid[0]->getMatrixTH() * b.pose[0]->getMatrixTH(),
                        1e-12, "updated");

    bdl::FrameTx lone;
    // With both links missing, the message shows which one is tested first: the sensor in
    // getRigidTH, the rigid transformation in updateParams.
    expectError([&] { lone.getRigidTH(); }, "Invalid link from FrameTx to SensorTx");
    expectError([&] { lone.updateParams(); }, "Invalid rigidTx link");
    lone.setSensorTx(b.pose[0]);
    expectError([&] { lone.getRigidTH(); }, "Invalid link from FrameTx to RigidTx");
    lone.setRigidTx(b.rigid[0]);
    // The rigid link is set by now, so updateParams gets past its first test and reaches the one
    // on the sensor link.
    lone.setSensorTx(nullptr);
    expectError([&] { lone.updateParams(); }, "Invalid sensorTx link");
    expectError([&] { lone.getIdentity(); }, "Invalid link from FrameTx to Camera");

    // Linked to the camera's rigid transformation even without its own link.
    bdl::FrameTx viaCamera;
    viaCamera.setCamera(b.cam[1]);
    EXPECT_TRUE(viaCamera.isLinkedTo(b.rigid[1]));
    EXPECT_FALSE(viaCamera.isLinkedTo(b.rigid[0]));
}
