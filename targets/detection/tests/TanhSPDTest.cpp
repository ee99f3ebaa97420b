#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/LMSolver.h"
#include "library/processing/math/Matrix.h"
#include "platform/pixops/ICBlurImg.h"
#include "targets/detection/CFTanhEllispeModel.h"
#include "targets/detection/CFTanhModel.h"
#include "targets/detection/DistToEllipseApproximation.h"
#include "targets/detection/SPTanhCtrl.h"
#include "targets/detection/SPTanhDistCtrl.h"
#include "targets/detection/SpotKitError.h"
#include "targets/detection/TanhDistSPD.h"
#include "targets/detection/TanhSPD.h"
#include "targets/detection/tests/SpotKitTestHelpers.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

using spottest::Fit;
using spottest::Scene;
using testsupport::raises;

namespace {

// The controllers' protected translation, for its size check.
struct OpenTanhCtrl : tgt::SPTanhCtrl {
    using tgt::SPTanhCtrl::translateParameters;
};
struct OpenTanhDistCtrl : tgt::SPTanhDistCtrl {
    using tgt::SPTanhDistCtrl::translateParameters;
};

}  // namespace

TEST(TanhSPD, NoiseFreeDiscsAtAnySubPixelPhase)
{
    for (double radius : {5.0, 8.0})
        for (double phase : {0.0, 0.13, 0.25, 0.37, 0.5, 0.71, 0.9}) {
            const double cx = 40.0 + phase, cy = 35.0 + 0.6 * phase;
            Scene scene(90, 80);
            IImage& image = scene.disc(cx, cy, radius).render();
            tgt::TanhSPD tanh;
            const Fit f = spottest::fit(tanh, image, std::round(cx), std::round(cy), 2 * radius + 1);
            ASSERT_TRUE(f.ok) << radius << " " << phase;
            EXPECT_NEAR(f.x, cx, 0.005) << radius << " " << phase;
            EXPECT_NEAR(f.y, cy, 0.005) << radius << " " << phase;
        }
}

TEST(TanhDistSPD, NoiseFreeEllipsesAtAnySubPixelPhase)
{
    // Slightly smoothed (sigma 1 pixel): the raw edge of an anti-aliased
    // target depends on its direction, which the tanh profile cannot follow
    // (0.01 - 0.03 pixel of bias at the default sigma 0.01).
    for (auto [a, b] : {std::pair{6.0, 4.5}, {4.0, 6.0}})
        for (double phase : {0.0, 0.13, 0.25, 0.37, 0.5, 0.71, 0.9}) {
            const double cx = 40.0 + phase, cy = 35.0 + 0.6 * phase;
            Scene scene(90, 80);
            IImage& image = scene.ellipse(cx, cy, a, b).render();
            tgt::TanhDistSPD dist;
            dist.setBlurringFactor(1.0);
            dist.setImage(&image);
            dist.initCenter(std::round(cx), std::round(cy));
            dist.initSize(2 * a + 1, 2 * b + 1);
            ASSERT_TRUE(dist.detect()) << a << " " << phase;
            double x, y;
            dist.getSubPixelPos(x, y);
            EXPECT_NEAR(x, cx, 0.005) << a << " " << phase;
            EXPECT_NEAR(y, cy, 0.005) << a << " " << phase;
            const Vector& p = dist.getSubPixelCtrl()->getParams();
            EXPECT_NEAR(std::abs(std::cos(p[5])) > 0.5 ? std::abs(p[6]) : std::abs(p[7]), a, 0.25);
        }
}

TEST(TanhDistSPD, ReportedSigmasMatchTheScatterUnderNoise)
{
    tgt::TanhDistSPD dist;  // sigma 0.01: residuals are the image noise
    const spottest::Scatter s = spottest::scatter(dist, 100, [](Scene& scene, double cx, double cy) {
        scene.ellipse(cx, cy, 6.0, 4.5);
    }, 5.0, 12.0);
    ASSERT_GE(s.fits, 95);
    EXPECT_NEAR(s.reportedX / s.scatterX, 1.0, 0.3);
    EXPECT_NEAR(s.reportedY / s.scatterY, 1.0, 0.3);
}

TEST(CFTanhModel, AnalyticJacobianMatchesCentralDifferences)
{
    Scene scene(24, 22);
    IImage& image = scene.disc(11.3, 10.6, 4.0).render();
    tgt::CFTanhModel model;
    model.setImage(&image);
    model.setAnalysisWindows(1, 2, 22, 20);
    for (const Vector& p : {testsupport::vec({20, 180, 11.1, 10.8, 2.6, 2.9, 0.0, 1.0}),
                            testsupport::vec({15, -90, 10.2, 11.4, 3.3, 2.1, 0.35, 2.5}),
                            testsupport::vec({0, 50, 12.5, 9.5, 1.9, 2.4, -0.6, 0.7})})
        testsupport::expectNear(model.getJacValue(p), testsupport::centralJacobian(model, p, 1e-6),
                                1e-6, "tanh Jacobian");
    // Residual of pixel (1, 2): model - image.
    const Vector p = testsupport::vec({20, 180, 11.1, 10.8, 2.6, 2.9, 0.2, 1.5});
    const double u = (1 - 11.1) / 2.6, v = (2 - 10.8) / 2.9;
    const double q = (u * u + v * v - 0.4 * u * v) / (2 * (1 - 0.04));
    EXPECT_NEAR(model.getFunValue(p)[0], 20 + 90 * (1 - std::tanh(1.5 * (q - 1))) - image.getPixel(1, 2),
                1e-9);
}

TEST(CFTanhEllispeModel, AnalyticJacobianMatchesCentralDifferences)
{
    Scene scene(24, 22);
    IImage& image = scene.ellipse(11.3, 10.6, 5.0, 3.5).render();
    tgt::CFTanhEllispeModel model;
    model.setImage(&image);
    model.setAnalysisWindows(1, 2, 22, 20);
    // The grid avoids the centres, where the distance has no derivative.
    for (const Vector& p : {testsupport::vec({20, 180, 1.7, 11.15, 10.85, 0.3, 5.2, 3.3}),
                            testsupport::vec({15, -90, 2.5, 10.25, 11.35, -0.8, 3.1, 4.7}),
                            testsupport::vec({0, 50, 0.9, 12.55, 9.45, 2.0, 4.0, 4.4})})
        testsupport::expectNear(model.getJacValue(p), testsupport::centralJacobian(model, p, 1e-6),
                                1e-5, "tanh-distance Jacobian");
    // Non-positive semi-axes: every residual is 10000.
    for (const Vector& p : {testsupport::vec({20, 180, 1.7, 11, 10, 0, 0.0, 3}),
                            testsupport::vec({20, 180, 1.7, 11, 10, 0, 3, -1})}) {
        const Vector& r = model.getFunValue(p);
        for (unsigned i = 0; i < r.size(); ++i) ASSERT_EQ(r[i], 10000.0);
    }
}

namespace {

// The tanh-distance model as the formulas read: per pixel the public
// distance, and for the Jacobian the derivatives taken step by step through
// the construction; nothing shared between pixels or evaluations.
class PlainTanhEllipseModel : public CostFun {
public:
    PlainTanhEllipseModel(const IImage& image, int x0, int y0, int x1, int y1)
        : _image(image), _x0(x0), _y0(y0), _x1(x1), _y1(y1)
    {
        initCostFun(static_cast<unsigned int>((x1 - x0) * (y1 - y0)), 8);
    }

protected:
    void computeFunValue(const Vector& p) override
    {
        double* f = _vFunValue.data();
        for (int y = _y0; y < _y1; ++y)
            for (int x = _x0; x < _x1; ++x) {
                if (!(p[6] > 0.0) || !(p[7] > 0.0)) {
                    *f++ = 10000.0;
                    continue;
                }
                const double d = tgt::DistToEllipseApproximation::bisectorLineToFoci(
                    x, y, p[3], p[4], p[6], p[7], p[5]);
                *f++ = p[0] + 0.5 * p[1] * (1.0 - std::tanh(p[2] * d)) - _image.getPixel(x, y);
            }
    }
    void computeAnaJacValue(const Vector& p) override
    {
        double* j = _mJacValue.data();
        for (int y = _y0; y < _y1; ++y)
            for (int x = _x0; x < _x1; ++x) {
                double dd[5];
                const double d = tgt::DistToEllipseApproximation::detail::
                    derivBisectorLineToFociStepwise(x, y, p[3], p[4], p[6], p[7], std::cos(p[5]),
                                                    std::sin(p[5]), dd[0], dd[1], dd[2], dd[3],
                                                    dd[4]);
                const double t = std::tanh(p[2] * d), sech2 = 1.0 - t * t;
                const double g = -0.5 * p[1] * p[2] * sech2;
                j[0] = 1.0;
                j[1] = 0.5 * (1.0 - t);
                j[2] = -0.5 * p[1] * d * sech2;
                for (int k = 0; k < 5; ++k) j[3 + k] = g * dd[k];
                j += 8;
            }
    }

private:
    const IImage& _image;
    int _x0, _y0, _x1, _y1;
};

}  // namespace

TEST(CFTanhEllispeModel, FastLoopsEqualThePlainModel)
{
    Scene scene(24, 22);
    IImage& image = scene.ellipse(11.3, 10.6, 5.0, 3.5).noise(2.0, 3).render();
    tgt::CFTanhEllispeModel model;
    model.setImage(&image);
    model.setAnalysisWindows(1, 2, 22, 20);
    PlainTanhEllipseModel plain(image, 1, 2, 22, 20);
    // a major and minor, a circle, a pixel at the centre (11, 10), and
    // non-positive semi-axes.
    for (const Vector& p : {testsupport::vec({20, 180, 1.7, 11.15, 10.85, 0.3, 5.2, 3.3}),
                            testsupport::vec({15, -90, 2.5, 10.25, 11.35, -0.8, 3.1, 4.7}),
                            testsupport::vec({0, 50, 0.9, 12.55, 9.45, 2.0, 4.0, 4.0}),
                            testsupport::vec({20, 180, 1.7, 11.0, 10.0, 0.2, 5.0, 3.5}),
                            testsupport::vec({20, 180, 1.7, 11, 10, 0, -1.0, 3})}) {
        SCOPED_TRACE(testing::Message() << "centre " << p[3] << " " << p[4] << " angle " << p[5]);
        // Residuals bit for bit; the Jacobian after them (from what they
        // kept) bit for bit equal to a fresh one and to the plain one to
        // rounding (magnified at pixels on the major axis between the foci,
        // where the direction comes from V' = 1e-6).
        EXPECT_EQ(testsupport::maxAbsDiff(model.getFunValue(p), plain.getFunValue(p)), 0.0);
        const Matrix reused = model.getJacValue(p);
        model.getFunValue(testsupport::vec({0, 1, 2, 3, 4, 0.5, 6, 7}));
        EXPECT_EQ(testsupport::maxAbsDiff(reused, model.getJacValue(p)), 0.0);
        testsupport::expectNear(reused, plain.getJacValue(p), 1e-8, "tanh-distance Jacobian");
    }
    // The same solver from the same start ends at the same point.
    const Vector start = testsupport::vec({20, 200, 1.7, 11.0, 11.0, 0.0, 4.5, 4.0});
    spottest::expectSameSolution(spottest::solveFrom(model, start), spottest::solveFrom(plain, start),
                                 1e-10);
}

TEST(CFTanhEllispeModel, RepeatedResidualsFollowTheImageAndWindow)
{
    Scene scene(24, 22);
    IImage& image = scene.ellipse(11.3, 10.6, 5.0, 3.5).render();
    tgt::CFTanhEllispeModel model;
    model.setImage(&image);
    model.setAnalysisWindows(1, 2, 22, 20);
    const Vector p = testsupport::vec({20, 180, 1.7, 11.15, 10.85, 0.3, 5.2, 3.3});
    Vector before;
    before.initVector(model.getFunValue(p));
    // Pixel (3, 4) is residual (4 - 2) 21 + (3 - 1).
    image.setPixel(3, 4, image.getPixel(3, 4) - 30.0);
    Vector after;
    after.initVector(model.getFunValue(p));
    EXPECT_NEAR(after[44], before[44] + 30.0, 1e-4);  // a float pixel
    EXPECT_EQ(after[45], before[45]);
    model.setAnalysisWindows(3, 4, 22, 20);
    EXPECT_EQ(model.getFunValue(p)[0], after[44]);
}

TEST(TanhSPD, InitialScalesAndParameterChecks)
{
    Scene scene(100, 80);
    IImage& image = scene.ellipse(50.6, 40.2, 3.0, 2.0).render();
    tgt::TanhSPD tanh;
    tanh.setImage(&image);
    tanh.initCenter(50.6, 40.2);
    tanh.initSize(6, 4);
    testsupport::LogCapture log("SpotKit");
    tanh.detect();
    bool seen = false;
    for (const std::string& line : log.messages(log4cplus::DEBUG_LOG_LEVEL))
        if (line.find(";50.6;40.2;1.5;1;0;1;") != std::string::npos) seen = true;
    EXPECT_TRUE(seen);

    OpenTanhCtrl ctrl;
    OpenTanhDistCtrl distCtrl;
    Vector seven(7);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.translateParameters(seven, 1, 1); },
                                          "Wrong number of parameters"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { distCtrl.translateParameters(seven, 1, 1); },
                                          "Wrong number of parameters"));
    Vector eight = testsupport::vec({0, 1, 2, 3, 4, 5, 6, 7});
    distCtrl.translateParameters(eight, 10, 20);
    EXPECT_EQ(eight[3], -7.0);
    EXPECT_EQ(eight[4], -16.0);
    ctrl.translateParameters(eight, 1, 2);
    EXPECT_EQ(eight[2], 1.0);
    EXPECT_EQ(eight[3], -9.0);

    ctrl.setImage(&image);
    ctrl.setROI(10, 10, 30, 25);
    ICBlurImg blur;
    ctrl.initCtrl(&blur);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.setAnalysisWindows(3, 3, 3, 10); }, "Invalid windows"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.setAnalysisWindows(0, 0, 21, 15); },
                                          "windows out of bound"));
    tgt::CFTanhModel model;
    tgt::CFTanhEllispeModel distModel;
    IImage bytes(ISize(4, 4), IDataType::UChar);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { model.setImage(nullptr); }, "Bad pointer"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { distModel.setImage(&bytes); }, "Image type must be float"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { distModel.setAnalysisWindows(2, 2, 5, 2); }, "Invalid ROI"));
}
