/*
 * Runs the pose finder's correction steps on small synthetic images and compares the stored
 * results with values worked out independently. Helpers build two images with known blobs, an
 * enabled temperature correction, and a residual correction that can be on or off. The first tests
 * go through the settings, then detection, then the corrected points, read through a subclass that
 * opens inherited members. The last test skips images: it projects a known target into two cameras
 * and expects the target to be recovered from the two observations.
 */
#include <gtest/gtest.h>

#include "bodies/posefinder/PoseFinder.h"
#include "bodies/posefinder/PoseFinderError.h"
#include "correction/residual_mesh/ResidualCorrection.h"
#include "correction/temperature/CorrectTemperatureUV.h"
#include "platform/lensmodel/DistoCorrection.h"
#include "platform/pixops/IImage.h"
#include "testing/MeshTestValues.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using PFE = rbL::PoseFinderError;

class PoseFinderCorrectionTestProbe : public rbL::PoseFinder {
public:
    using PoseFinder::compensateTargets;
    using PoseFinder::initvPoint2DWithGauss;
    using PoseFinder::initvPoint2DWithoutGauss;
    using PoseFinder::_statusBinLabel;
    using PoseFinder::_statusGaussModel;
    using PoseFinder::_vPoint2DAfterBias;
    using PoseFinder::_vPoint2DAfterDisto;
    using PoseFinder::_vPoint2DAfterResidual;
    using PoseFinder::_vPoint2DAfterTemp;
};

// Two dark images with bright rectangles: two in i0 and one in i1, so the blob counts 2 and 1 also
// tell the cameras apart.
struct Frame {
    IImage i0{ISize(100, 60), IDataType::UChar}, i1{ISize(100, 60), IDataType::UChar};
    Frame()
    {
        // Writing each pixel keeps the background at 0 whatever the image constructor leaves in
        // the buffer.
        for (IImage* im : {&i0, &i1})
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 100; ++x) im->setPixel(x, y, 0);
        rect(i0, 10, 10, 3, 3);
        rect(i0, 50, 30, 4, 2);
        rect(i1, 70, 40, 3, 3);
    }
    // Fills columns x to x + w - 1 and rows y to y + h - 1: (10, 10, 3, 3) covers 10 to 12 both
    // ways, centred on pixel 11. There is no clipping, so the rectangle must lie inside the 100 by
    // 60 image.
    static void rect(IImage& im, int x, int y, int w, int h)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) im.setPixel(i, j, 200);
    }
};

boost::shared_ptr<ttool::CorrectTemperatureUV> temperature()
{
    boost::shared_ptr<ttool::CorrectTemperatureUV> t(new ttool::CorrectTemperatureUV);
    Vector p(10);
    // Shifts of a tenth of a pixel or so: the points stay on the residual meshes.
    for (int k = 0; k < 10; ++k) p[k] = 1e-5 * (k + 1);
    t->setParams(p);
    t->setTemperature(35.0);
    t->enable(true);
    return t;
}

// The parameters are set in both cases and the flag decides whether they apply, so a disabled
// correction can be told from an undefined one. The fields are linear to make the expected shift
// easy to work out: at u = 50 it is 0.5, at v = 30 it is -0.6.
boost::shared_ptr<rc::ResidualCorrection> residual(bool on)
{
    boost::shared_ptr<rc::ResidualCorrection> r(new rc::ResidualCorrection);
    const testsupport::Field fu = [](double u, double) { return 0.01 * u; };
    const testsupport::Field fv = [](double, double v) { return -0.02 * v; };
    auto mu = testsupport::fieldMesh(100, 60, 11, 7, fu, fu);
    auto mv = testsupport::fieldMesh(100, 60, 11, 7, fv, fv);
    r->setParams(mu, mv);
    r->enable(on);
    EXPECT_TRUE(r->areParamsDefined());
    return r;
}

TEST(PoseFinderCorrections, Settings)
{
    PoseFinderCorrectionTestProbe pf;
    EXPECT_TRUE(raises<PFE>([&] { pf.setDistoCorrection(nullptr); },
                            "invalid disto correction pointer in function 'setDistoCorrection'"));
    EXPECT_TRUE(raises<PFE>([&] { pf.setCameraCompensation(2, {}, {}); }, "Id Camera is not valid!"));
    // A residual correction without a temperature correction is refused, while the reverse,
    // temperature alone, is accepted further down.
    EXPECT_TRUE(raises<PFE>([&] { pf.setCameraCompensation(0, {}, residual(true)); },
                            "Temperature Compensation Parameters are not Defined!"));
    Frame f;
    pf.setImages(&f.i0, &f.i1);
    pf.setCameraCompensation(1, temperature(), {});
    // Bit 0 is the last character of a bitset string. Setting compensation for camera 1 drops its
    // image flag and leaves camera 0 at "01", which is why getNbBlobs(1) throws and getNbBlobs(0)
    // still finds both blobs.
    EXPECT_EQ(pf._statusBinLabel[0].to_string() + pf._statusBinLabel[1].to_string(), "0100");
    EXPECT_TRUE(raises<PFE>([&] { pf.getNbBlobs(1); }, " setImages is not done !"));
    EXPECT_EQ(pf.getNbBlobs(0), 2u);

    testsupport::LogCapture log("PoseFinder");
    // The flag is raised by hand, without a Gauss run, so that the setter has something to clear.
    pf._statusGaussModel[0].set();
    pf.setSphereBiasCompensation(true);
    EXPECT_TRUE(log.has(30000, "Sphere Bias compensation put 1"));
    EXPECT_TRUE(log.has(0, "Entering PoseFinder::setSphereBiasCompensation(onOff=true)."));
    EXPECT_EQ(pf._statusGaussModel[0].to_string(), "0");
    // Raised again because the bias setter cleared it; the mask thickness and distortion setters
    // must both leave it standing.
    pf._statusGaussModel[0].set();
    pf.setTargetMaskThickness(0.3);
    smd::DistoCorrection disto;
    pf.setDistoCorrection(&disto);
    EXPECT_EQ(pf._statusGaussModel[0].to_string(), "1");
}

// The corrected point, the temperature and the residual steps, checked
// against the correction objects themselves.
TEST(PoseFinderCorrections, CorrectedPointsWithoutGauss)
{
    Frame f;
    // Both passes use the same residual parameters. The pass with the correction off shows that
    // defined but disabled meshes give a zero shift.
    for (bool residualOn : {false, true}) {
        PoseFinderCorrectionTestProbe pf;
        pf.setStatusGaussModel(false);
        const auto t = temperature();
        const auto r = residual(residualOn);
        // Must come before setImages: setting compensation clears the camera's image flag, and
        // detection would then refuse to run.
        pf.setCameraCompensation(0, t, r);
        pf.setImages(&f.i0, &f.i1);
        pf.initvPoint2DWithoutGauss();
        // These assertions stop the test on a wrong count, since the loop below indexes the
        // vectors directly.
        ASSERT_EQ(pf._vPoint2DAfterDisto[0].size(), 2u);
        ASSERT_EQ(pf._vPoint2DAfterDisto[1].size(), 1u);
        for (unsigned int b = 0; b < 2; ++b) {
            Vector c;
            pf.get2DTargetAfterBinDetection(0, b, c);
            double u = c[0], v = c[1];
            // The expected values repeat the chain by hand. correct() changes u and v in place, so
            // the point between the two steps is saved in ut and vt before the residual correction
            // moves it again.
            t->correct(u, v);
            const double ut = u, vt = v;
            if (residualOn) r->correct(u, v, 1.8);
            // Despite their names, the temperature and residual vectors hold shifts, not
            // positions; the full corrected point is in _vPoint2DAfterDisto. For a blob near u =
            // 11 the residual entry is about 0.11.
            EXPECT_DOUBLE_EQ(pf._vPoint2DAfterTemp[0][b][0], ut - c[0]);
            EXPECT_DOUBLE_EQ(pf._vPoint2DAfterTemp[0][b][1], vt - c[1]);
            EXPECT_DOUBLE_EQ(pf._vPoint2DAfterResidual[0][b][0], u - ut);
            EXPECT_DOUBLE_EQ(pf._vPoint2DAfterResidual[0][b][1], v - vt);
            // The meshes hold linear fields: the residual step is the field
            // at the temperature-corrected point.
            EXPECT_NEAR(pf._vPoint2DAfterResidual[0][b][0], residualOn ? 0.01 * ut : 0.0, 1e-5);
            EXPECT_NEAR(pf._vPoint2DAfterResidual[0][b][1], residualOn ? -0.02 * vt : 0.0, 1e-5);
            EXPECT_DOUBLE_EQ(pf._vPoint2DAfterDisto[0][b][0], u);
            EXPECT_DOUBLE_EQ(pf._vPoint2DAfterDisto[0][b][1], v);
        }
        // Guards against an empty success: with a temperature correction that did nothing, the
        // comparisons above would still agree, at zero.
        EXPECT_NE(pf._vPoint2DAfterTemp[0][0][0], 0.0);
        // No correction on camera 1: the blob centre, zero corrections.
        Vector c;
        pf.get2DTargetAfterBinDetection(1, 0, c);
        EXPECT_EQ(pf._vPoint2DAfterDisto[1][0][0], c[0]);
        EXPECT_EQ(pf._vPoint2DAfterDisto[1][0][1], c[1]);
        EXPECT_EQ(pf._vPoint2DAfterTemp[1][0][0], 0.0);
        EXPECT_EQ(pf._vPoint2DAfterResidual[1][0][1], 0.0);
    }
}

TEST(PoseFinderCorrections, CorrectedPointsFollowSubPixelIndices)
{
    Frame f;
    PoseFinderCorrectionTestProbe pf;
    pf.setImages(&f.i0, &f.i1);
    pf.initvPoint2DWithGauss();
    const unsigned int n0 = pf.getNbValidTargetsGauss(0);
    // There is one point per valid target, not per blob, so a rejected blob shifts the positions
    // of those after it.
    ASSERT_EQ(pf._vPoint2DAfterDisto[0].size(), n0);
    for (unsigned int b = 0; b < pf.getNbBlobs(0); ++b) {
        if (!pf.isValidTargetAfterGaussModel(0, b)) continue;
        Vector c;
        pf.get2DTargetAfterGaussModelSP(0, b, c);
        bool found = false;
        // A blob number cannot serve as an index here, hence the search. Exact comparison is
        // possible because no camera correction was set, so the points must come through
        // unchanged.
        for (const Vector& p : pf._vPoint2DAfterDisto[0]) found |= p[0] == c[0] && p[1] == c[1];
        EXPECT_TRUE(found) << b;
    }
    pf.compensateTargets();
    ASSERT_EQ(pf._vPoint2DAfterBias[0].size(), n0);
    // Bias entries are shifts as well, and bias compensation was not turned on in this test.
    for (const Vector& p : pf._vPoint2DAfterBias[0]) EXPECT_EQ(p[0] + p[1], 0.0);
}

}  // namespace

#include "testing/StereoHead.h"

namespace {

class Compensator : public rbL::PoseFinder {
public:
    using PoseFinder::compensateTarget;
};

// Without a bias model the observations stay and the target becomes the
// intersection of their rays, in the body's frame.
TEST(PoseFinderCorrections, CompensateTargetWithoutBiasIntersectsTheRays)
{
    Compensator pf;
    pf.setCameraParams(0, stereohead::cameraParams(0));
    pf.setCameraParams(1, stereohead::cameraParams(1));
    const Vector stereo = stereohead::stereoTx();
    pf.setCamerasRigidTransform(stereo);
    const MatrixTH pose0(0.2, -0.1, 0.3, 40.0, -25.0, 1500.0);
    const MatrixTH stereoM(stereo[0], stereo[1], stereo[2], stereo[3], stereo[4], stereo[5]);
    // pose0 takes body coordinates to camera 0 and stereoM takes camera 0 to camera 1, so the
    // product must be in this order.
    const MatrixTH pose1(stereoM * pose0);
    const Vector target = stereohead::point(12.0, -7.5, 3.0);
    Vector p0(3);
    // Applies pose0 by hand, rotation plus the translation in column 3, to get the target in
    // camera 0's frame.
    for (int r = 0; r < 3; ++r)
        p0[r] = pose0[r][0] * target[0] + pose0[r][1] * target[1] + pose0[r][2] * target[2] +
                pose0[r][3];
    Vector obs0(2), obs1(2);
    // The projections use the same camera parameters and stereo transform that pf was given, so
    // the two rays meet at the target up to rounding.
    stereohead::project(stereohead::cameraParams(0), p0, obs0[0], obs0[1]);
    stereohead::project(stereohead::cameraParams(1), stereohead::toCam1(stereo, p0), obs1[0],
                        obs1[1]);
    const double u0 = obs0[0], v1 = obs1[1];

    testsupport::LogCapture log("PoseFinder");
    // Starting at the origin, away from the real target, shows that the result comes from the rays
    // and not from the value passed in.
    Vector t = stereohead::point(0.0, 0.0, 0.0);
    ASSERT_TRUE(pf.compensateTarget(static_cast<tgt::TargetBiasType>(5), 4, t,
                                    stereohead::point(0, 0, 1), obs0, obs1, pose0, pose1, 6.0,
                                    0.2));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(t[k], target[k], 1e-6) << k;
    EXPECT_EQ(obs0[0], u0);
    EXPECT_EQ(obs1[1], v1);
    EXPECT_TRUE(log.contains(" 4;0;0;0;"));

    // A zero normal is the bias function's error; nothing changes.
    Vector before = stereohead::point(1.0, 2.0, 3.0);
    for (int model : {0, 1, 2}) {
        // A new vector for each model, so a change made in one pass cannot carry over into the
        // next.
        Vector t2 = stereohead::point(1.0, 2.0, 3.0);
        EXPECT_TRUE(raises<Error>(
            [&] {
                pf.compensateTarget(static_cast<tgt::TargetBiasType>(model), 1, t2,
                                    stereohead::point(0, 0, 0), obs0, obs1, pose0, pose1, 6.0,
                                    0.2);
            },
            "Normal must not be null"))
            << model;
        EXPECT_EQ(t2[2], before[2]);
    }
}

}  // namespace
