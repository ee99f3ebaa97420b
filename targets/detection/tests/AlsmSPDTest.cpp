/*
 * Checks the affine pattern-matching detector AlsmSPD and its model CFAlsm against synthetic
 * images. The helpers define one smooth blob, sample it as the pattern and draw it under a chosen
 * warp, so the expected parameters are known in advance. The detector tests cover the fit, its
 * starting values and region, and refused input; the model tests cover the transformations, the
 * interpolation and the Jacobian. In the detector tests the pattern, image, centre and size are
 * all set before a detect that should succeed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/processing/math/LMSolver.h"
#include "library/processing/math/Matrix.h"
#include "platform/pixops/IImage.h"
#include "platform/pixops/IKernel.h"
#include "targets/detection/AlsmSPD.h"
#include "targets/detection/CFAlsm.h"
#include "targets/detection/SPAlsmCtrl.h"
#include "targets/detection/SpotKitError.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// A smooth target (pattern pixels), 255 at its centre: the model's
// central-difference gradient is then close to the true one.
double target(double u, double v)
{
    // Falls to 255 * exp(-0.5), about 155, at 3 pixels from the centre.
    return 255.0 * std::exp(-(u * u + v * v) / 18.0);
}

// The 17 x 17 Float pattern of the target, centred on its middle element.
std::vector<float> patternValues()
{
    std::vector<float> k(17 * 17);
    // Row by row with v as the row: u = v = 0 lands on element 8 * 17 + 8 = 144, the middle of the
    // 289.
    for (int v = -8; v <= 8; ++v)
        for (int u = -8; u <= 8; ++u) k[(v + 8) * 17 + (u + 8)] = static_cast<float>(target(u, v));
    return k;
}

// The image of the pattern under x = t + A (u, v), grey = offset + scale * pattern.
struct Warp {
    // The first six fields follow the order of the model's parameters p[0] to p[5]. Offset and
    // scale act in the opposite direction to p[6] and p[7], which take image greys to pattern
    // greys.
    double tx, a1, a2, ty, b1, b2, offset, scale;
};

void render(IImage& image, const Warp& w)
{
    // The warp is inverted for each image pixel, so every pixel gets exactly one value. This needs
    // a non-zero determinant.
    const double det = w.a1 * w.b2 - w.a2 * w.b1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const double dx = x - w.tx, dy = y - w.ty;
            const double u = (w.b2 * dx - w.a2 * dy) / det, v = (-w.b1 * dx + w.a1 * dy) / det;
            image.setPixel(x, y, w.offset + w.scale * target(u, v));
        }
}

// Opens the detector's starting parameters to the tests.
struct OpenAlsm : tgt::AlsmSPD {
    const Vector& initial() const { return *_initParams; }
};

}  // namespace

TEST(AlsmSPD, RecoversAKnownAffineWarpOfItsPattern)
{
    const std::vector<float> k = patternValues();
    IKernel pattern(IDataType::Float, k.data(), 17, 17);
    // Both warps have a2 = 0 because the detector keeps p[2] fixed at 0; a warp with another a2
    // could not be recovered.
    for (const Warp& w : {Warp{40.3, 1.2, 0.0, 30.6, 0.15, 0.9, 30.0, 0.7},
                          Warp{41.75, 0.85, 0.0, 31.2, -0.1, 1.1, 10.0, 0.5}}) {
        IImage image(ISize(80, 64), IDataType::Float);
        render(image, w);
        tgt::AlsmSPD alsm;
        alsm.setBlurringFactor(20.0);  // next to no smoothing
        alsm.setPattern(&pattern, 5.0, 0.0, 255.0);
        alsm.setImage(&image);
        // Starts up to 0.4 pixel away from the true centre, so the fit has to move: 40.3 starts at
        // 40 and 30.6 at 31.
        alsm.initCenter(std::round(w.tx), std::round(w.ty));
        // Size 10 against the pattern's 5.0 starts both scales at 10 / (2 * 5) = 1, away from the
        // true 1.2 and 0.9 of the first warp.
        alsm.initSize(10, 10);
        ASSERT_TRUE(alsm.detect());
        const Vector& p = alsm.getSubPixelCtrl()->getParams();
        // The centre exactly; the scales and the gain about 1 % high, because
        // bilinear interpolation flattens the sampled peak a little.
        EXPECT_NEAR(p[0], w.tx, 0.005);
        EXPECT_NEAR(p[3], w.ty, 0.005);
        EXPECT_NEAR(p[1], w.a1, 0.015);
        EXPECT_EQ(p[2], 0.0);  // held fixed
        EXPECT_NEAR(p[4], w.b1, 0.015);
        EXPECT_NEAR(p[5], w.b2, 0.015);
        // Gain and offset map the image's grey levels back onto the pattern's.
        EXPECT_NEAR(p[7] * w.scale, 1.0, 0.03);
        // For offset 30 and scale 0.7 the ideal gain is 1 / 0.7 = 1.429 and the ideal offset
        // -42.9. The tolerance is one grey level.
        EXPECT_NEAR(p[6] + p[7] * w.offset, 0.0, 1.0);
        double x, y;
        alsm.getSubPixelPos(x, y);
        // Exact equality holds because the position is read straight from parameters 0 and 3.
        EXPECT_EQ(x, p[0]);
        EXPECT_EQ(y, p[3]);
        // The fixed parameter has no covariance.
        const Matrix cov = alsm.getSubPixelCtrl()->getNormalizedCov();
        // The matrix keeps all 8 rows though 7 parameters are estimated, so its indices match
        // those of p.
        ASSERT_EQ(cov.getRow(), 8);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(cov[2][i], 0.0);
            EXPECT_EQ(cov[i][2], 0.0);
        }
        const Matrix& centre = alsm.getCenterCov();
        // The 2 x 2 centre covariance picks rows and columns 0 and 3, where tx and ty sit.
        EXPECT_EQ(centre[0][0], cov[0][0]);
        EXPECT_EQ(centre[0][1], cov[0][3]);
        EXPECT_EQ(centre[1][1], cov[3][3]);
        EXPECT_LT(alsm.getGreyLevelRMS(), 1.0);
    }
}

TEST(AlsmSPD, InitialValuesAndRegionOfInterest)
{
    const std::vector<float> k = patternValues();
    IKernel pattern(IDataType::Float, k.data(), 17, 17);
    // A window from 20 to 220 with levels 0 and 255: gain 1.275, offset -25.5.
    IImage image(ISize(80, 64), IDataType::UChar);
    // Scale 0 draws a uniform 20; the single pixel set next supplies the maximum of 220.
    render(image, Warp{40, 1, 0, 30, 0, 1, 20, 0.0});
    image.setPixel(40, 30, 220.0);
    OpenAlsm alsm;
    EXPECT_EQ(alsm.getBlurringFactor(), 3.0);
    alsm.setPattern(&pattern, 5.0, 0.0, 255.0);
    alsm.setImage(&image);
    alsm.initCenter(40, 30);
    alsm.initSize(18, 18);
    // The return value is left unchecked: one bright pixel is no real target, and only the
    // starting values matter here.
    alsm.detect();
    const Vector& p = alsm.initial();
    EXPECT_DOUBLE_EQ(p[7], 255.0 / 200.0);
    // Together these map 20 to 20 * 1.275 - 25.5 = 0 and 220 to 280.5 - 25.5 = 255, the two
    // pattern levels.
    EXPECT_DOUBLE_EQ(p[6], 255.0 - 220.0 * 255.0 / 200.0);
    // Size 18 over twice the pattern's 5.0 gives 1.8.
    EXPECT_EQ(p[1], 1.8);
    EXPECT_EQ(p[5], 1.8);
    // With size 10 x 10 the scales are 1 and the region spans 17 on each side.
    alsm.initSize(10, 10);
    alsm.detect();
    EXPECT_EQ(alsm.initial()[1], 1.0);
    int x0, y0, x1, y1;
    alsm.getSubPixelCtrl()->getROI(x0, y0, x1, y1);
    // The region is the centre (40, 30) minus and plus 17: 23 to 57 in x, 13 to 47 in y.
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({23, 13, 57, 47}));
    // A window that fits but a region that does not: false, no log line.
    alsm.initCenter(12, 30);
    testsupport::LogCapture log("SpotKit");
    EXPECT_FALSE(alsm.detect());
    // Must come before the next detect, which does write the line into the same capture.
    EXPECT_FALSE(log.contains("Window out of image bound"));
    // Only 3 pixels from the border, the window itself no longer fits, and this case is logged.
    alsm.initCenter(3, 30);
    EXPECT_FALSE(alsm.detect());
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "Window out of image bound"));
}

TEST(AlsmSPD, PatternRefusalsKeepThePreviousPattern)
{
    const std::vector<float> k = patternValues();
    IKernel pattern(IDataType::Float, k.data(), 17, 17);
    const std::vector<double> d(17 * 17, 1.0);
    IKernel doubles(IDataType::Double, d.data(), 17, 17);
    IKernel separable(IDataType::Float, k.data(), 17, 17);
    separable.setSeparable(true);
    // Each refused kernel breaks a single rule, so each message can be tied to its cause. This one
    // has an even width of 16 and reads the first 272 of the 289 values.
    IKernel even(IDataType::Float, k.data(), 16, 17);
    tgt::AlsmSPD alsm;
    IImage image(ISize(80, 64), IDataType::Float);
    render(image, Warp{40, 1, 0, 30, 0, 1, 20, 0.8});
    alsm.setImage(&image);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { alsm.detect(); }, "Pattern must be set"));
    alsm.setPattern(&pattern, 5.0, 0.0, 255.0);
    const struct {
        IKernel* kernel;
        const char* message;
    } refused[] = {{nullptr, "Bad pointer"},
                   {&doubles, "Bad kernel data type"},
                   {&separable, "Kernel must be non separable"},
                   {&even, "Kernel size must be odd"}};
    for (const auto& r : refused) {
        // The radius and levels differ from those accepted above, and the checks after the loop
        // show that the first pattern is still in use.
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { alsm.setPattern(r.kernel, 2.0, 9.0, 99.0); }, r.message));
        // The model is tried on its own as well, since it must refuse the same kernels with the
        // same messages.
        tgt::CFAlsm model;
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { model.setPattern(r.kernel); }, r.message));
    }
    // The same address comes back: the kernel is referenced, not copied, and has to outlive the
    // detector's use of it.
    EXPECT_EQ(static_cast<tgt::SPAlsmCtrl*>(alsm.getSubPixelCtrl())->getPattern(), &pattern);
    alsm.initCenter(40, 30);
    alsm.initSize(10, 10);
    EXPECT_TRUE(alsm.detect());

    tgt::AlsmSPD noImage;
    noImage.setPattern(&pattern, 5.0, 0.0, 255.0);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { noImage.detect(); }, "Image must be set"));
    // A window of one grey level gives no gain: false.
    IImage flat(ISize(80, 64), IDataType::Float);
    // Pattern, centre and size stay from the successful run, so the flat image alone causes the
    // failure: its grey range, the divisor of the gain, is 0.
    alsm.setImage(&flat);
    EXPECT_FALSE(alsm.detect());
}

TEST(CFAlsm, TransformationsAndInterpolation)
{
    tgt::CFAlsm model;
    // The order is tx, a1, a2, ty, b1, b2, offset, gain. The determinant 1.2 * 0.9 + 0.3 * 0.4 =
    // 1.2 makes the warp invertible. The point (4, -3) goes to x = 3.5 + 4.8 + 0.9 = 9.2.
    const Vector p = testsupport::vec({3.5, 1.2, -0.3, -2.0, 0.4, 0.9, 0, 1});
    for (auto [u, v] : {std::pair{0.0, 0.0}, {4.0, -3.0}, {-7.5, 2.25}}) {
        double x, y, u2, v2;
        model.directTransformation(p, u, v, x, y);
        EXPECT_DOUBLE_EQ(x, 3.5 + 1.2 * u - 0.3 * v);
        model.inverseTransformation(p, x, y, u2, v2);
        EXPECT_NEAR(u2, u, 1e-12);
        EXPECT_NEAR(v2, v, 1e-12);
    }
    double u, v;
    EXPECT_TRUE(raises<tgt::SpotKitError>(
        [&] { model.inverseTransformation(testsupport::vec({1, 0, 0, 2, 0, 0, 0, 1}), 0, 0, u, v); },
        "Affine transformation can't be inverted"));
    // One value short of the 8 that the model expects.
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { model.directTransformation(Vector(7), 0, 0, u, v); },
                                          "Wrong parameters size"));

    const float px[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
    // Outside the 3 x 2 grid the last argument is returned, even for a miss of 0.001.
    EXPECT_EQ(tgt::CFAlsm::bilinear(px, 3, 2, -0.001, 0, -7.0), -7.0);
    // The last pixel still counts as inside, although it has no neighbour to the right or below.
    EXPECT_EQ(tgt::CFAlsm::bilinear(px, 3, 2, 2, 1, -7.0), 6.0);
    // On the last column only the rows are blended: halfway between 3 and 6.
    EXPECT_EQ(tgt::CFAlsm::bilinear(px, 3, 2, 2, 0.5, -7.0), 4.5);
    EXPECT_EQ(tgt::CFAlsm::bilinear(px, 3, 2, 0.5, 1, -7.0), 4.5);
    // The upper row gives 1.25 and the lower 4.25; their mean is 2.75.
    EXPECT_DOUBLE_EQ(tgt::CFAlsm::bilinear(px, 3, 2, 0.25, 0.5, -7.0), 2.75);
    EXPECT_EQ(tgt::CFAlsm::bilinear(px, 3, 2, 2.001, 0, -7.0), -7.0);
    // NaN is treated as outside and never becomes a pixel index.
    EXPECT_EQ(tgt::CFAlsm::bilinear(px, 3, 2, NAN, 0, -7.0), -7.0);
}

TEST(CFAlsm, AnalyticJacobianMatchesCentralDifferences)
{
    // Bilinear interpolation makes the residuals piecewise linear, so the
    // continuous scene itself stands in for the interpolation: its residuals
    // are smooth and the model's one-pixel central-difference gradient is
    // within a few percent of their derivatives.
    const std::vector<float> k = patternValues();
    IKernel pattern(IDataType::Float, k.data(), 17, 17);
    IImage image(ISize(60, 50), IDataType::Float);
    tgt::CFAlsm model;
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { model.setImage(nullptr); }, "Bad pointer"));
    // With the pattern in place, the image is the one thing still lacking in the next check.
    model.setPattern(&pattern);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { model.getFunValue(Vector(8)); }, "Image must be set"));
    model.setImage(&image);
    // The replacement ignores the pixel pointer, so the image needs a size but no content.
    model.setInterpolationFct([](const float*, int, int, double x, double y, double) {
        const Warp w{30.3, 1.6, 0.0, 25.2, 0.1, 1.4, 10, 0.8};
        const double det = w.a1 * w.b2 - w.a2 * w.b1, dx = x - w.tx, dy = y - w.ty;
        return w.offset + w.scale * target((w.b2 * dx - w.a2 * dy) / det, (-w.b1 * dx + w.a1 * dy) / det);
    });
    std::vector<bool> flags(8, true);
    flags[2] = false;
    model.setEstimFlags(flags);
    // Lists the fixed parameters alone, here just p[2]; the estimated ones come in x.
    model.setFixedParams(testsupport::vec({0.0}));
    // With p[2] left out, x[2] is ty and x[6] the gain. The point lies near the scene's warp but
    // not on it, so the residuals are not at their minimum.
    const Vector x = testsupport::vec({30.1, 1.55, 25.4, 0.12, 1.42, -12.0, 1.3});  // 7 estimated
    const Matrix analytic = model.getJacValue(x);
    const Matrix numeric = testsupport::centralJacobian(model, x, 1e-6);
    ASSERT_EQ(analytic.getCol(), 7);
    for (int j = 0; j < 7; ++j) {
        // Each column is judged against its own largest entry, because derivatives by position,
        // scale and gain differ widely in size. The strict comparison also fails a column that is
        // zero throughout.
        double scale = 0.0, diff = 0.0;
        for (int i = 0; i < analytic.getRow(); ++i) {
            scale = std::max(scale, std::abs(numeric[i][j]));
            diff = std::max(diff, std::abs(analytic[i][j] - numeric[i][j]));
        }
        EXPECT_LT(diff, 0.04 * scale) << "column " << j;
    }
}
