// Analytic Jacobian blocks against central differences of the residuals,
// for every kind of unknown, both light modes, with and without a
// temperature offset.
#include <cmath>
#include <functional>

#include "bundle/adjuststore/tests/TestSupport.h"
#include "library/processing/math/MatrixTH.h"

using bdltest::Bundle;
using bdltest::expectError;
using bdltest::vec;

namespace {

// Sets the static switches shared by the whole process for the lifetime of one object. The
// destructor turns them on rather than restoring earlier values, so nesting two of these would not
// bring back the outer setting. Going through a destructor also covers a test that is left early.
struct Switches {
    // All analytic switches on (the default) or all off.
    explicit Switches(bool analytic)
    {
        bdl::Point3D::s_bAnaDer = bdl::Camera::s_bAnaDer = bdl::RigidTx::s_bAnaDer = analytic;
        bdl::SensorTx::s_bAnaDer = bdl::FrameTx::s_bAnaDer = analytic;
    }
    ~Switches()
    {
        bdl::Point3D::s_bAnaDer = bdl::Camera::s_bAnaDer = bdl::RigidTx::s_bAnaDer = true;
        bdl::SensorTx::s_bAnaDer = bdl::FrameTx::s_bAnaDer = true;
    }
};

// Computes the block of one observation for one unknown, with a row per residual and a column per
// estimated parameter. The flags must be set before the call because they fix the width.
Matrix block(const bdl::VariableSet& set, const bdl::Model& model)
{
    Matrix j(model.getNbParams(), set.getNbEstimParams(), Matrix::ZERO);
    set.getJacBloc(&model, j);
    return j;
}

struct Case {
    const char* name;
    // Chooses the unknown of an observation and sets its estimation flags.
    std::function<bdl::VariableSet*(Bundle&, bdl::ObsPoint3D&)> pick;
    bool updateFrames;  // the unknown reaches the residual through frames
    // Forward differences with relative steps: a coefficient of 1e-4 gets a
    // step of 1e-12, below the resolution of residuals of some hundred
    // pixels, so the temperature case is left out of the numeric check.
    bool numericComparable;
};

const Case cases[] = {
    {"Point3D",
     [](Bundle&, bdl::ObsPoint3D& o) {
         return const_cast<bdl::VariableSet*>(
             static_cast<const bdl::VariableSet*>(o.getObject3D()));
     },
     false, true},
    {"Camera",
     [](Bundle&, bdl::ObsPoint3D& o) {
         // Links are stored as pointers to const, but flags and difference steps have to change
         // the object, so the picks cast the const away.
         auto* cam = const_cast<bdl::Camera*>(o.getCamera());
         // A camera sees observations in both light modes, so its flags are set again for each
         // observation to match the mode at hand.
         cam->setEstimFlags(o.getLightMode());
         return static_cast<bdl::VariableSet*>(cam);
     },
     false, true},
    {"FrameTx",
     [](Bundle&, bdl::ObsPoint3D& o) {
         return static_cast<bdl::VariableSet*>(const_cast<bdl::FrameTx*>(o.getFrameTx()));
     },
     false, true},
    {"SensorTx",
     [](Bundle&, bdl::ObsPoint3D& o) {
         return static_cast<bdl::VariableSet*>(
             const_cast<bdl::SensorTx*>(o.getFrameTx()->getSensorTx()));
     },
     true, true},
    {"RigidTx base",
     [](Bundle&, bdl::ObsPoint3D& o) {
         auto* r = const_cast<bdl::RigidTx*>(o.getFrameTx()->getRigidTx());
         r->setEstimFlags(bdl::RigidTx::RigidParams);
         return static_cast<bdl::VariableSet*>(r);
     },
     true, true},
    {"RigidTx temperature",
     [](Bundle&, bdl::ObsPoint3D& o) {
         auto* r = const_cast<bdl::RigidTx*>(o.getFrameTx()->getRigidTx());
         r->setEstimFlags(bdl::RigidTx::TemperatureParams);
         return static_cast<bdl::VariableSet*>(r);
     },
     true, false},
    {"RigidTx some base values",
     [](Bundle&, bdl::ObsPoint3D& o) {
         auto* r = const_cast<bdl::RigidTx*>(o.getFrameTx()->getRigidTx());
         // Clearing the 24 flags and setting two gives a matrix of two columns, which checks that
         // estimated values are packed side by side and not left at their own index.
         r->setEstimFlags(std::vector<bool>(24, false));
         r->setEstimFlag(1, true);
         r->setEstimFlag(5, true);
         return static_cast<bdl::VariableSet*>(r);
     },
     true, true},
};

}  // namespace

TEST(Jacobian, AnalyticBlocksMatchCentralDifferences)
{
    for (const Case& c : cases) {
        // A new bundle for each case keeps flags set by one pick from reaching the next.
        Bundle b;
        for (bdl::ObsPoint3D* o : b.obs) {
            bdl::VariableSet* set = c.pick(b, *o);
            const Matrix ana = block(*set, *o);
            // For poses and rigid transformations the bundle is passed along so that frames can
            // follow each step; otherwise the differences would miss the change.
            const Matrix num = bdltest::centralJac(*set, *o, c.updateFrames ? &b : nullptr);
            bdltest::expectNear(ana, num, 1e-6, std::string(c.name) + " " + o->getIdentity());
        }
    }
}

TEST(Jacobian, NumericBlocksMatchCentralDifferences)
{
    const Switches numeric(false);
    for (const Case& c : cases) {
        if (!c.numericComparable) continue;
        Bundle b;
        // One observation from each of the four frames covers both poses and both cameras.
        for (bdl::ObsPoint3D* o : {b.obs[1], b.obs[6], b.obs[10], b.obs[15]}) {
            bdl::VariableSet* set = c.pick(b, *o);
            const Vector before = Vector().initVector(set->getParams());
            const Matrix fwd = block(*set, *o);
            // The numeric block moves the parameters of the set while it works, and must put them
            // back exactly, not just closely.
            EXPECT_TRUE(set->getParams() == before) << c.name;
            const Matrix num = bdltest::centralJac(*set, *o, c.updateFrames ? &b : nullptr);
            // The tolerance is wider than for analytic blocks because one-sided differences have
            // an error proportional to the step.
            bdltest::expectNear(fwd, num, 2e-4, std::string(c.name) + " " + o->getIdentity());
        }
    }
}

TEST(Jacobian, TemperatureCoefficientsHaveZeroColumnsWithoutOffset)
{
    Bundle b;
    bdl::ObsPoint3D* o = b.obs[0];  // pose P1, no offset
    auto* r = const_cast<bdl::RigidTx*>(o->getFrameTx()->getRigidTx());
    r->setEstimFlags(bdl::RigidTx::TemperatureParams);
    // The effect of these coefficients scales with the temperature offset, so at zero offset the
    // 18 columns are exactly zero.
    EXPECT_TRUE(block(*r, *o) == Matrix(2, 18, Matrix::ZERO));
}

TEST(Jacobian, PointBlockClosedForms)
{
    bdl::Camera cam;
    cam.setParams(vis::FirstLightMode, vec({1000, 1000, 0, 0, 0, 0, 0, 0, 0, 0}));
    bdl::FrameTx frame;  // identity
    bdl::Point3D p;
    p.setParams(vec({0, 0, 2, 1}));
    bdl::ObsPoint3D o;
    o.setCamera(&cam);
    o.setFrameTx(&frame);
    o.setObject3D(&p);
    // With u = 1000 X / Z, the derivative by X is 1000 / 2 = 500. The Z column, -1000 X / Z²,
    // vanishes because X and Y are zero. W is not estimated by default, so there are three
    // columns.
    EXPECT_TRUE(block(p, o) == bdltest::mat(2, 3, {500, 0, 0, 0, 500, 0}));

    // Only Y, under a rotated frame.
    frame.setParams(vec({0.3, -0.2, 0.1, 5, -3, 40}));
    p.setParams(vec({1, 2, 3, 1}));
    p.setEstimFlags(std::vector<bool>{false, true, false, false});
    const MatrixTH& m = frame.getMatrixTH();
    const Vector pc = m * p.getParams();
    const double z2 = pc[2] * pc[2];
    const Matrix j = block(p, o);
    ASSERT_EQ(j.getCol(), 1);
    // Quotient rule on 1000 Xc / Zc, where a change in Y moves Xc by m[0][1] and Zc by m[2][1].
    EXPECT_NEAR(j[0][0], 1000 * (pc[2] * m[0][1] - pc[0] * m[2][1]) / z2, 1e-12);
    EXPECT_NEAR(j[1][0], 1000 * (pc[2] * m[1][1] - pc[1] * m[2][1]) / z2, 1e-12);

    // W estimated: refused, analytic or numeric.
    p.setEstimFlag(3, true);
    // The width suits the two flags Y and W, so the refusal is due to the flags and not to the
    // matrix size.
    Matrix two(2, 2, Matrix::ZERO);
    expectError([&] { p.getJacBloc(&o, two); }, "Invalid EstimFlags to compute jacobian bloc");
    const Switches numeric(false);
    expectError([&] { p.getJacBloc(&o, two); }, "Invalid EstimFlags to compute jacobian bloc");
}

TEST(Jacobian, CameraBlockClosedFormsAndColumnOrder)
{
    bdl::Camera cam;
    cam.setParams(vis::FirstLightMode, vec({1000, 900, 320, 240, 0, 0, 0, 0, 0, 0}));
    bdl::FrameTx frame;
    bdl::Point3D p;
    p.setParams(vec({0.2, -0.1, 2, 1}));  // xp = 0.1, yp = -0.05
    bdl::ObsPoint3D o;
    o.setCamera(&cam);
    o.setFrameTx(&frame);
    o.setObject3D(&p);
    // Distortion columns are evaluated at the measured point and not at the projection: x = (400 -
    // 320) / 1000 = 0.08 and y = (200 - 240) / 900, about -0.044.
    o.setParams(vec({400, 200}));
    const Matrix j = block(cam, o);
    EXPECT_NEAR(j[0][0], 0.1, 1e-15);  // Au
    EXPECT_EQ(j[1][0], 0.0);
    EXPECT_EQ(j[0][2], 1.0);  // Cu
    EXPECT_EQ(j[1][2], 0.0);

    // K1 then P2.
    cam.setEstimFlags(std::vector<bool>(20, false));
    // Flags are set in reverse order on purpose: columns follow the parameter index, so 5 comes
    // before 9 whatever the order of the calls.
    cam.setEstimFlag(9, true);
    cam.setEstimFlag(5, true);
    const Matrix k = block(cam, o);
    const double x = 80.0 / 1000, y = -40.0 / 900, r2 = x * x + y * y;
    EXPECT_NEAR(k[0][0], -1000 * x * r2, 1e-12);
    EXPECT_NEAR(k[1][0], -900 * y * r2, 1e-12);
    EXPECT_NEAR(k[0][1], -2 * 1000 * x * y, 1e-12);
    EXPECT_NEAR(k[1][1], -900 * (r2 + 2 * y * y), 1e-12);
}

TEST(Jacobian, EstimationFlagRules)
{
    Bundle b;
    bdl::ObsPoint3D* ir = b.obs[0];
    bdl::ObsPoint3D* visible = b.obs[2];
    ASSERT_EQ(visible->getLightMode(), vis::SecondLightMode);
    bdl::Camera* cam = b.cam[0];
    cam->setEstimFlags(std::vector<bool>(20, false));
    // The 20 flags form two blocks of ten, one per light mode. Index 12 lies in the second block,
    // so an observation in the first mode has nothing to estimate and is refused.
    cam->setEstimFlag(12, true);
    Matrix one(2, 1, Matrix::ZERO);
    expectError([&] { cam->getJacBloc(ir, one); }, "Invalid EstimFlags to compute jacobian bloc");
    cam->getJacBloc(visible, one);  // flags only in the visible block
    // Flags in both blocks at once are refused too, even for an observation whose own block has
    // one.
    cam->setEstimFlag(3, true);
    Matrix two(2, 2, Matrix::ZERO);
    expectError([&] { cam->getJacBloc(visible, two); },
                "Invalid EstimFlags to compute jacobian bloc");

    bdl::RigidTx* r = b.rigid[0];
    r->setEstimFlags(bdl::RigidTx::TemperatureParams);
    // One base value together with the 18 temperature coefficients makes 19 columns, a mixture the
    // block does not accept.
    r->setEstimFlag(0, true);
    Matrix nineteen(2, 19, Matrix::ZERO);
    expectError([&] { r->getJacBloc(ir, nineteen); },
                "Invalid EstimFlags to compute jacobian bloc");
}

// Links are added one at a time, and each message names the next one missing, which fixes the
// order of the checks: point, then frame, then the sensor pose that the rigid transformation
// needs.
TEST(Jacobian, MissingLinksOfTheBlocks)
{
    bdl::Camera cam;
    bdl::RigidTx rigid;
    cam.setRigidTx(&rigid);
    bdl::ObsPoint3D o;
    o.setCamera(&cam);
    Matrix ten(2, 10, Matrix::ZERO), six(2, 6, Matrix::ZERO);
    expectError([&] { cam.getJacBloc(&o, ten); }, "Invalid Link from ObsPoint3D to Point3D");
    expectError([&] { rigid.getJacBloc(&o, six); }, "Invalid Link from ObsPoint3D to Point3D");
    bdl::Point3D p;
    o.setObject3D(&p);
    expectError([&] { cam.getJacBloc(&o, ten); }, "Invalid Link from ObsPoint3D to FrameTx");
    expectError([&] { rigid.getJacBloc(&o, six); }, "Invalid Link from ObsPoint3D to FrameTx");
    bdl::FrameTx frame;
    o.setFrameTx(&frame);
    expectError([&] { rigid.getJacBloc(&o, six); }, "Invalid Link from FrameTx to SensorTx");
    // The refused calls must leave the caller's matrix untouched.
    EXPECT_TRUE(ten == Matrix(2, 10, Matrix::ZERO));

    bdl::ObsPoint3D lone;
    // This observation has no point either, yet the frame block reports the camera, which it
    // therefore checks first.
    lone.setFrameTx(&frame);
    expectError([&] { frame.getJacBloc(&lone, six); }, "Invalid Link from ObsPoint3D to Camera");
}
