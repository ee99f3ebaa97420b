// The detection sequence and the controller, seen through the tanh detectors
// (the sequence is the same for the Gauss ones).
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <sstream>
#include <string>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/LMSolver.h"
#include "library/processing/math/Matrix.h"
#include "platform/pixops/ICBlurImg.h"
#include "targets/detection/SPTanhCtrl.h"
#include "targets/detection/SpotKitError.h"
#include "targets/detection/TanhDistSPD.h"
#include "targets/detection/TanhSPD.h"
#include "targets/detection/tests/SpotKitTestHelpers.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

using spottest::Scene;
using testsupport::LogCapture;
using testsupport::raises;

namespace {

// The corners come back as x0, y0, x1, y1 with the last two exclusive: an untouched region of a 40
// x 40 image reads 0, 0, 40, 40.
std::vector<int> roi(tgt::SubPixelDetector& d)
{
    int x0, y0, x1, y1;
    d.getSubPixelCtrl()->getROI(x0, y0, x1, y1);
    return {x0, y0, x1, y1};
}

// The values of the last parameter line ";v;v;...;" of the capture.
std::vector<double> parameterLine(const LogCapture& log)
{
    // Cleared at each matching line, so the last one wins; the result is empty if no line starts
    // with a semicolon.
    std::vector<double> values;
    for (const std::string& line : log.messages(log4cplus::DEBUG_LOG_LEVEL)) {
        if (line.empty() || line[0] != ';') continue;
        values.clear();
        // Dropping the leading semicolon avoids an empty first item, on which std::stod would
        // throw. The trailing one adds no item: ";20;200;" gives 20 and 200.
        std::istringstream in(line.substr(1));
        std::string item;
        while (std::getline(in, item, ';')) values.push_back(std::stod(item));
    }
    return values;
}

// Text expected from getGreyLevelRMS() and getCenterCov() without a valid estimate;
// getCentralIntensity() reports a different one.
const char* const kNotEstimated = "The model has not been estimated or the estimation has failed";

}  // namespace

TEST(SubPixelDetector, WindowRegionAndAnalysisWindowOfTheTanhModels)
{
    Scene scene(100, 80);
    IImage& image = scene.ellipse(50.6, 40.2, 3.0, 2.0).render();
    tgt::TanhSPD tanh;
    EXPECT_EQ(tanh.getBlurringFactor(), 2.0);
    tanh.setImage(&image);
    tanh.initCenter(50.6, 40.2);
    tanh.initSize(6, 4);
    tanh.detect();
    // Window (47, 38, 55, 44), enlarged by 2, grown by the margin 7.
    EXPECT_EQ(roi(tanh), std::vector<int>({38, 29, 64, 53}));
    // One equation per pixel of the enlarged window, without the margin: (8 + 2 * 2) x (6 + 2 * 2)
    // = 12 x 10 = 120.
    EXPECT_EQ(tanh.getSubPixelCtrl()->getCostFun()->getNbEquations(), 120u);

    tgt::TanhDistSPD dist;
    EXPECT_EQ(dist.getBlurringFactor(), 0.01);
    dist.setImage(&image);
    dist.initCenter(50.6, 40.2);
    dist.initSize(6, 4);
    LogCapture log("SpotKit");
    dist.detect();
    // No extra border, margin 1: analysis window (1, 1, 9, 7) of (46, 37, 56, 45).
    EXPECT_EQ(roi(dist), std::vector<int>({46, 37, 56, 45}));
    // The window is not enlarged here, so its 8 x 6 pixels give 48 equations.
    EXPECT_EQ(dist.getSubPixelCtrl()->getCostFun()->getNbEquations(), 48u);
    const std::vector<double> line = parameterLine(log);
    ASSERT_GE(line.size(), 8u);
    // Items 0 and 1 are the grey levels, tested separately below. The centre is logged in image
    // coordinates, not relative to the region, and the last two values are half the given size of
    // 6 x 4.
    EXPECT_EQ(std::vector<double>(line.begin() + 2, line.begin() + 8),
              std::vector<double>({1.7, 50.6, 40.2, 0, 3, 2}));
}

TEST(SubPixelDetector, InitialLevelsFollowTheTargetColour)
{
    // Blurred values from 40 to 200 (sigma 0.01 leaves the pixels as they are).
    Scene scene(40, 40);
    // A background of 40 with a 4 x 4 square of 200 puts both extremes inside the 6 x 6 start
    // window.
    scene.values.assign(scene.values.size(), 40.0);
    for (int y = 18; y < 22; ++y)
        for (int x = 18; x < 22; ++x) scene.values[static_cast<std::size_t>(y) * 40 + x] = 200.0;
    IImage& image = scene.render();
    tgt::TanhDistSPD dist;
    dist.setImage(&image);
    dist.initCenter(20, 20);
    dist.initSize(6, 6);
    // The first parameter is the background level and the second the signed step to the target: 40
    // + 160 = 200 for a white target, 200 - 160 = 40 for a black one.
    for (auto [colour, level, amplitude] :
         {std::tuple{tgt::SubPixelDetector::WHITE, 40.0, 160.0},
          std::tuple{tgt::SubPixelDetector::BLACK, 200.0, -160.0}}) {
        LogCapture log("SpotKit");
        dist.setTargetColor(colour);
        dist.detect();
        const std::vector<double> line = parameterLine(log);
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line[0], level);
        EXPECT_EQ(line[1], amplitude);
    }
}

TEST(SubPixelDetector, OutOfImageWindowsGiveFalseWithoutError)
{
    Scene scene(100, 80);
    IImage& image = scene.disc(8.0, 40.0, 3.0).render();
    // One centre too near each side: left, right, top, bottom. The first sits on the disc, so it
    // fails for lack of room and not for lack of a target: 8 - 3 (half size) - 2 - 7 puts the
    // region's left edge at -4.
    for (auto [cx, cy] : {std::pair{8.0, 40.2}, {95.0, 40.0}, {50.0, 3.0}, {50.0, 78.0}}) {
        tgt::TanhSPD tanh;
        tanh.setImage(&image);
        tanh.initCenter(cx, cy);
        tanh.initSize(6, 4);
        LogCapture log("SpotKit");
        EXPECT_FALSE(tanh.detect());
        EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "Window out of image bound"));
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { tanh.getGreyLevelRMS(); }, kNotEstimated));
    }
    // Non-finite or huge starting values are no window either.
    tgt::TanhSPD tanh;
    tanh.setImage(&image);
    // Converting NaN, infinity or 1e300 to int is undefined behaviour in C++, so such values can't
    // be left to the integer bounds check.
    for (auto [c, s] : {std::pair{double(NAN), 4.0}, {50.0, double(INFINITY)}, {1e300, 4.0}}) {
        tanh.initCenter(c, 40);
        tanh.initSize(s, s);
        EXPECT_FALSE(tanh.detect());
    }
}

TEST(SubPixelDetector, CentreLeavingTheRegionIsRejected)
{
    // A ramp rising to the right: the spot model runs after it.
    Scene scene(60, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) scene.values[static_cast<std::size_t>(y) * 60 + x] = 4.0 * x;
    IImage& image = scene.render();
    tgt::TanhSPD tanh;
    tanh.setImage(&image);
    tanh.initCenter(30, 20);
    tanh.initSize(4, 4);
    // With this on, reaching the iteration limit does not count as failure, so the false below
    // comes from the position of the centre.
    tanh.getSubPixelCtrl()->enableWarnEnd(true);
    LogCapture log("SpotKit");
    EXPECT_FALSE(tanh.detect());
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { tanh.getCenterCov(); }, kNotEstimated));
    // The line holds the 8 initial values, the 8 estimated ones and the number
    // of iterations; the estimated centre lies outside the region.
    const std::vector<double> line = parameterLine(log);
    // All 17 values are present only when the solver's result was accepted; a failed estimation
    // logs just the first 8.
    ASSERT_EQ(line.size(), 17u);
    const std::vector<int> r = roi(tanh);
    // Index 8 skips the initial values, and 2 and 3 pick the centre's x and y. Leaving the region
    // along one axis is enough.
    EXPECT_FALSE(r[0] < line[8 + 2] && line[8 + 2] < r[2] && r[1] < line[8 + 3] && line[8 + 3] < r[3]);
}

TEST(SubPixelDetector, IterationLimitEndsInFailureUnlessWarnEndIsOn)
{
    Scene scene(60, 50);
    IImage& image = scene.disc(30.4, 25.3, 5.0).render();
    tgt::TanhSPD tanh;
    tanh.setImage(&image);
    tanh.initCenter(30, 25);
    tanh.initSize(10, 10);
    // Three iterations are too few for this start. The setting stays in the solver across detect()
    // calls until it is changed again.
    tanh.getSubPixelCtrl()->getSolver()->setNbMaxIter(3);
    {
        LogCapture log("SpotKit");
        EXPECT_FALSE(tanh.detect());
        EXPECT_TRUE(log.contains("!! Estimation failure : Number of calls to fcn"));
        EXPECT_EQ(parameterLine(log).size(), 8u);  // initial values only
    }
    // The limit is still 3, so only the treatment of the early end differs from the failed run
    // above.
    tanh.getSubPixelCtrl()->enableWarnEnd(true);
    EXPECT_TRUE(tanh.detect());
    tanh.getSubPixelCtrl()->getSolver()->setNbMaxIter(30);
    tanh.getSubPixelCtrl()->enableWarnEnd(false);
    LogCapture log("SpotKit");
    ASSERT_TRUE(tanh.detect());
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "Process model estimation ........................"));
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "Estimation ends successfully"));
    EXPECT_EQ(parameterLine(log).size(), 17u);
    double x, y;
    tanh.getSubPixelPos(x, y);
    // The position is truncated, not rounded, and the value comes from the input image rather than
    // the blurred one: (30.4, 25.3) reads pixel (30, 25).
    EXPECT_EQ(tanh.getCentralIntensity(), image.getPixel(static_cast<int>(x), static_cast<int>(y)));
}

TEST(SubPixelDetector, ChangesToTheInputClearTheEstimate)
{
    Scene scene(60, 50);
    IImage& image = scene.disc(30.4, 25.3, 5.0).render();
    tgt::TanhSPD tanh;
    // The entries set the same centre, size and image again, so detect() can succeed in the next
    // round. It also shows that the call itself clears the estimate, even when the value stays the
    // same.
    const std::vector<std::function<void()>> changes = {
        [&] { tanh.initCenter(30, 25); },
        [&] { tanh.initSize(10, 10); },
        [&] { tanh.setTargetColor(tgt::SubPixelDetector::WHITE); },
        [&] { tanh.setImage(&image); },
        [&] {
            tanh.resetParams();
            tanh.initCenter(30, 25);
            tanh.initSize(10, 10);
        },
    };
    tanh.setImage(&image);
    tanh.initCenter(30, 25);
    tanh.initSize(10, 10);
    for (const auto& change : changes) {
        ASSERT_TRUE(tanh.detect());
        tanh.setBlurringFactor(2.0);  // keeps the estimate
        // Proves the estimate is still there just before change(), so the errors that follow can
        // be put down to that call.
        EXPECT_NO_THROW(tanh.getGreyLevelRMS());
        change();
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { tanh.getGreyLevelRMS(); }, kNotEstimated));
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { tanh.getCentralIntensity(); }, "Not estimated"));
    }
}

// Walks the controller through its required order: setImage(), optionally setROI(), initCtrl(),
// then analysis window and initial values, estim(), and last the results. Each step tried too
// early must raise its own message.
TEST(SubPixelCtrl, StatesAndRefusals)
{
    Scene scene(40, 40);
    IImage& image = scene.disc(20.2, 19.6, 5.0).render();
    tgt::SPTanhCtrl ctrl;
    ICBlurImg blur;
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.setImage(nullptr); }, "Bad pointer"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.setROI(0, 0, 5, 5); },
                                          "Wrong initialization : image must be set"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.initCtrl(&blur); },
                                          "Wrong initialization : image must be set"));
    ctrl.setImage(&image);
    int x0, y0, x1, y1;
    ctrl.getROI(x0, y0, x1, y1);
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({0, 0, 40, 40}));
    // In turn: zero width, a negative corner, one column beyond the 40-pixel image, and a bottom
    // edge above the top one.
    for (auto r : {std::vector<int>{10, 10, 10, 20}, {-1, 0, 5, 5}, {0, 0, 41, 5}, {0, 5, 5, 3}})
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.setROI(r[0], r[1], r[2], r[3]); }, "Invalid ROI"));
    ctrl.setROI(10, 10, 30, 30);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.initCtrl(nullptr); }, "Bad pointer"));
    // The refused initCtrl(nullptr) must not count as initialisation.
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.estim(); }, "Call initCtrl() before use"));
    ctrl.initCtrl(&blur);
    EXPECT_EQ(blur.getDataType(), IDataType::Float);
    // The blurred image covers just the region, 30 - 10 = 20 pixels each way, not the whole 40 x
    // 40 input.
    EXPECT_EQ(blur.getSize(), ISize(20, 20));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.estim(); }, "Set initial solution before use"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.getParams(); },
                                          "Not yet estimated or estimation has failed"));
    // Analysis window and initial values are all estim needs.
    ctrl.setAnalysisWindows(2, 2, 18, 18);
    // The analysis window counts from the region's corner, so 2 to 18 means image pixels 12 to 28,
    // whereas the starting centre (20, 20) is given in image coordinates.
    ctrl.setInitialParams(testsupport::vec({20, 200, 20, 20, 3.5, 3.5, 0, 1}));
    ASSERT_TRUE(ctrl.estim());
    const Vector& p = ctrl.getParams();
    EXPECT_NEAR(p[2], 20.2, 0.01);  // back in image coordinates
    EXPECT_NEAR(p[3], 19.6, 0.01);
    const Matrix cov = ctrl.getNormalizedCov();
    EXPECT_EQ(cov.getRow(), 8);
    EXPECT_GT(cov[2][2], 0.0);
    // A successful estimation uses up the initialisation, so another run needs initCtrl() again.
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { ctrl.estim(); }, "Call initCtrl() before use"));

    tgt::TanhSPD tanh;
    // The detector checks for its image before anything else is set up, with a message of its own.
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { tanh.detect(); }, "Image must be set"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { tanh.setImage(nullptr); }, "Bad pointer"));
}
