/*
 * Checks how a model turns its covariance into a weight, keeps its flags consistent and computes
 * residuals from its linked objects. Simple cases use a lone ObsPoint3D, while those that need
 * camera, frame and point together take them from bdltest::Bundle. Expected weights and residuals
 * are written out as formulas in the tests.
 */
#include <cmath>

#include "bundle/adjuststore/tests/TestClasses.h"
#include "bundle/adjuststore/tests/TestSupport.h"
#include "library/processing/math/MatrixTH.h"

using bdltest::expectError;
using bdltest::mat;
using bdltest::vec;

TEST(ObsPoint3D, NewObservation)
{
    bdl::ObsPoint3D o;
    EXPECT_TRUE(o.getParams() == vec({0, 0}));
    EXPECT_TRUE(o.getCovMatrix() == Matrix(2, 2, Matrix::IDENTITY));
    EXPECT_TRUE(o.getWeightMatrix() == Matrix(2, 2, Matrix::IDENTITY));
    EXPECT_EQ(o.getFlags(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(o.getMethodId(), 0u);
    EXPECT_EQ(o.getClassName(), "ObsPoint3D");
    EXPECT_EQ(o.getFullyQualifiedName(), "bdl::ObsPoint3D");
    EXPECT_EQ(o.getLightMode(), vis::FirstLightMode);
}

// The weight divides a residual by its standard deviation, the square root of the variance: 4
// gives 1/2 and 9 gives 1/3.
TEST(Model, WeightOfDiagonalCovarianceIsInverseStandardDeviations)
{
    bdl::ObsPoint3D o;
    o.setCovMatrix(mat(2, 2, {4, 0, 0, 9}));
    bdltest::expectNear(o.getWeightMatrix(), mat(2, 2, {0.5, 0, 0, 1.0 / 3.0}), 1e-15, "W");
}

TEST(Model, WeightSquaredIsInverseCovarianceAlsoWhenCorrelated)
{
    // C = [[4, 1.2], [1.2, 1]]: det 2.56, C^-1 = [[1, -1.2], [-1.2, 4]] / 2.56.
    bdl::ObsPoint3D o;
    o.setCovMatrix(mat(2, 2, {4, 1.2, 1.2, 1}));
    const Matrix& w = o.getWeightMatrix();
    // Only the product is compared, since different matrices W can satisfy W^T W = C^-1.
    const Matrix wtw = w.transpose() * w;
    bdltest::expectNear(wtw, mat(2, 2, {1 / 2.56, -1.2 / 2.56, -1.2 / 2.56, 4 / 2.56}), 1e-14,
                        "W^T W");
    // So the weighted squared norm of any residual is r^T C^-1 r.
    const Vector r = vec({0.7, -1.9});
    const Vector wr = w * r;
    // The off-diagonal term of C^-1 occurs twice, hence the factor 2. With r = (0.7, -1.9) this is
    // (0.49 + 3.192 + 14.44) / 2.56, about 7.079.
    const double expected = (r[0] * r[0] * 1 - 2 * 1.2 * r[0] * r[1] + 4 * r[1] * r[1]) / 2.56;
    EXPECT_NEAR(wr.dot(wr), expected, 1e-13);
}

TEST(Model, CovarianceThatIsNotPositiveDefiniteChangesNothing)
{
    bdl::ObsPoint3D o;
    o.setCovMatrix(mat(2, 2, {4, 0, 0, 9}));
    // In turn indefinite (determinant -3), all zero, and singular (determinant 0). Each is
    // refused, and both covariance and weight keep the values of the last accepted matrix.
    for (const Matrix& bad :
         {mat(2, 2, {1, 2, 2, 1}), mat(2, 2, {0, 0, 0, 0}), mat(2, 2, {1, 1, 1, 1})}) {
        expectError([&] { o.setCovMatrix(bad); }, "Invalid cov matrix, not positive definite");
        EXPECT_TRUE(o.getCovMatrix() == mat(2, 2, {4, 0, 0, 9}));
        bdltest::expectNear(o.getWeightMatrix(), mat(2, 2, {0.5, 0, 0, 1.0 / 3.0}), 1e-15, "W");
    }
    expectError([&] { o.setCovMatrix(Matrix(3, 3, Matrix::IDENTITY)); }, "Invalid matrix size");
}

// Marking an outlier takes the observation out of the bundle, and making it unusable clears all
// three flags. Making it usable again puts it back in the bundle without its earlier outlier mark.
TEST(Observation, UsableAndOutlierStates)
{
    bdl::ObsPoint3D o;
    // flags: used in bundle, usable, outlier
    o.setBoolOutlier(true);
    EXPECT_EQ(o.getFlags(), (std::vector<bool>{false, true, true}));
    o.setBoolUsable(false);
    EXPECT_EQ(o.getFlags(), (std::vector<bool>{false, false, false}));
    expectError([&] { o.getBoolOutlier(); },
                "Can't get Outlier status when Observation is not Usable");
    expectError([&] { o.setBoolOutlier(false); },
                "Can't set Outlier status when Observation is not Usable");
    o.setBoolUsable(true);
    EXPECT_EQ(o.getFlags(), (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(o.getBoolOutlier());

    // Setting the value the usable flag already has touches nothing.
    o.setFlag(0, false);
    o.setBoolUsable(true);
    EXPECT_EQ(o.getFlags(), (std::vector<bool>{false, true, false}));
}

TEST(Observation, ObjectClassMustMatch)
{
    bdl::ObsPoint3D o;
    bdl::Point3D p;
    o.setObject3D(&p);
    EXPECT_EQ(o.getObject3D(), &p);
    // Null is accepted and clears the link.
    o.setObject3D(nullptr);
    EXPECT_EQ(o.getObject3D(), nullptr);
    bdltest::TestObject other;
    expectError([&] { o.setObject3D(&other); },
                "Object3D of type TestObject and Observation of type ObsPoint3D are unrelated, "
                "can't set Object3D pointer in observation");
}

// obs[5] belongs to pose P1, camera 1 and point P1, in visible light. The correction is evaluated
// at the measured position and added to it, so the projection itself stays free of distortion
// terms.
TEST(ObsPoint3D, ResidualIsProjectionMinusUndistortedMeasurement)
{
    bdltest::Bundle b;
    bdl::ObsPoint3D* o = b.obs[5];
    const Vector cam = o->getCamParams();
    const Vector pc = o->getFrameTx()->getMatrixTH() * o->getObject3D()->getParams();
    const double u = o->getParams()[0], v = o->getParams()[1];
    // Closed form of the camera model.
    const double x = (u - cam[2]) / cam[0], y = (v - cam[3]) / cam[1];
    const double r2 = x * x + y * y;
    const double rad = cam[5] * r2 + cam[6] * r2 * r2 + cam[7] * r2 * r2 * r2;
    // cam[5] to cam[7] weigh powers of r2, cam[8] and cam[9] are the tangential terms, and cam[4]
    // adds a share of y to dx only. dx and dy are in normalised units, so the checks multiply them
    // by the scales cam[0] and cam[1].
    const double dx = rad * x + cam[8] * (r2 + 2 * x * x) + 2 * cam[9] * x * y + cam[4] * y;
    const double dy = rad * y + cam[9] * (r2 + 2 * y * y) + 2 * cam[8] * x * y;
    const Vector& r = o->getResiduals();
    EXPECT_NEAR(r[0], cam[0] * pc[0] / pc[2] + cam[2] - (u + cam[0] * dx), 1e-9);
    EXPECT_NEAR(r[1], cam[1] * pc[1] / pc[2] + cam[3] - (v + cam[1] * dy), 1e-9);
}

// Links are added one at a time, so each expected message shows which check comes next: camera,
// object, then frame.
TEST(ObsPoint3D, MissingLinksAndUnknownMethod)
{
    bdl::ObsPoint3D o;
    expectError([&] { o.getResiduals(); }, "Invalid Camera to Observation link");
    expectError([&] { o.getCamParams(); }, "Invalid link from Observation to Camera");
    expectError([&] { o.getIdentity(); }, "Invalid link from Observation to Camera");
    bdl::Camera cam;
    o.setCamera(&cam);
    expectError([&] { o.getResiduals(); }, "Invalid Object3D to Observation link");
    expectError([&] { o.getIdentity(); }, "Invalid link from Observation to FrameTx");
    bdl::Point3D p;
    o.setObject3D(&p);
    expectError([&] { o.getResiduals(); }, "Invalid FrameTx to Observation link");
    // The frame link is still missing, yet the method error wins: the method id is checked before
    // that link.
    o.setMethodId(1);
    expectError([&] { o.getResiduals(); }, "Invalid method type for residuals computation");
}

TEST(Observation, IdentityAndLinks)
{
    bdltest::Bundle b;
    const bdl::ObsPoint3D* o = b.obs[6];  // pose P1, camera 1, point P2
    EXPECT_EQ(o->getIdentity(), "ObsPoint3D ;P1 ;1 ;S ;P2 ;");
    EXPECT_EQ(b.frames[1]->getIdentity(), "FrameTx ;P1 ;1 ;S ;");
    EXPECT_EQ(b.pose[0]->getIdentity(), "SensorTx ;P1 ;S ;");
    // The casts give the list a single element type. The observation also counts as linked to the
    // rigid and sensor transformations behind its frame, while the loop below shows that another
    // camera, pose or point is not linked.
    for (const bdl::Parameter* p : {static_cast<const bdl::Parameter*>(b.cam[1]),
                                    static_cast<const bdl::Parameter*>(b.rigid[1]),
                                    static_cast<const bdl::Parameter*>(b.pose[0]),
                                    static_cast<const bdl::Parameter*>(b.frames[1]),
                                    static_cast<const bdl::Parameter*>(b.points[2])})
        EXPECT_TRUE(o->isLinkedTo(p)) << p->getIdentity();
    for (const bdl::Parameter* p : {static_cast<const bdl::Parameter*>(b.cam[0]),
                                    static_cast<const bdl::Parameter*>(b.pose[1]),
                                    static_cast<const bdl::Parameter*>(b.points[1])})
        EXPECT_FALSE(o->isLinkedTo(p)) << p->getIdentity();
}
