/*
 * Checks OSBMeasure, a record of scale bar observations, against bars whose ends are known in
 * space and are projected into two simulated cameras. Most tests start from the record built by
 * osbtMeasure, which pairs one disturbed observation with one exact one, so that both non-zero and
 * zero residues can be predicted. The accessors are compared with the points put in, and the two
 * residues with values worked out independently. Computing a residue also updates the observation,
 * its undistorted points and its status, so the order of calls inside a test matters. The
 * remaining tests cover copying and the refusal of wrong sizes and indices.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <functional>

#include "detection/OSBMeasure.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/VectorR.h"
#include "scalebar/ScaleBarObs.h"
#include "testing/StereoHead.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/EpipolarGeometry.h"

namespace {

using testsupport::raises;

const double osbtAngle = 0.1;  // camera 1 turned about y (rad)

// Rotation vector about y, then the translation: camera 0's frame into
// camera 1's, as the head of StereoHead.h.
Vector osbtRigidTx()
{
    // Entries 0 to 2 hold the rotation vector and 3 to 5 the translation; just the y rotation is
    // set, the others keep their initial value.
    const Vector s = stereohead::stereoTx(300.0, osbtAngle);
    Vector r(6);
    r[1] = osbtAngle;
    for (int i = 3; i < 6; ++i) r[i] = s[i];
    return r;
}

Vector osbtPoint2D(double u, double v)
{
    Vector p(2);
    p[0] = u;
    p[1] = v;
    return p;
}

// An observation of a bar between two points (camera 0's frame, mm), the
// measured points of each image moved by its own small offset (px) so that
// every epipolar residual differs.
boost::shared_ptr<sbc::ScaleBarObs> osbtObservation(const Vector& a, const Vector& b,
                                                    double realDist, double offset = 0.0)
{
    double u[2][2], v[2][2];  // [target][image]
    stereohead::measure(a, u[0][0], v[0][0], u[0][1], v[0][1]);
    stereohead::measure(b, u[1][0], v[1][0], u[1][1], v[1][1]);
    auto obs = boost::make_shared<sbc::ScaleBarObs>();
    // The arguments go image by image: both targets in image 0, then both in image 1. With an
    // offset of 0.4 the v coordinates move by +0.4, -0.8, +1.2 and -1.6 px, while u stays exact.
    obs->set2DPoints(
        osbtPoint2D(u[0][0], v[0][0] + offset), osbtPoint2D(u[1][0], v[1][0] - 2 * offset),
        osbtPoint2D(u[0][1], v[0][1] + 3 * offset), osbtPoint2D(u[1][1], v[1][1] - 4 * offset));
    obs->setRealDist(realDist);
    return obs;
}

// Observation 0 has shifted image points and a stated length 2 mm above the true one; observation
// 1 is exact in both. The 3D points lie flat, two per observation, so a and b belong to
// observation 0, c and d to observation 1. Tests rely on these numbers, so changing a point means
// changing their expected values.
OSBMeasure osbtMeasure()
{
    OSBMeasure m;
    const Vector a = stereohead::point(-120, 40, 1500), b = stereohead::point(200, -30, 1550);
    const Vector c = stereohead::point(-50, 150, 1400), d = stereohead::point(60, -160, 1450);
    m._vObs.push_back(osbtObservation(a, b, (b - a).length() + 2.0, 0.4));
    m._vObs.push_back(osbtObservation(c, d, (d - c).length()));
    for (const Vector& p : {a, b, c, d}) m._vPts3D.push_back(p);
    m._nSBIdx = 3;
    m._dTemperature0 = 21.5;
    m._dTemperature1 = 22.5;
    m._bInitialized = true;
    return m;
}

TEST(OSBMeasure, EmptyRecordHasNoObservation)
{
    OSBMeasure m;
    EXPECT_FALSE(m.isInitialized());
    EXPECT_TRUE(m._vObs.empty());
    EXPECT_TRUE(m._vPts3D.empty());
    double x = 0, y = 0, z = 0;
    // Vectors of valid size are needed here because the residue calls check sizes before the
    // observation id.
    const Vector c0 = stereohead::cameraParams(0), c1 = stereohead::cameraParams(1);
    const Vector tx = osbtRigidTx();
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { m.getPt2D(0, 0, 0, x, y); }, [&] { m.getUnDistPt2D(0, 0, 0, x, y); },
             [&] { m.getPt3D(0, 0, x, y, z); }, [&] { m.getRefDistance(0); },
             [&] { m.getEpipolarResidue(c0, c1, tx, 0, 0, 0); },
             [&] { m.getMetricResidue(c0, c1, tx, 0); }})
        EXPECT_TRUE(raises(call, "invalid observation id"));
}

// Copy construction and assignment behave alike: the observation pointers are shared, while the 3D
// points are duplicated.
TEST(OSBMeasure, CopiesShareTheObservationsButNotThePoints)
{
    const OSBMeasure m = osbtMeasure();
    OSBMeasure copy(m);
    OSBMeasure assigned;
    assigned = m;
    for (OSBMeasure* c : {&copy, &assigned}) {
        EXPECT_TRUE(c->isInitialized());
        EXPECT_EQ(c->_nSBIdx, 3);
        EXPECT_EQ(c->_dTemperature0, 21.5);
        EXPECT_EQ(c->_dTemperature1, 22.5);
        ASSERT_EQ(c->_vObs.size(), 2u);
        EXPECT_EQ(c->_vObs[1].get(), m._vObs[1].get());
    }
    // Written through the copy and read through the other two records, which shows that the three
    // hold the same observation object.
    copy._vObs[0]->setRealDist(777.0);
    EXPECT_EQ(m.getRefDistance(0), 777.0);
    EXPECT_EQ(assigned.getRefDistance(0), 777.0);
    // One copy has an element replaced, the other has a coordinate written inside an element. The
    // second would show up in m if the vectors shared their storage.
    copy._vPts3D[1] = stereohead::point(1, 2, 3);
    assigned._vPts3D[2][0] = 9.0;  // changed in place
    double x = 0, y = 0, z = 0;
    m.getPt3D(0, 1, x, y, z);
    EXPECT_EQ(x, 200.0);
    EXPECT_EQ(z, 1550.0);
    m.getPt3D(1, 0, x, y, z);
    EXPECT_EQ(x, -50.0);
    copy.getPt3D(0, 1, x, y, z);
    EXPECT_EQ(z, 3.0);
    assigned.getPt3D(1, 0, x, y, z);
    EXPECT_EQ(x, 9.0);
}

TEST(OSBMeasure, PointsOfEachTargetAndImage)
{
    OSBMeasure m = osbtMeasure();
    // Index 2 o + t: observation 1, target 1 is the fourth point.
    double x = 0, y = 0, z = 0;
    m.getPt3D(1, 1, x, y, z);
    EXPECT_EQ(x, 60.0);
    EXPECT_EQ(y, -160.0);
    EXPECT_EQ(z, 1450.0);
    EXPECT_TRUE(raises([&] { m.getPt3D(2, 0, x, y, z); }, "invalid observation id"));

    // The reference stays usable while m lives, and measured is indexed [target][image], whereas
    // getPt2D takes the image before the target.
    const sbc::ScaleBarObs& o = *m._vObs[0];
    const Vector* measured[2][2] = {{&o.getPt2D0Img0(), &o.getPt2D0Img1()},
                                    {&o.getPt2D1Img0(), &o.getPt2D1Img1()}};
    for (unsigned char t = 0; t < 2; ++t)
        for (unsigned char i = 0; i < 2; ++i) {
            m.getPt2D(0, i, t, x, y);
            EXPECT_EQ(x, (*measured[t][i])[0]);
            EXPECT_EQ(y, (*measured[t][i])[1]);
        }
    // Must come before the residue call below: undistorted points do not exist until a residue has
    // been computed, and asking for them raises.
    EXPECT_TRUE(
        raises([&] { m.getUnDistPt2D(0, 0, 0, x, y); }, "Compute undisto 2D points before use"));
    const Vector c0 = stereohead::cameraParams(0), c1 = stereohead::cameraParams(1);
    m.getMetricResidue(c0, c1, osbtRigidTx(), 0);  // undistorts
    for (unsigned char t = 0; t < 2; ++t)
        for (unsigned char i = 0; i < 2; ++i) {
            double u = (*measured[t][i])[0], v = (*measured[t][i])[1];
            vis::unDisto(i == 0 ? c0 : c1, u, v);
            m.getUnDistPt2D(0, i, t, x, y);
            EXPECT_NEAR(x, u, 1e-9);
            EXPECT_NEAR(y, v, 1e-9);
        }
    // d - c is (60 + 50, -160 - 150, 1450 - 1400) = (110, -310, 50), about 332.7 mm long.
    EXPECT_DOUBLE_EQ(m.getRefDistance(1), (stereohead::point(110, -310, 50)).length());
}

TEST(OSBMeasure, EpipolarResidueAgainstTheFundamentalMatrix)
{
    OSBMeasure m = osbtMeasure();
    const Vector c0 = stereohead::cameraParams(0), c1 = stereohead::cameraParams(1);
    const Vector tx = osbtRigidTx();
    // The transform written out: rotation about y, then the translation.
    Matrix h(4, 4);
    // The matrix is filled in by hand so that the expected value does not depend on how the class
    // converts a rotation vector.
    const double c = std::cos(osbtAngle), s = std::sin(osbtAngle);
    h[0][0] = c;
    h[0][2] = s;
    h[1][1] = 1.0;
    h[2][0] = -s;
    h[2][2] = c;
    for (int i = 0; i < 3; ++i) h[i][3] = tx[3 + i];
    h[3][3] = 1.0;
    Matrix f(3, 3);
    vis::rigidTxToMatFund(c0, c1, MatrixTH(h), f);

    // Marked as an outlier first, so that the Inlier expected further down proves that computing
    // the residue resets the status.
    m._vObs[0]->setObsStatus(sbc::ScaleBarObs::FMOutlier);
    // Distance of q (image `to`) to the line of p (the other image).
    auto lineDistance = [&](const Vector& p, const Vector& q, int to) {
        double l[3];
        // F takes a point of image 0 to its line in image 1, and its transpose goes the other way,
        // hence the swapped indices. Dividing by the length of the line's normal gives a signed
        // distance in pixels, so the sign of the residue is tested too.
        for (int r = 0; r < 3; ++r)
            l[r] = to == 1 ? f[r][0] * p[0] + f[r][1] * p[1] + f[r][2]
                           : f[0][r] * p[0] + f[1][r] * p[1] + f[2][r];
        return (l[0] * q[0] + l[1] * q[1] + l[2]) / std::sqrt(l[0] * l[0] + l[1] * l[1]);
    };
    double residues[2][2];
    for (unsigned char t = 0; t < 2; ++t)
        for (unsigned char i = 0; i < 2; ++i) {
            residues[t][i] = m.getEpipolarResidue(c0, c1, tx, 0, i, t);
            double u[2], v[2];
            for (unsigned char k = 0; k < 2; ++k) {
                // The fundamental matrix holds for undistorted points, so the measured ones are
                // corrected with their own camera's parameters first.
                m.getPt2D(0, k, t, u[k], v[k]);
                vis::unDisto(k == 0 ? c0 : c1, u[k], v[k]);
            }
            const unsigned char other = 1 - i;
            const double expected =
                lineDistance(osbtPoint2D(u[other], v[other]), osbtPoint2D(u[i], v[i]), i);
            EXPECT_NEAR(residues[t][i], expected, 1e-6) << int(t) << " " << int(i);
            // Keeps the comparison meaningful: if the expected distances were near zero, a residue
            // that was simply zero would pass as well.
            EXPECT_GT(std::fabs(expected), 0.05);
        }
    EXPECT_EQ(m._vObs[0]->getObsStatus(), sbc::ScaleBarObs::Inlier);
    EXPECT_EQ(m._vObs[0]->getEpipolarStatus(), sbc::ScaleBarObs::Done);
    // Distinct values across images and targets mean that a mixed-up index cannot go unnoticed.
    EXPECT_NE(residues[0][0], residues[0][1]);
    EXPECT_NE(residues[0][0], residues[1][0]);
    // Exact points lie on their lines.
    EXPECT_NEAR(m.getEpipolarResidue(c0, c1, tx, 1, 1, 1), 0.0, 1e-6);
}

TEST(OSBMeasure, FailedEpipolarComputationGivesOneMillion)
{
    OSBMeasure m = osbtMeasure();
    const Vector c0 = stereohead::cameraParams(0), c1 = stereohead::cameraParams(1);
    Vector tx = osbtRigidTx();
    // A zero translation makes the fundamental matrix zero, so the lines have no direction and no
    // distance can be formed. The failure is reported by the value 1000000 and the Failed status,
    // not by an exception.
    for (int i = 3; i < 6; ++i) tx[i] = 0.0;  // no baseline: every epipolar line degenerates
    for (unsigned char t = 0; t < 2; ++t)
        for (unsigned char i = 0; i < 2; ++i)
            EXPECT_EQ(m.getEpipolarResidue(c0, c1, tx, 0, i, t), 1000000.0);
    EXPECT_EQ(m._vObs[0]->getEpipolarStatus(), sbc::ScaleBarObs::Failed);
    // The observation recovers under a sound transform.
    EXPECT_LT(std::fabs(m.getEpipolarResidue(c0, c1, osbtRigidTx(), 0, 0, 0)), 10.0);
}

TEST(OSBMeasure, MetricResidueIsTheKnownMinusTheMeasuredLength)
{
    OSBMeasure m = osbtMeasure();
    const Vector c0 = stereohead::cameraParams(0), c1 = stereohead::cameraParams(1);
    // As with the epipolar residue, an earlier outlier mark must be cleared by the computation.
    m._vObs[1]->setObsStatus(sbc::ScaleBarObs::TxOutlier);
    EXPECT_NEAR(m.getMetricResidue(c0, c1, osbtRigidTx(), 1), 0.0, 1e-6);
    EXPECT_EQ(m._vObs[1]->getObsStatus(), sbc::ScaleBarObs::Inlier);
    // Given 2 mm longer than it is.
    m._vObs[1]->setRealDist(m.getRefDistance(1) + 2.0);
    // The sign matters: raising the known length by 2 mm gives +2, not -2.
    EXPECT_NEAR(m.getMetricResidue(c0, c1, osbtRigidTx(), 1), 2.0, 1e-6);
}

// A head turned about all three axes: the rotation vector that the
// residues take and the Euler form that the observations compute with
// differ, so noise-free bars only measure their length when the form is
// converted where it enters.
TEST(OSBMeasure, MetricResidueOfAHeadTurnedAboutEveryAxis)
{
    const Vector c0 = stereohead::cameraParams(0), c1 = stereohead::cameraParams(1);
    struct Head {
        double r[3];
    };
    // The first head turns about y alone, like the one in the other tests; the other two mix the
    // axes, where the two forms of rotation part.
    const Head heads[] = {{{0.0, 0.1, 0.0}}, {{0.06, 0.12, -0.09}}, {{-0.2, 0.05, 0.15}}};
    for (const Head& h : heads) {
        SCOPED_TRACE(testing::Message() << h.r[0] << " " << h.r[1] << " " << h.r[2]);
        // Camera 1 at (300, 10, -20) of camera 0.
        MatrixTH head;
        head.setMatrixRot(VectorR(h.r[0], h.r[1], h.r[2]));
        const Vector centre = stereohead::point(300.0, 10.0, -20.0);
        const double* r = head.data();  // 4 x 4, by rows
        Vector t(3);
        // Camera 1's centre must map to its own origin, so t = -R * centre; without rotation that
        // would be (-300, -10, 20).
        for (int i = 0; i < 3; ++i)
            t[i] = -(r[4 * i] * centre[0] + r[4 * i + 1] * centre[1] + r[4 * i + 2] * centre[2]);
        head.setVectorPos(t);
        const Euler e = head.getEuler();
        Vector euler(6), rotVec(6);
        euler[0] = e.getRoulis();
        euler[1] = e.getTangage();
        euler[2] = e.getLacet();
        // Both vectors describe the same head and share the translation. The Euler one goes to the
        // simulated measurement, the rotation vector to the residue under test.
        for (int i = 0; i < 3; ++i) {
            rotVec[i] = h.r[i];
            euler[3 + i] = rotVec[3 + i] = t[i];
        }

        OSBMeasure m;
        const Vector a = stereohead::point(-150, 60, 1500), b = stereohead::point(250, -40, 1600);
        double u[2][2], v[2][2];
        stereohead::measure(a, u[0][0], v[0][0], u[0][1], v[0][1], euler);
        stereohead::measure(b, u[1][0], v[1][0], u[1][1], v[1][1], euler);
        auto obs = boost::make_shared<sbc::ScaleBarObs>();
        obs->set2DPoints(osbtPoint2D(u[0][0], v[0][0]), osbtPoint2D(u[1][0], v[1][0]),
                         osbtPoint2D(u[0][1], v[0][1]), osbtPoint2D(u[1][1], v[1][1]));
        obs->setRealDist((b - a).length());
        m._vObs.push_back(obs);
        m._vPts3D.push_back(a);
        m._vPts3D.push_back(b);

        EXPECT_NEAR(m.getMetricResidue(c0, c1, rotVec, 0), 0.0, 1e-9);
        // A correct length alone would also fit a bar that was moved or turned as a whole, so the
        // triangulated ends are compared with the true ones in camera 0's frame.
        EXPECT_NEAR((obs->getPt3D0() - a).length(), 0.0, 1e-9);
        EXPECT_NEAR((obs->getPt3D1() - b).length(), 0.0, 1e-9);
        // A bar certified 1 mm longer than it is.
        obs->setRealDist((b - a).length() + 1.0);
        EXPECT_NEAR(m.getMetricResidue(c0, c1, rotVec, 0), 1.0, 1e-9);
    }
}

TEST(OSBMeasure, IndexChecksComeInOrder)
{
    OSBMeasure m = osbtMeasure();
    const Vector c = stereohead::cameraParams(0), bad(9);
    const Vector tx = osbtRigidTx(), badTx(5);
    struct Case {
        bool cam0, cam1, rigid;
        unsigned int obs;
        unsigned char img, tgt;
        const char* message;
    };
    // Each row repairs one more argument than the row before, so the message reveals which check
    // comes first among those still failing. The value 2 is the first invalid observation, image
    // and target index, as the record has two of each.
    const Case cases[] = {
        {false, false, false, 2, 2, 2, "invalid cam0 vector size!"},
        {true, false, false, 2, 2, 2, "invalid cam1 vector size!"},
        {true, true, false, 2, 2, 2, "invalid rigid transfo vector size!"},
        {true, true, true, 2, 2, 2, "invalid observation id"},
        {true, true, true, 1, 2, 2, "invalid image id"},
        {true, true, true, 1, 1, 2, "invalid target id"},
    };
    double x = 0, y = 0, z = 0;
    for (const Case& k : cases) {
        const Vector& c0 = k.cam0 ? c : bad;
        const Vector& c1 = k.cam1 ? c : bad;
        const Vector& t = k.rigid ? tx : badTx;
        EXPECT_TRUE(
            raises([&] { m.getEpipolarResidue(c0, c1, t, k.obs, k.img, k.tgt); }, k.message))
            << k.message;
        // The 2D getters take no camera or transform vectors, so the rows about vector sizes do
        // not apply to them.
        if (k.cam0 && k.cam1 && k.rigid) {
            EXPECT_TRUE(raises([&] { m.getPt2D(k.obs, k.img, k.tgt, x, y); }, k.message));
            EXPECT_TRUE(raises([&] { m.getUnDistPt2D(k.obs, k.img, k.tgt, x, y); }, k.message));
        }
        // getPt3D has no image argument, so the row that expects "invalid image id" is left out;
        // the observation and target rows remain.
        if (k.cam0 && k.cam1 && k.rigid && (k.img < 2 || k.obs > 1)) {
            EXPECT_TRUE(raises([&] { m.getPt3D(k.obs, k.tgt, x, y, z); }, k.message));
        }
        // getMetricResidue takes neither image nor target, which leaves the first four rows.
        if (k.obs > 1 || !k.cam0 || !k.cam1 || !k.rigid) {
            EXPECT_TRUE(raises([&] { m.getMetricResidue(c0, c1, t, k.obs); }, k.message));
        }
    }
    EXPECT_TRUE(raises([&] { m.getRefDistance(2); }, "invalid observation id"));
    // A record whose points were not filled is refused, not read past.
    m._vPts3D.resize(3);
    EXPECT_TRUE(raises([&] { m.getPt3D(1, 1, x, y, z); }, "invalid observation id"));
}

}  // namespace
