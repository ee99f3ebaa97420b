#include "platform/camsim/scene/Scene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/camsim/FrameRing.h"
#include "platform/camsim/Registers.h"
#include "testing/CamSimTestSupport.h"
#include "testing/MathTestValues.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/Point3DProj.h"

using namespace camsim;
using testsupport::vec;

namespace {

// A distorting camera of the head and a second one 200 mm to its right,
// turned a little towards it.
Scene stereoScene()
{
    Scene scene;
    scene.setCameraParams(0, vec({4500, 4510, 1230, 1020, 1e-4, -0.08, 0.05, 0.0, 1e-4, -2e-4}));
    scene.setCameraParams(1, vec({4480, 4490, 1215, 1030, 0.0, 0.06, -0.03, 0.01, -1e-4, 1e-4}));
    scene.setStereoTransform(vec({0.01, 0.1, 0.02, -200.0, 1.0, 15.0}));
    scene.lighting().referenceMs = 5.0;
    return scene;
}

struct Image {
    std::uint32_t width, height, bpp;
    std::vector<std::uint8_t> pixels;
    double at(int col, int row) const
    {
        if (bpp == 1) return pixels[std::size_t(row) * width + col];
        std::uint16_t v;
        std::memcpy(&v, &pixels[(std::size_t(row) * width + col) * 2], 2);
        return v;
    }
};

Image render(const FrameSource& source, FrameContext frame)
{
    Image image{frame.width, frame.height, frame.bytesPerPixel, {}};
    image.pixels.resize(std::size_t(frame.width) * frame.height * frame.bytesPerPixel);
    source.render(frame, image.pixels.data(), frame.width * frame.bytesPerPixel);
    return image;
}

FrameContext fullFrame(double shutterMs = 5.0, std::uint32_t bpp = 2)
{
    FrameContext f;
    f.width = 2448;
    f.height = 2048;
    f.bytesPerPixel = bpp;
    f.shutterMs = shutterMs;
    return f;
}

// Weighted centroid (weights above the background) in a window.
bool centroid(const Image& image, double background, double u0, double v0, int half, double& u,
              double& v)
{
    double sw = 0, su = 0, sv = 0;
    for (int row = int(v0) - half; row <= int(v0) + half; ++row)
        for (int col = int(u0) - half; col <= int(u0) + half; ++col) {
            if (col < 0 || row < 0 || col >= int(image.width) || row >= int(image.height))
                return false;
            const double w = image.at(col, row) - background;
            if (w <= 0) continue;
            sw += w;
            su += w * col;
            sv += w * row;
        }
    if (sw <= 0) return false;
    u = su / sw;
    v = sv / sw;
    return true;
}

}  // namespace

// A rendered target's weighted centroid, undistorted by the camera model, lies
// within 0.02 px of the model's projection of the target's centre, in both
// cameras (camera 1 placed by the stereo transform), near the axis and far
// off it.
TEST(SceneTest, CentroidMatchesTheProjection)
{
    Scene scene = stereoScene();
    RigidBody body;
    const double points[][3] = {{0, 0, 2000}, {250, -180, 1800}, {-320, 260, 2300}, {40, 30, 1200}};
    for (const auto& p : points) {
        SceneTarget t;
        std::memcpy(t.position, p, sizeof t.position);
        t.radius = 4.0;
        body.addTarget(t);
    }
    body.addKeyframe(0.0, MatrixTH(0.02, -0.01, 0.03, 5.0, -3.0, 10.0));
    scene.addBody(body);
    const MatrixTH worldFromBody = body.poseAt(0.0);
    for (int camera = 0; camera < 2; ++camera) {
        const auto source = scene.frameSource(camera);
        const FrameContext frame = fullFrame();
        const Image image = render(*source, frame);
        const double background = std::lround(scene.lighting().background * 65535.0);
        const MatrixTH camFromWorld = scene.camFromWorld(camera);
        for (const auto& p : points) {
            const Vector world = MatrixTH(worldFromBody) * vec({p[0], p[1], p[2], 1.0});
            Vector truth(2);
            vis::euclidianPerspProjPoint3D(world, camFromWorld, scene.cameraParams(camera), truth);
            double um = truth[0], vm = truth[1];
            vis::invDisto(scene.cameraParams(camera), um, vm);
            double u, v;
            ASSERT_TRUE(centroid(image, background, um, vm, 25, u, v)) << camera;
            vis::unDisto(scene.cameraParams(camera), u, v);
            EXPECT_LT(std::hypot(u - truth[0], v - truth[1]), 0.02)
                << "camera " << camera << " target at " << p[0] << ", " << p[1];
        }
    }
}

// Every pixel near the targets holds what n x n rays per pixel, each put
// through the camera model on its own, give: the first sphere each ray meets
// (two targets overlap in the picture, one in front of the other), averaged.
TEST(SceneTest, PixelsAgreeWithRaysThroughTheCameraModel)
{
    Scene scene = stereoScene();
    RigidBody body;
    const double points[][3] = {{0, 0, 2000}, {250, -180, 1800}, {6, 2, 2060}, {-320, 260, 2300}};
    for (const auto& p : points) {
        SceneTarget t;
        std::memcpy(t.position, p, sizeof t.position);
        t.radius = 4.0;
        t.reflectance = p[2] > 2050 ? 0.5 : 0.8;
        body.addTarget(t);
    }
    body.addKeyframe(0.0, MatrixTH(0.02, -0.01, 0.03, 5.0, -3.0, 10.0));
    scene.addBody(body);
    const int n = scene.lighting().supersampling;
    const double background = scene.lighting().background;
    for (int camera = 0; camera < 2; ++camera) {
        const Vector& params = scene.cameraParams(camera);
        FrameContext frame = fullFrame(scene.lighting().referenceMs);
        const Image image = render(*scene.frameSource(camera), frame);
        const MatrixTH camFromBody(scene.camFromWorld(camera) * body.poseAt(0.0));
        std::vector<std::array<double, 3>> centres;
        for (const auto& p : points) {
            const Vector c = camFromBody * vec({p[0], p[1], p[2], 1.0});
            centres.push_back({c[0], c[1], c[2]});
        }
        int checked = 0, partial = 0;
        for (const auto& c : centres) {
            Vector truth(2);
            double u0 = params[0] * c[0] / c[2] + params[2], v0 = params[1] * c[1] / c[2] + params[3];
            vis::invDisto(params, u0, v0);
            for (int row = int(v0) - 12; row <= int(v0) + 12; ++row)
                for (int col = int(u0) - 12; col <= int(u0) + 12; ++col) {
                    double sum = 0.0;
                    for (int j = 0; j < n; ++j)
                        for (int i = 0; i < n; ++i) {
                            double u = col + (i + 0.5) / n - 0.5, v = row + (j + 0.5) / n - 0.5;
                            vis::unDisto(params, u, v);
                            vis::pixelToUnit(params, u, v);
                            double nearest = 1e300, value = 0.0;
                            for (std::size_t k = 0; k < centres.size(); ++k) {
                                // Ray t (u, v, 1) against |x - c| = r.
                                const auto& s = centres[k];
                                const double a = u * u + v * v + 1.0;
                                const double b = u * s[0] + v * s[1] + s[2];
                                const double cc = s[0] * s[0] + s[1] * s[1] + s[2] * s[2] - 16.0;
                                const double disc = b * b - a * cc;
                                if (disc <= 0.0) continue;
                                const double t = (b - std::sqrt(disc)) / a;
                                if (t > 0.0 && t < nearest) {
                                    nearest = t;
                                    value = points[k][2] > 2050 ? 0.5 : 0.8;
                                }
                            }
                            sum += value;
                        }
                    const double coverage = sum / (n * n);
                    const double expected = std::lround((background + coverage) * 65535.0);
                    ASSERT_NEAR(image.at(col, row), expected, 1.0)
                        << "camera " << camera << " pixel " << col << ", " << row;
                    ++checked;
                    partial += coverage > 0.0 && coverage < 0.8 && coverage != 0.5;
                }
        }
        EXPECT_GT(partial, 100) << camera;  // the edges are there
        EXPECT_EQ(checked, 4 * 25 * 25);
    }
}

// Grey is linear in the shutter and in 10^(dB/20) until it saturates; the
// region read out maps image pixels onto the sensor.
TEST(SceneTest, ExposureLinearToSaturation)
{
    Scene scene;
    scene.lighting().background = 0.05;
    scene.lighting().referenceMs = 10.0;
    RigidBody body;
    SceneTarget big;
    big.position[2] = 1000.0;
    big.radius = 4.0;  // 40 px across: its middle pixel is fully covered
    big.reflectance = 0.75;
    body.addTarget(big);
    scene.addBody(body);
    const auto source = scene.frameSource(0);
    FrameContext frame = fullFrame(1.0, 1);
    frame.left = 1184;
    frame.top = 1000;
    frame.width = 80;
    frame.height = 48;
    const int col = 1224 - 1184, row = 1024 - 1000;
    for (double shutter = 0.5; shutter <= 16.0; shutter += 0.5) {
        frame.shutterMs = shutter;
        const Image image = render(*source, frame);
        const double exposure = shutter / 10.0;
        EXPECT_EQ(image.at(col, row), std::min(255.0, double(std::lround(0.8 * exposure * 255.0))))
            << shutter;
        EXPECT_EQ(image.at(0, 0), std::min(255.0, double(std::lround(0.05 * exposure * 255.0))))
            << shutter;
    }
    frame.shutterMs = 2.0;
    frame.gainDb = 6.0;
    EXPECT_EQ(render(*source, frame).at(col, row),
              std::lround(0.8 * 0.2 * std::pow(10.0, 0.3) * 255.0));
}

// Without "always lit" a target shows only while a strobe output of the
// camera is on; frames come through a simulated camera with its shutter.
TEST(SceneTest, StrobeLightsTheTargets)
{
    testsupport::SimulatedCameras sim;
    Scene scene;
    scene.lighting().alwaysLit = false;
    RigidBody body;
    SceneTarget t;
    t.position[2] = 1000.0;
    t.radius = 10.0;
    t.reflectance = 0.5;
    body.addTarget(t);
    scene.addBody(body);
    auto camera = sim.add(1);
    camera->setFrameSource(scene.frameSource(0));
    ASSERT_EQ(camera->writeRegister(reg::kTriggerMode, 0x82000000), Status::Ok);
    ASSERT_EQ(camera->setAbsolute(PropertyId::Shutter, 10.0, false, true, false), Status::Ok);
    auto ring = std::make_shared<FrameRing>(2, 2448, 2048, 1);
    StreamSettings s;
    s.width = 2448;
    s.height = 2048;
    s.bytesPerPacket = 4912;
    ASSERT_EQ(camera->startStream(s, ring), Status::Ok);
    std::uint8_t centre[2];
    for (int strobe = 0; strobe < 2; ++strobe) {
        if (strobe) {
            ASSERT_EQ(camera->writeRegister(reg::kGpioDirection, 0x20000000), Status::Ok);
            ASSERT_EQ(camera->writeRegister(reg::kStrobeBase + 0x208, 0x83000000), Status::Ok);
        }
        ASSERT_EQ(camera->writeRegister(reg::kSoftwareTrigger, 0x80000000), Status::Ok);
        sim.advance(200.0);
        LockedFrame f;
        ASSERT_EQ(ring->lockLatest(timekeep::Duration(0), f), Status::Ok);
        centre[strobe] = f.pixels[1024 * f.rowBytes + 1224];
        ring->unlockAll();
    }
    EXPECT_EQ(centre[0], std::lround(0.02 * 255.0));
    EXPECT_EQ(centre[1], std::lround(0.52 * 255.0));
}

// Between keyframes a body moves linearly and turns by the shortest arc, at
// an even pace (the middle rotation applied twice is the whole turn);
// outside them it stands at the nearest one.
TEST(SceneTest, KeyframesInterpolate)
{
    RigidBody body;
    EXPECT_LT(testsupport::maxAbsDiff(body.poseAt(5.0), MatrixTH()), 1e-15);
    body.addKeyframe(2000.0, MatrixTH(0.3, -0.5, 1.2, 100.0, 0.0, 40.0));
    body.addKeyframe(1000.0, MatrixTH(0.0, 0.0, 0.0, 0.0, 20.0, 40.0));
    const MatrixTH mid = body.poseAt(1500.0);
    const MatrixTH end = body.poseAt(2000.0);
    const Matrix r = mid.getMatrixRot();
    EXPECT_LT(testsupport::maxAbsDiff(Matrix(r * r), Matrix(end.getMatrixRot())), 1e-12);
    EXPECT_LT(testsupport::maxAbsDiff(Matrix(r * r.transpose()),
                                      testsupport::mat(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1})),
              1e-12);
    EXPECT_LT(testsupport::maxAbsDiff(mid.getVectorPos(), vec({50.0, 10.0, 40.0})), 1e-12);
    EXPECT_LT(testsupport::maxAbsDiff(body.poseAt(0.0), body.poseAt(1000.0)), 1e-15);
    EXPECT_LT(testsupport::maxAbsDiff(body.poseAt(9000.0), end), 1e-15);
    EXPECT_LT(testsupport::maxAbsDiff(end, MatrixTH(0.3, -0.5, 1.2, 100.0, 0.0, 40.0)), 1e-12);
    // A time that does not compare would break the order of the keyframes.
    EXPECT_THROW(body.addKeyframe(std::nan(""), MatrixTH()), std::invalid_argument);
    EXPECT_LT(testsupport::maxAbsDiff(body.poseAt(9000.0), end), 1e-15);
}

// A target all but touching the camera is left out of the frame, also when
// its picture's box would overflow the pixel indices; the rest is rendered.
TEST(SceneTest, ATargetTouchingTheCameraIsLeftOut)
{
    for (const double gap : {1e-9, 1e-13}) {
        SCOPED_TRACE(gap);
        Scene scene;
        scene.lighting().background = 0.05;
        scene.lighting().referenceMs = 10.0;
        RigidBody body;
        SceneTarget touching;
        touching.position[2] = 5.0 + gap;
        touching.radius = 5.0;
        touching.reflectance = 0.75;
        SceneTarget far = touching;
        far.position[2] = 1000.0;
        far.radius = 4.0;
        body.addTarget(touching);
        body.addTarget(far);
        scene.addBody(body);
        FrameContext frame = fullFrame(10.0, 1);
        frame.left = 1184;
        frame.top = 1000;
        frame.width = 80;
        frame.height = 48;
        const Image image = render(*scene.frameSource(0), frame);
        EXPECT_EQ(image.at(1224 - 1184, 1024 - 1000), std::lround(0.8 * 255.0));
        EXPECT_EQ(image.at(0, 0), std::lround(0.05 * 255.0));
        EXPECT_EQ(image.at(79, 47), std::lround(0.05 * 255.0));
    }
}

// With a repeat period the rendered frames repeat too: the frame exposed at
// period + x (and a few periods on) is the frame at x, while the body moves
// within the period.
TEST(SceneTest, FramesRepeatWithThePeriod)
{
    Scene scene = stereoScene();
    RigidBody body;
    const double points[][3] = {{0, 0, 0}, {60, 10, 0}, {-40, 50, 5}};
    for (const auto& p : points) {
        SceneTarget t;
        std::memcpy(t.position, p, sizeof t.position);
        t.radius = 5.0;
        body.addTarget(t);
    }
    body.addKeyframe(0.0, MatrixTH(0.0, 0.0, 0.0, 0.0, 0.0, 1500.0));
    body.addKeyframe(1000.0, MatrixTH(0.2, -0.1, 0.3, 120.0, -60.0, 1800.0));
    body.addKeyframe(2000.0, MatrixTH(0.0, 0.0, 0.0, 0.0, 0.0, 1500.0));
    const double period = 2000.0;
    body.setRepeatPeriod(period);
    scene.addBody(body);
    for (int camera = 0; camera < 2; ++camera) {
        const auto source = scene.frameSource(camera);
        FrameContext frame = fullFrame(5.0, 1);
        auto at = [&](double ms) {
            frame.exposureStart = timekeep::fromMs(ms);
            return render(*source, frame).pixels;
        };
        std::vector<std::uint8_t> previous;
        for (const double x : {250.0, 999.5, 1500.0}) {
            const std::vector<std::uint8_t> first = at(x);
            EXPECT_TRUE(first == at(period + x)) << "camera " << camera << " at " << x;
            EXPECT_TRUE(first == at(3 * period + x)) << "camera " << camera << " at " << x;
            EXPECT_FALSE(first == previous) << "camera " << camera << ": the body moves";
            previous = first;
        }
    }
}

// Noise is seeded: the same frame renders the same, another frame or seed not.
TEST(SceneTest, NoiseIsSeeded)
{
    Scene scene;
    scene.lighting().noiseSigma = 0.01;
    FrameContext frame = fullFrame(5.0, 1);
    frame.width = 64;
    frame.height = 64;
    const Image a = render(*scene.frameSource(0), frame);
    const Image b = render(*scene.frameSource(0), frame);
    EXPECT_EQ(a.pixels, b.pixels);
    frame.frameCounter = 1;
    EXPECT_NE(render(*scene.frameSource(0), frame).pixels, a.pixels);
    frame.frameCounter = 0;
    scene.lighting().noiseSeed = 2;
    EXPECT_NE(render(*scene.frameSource(0), frame).pixels, a.pixels);
}
