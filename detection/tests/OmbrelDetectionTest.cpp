/*
 * Drives the detection engine through a subclass that exposes its protected state. All tests but
 * the square-root one build a fresh OdConfig, push in settings, correction flags, filters, sensor
 * data or rigid bodies, and read the effect back from the engine, its localizer, its correction
 * objects or captured log lines. Some bad input makes a call throw, other bad input is logged and
 * the call carries on; the tests pin down which happens where. Several also check the state left
 * after a refusal, because settings are applied step by step and are not rolled back.
 */
#include <boost/filesystem.hpp>

#include "correction/residual_mesh/ResidualCorrection.h"
#include "detection/tests/OmbrelDetectionTestSupport.h"
#include "targets/detection/TargetFilter.h"
#include "testing/MeshTestValues.h"
#include "testing/TestSupport.h"

namespace {

using odtest::Engine;
using odtest::Head;
using testsupport::raises;

// The engine is built from the three members above it, so it must stay declared last: members are
// initialised in declaration order and destroyed in reverse. The engine refers to these very
// objects, which is why tests can set up cam0 and cam1 directly and see the engine act on them.
struct OdConfig {
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    Engine engine{volume, cam0, cam1, false};
};

// Sets nothing but the main feature, the image position that the ellipse filter test varies.
tgt::Target odAt(double x, double y)
{
    tgt::Target t;
    t.setMainFeature(Ipp::Point<double>(x, y));
    return t;
}

TEST(OmbrelDetection, FreshEngine)
{
    OdConfig c;
    EXPECT_FALSE(c.engine.regulateShutter());
    EXPECT_FALSE(c.engine.shouldShutterChange());
    EXPECT_TRUE(c.engine.areLogsEnabled());
    EXPECT_FALSE(c.engine.getTF(CamIdx0));
    EXPECT_FALSE(c.engine.getTF(CamIdx1));
    EXPECT_TRUE(c.engine.getDetectedTargets().empty());
    EXPECT_EQ(c.engine.confusedThreshold(), 2.0);
    EXPECT_EQ(c.engine.meanGreyLevel(), 255u);
    // Addresses are compared, not values, to show that the engine did not copy the adaptations.
    EXPECT_EQ(&c.engine.getCamAdapt(CamIdx1), &c.cam1);
    EXPECT_EQ(&c.engine.getCameraParamsAdjust(CamIdx0), &c.cam0);
    c.engine.enableLogs(false);
    EXPECT_FALSE(c.engine.areLogsEnabled());
    // The localizer works on the engine's own correction objects.
    EXPECT_EQ(c.engine.getTC(CamIdx0).use_count(), 3);  // base, localizer, this copy
}

TEST(OmbrelDetection, BadCameraIndexIsRefused)
{
    OdConfig c;
    // CamIdx0 and CamIdx1 are the accepted values, so 2 is the first index out of range.
    const CamIdx two = static_cast<CamIdx>(2);
    const CamData data = odtest::camData(0);
    // The other arguments are empty or dummy values, so the index has to be refused before they
    // are put to use.
    const std::function<void()> calls[] = {
        [&] { c.engine.tcDefine(two, boost::array<double, 10>()); },
        [&] { c.engine.getTC(two); },
        [&] { c.engine.getRC(two); },
        [&] { c.engine.getTF(two); },
        [&] { c.engine.setCamData(two, data); },
        [&] { c.engine.getCamAdapt(two); },
        [&] { c.engine.f2dDefine(two, boost::array<double, 5>()); },
        [&] { c.engine.setResiduals(two, "u", "v"); },
    };
    for (const auto& call : calls) EXPECT_TRUE(raises(call, "Bad CamIdx"));
    EXPECT_TRUE(raises([&] { c.engine.getCameraParamsAdjust(two); },
                       "DetectionFrame::getCameraParamsAdjust Bad CamIdx 2"));
}

TEST(OmbrelDetection, CorrectionFlagsMustAgree)
{
    OdConfig c;
    c.engine.tcEnable(true);
    EXPECT_TRUE(c.engine.tcEnabled());
    EXPECT_TRUE(c.engine.tcXYZ().isEnabled());
    // Changes one camera's flag behind the engine's back. With the two cameras in disagreement the
    // engine has no single answer, so the query throws instead of picking one.
    c.engine.getTC(CamIdx1)->enable(false);
    EXPECT_TRUE(raises([&] { c.engine.tcEnabled(); }, "Imcompatibility between Temp Comp flags"));
    c.engine.rcEnable(true);
    EXPECT_TRUE(c.engine.rcEnabled());
    c.engine.getRC(CamIdx0)->enable(false);
    EXPECT_TRUE(
        raises([&] { c.engine.rcEnabled(); }, "Imcompatibility between Residual Comp flags"));
}

TEST(OmbrelDetection, ResidualConsistency)
{
    // One capture spans the whole test and keeps the lines of earlier cases. That works because
    // the three expected lines differ, so none can be matched by an older one.
    testsupport::LogCapture log("Analyzer");
    // No residuals are defined in any case. The check fails when both cameras have the correction
    // enabled without data, but passes when camera 0 alone is enabled.
    const struct {
        bool enable0, enable1, result;
        const char* line;
    } cases[] = {
        {false, false, true,
         "checkResiduals 0 : Not Defined - Not Enabled and 1 : Not Defined - Not Enabled"},
        {true, true, false,
         "checkResiduals 0 : Not Defined - Enabled and 1 : Not Defined - Enabled"},
        {true, false, true,
         "checkResiduals 0 : Not Defined - Enabled and 1 : Not Defined - Not Enabled"},
    };
    for (const auto& k : cases) {
        OdConfig c;
        c.engine.getRC(CamIdx0)->enable(k.enable0);
        c.engine.getRC(CamIdx1)->enable(k.enable1);
        EXPECT_EQ(c.engine.checkResiduals(), k.result);
        EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, k.line)) << k.line;
    }
    OdConfig c;
    // A failed load is reported in the log and does not throw, so the test can go straight on to
    // the next call.
    c.engine.setResiduals(CamIdx1, "/nonexistent/u.msh", "/nonexistent/v.msh");
    EXPECT_TRUE(
        log.has(log4cplus::ERROR_LOG_LEVEL,
                "Could not load residuals for camera 1 /nonexistent/u.msh /nonexistent/v.msh"));
    c.engine.setCamData(CamIdx0, odtest::camData(0));  // a record without meshes
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Could not set residuals for camera 0"));
}

// Meshes made for another camera are discarded against the sensor's GUIDs;
// a camera without meshes is not asked (its check would throw).
TEST(OmbrelDetection, ResidualMeshesOfAnotherCameraAreDiscarded)
{
    // The field is zero everywhere because the values play no part here; the meshes matter for the
    // camera words they carry.
    const auto zero = [](double, double) { return 0.0; };
    const struct {
        bool meshes0, meshes1;
        std::uint32_t low0, high0, low1, high1;  // the meshes' camera words
        bool kept0, kept1;
    } cases[] = {
        {false, false, 0, 0, 0, 0, false, false},
        {true, true, 7, 9, 11, 13, true, true},
        {true, true, 7, 9, 7, 9, true, false},    // camera 0's meshes on camera 1
        {true, false, 9, 7, 0, 0, false, false},  // the two words swapped
        {false, true, 0, 0, 11, 12, false, false},
    };
    for (const auto& k : cases) {
        // The capture is renewed for each case, unlike in the test above: the same error text can
        // come up in several cases, and a leftover line would break the check that it is absent.
        testsupport::LogCapture log("Analyzer");
        OdConfig c;
        SensorDesc s = odtest::sensor();
        // Both words must match for meshes to be kept. In the last case camera 1 carries 11, 12
        // against the sensor's 11, 13, so one equal word is not enough.
        s.setCamGuid(CamIdx0, SensorDesc::GuidPair(7, 9));
        s.setCamGuid(CamIdx1, SensorDesc::GuidPair(11, 13));
        const bool meshes[2] = {k.meshes0, k.meshes1};
        const std::uint32_t words[2][2] = {{k.low0, k.high0}, {k.low1, k.high1}};
        for (CamIdx cam : {CamIdx0, CamIdx1}) {
            if (!meshes[cam]) continue;
            auto u = testsupport::fieldMesh(640, 480, 3, 3, zero, {}, rc::UMeshDirection,
                                            words[cam][0], words[cam][1]);
            auto v = testsupport::fieldMesh(640, 480, 3, 3, zero, {}, rc::VMeshDirection,
                                            words[cam][0], words[cam][1]);
            ASSERT_TRUE(c.engine.getRC(cam)->setParams(u, v));
        }
        // Discarding meshes is not a failure of the call: it drops them, logs the error and
        // returns normally.
        EXPECT_NO_THROW(c.engine.checkData(s));
        const bool kept[2] = {k.kept0, k.kept1};
        for (CamIdx cam : {CamIdx0, CamIdx1}) {
            EXPECT_EQ(c.engine.getRC(cam)->areParamsDefined(), kept[cam]);
            const std::string line = "Residual Files for Camera " + std::to_string(cam) +
                                     " not consistent with sensor !";
            // The error is due exactly when meshes were there and got dropped. A camera that never
            // had any also ends up without parameters, but must leave no line.
            EXPECT_EQ(log.has(log4cplus::ERROR_LOG_LEVEL, line), meshes[cam] && !kept[cam])
                << line;
        }
    }
}

TEST(OmbrelDetection, SensorModelReachesTheSensorCorrection)
{
    OdConfig c;
    SensorDesc s = odtest::sensor();
    s.setUserTxTemperatures(21.0, 22.0);
    c.engine.setSensor(s);                                   // a model of zeros is not passed
    EXPECT_THROW(c.engine.tcXYZ().getModelParams(), Error);  // still none
    boost::array<double, 11> model;
    // Fills the model with 0.5, 1.0, 1.5 and so on up to 5.5. The first two never arrive: the user
    // temperatures 21 and 22 take slots 0 and 1, and the rest keep their places, so slot 2 reads
    // 1.5.
    for (int i = 0; i < 11; ++i) model[i] = 0.5 * (i + 1);
    s.set3DTemperatureCorr(model);
    c.engine.setSensor(s);
    const Vector m = c.engine.tcXYZ().getModelParams();
    ASSERT_EQ(m.getSize(), 11);
    EXPECT_EQ(m[0], 21.0);
    EXPECT_EQ(m[1], 22.0);
    for (int i = 2; i < 11; ++i) EXPECT_EQ(m[i], 0.5 * (i + 1));
    Vector stereo;
    // The same setSensor call also passes the camera-to-camera transform on to the localizer.
    c.engine.localizer().getCamerasRigidTransform(stereo);
    EXPECT_EQ(stereo[3], stereohead::stereoTx()[3]);
}

TEST(OmbrelDetection, EllipseFilter)
{
    testsupport::LogCapture log("Analyzer");
    OdConfig c;
    // Semi-axis along the angle the longer: the long axis lies along it.
    c.engine.f2dDefine(CamIdx0, {{100, 100, 0, 10, 5}});
    auto f = c.engine.getTF(CamIdx0);
    ASSERT_TRUE(f);
    // The point lies 9 from the centre along the semi-axis of 10, so it is inside. The next one is
    // 6 away across it, beyond the semi-axis of 5. The turned ellipse below swaps the two
    // directions.
    EXPECT_TRUE(f->isValid(odAt(109, 100)));
    EXPECT_FALSE(f->isValid(odAt(100, 106)));
    // The longer across it: turned by a quarter turn.
    c.engine.f2dDefine(CamIdx0, {{100, 100, 0, 5, 10}});
    // Fetched again because the filter was redefined; the pointer taken earlier is not relied on
    // to follow the change.
    f = c.engine.getTF(CamIdx0);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isValid(odAt(100, 109)));
    EXPECT_FALSE(f->isValid(odAt(106, 100)));
    EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
    // Degenerate: the filter is off.
    c.engine.f2dDefine(CamIdx0, {{0, 0, 0, 0, 0}});
    EXPECT_FALSE(c.engine.getTF(CamIdx0));
    // The capture covers the whole test, so a count of one also shows that the two valid ellipses
    // were not ignored.
    EXPECT_EQ(log.count("Bad ellipse parameters, ignored"), 1);
}

TEST(OmbrelDetection, SettingsReachTheLocalizer)
{
    OdConfig c;
    Detector3DSettings d3;
    d3._nearClippingPlane = 7;
    // The largest 32-bit unsigned value. A double holds it exactly, so the equality below is
    // strict, and a detour through a signed int would show up.
    d3._farClippingPlane = 4294967295u;
    d3._bConstrainToClipPlanes = true;
    c.engine.setParams(d3);
    double nearPlane = 0, farPlane = 0;
    EXPECT_TRUE(c.engine.localizer().getPositionLimits(nearPlane, farPlane));
    EXPECT_EQ(nearPlane, 7.0);
    EXPECT_EQ(farPlane, 4294967295.0);

    RBEditSettings rbe;
    rbe._dConfusedTargetsThreshold = 3.5;
    c.engine.setParams(rbe);
    EXPECT_EQ(c.engine.confusedThreshold(), 3.5);

    CameraProcessingSettings cps;
    cps._bAdaptativeShutter = true;
    cps._nMeanGreyLevel = 180;
    c.engine.setParams(cps);
    EXPECT_TRUE(c.engine.regulateShutter());
    EXPECT_EQ(c.engine.meanGreyLevel(), 180u);

    Detector2DSettings d2;
    d2._binaryThreshold = 41.0;
    d2._bCorrectResiduals = true;
    c.engine.setParams(d2);
    EXPECT_EQ(c.engine.localizer().getBinThreshold(1), 41.0);
    EXPECT_TRUE(c.engine.rcEnabled());
}

TEST(OmbrelDetection, RefusedSettingsKeepWhatWasApplied)
{
    OdConfig c;
    Detector2DSettings d2;
    d2._binaryThreshold = 44.0;
    d2._minBlobArea = 3;
    d2._maxBlobArea = 1;  // below the localizer's minimum
    EXPECT_THROW(c.engine.setParams(d2), Error);
    EXPECT_EQ(c.engine.localizer().getBinThreshold(0), 44.0);  // applied before the refusal
    // Index 1 still has its former threshold, so the refusal stopped the sequence between the two
    // indices.
    EXPECT_NE(c.engine.localizer().getBinThreshold(1), 44.0);

    Detector2DSettings bad;
    bad._binLabelEncoding = 7;
    EXPECT_TRUE(raises([&] { c.engine.setParams(bad); }, "invalid binLabel encoding size!"));
    // Put back to an accepted value so that the next call gets as far as the Gauss model. The
    // pairing threshold set below is applied before that refusal, the residual flag is not.
    bad._binLabelEncoding = 0;
    bad._eGaussModelType = 5;
    bad._pairingThreshold = 0.75;
    bad._bCorrectResiduals = true;
    EXPECT_TRUE(
        raises([&] { c.engine.setParams(bad); }, "PoseFinder::setGaussModel( 5 ) incorrect value"));
    EXPECT_EQ(c.engine.localizer().getPairing2DThreshold(), 0.75);
    EXPECT_FALSE(c.engine.rcEnabled());  // the base's step did not run
}

TEST(OmbrelDetection, SearchListsAndBadRigidBodies)
{
    OdConfig c;
    probescene::Scene scene;
    c.engine.setSearchList({scene.body}, {});
    std::vector<boost::shared_ptr<Rb::Stiffset>> held;
    c.engine.localizer().getRigidBodies(held);
    EXPECT_EQ(held.size(), 1u);
    // The null entry makes the whole list fail. The valid body ahead of it does not stay
    // registered, and neither does the one from the previous list.
    EXPECT_TRUE(raises(
        [&] {
            c.engine.setSearchList({scene.body, nullptr}, {});
        },
        " Stiffset NULL!"));
    // The vector still holds one body from the call above, so finding it empty also shows that
    // getRigidBodies replaces the contents rather than appending.
    c.engine.localizer().getRigidBodies(held);
    EXPECT_TRUE(held.empty());  // cleared before the refusal
    // Bitsets without any body are accepted without an exception and register nothing.
    c.engine.setSearchList({}, {std::bitset<1>(1)});
    c.engine.localizer().getRigidBodies(held);
    EXPECT_TRUE(held.empty());
    std::set<unsigned long> couples;
    EXPECT_TRUE(
        raises([&] { c.engine.getRbStatus("nobody", couples); }, "Id. rigid body not exists !"));
}

TEST(OmbrelDetection, DefaultShutters)
{
    OdConfig c;
    // Both cameras get the same time base, offset and default times, so they share one default
    // shutter, which comes out as 12.
    for (CameraAdaptation* a : {&c.cam0, &c.cam1}) {
        a->setShutterTimeBase(20);
        a->setOffset(0.0);
        unsigned short def = 240;
        a->setDefaultExposureTimes(250, def);
    }
    grabMaster::GrabParams gp;
    // Starting at the default leaves nothing to change, yet the value is still written to both
    // cameras' grab parameters.
    c.cam0.initShutter(12);
    c.cam1.initShutter(12);
    c.engine.setDefaultShutter(gp);
    EXPECT_FALSE(c.engine.shouldShutterChange());
    EXPECT_EQ(gp.camVideoCfg(su::Camera0).getShutter(), 12u);
    EXPECT_EQ(gp.camVideoCfg(su::Camera1).getShutter(), 12u);
    // One camera away from the default is enough to ask for a change, and camera 1 is brought from
    // 3 back to 12.
    c.cam1.initShutter(3);
    c.engine.setDefaultShutter(gp);
    EXPECT_TRUE(c.engine.shouldShutterChange());
    EXPECT_TRUE(c.cam1.isShutterReached(12));
}

TEST(OmbrelDetection, ImageLogPath)
{
    OdConfig c;
    testsupport::TempDir dir;
    c.engine.setImageLogPath(dir.path.string());
    EXPECT_EQ(c.engine.imageLogPath(), dir.path.string());
    // The subdirectory was never created, so the path is refused, and the path stored before must
    // survive.
    EXPECT_THROW(c.engine.setImageLogPath((dir.path / "missing").string()), Error);
    EXPECT_EQ(c.engine.imageLogPath(), dir.path.string());
}

TEST(OmbrelDetection, SquareRootOfEachElement)
{
    // These inputs have roots that a double holds exactly, so strict equality works; zero is
    // included as the edge of the domain.
    Vector v(3);
    v[0] = 4.0;
    v[1] = 2.25;
    v[2] = 0.0;
    const Vector r = sqrtElements(v);
    EXPECT_EQ(r[0], 2.0);
    EXPECT_EQ(r[1], 1.5);
    EXPECT_EQ(r[2], 0.0);
    // The result is a new vector and the argument keeps its values.
    EXPECT_EQ(v[0], 4.0);
}

}  // namespace
