#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/LMSmall.h"
#include "library/processing/math/LMSolver.h"
#include "library/processing/math/Matrix.h"
#include "platform/pixops/ICBlurImg.h"
#include "targets/detection/CFGaussModel.h"
#include "targets/detection/GaussCannyAdaptativeSPD.h"
#include "targets/detection/GaussSPD.h"
#include "targets/detection/SPGaussCtrl.h"
#include "targets/detection/SpotKitError.h"
#include "targets/detection/tests/SpotKitTestHelpers.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

using spottest::Fit;
using spottest::Scene;
using testsupport::raises;

TEST(GaussSPD, NoiseFreeSpotsAtAnySubPixelPhase)
{
    for (double sigma : {0.8, 1.5, 2.5}) {
        for (double phase : {0.0, 0.13, 0.25, 0.37, 0.5, 0.71, 0.9}) {
            const double cx = 30.0 + phase, cy = 25.0 + 0.6 * phase;
            Scene scene(70, 60);
            IImage& image = scene.spot(cx, cy, sigma).render();
            tgt::GaussSPD gauss;
            tgt::GaussCannyAdaptativeSPD canny;
            for (tgt::SubPixelDetector* d : {static_cast<tgt::SubPixelDetector*>(&gauss),
                                             static_cast<tgt::SubPixelDetector*>(&canny)}) {
                const Fit f = spottest::fit(*d, image, std::round(cx), std::round(cy), 4 * sigma);
                ASSERT_TRUE(f.ok) << sigma << " " << phase;
                EXPECT_NEAR(f.x, cx, 0.005) << sigma << " " << phase;
                EXPECT_NEAR(f.y, cy, 0.005) << sigma << " " << phase;
            }
        }
    }
}

TEST(GaussSPD, ReportedSigmasMatchTheScatterUnderNoise)
{
    // Unsmoothed fits (alpha 10 is a near-identity recursive filter): the
    // residuals are the image noise, which the covariance assumes.
    tgt::GaussSPD gauss;
    gauss.setBlurringFactor(10.0);
    tgt::GaussCannyAdaptativeSPD canny;
    canny.useAdaptativeSigma(false, 0.01);
    for (tgt::SubPixelDetector* d : {static_cast<tgt::SubPixelDetector*>(&gauss),
                                     static_cast<tgt::SubPixelDetector*>(&canny)}) {
        const spottest::Scatter s = spottest::scatter(*d, 100, [](Scene& scene, double cx, double cy) {
            scene.spot(cx, cy, 1.5);
        }, 3.0, 6.0);
        ASSERT_EQ(s.fits, 100);
        EXPECT_NEAR(s.reportedX / s.scatterX, 1.0, 0.3);
        EXPECT_NEAR(s.reportedY / s.scatterY, 1.0, 0.3);
    }
}

TEST(CFGaussModel, AnalyticJacobianMatchesCentralDifferences)
{
    Scene scene(20, 18);
    IImage& image = scene.spot(9.3, 8.6, 1.7).render();
    tgt::CFGaussModel model;
    model.setImage(&image);
    model.setAnalysisWindows(2, 3, 17, 15);
    EXPECT_EQ(model.getNbEquations(), 15u * 12u);
    for (const Vector& p : {testsupport::vec({20, 180, 9.1, 8.8, 1.6, 1.9, 0.0}),
                            testsupport::vec({15, -90, 8.2, 9.4, 2.3, 1.1, 0.35}),
                            testsupport::vec({0, 50, 10.5, 7.5, 0.9, 1.4, -0.6})}) {
        const Matrix analytic = model.getJacValue(p);
        testsupport::expectNear(analytic, testsupport::centralJacobian(model, p, 1e-6), 1e-6,
                                "Gauss Jacobian");
    }
    // The Jacobian right after the residuals at the same parameters (which it
    // takes its exponentials from) equals a fresh one.
    const Vector at = testsupport::vec({18, 160, 9.4, 8.5, 1.7, 1.8, 0.1});
    model.getFunValue(at);
    const Matrix reused = model.getJacValue(at);
    model.getFunValue(testsupport::vec({0, 1, 2, 3, 4, 5, 0.5}));
    EXPECT_EQ(testsupport::maxAbsDiff(reused, model.getJacValue(at)), 0.0);
    // Residual 0 is model - image at the window's first pixel (2, 3).
    const Vector p = testsupport::vec({20, 180, 9.1, 8.8, 1.6, 1.9, 0.2});
    const double dx = (2 - 9.1) / 1.6, dy = (3 - 8.8) / 1.9;
    const double q = dx * dx - 2 * 0.2 * dx * dy + dy * dy;
    EXPECT_NEAR(model.getFunValue(p)[0],
                20 + 180 * std::exp(-q / (2 * (1 - 0.04))) - image.getPixel(2, 3), 1e-9);
}

namespace {

// The spot model as the formulas read, pixel by pixel with no term shared
// between pixels or evaluations: the reference of the model's fast loops.
class PlainGaussModel : public CostFun {
public:
    PlainGaussModel(const IImage& image, int x0, int y0, int x1, int y1)
        : _image(image), _x0(x0), _y0(y0), _x1(x1), _y1(y1)
    {
        initCostFun(static_cast<unsigned int>((x1 - x0) * (y1 - y0)), 7);
    }

protected:
    void computeFunValue(const Vector& p) override
    {
        double* f = _vFunValue.data();
        for (int y = _y0; y < _y1; ++y)
            for (int x = _x0; x < _x1; ++x) {
                double dx, dy, q, k;
                terms(p, x, y, dx, dy, q, k);
                *f++ = p[0] + p[1] * std::exp(k * q) - _image.getPixel(x, y);
            }
    }
    void computeAnaJacValue(const Vector& p) override
    {
        double* j = _mJacValue.data();
        const double rho = p[6];
        for (int y = _y0; y < _y1; ++y)
            for (int x = _x0; x < _x1; ++x) {
                double dx, dy, q, k;
                terms(p, x, y, dx, dy, q, k);
                const double e = std::exp(k * q), g = 2.0 * k * p[1] * e;
                j[0] = 1.0;
                j[1] = e;
                j[2] = g * (rho * dy - dx) / p[4];
                j[3] = g * (rho * dx - dy) / p[5];
                j[4] = g * (rho * dy - dx) * dx / p[4];
                j[5] = g * (rho * dx - dy) * dy / p[5];
                j[6] = g * (-2.0 * k * rho * q - dx * dy);
                j += 7;
            }
    }

private:
    static void terms(const Vector& p, int x, int y, double& dx, double& dy, double& q, double& k)
    {
        dx = (x - p[2]) / p[4];
        dy = (y - p[3]) / p[5];
        q = dx * dx - 2.0 * p[6] * dx * dy + dy * dy;
        k = -1.0 / (2.0 * (1.0 - p[6] * p[6]));
    }

    const IImage& _image;
    int _x0, _y0, _x1, _y1;
};

// The residuals' sum of squares as the model makes it: residual j to
// partial sum j mod 8, each square added in one rounding, the sums added
// pairwise.
double fusedSquares(const Vector& f)
{
    double s[8] = {};
    for (unsigned int i = 0; i < f.size(); ++i) s[i % 8] = std::fma(f[i], f[i], s[i % 8]);
    return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
}

}  // namespace

TEST(CFGaussModel, FastLoopsEqualThePlainModel)
{
    Scene scene(26, 24);
    IImage& image = scene.spot(12.4, 11.7, 1.6).noise(2.0, 5).render();
    tgt::CFGaussModel model;
    model.setImage(&image);
    // Rows of 19 pixels (four-pixel blocks and a tail) and of 20 (blocks up
    // to the last pixel of the window).
    for (int x1 : {22, 23}) {
        model.setAnalysisWindows(3, 2, x1, 21);
        PlainGaussModel plain(image, 3, 2, x1, 21);
        for (const Vector& p : {testsupport::vec({20, 180, 12.1, 11.9, 1.5, 1.8, 0.0}),
                                testsupport::vec({15, -90, 11.2, 12.4, 2.3, 1.1, 0.35})}) {
            // Residuals to the last bits of the model's exp and its fused
            // multiply-add (a few units in the last place of 180); the
            // Jacobian (reciprocal factors) to rounding.
            const Vector f = model.getFunValue(p);
            EXPECT_LE(testsupport::maxAbsDiff(f, plain.getFunValue(p)), 1e-12);
            // To the bit: the plain formula in its order through the batch
            // exp, a row at a time, with b + a E in one rounding.
            const double k = -1.0 / (2.0 * (1.0 - p[6] * p[6]));
            unsigned int i = 0;
            for (int y = 2; y < 21; ++y) {
                std::vector<double> e;
                for (int x = 3; x < x1; ++x) {
                    const double dx = (x - p[2]) / p[4], dy = (y - p[3]) / p[5];
                    e.push_back(k * (dx * dx - 2.0 * p[6] * dx * dy + dy * dy));
                }
                tgt::detail::expInPlace(e.data(), static_cast<int>(e.size()));
                for (int x = 3; x < x1; ++x, ++i)
                    ASSERT_EQ(f[i], std::fma(p[1], e[x - 3], p[0]) - image.getPixel(x, y))
                        << x << " " << y;
            }
            // The sum of squares made with the residuals is their fused
            // sum in eight parts to the bit, also when they are given again from the last
            // evaluation, and their dot product to rounding.
            double squares = -1.0;
            ASSERT_TRUE(model.lastSumOfSquares(squares));
            EXPECT_EQ(squares, fusedSquares(f));
            EXPECT_NEAR(squares, f.dot(f), 1e-13 * squares);
            squares = -1.0;
            EXPECT_EQ(testsupport::maxAbsDiff(model.getFunValue(p), f), 0.0);
            ASSERT_TRUE(model.lastSumOfSquares(squares));
            EXPECT_EQ(squares, fusedSquares(f));
            EXPECT_FALSE(plain.lastSumOfSquares(squares));
            testsupport::expectNear(model.getJacValue(p), plain.getJacValue(p), 1e-14,
                                    "Gauss Jacobian");
        }
    }
    model.setAnalysisWindows(3, 2, 22, 21);
    PlainGaussModel plain(image, 3, 2, 22, 21);
    // The same solver from the same start ends at the same point, whatever
    // the model keeps between evaluations.
    const Vector start = testsupport::vec({20, 170, 12.0, 12.0, 1.25, 1.25, 0.0});
    spottest::expectSameSolution(spottest::solveFrom(model, start), spottest::solveFrom(plain, start),
                                 1e-12);
}

// The normal equations the model forms itself are those of its Jacobian
// (in another order of summation), with windows whose rows end on a
// four-pixel block and past one; the small solver that takes them ends where
// it ends on the plain model.
TEST(CFGaussModel, OwnNormalEquationsAreThoseOfItsJacobian)
{
    Scene scene(26, 24);
    IImage& image = scene.spot(12.4, 11.7, 1.6).noise(2.0, 5).render();
    tgt::CFGaussModel model;
    model.setImage(&image);
    const Vector p = testsupport::vec({15, 170, 12.1, 11.9, 1.5, 1.8, 0.2});
    for (int x1 : {22, 23}) {
        model.setAnalysisWindows(3, 2, x1, 21);
        const Vector f = model.getFunValue(p);
        double A[8][8] = {}, g[8] = {};
        ASSERT_TRUE(model.getNormalEquations(p, f.data(), &A[0][0], 8, g));
        const Matrix J = model.getJacValue(p);
        for (int i = 0; i < 7; ++i) {
            double gi = 0.0, gscale = 0.0;
            for (int r = 0; r < J.getRow(); ++r) {
                gi += J[r][i] * f[r];
                gscale += std::fabs(J[r][i] * f[r]);
            }
            EXPECT_NEAR(g[i], gi, 1e-13 * gscale) << i;
            for (int j = i; j < 7; ++j) {
                double aij = 0.0, scale = 0.0;
                for (int r = 0; r < J.getRow(); ++r) {
                    aij += J[r][i] * J[r][j];
                    scale += std::fabs(J[r][i] * J[r][j]);
                }
                EXPECT_NEAR(A[i][j], aij, 1e-13 * scale) << i << " " << j;
            }
        }
        // Only at the parameters of the last residuals.
        Vector other = p;
        other[2] += 0.25;
        EXPECT_FALSE(model.getNormalEquations(other, f.data(), &A[0][0], 8, g));
    }
    model.setAnalysisWindows(3, 2, 22, 21);
    PlainGaussModel plain(image, 3, 2, 22, 21);
    const Vector start = testsupport::vec({20, 170, 12.0, 12.0, 1.25, 1.25, 0.0});
    spottest::expectSameSolution(spottest::solveFrom<LMSmall>(model, start),
                                 spottest::solveFrom<LMSmall>(plain, start), 1e-10);
}

// The batch exp: within one unit in the last place of the exp in long
// double over the fit's range and past it (results under the smallest
// normal number included), a value's result the same wherever it falls in
// its batch, on two vectors at once, on one and one value at a time; the
// ends and a NaN.
TEST(CFGaussModel, BatchExpIsWithinAUnitInTheLastPlace)
{
    std::vector<double> args;
    for (int i = 0; i <= 400; ++i) args.push_back(-40.0 + 0.1 * i - 1e-3 * (i % 7));
    for (int i = 0; i <= 2000; ++i) args.push_back(-745.0 + 0.7273 * i);
    std::vector<double> all = args;
    tgt::detail::expInPlace(all.data(), static_cast<int>(all.size()));
    for (std::size_t i = 0; i < args.size(); ++i) {
        const long double exact = std::exp(static_cast<long double>(args[i]));
        const double ulp = std::max(
            std::ldexp(1.0, std::ilogb(static_cast<double>(exact)) - 52),
            std::numeric_limits<double>::denorm_min());
        EXPECT_LE(std::fabs(static_cast<long double>(all[i]) - exact), ulp) << args[i];
    }
    tgt::detail::setPlainMathOnly(true);
    std::vector<double> plain = args;
    tgt::detail::expInPlace(plain.data(), static_cast<int>(plain.size()));
    tgt::detail::setPlainMathOnly(false);
    for (std::size_t i = 0; i < args.size(); ++i) ASSERT_EQ(plain[i], all[i]) << args[i];
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> ends = {0.0, -inf, inf, -1e300, 1e300, -746.5, 710.0,
                                std::numeric_limits<double>::quiet_NaN()};
    tgt::detail::expInPlace(ends.data(), static_cast<int>(ends.size()));
    EXPECT_EQ(ends[0], 1.0);
    EXPECT_EQ(ends[1], 0.0);
    EXPECT_EQ(ends[2], inf);
    EXPECT_EQ(ends[3], 0.0);
    EXPECT_EQ(ends[4], inf);
    EXPECT_EQ(ends[5], 0.0);
    EXPECT_EQ(ends[6], inf);
    EXPECT_TRUE(std::isnan(ends[7]));
    for (int n = 1; n <= 13; ++n)
        for (int from = 0; from < 5; ++from) {
            std::vector<double> part(args.begin() + from, args.begin() + from + n);
            tgt::detail::expInPlace(part.data(), n);
            for (int i = 0; i < n; ++i) EXPECT_EQ(part[i], all[from + i]) << n << " " << from;
        }
}

// The four-pixel loops (AVX2 and FMA) and the plain ones give the same bits
// on a noisy spot's window whose rows end past a block: residuals, their
// sum of squares, Jacobian, normal equations and the small solver's end.
TEST(CFGaussModel, PlainLoopsGiveTheBitsOfTheWideOnes)
{
    if (!tgt::detail::wideMath()) GTEST_SKIP() << "no AVX2 and FMA: the plain loops only";
    Scene scene(26, 24);
    IImage& image = scene.spot(12.4, 11.7, 1.6).noise(2.0, 5).render();
    const Vector p = testsupport::vec({15, 170, 12.1, 11.9, 1.5, 1.8, 0.2});
    const Vector start = testsupport::vec({20, 170, 12.0, 12.0, 1.25, 1.25, 0.0});
    struct Run {
        Vector f;
        double squares = 0.0;
        Matrix J;
        double A[8][8] = {}, g[8] = {};
        spottest::Solved small, minpack;
    };
    const auto run = [&](bool plain) {
        tgt::detail::setPlainMathOnly(plain);
        tgt::CFGaussModel model;
        model.setImage(&image);
        model.setAnalysisWindows(3, 2, 22, 21);
        Run r;
        r.f.initVector(model.getFunValue(p));
        EXPECT_TRUE(model.lastSumOfSquares(r.squares));
        EXPECT_TRUE(model.getNormalEquations(p, r.f.data(), &r.A[0][0], 8, r.g));
        r.J = model.getJacValue(p);
        r.small = spottest::solveFrom<LMSmall>(model, start);
        r.minpack = spottest::solveFrom(model, start);
        tgt::detail::setPlainMathOnly(false);
        return r;
    };
    const Run wide = run(false), plain = run(true);
    EXPECT_EQ(testsupport::maxAbsDiff(wide.f, plain.f), 0.0);
    EXPECT_EQ(wide.squares, plain.squares);
    EXPECT_EQ(testsupport::maxAbsDiff(wide.J, plain.J), 0.0);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(wide.g[i], plain.g[i]) << i;
        for (int j = i; j < 7; ++j) EXPECT_EQ(wide.A[i][j], plain.A[i][j]) << i << " " << j;
    }
    spottest::expectSameSolution(wide.small, plain.small, 0.0);
    spottest::expectSameSolution(wide.minpack, plain.minpack, 0.0);
}

TEST(CFGaussModel, RepeatedResidualsFollowTheImageAndWindow)
{
    Scene scene(20, 18);
    IImage& image = scene.spot(9.3, 8.6, 1.7).render();
    tgt::CFGaussModel model;
    model.setImage(&image);
    model.setAnalysisWindows(2, 3, 17, 15);
    const Vector p = testsupport::vec({20, 180, 9.1, 8.8, 1.6, 1.9, 0.1});
    Vector before;
    before.initVector(model.getFunValue(p));
    // A pixel written through the image (its version moves): residual
    // (4 - 2) + 15 (5 - 3) follows it at the same parameters.
    image.setPixel(4, 5, image.getPixel(4, 5) + 50.0);
    Vector after;
    after.initVector(model.getFunValue(p));
    EXPECT_NEAR(after[32], before[32] - 50.0, 1e-4);  // a float pixel
    EXPECT_EQ(after[31], before[31]);
    // A new window at the same parameters: its first residual is pixel (4, 5).
    model.setAnalysisWindows(4, 5, 17, 15);
    EXPECT_EQ(model.getNbEquations(), 13u * 10u);
    EXPECT_EQ(model.getFunValue(p)[0], after[32]);
}

TEST(GaussSPD, InitialValuesBlurMarginsAndWindow)
{
    Scene scene(80, 80);
    IImage& image = scene.spot(40.2, 39.7, 1.2).render();
    tgt::GaussSPD gauss;
    EXPECT_EQ(gauss.getBlurringFactor(), 1.2);
    gauss.setImage(&image);
    gauss.initCenter(40.2, 39.7);  // default size 4 x 4
    ASSERT_TRUE(gauss.detect());
    // Window (38, 37, 42 + 2, 41 + 2) grown by 2 + ceil((4 + 4) / 8), then
    // the margin 5.
    int x0, y0, x1, y1;
    gauss.getSubPixelCtrl()->getROI(x0, y0, x1, y1);
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({30, 29, 52, 51}));
    EXPECT_EQ(gauss.getSubPixelCtrl()->getCostFun()->getNbEquations(), 12u * 12u);
    gauss.setBlurringFactor(3.0);
    ASSERT_TRUE(gauss.detect());
    gauss.getSubPixelCtrl()->getROI(x0, y0, x1, y1);
    EXPECT_EQ(x0, 33);  // margin trunc(6.714 / 3) = 2

    tgt::GaussCannyAdaptativeSPD canny;
    EXPECT_EQ(canny.getBlurringFactor(), 1.0);
    canny.setImage(&image);
    // Adaptive sigma: 2 x 2 gives 0.4, raised to 0.8 (margin 3, border
    // 2 + ceil(2 x 0.8)); far corner + 1.
    canny.initCenter(40.2, 39.7);
    canny.initSize(2, 2);
    canny.detect();
    EXPECT_EQ(canny.getBlurringFactor(), 0.8);
    canny.getSubPixelCtrl()->getROI(x0, y0, x1, y1);
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({39 - 7, 38 - 7, 42 + 7, 41 + 7}));
    // 10 x 10 gives 2.0 (margin 7); 100 x 100 gives 20, lowered to 6.0.
    canny.initSize(10, 10);
    canny.detect();
    EXPECT_EQ(canny.getBlurringFactor(), 2.0);
    canny.initSize(100, 100);
    EXPECT_FALSE(canny.detect());  // the region (margin 19) leaves the image
    EXPECT_EQ(canny.getBlurringFactor(), 6.0);
}

TEST(GaussSPD, ColourSetsBackgroundAndAmplitude)
{
    // A dark spot on a bright ground.
    Scene scene(40, 40);
    scene.values.assign(scene.values.size(), 220.0);
    IImage& image = scene.spot(20.4, 19.8, 1.5, -150.0).render();
    tgt::GaussSPD gauss;
    gauss.setImage(&image);
    gauss.initCenter(20, 20);
    gauss.initSize(6, 6);
    gauss.setTargetColor(tgt::SubPixelDetector::BLACK);
    ASSERT_TRUE(gauss.detect());
    const Vector& p = gauss.getSubPixelCtrl()->getParams();
    EXPECT_NEAR(p[0], 220.0, 2.0);
    EXPECT_LT(p[1], -50.0);
    double x, y;
    gauss.getSubPixelPos(x, y);
    EXPECT_NEAR(x, 20.4, 0.005);
    EXPECT_NEAR(y, 19.8, 0.005);
}

TEST(GaussSPD, UniformWindowAndSettersThatChangeNothing)
{
    Scene scene(40, 40);
    IImage& flat = scene.render();
    tgt::GaussSPD gauss;
    gauss.setImage(&flat);
    gauss.initCenter(20, 20);
    EXPECT_FALSE(gauss.detect());
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { gauss.getCenterCov(); },
                                          "The model has not been estimated or the estimation has failed"));
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { gauss.setBlurringFactor(bad); },
                                              "blurringFactor must be positive and finite"));
    EXPECT_EQ(gauss.getBlurringFactor(), 1.2);

    tgt::GaussCannyAdaptativeSPD canny;
    const struct {
        double down, up;
        unsigned ratio;
        const char* message;
    } limits[] = {
        {2.0, 1.0, 3, "dDownLimit must be smaller than dUpLimit"},
        {0.8, 6.0, 0, "sizeRatio must not be 0"},
        {-0.1, 6.0, 3, "dDownLimit must be positive"},
        {0.1, -6.0, 3, "dUpLimit must be positive"},
    };
    for (const auto& l : limits)
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { canny.setSigmaLimits(l.down, l.up, l.ratio); },
                                              l.message));
    double down, up;
    unsigned ratio;
    canny.getSigmaLimits(down, up, ratio);
    EXPECT_EQ(std::vector<double>({down, up, double(ratio)}), std::vector<double>({0.8, 6.0, 5.0}));
    canny.setSigmaLimits(1.0, 1.0, 3);
    canny.setSigmaLimits(0.0, 2.0, 3);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { canny.useAdaptativeSigma(true, -1.0); },
                                          "blurringFactor must be positive"));
    EXPECT_TRUE(canny.isAdaptativeSigmaOn());
    canny.useAdaptativeSigma(false, 2.5);
    EXPECT_FALSE(canny.isAdaptativeSigmaOn());
    EXPECT_EQ(canny.getBlurringFactor(), 2.5);
}

TEST(SPGaussCtrl, AnalysisWindowsAndParameterChecks)
{
    Scene scene(30, 30);
    IImage& image = scene.render();
    tgt::SPGaussCtrl ctrl;
    ctrl.setImage(&image);
    ctrl.setROI(5, 5, 25, 20);
    ICBlurImg blur;
    ctrl.initCtrl(&blur);
    ctrl.setAnalysisWindows(0, 0, 20, 15);  // the whole region
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.setAnalysisWindows(0, 0, 21, 15); },
                                          "windows out of bound"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.setAnalysisWindows(3, 3, 3, 10); },
                                          "Invalid windows"));
    tgt::CFGaussModel model;
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { model.setImage(nullptr); }, "Bad pointer"));
    EXPECT_NO_THROW(model.setImage(&image));
    IImage bytes(ISize(4, 4), IDataType::UChar);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { model.setImage(&bytes); }, "Image type must be float"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { model.setAnalysisWindows(1, 1, 1, 4); }, "Invalid ROI"));
}
