/*
 * Checks the state a pose finder keeps between calls: stage flags, image sizes, calibration, the
 * rigid body set and its log lines. A probe subclass can raise the stage flags at once and print
 * them as one string, so a test can call a setter and compare what is left. Other tests pass bad
 * input and confirm that it is refused and the earlier state survives. Small builders supply
 * bodies and vectors whose entries are all different.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "bodies/posefinder/PoseFinder.h"
#include "bodies/posefinder/PoseFinderError.h"
#include "correction/temperature/CorrectTemperatureXYZ.h"
#include "platform/lensmodel/DistoCorrection.h"
#include "platform/pixops/IImage.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using Body = boost::shared_ptr<Rb::Stiffset>;

// Opens the stage flags and a few members to the tests.
class PoseFinderFrameTestProbe : public rbL::PoseFinder {
public:
    using PoseFinder::_mRigidBodies;
    using PoseFinder::_pDistoCorrection;
    using PoseFinder::_statusBinLabel;
    using PoseFinder::_statusGaussModel;
    using PoseFinder::_statusIdentification;
    using PoseFinder::_statusPairing2D2D;
    using PoseFinder::_statusTriangulation;
    using PoseFinder::_vCamParams;
    using PoseFinder::_vOccultation;
    using PoseFinder::_xLowerRight;
    using PoseFinder::_yLowerRight;
    using PoseFinder::_xUpperLeft;

    // Every done flag set, as after a full frame.
    void allDone()
    {
        for (int i = 0; i < 2; ++i) {
            _statusBinLabel[i].set();
            _statusGaussModel[i].set();
        }
        _statusPairing2D2D.set();
        _statusTriangulation.set();
        _statusIdentification.set();
    }
    // Groups, left to right: bin label for camera 0, for camera 1, Gauss for both cameras
    // together, pairing, triangulation, identification. Within a group the highest bit comes
    // first. "01 01 00 0111 0 0001" thus means bit 0 set in both bin labels, Gauss and
    // triangulation clear, pairing without bit 3, and identification with bit 0 alone.
    std::string flags() const
    {
        return _statusBinLabel[0].to_string() + " " + _statusBinLabel[1].to_string() + " " +
               _statusGaussModel[0].to_string() + _statusGaussModel[1].to_string() + " " +
               _statusPairing2D2D.to_string() + " " + _statusTriangulation.to_string() + " " +
               _statusIdentification.to_string();
    }
};

// Target numbers start at 1. The points lie on a parabola, (10, 3), (20, 12), (30, 27) for n = 3,
// so no three are on one line. Passing n = 2 gives a body that setRigidBodies refuses.
Body body(const std::string& id, int n)
{
    Body b(new Rb::Stiffset(id));
    for (int t = 1; t <= n; ++t) b->insertTarget(t, 10.0 * t, 3.0 * t * t, 0.0);
    return b;
}

// Consecutive entries, so a shifted or swapped copy shows up: values(6, 0.5) runs from 0.5 to 5.5.
Vector values(int n, double first)
{
    Vector v(n);
    for (int k = 0; k < n; ++k) v[k] = first + k;
    return v;
}

TEST(PoseFinderFrame, FreshObjectAnswersDefaults)
{
    PoseFinderFrameTestProbe pf;
    EXPECT_EQ(pf.flags(), "00 00 00 0000 0 0000");
    EXPECT_FALSE(pf.isIdentificationDone());
    Vector stereo;
    pf.getCamerasRigidTransform(stereo);
    ASSERT_EQ(stereo.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(stereo[k], 0.0);
    EXPECT_EQ(pf._vCamParams[1].size(), 10u);
    // An unknown id gives an empty pointer here, whereas getRbEval throws.
    EXPECT_FALSE(pf.getStiffset("x"));
    EXPECT_TRUE(raises<rbL::PoseFinderError>([&] { pf.getRbEval("x"); },
                                             "Id. rigid body not exists !"));
}

// Each setter clears exactly the flags of its stage and the later ones.
TEST(PoseFinderFrame, SettersClearTheirFlags)
{
    IImage a(ISize(64, 48), IDataType::UChar), b(ISize(32, 16), IDataType::UChar);
    // The expected string is what remains after all flags were set, so a 0 marks something the
    // call cleared. Stages run from detection to identification: the pairing threshold clears
    // pairing bit 3, triangulation and identification bits 1 to 3, the parallax threshold starts
    // at triangulation, and the identifier thresholds touch identification alone. Rows ending in
    // "1111" clear nothing.
    struct Case {
        const char* name;
        std::function<void(PoseFinderFrameTestProbe&)> call;
        const char* flags;
    } cases[] = {
        {"setImages", [&](PoseFinderFrameTestProbe& p) { p.setImages(&a, &b); },
         "01 01 00 0111 0 0001"},
        {"resetDetection", [](PoseFinderFrameTestProbe& p) { p.resetDetection(); },
         "00 00 00 0111 0 0001"},
        {"setCameraParams",
         [](PoseFinderFrameTestProbe& p) { p.setCameraParams(1, values(10, 1.0)); },
         "11 11 11 0111 0 0001"},
        {"setCamerasRigidTransform",
         [](PoseFinderFrameTestProbe& p) { p.setCamerasRigidTransform(values(6, 0.0)); },
         "11 11 11 0111 0 0001"},
        {"setRigidBodies",
         [](PoseFinderFrameTestProbe& p) { p.setRigidBodies({body("a", 3)}, {}); },
         "11 11 11 1111 1 0001"},
        {"clearRigidBodies", [](PoseFinderFrameTestProbe& p) { p.clearRigidBodies(); },
         "11 11 11 1111 1 0001"},
        {"isIdentificationDone", [](PoseFinderFrameTestProbe& p) { p.isIdentificationDone(); },
         "11 11 11 1111 1 1111"},
        {"setPairing2DThreshold", [](PoseFinderFrameTestProbe& p) { p.setPairing2DThreshold(0.5); },
         "11 11 11 0111 0 0001"},
        {"setParallaxThreshold", [](PoseFinderFrameTestProbe& p) { p.setParallaxThreshold(0.3); },
         "11 11 11 1111 0 0001"},
        {"setReferentialOnCam0", [](PoseFinderFrameTestProbe& p) { p.setReferentialOnCam0(false); },
         "11 11 11 1111 0 0001"},
        {"setIdentifierDistThreshold", [](PoseFinderFrameTestProbe& p) { p.setIdentifierDistThreshold(0.4); },
         "11 11 11 1111 1 0001"},
        {"setIdentifierAngleThreshold", [](PoseFinderFrameTestProbe& p) { p.setIdentifierAngleThreshold(0.4); },
         "11 11 11 1111 1 0001"},
        {"setPositionLimits", [](PoseFinderFrameTestProbe& p) { p.setPositionLimits(900, 3300, true); },
         "11 11 11 1111 1 1111"},
        {"setMaxTargetAngle", [](PoseFinderFrameTestProbe& p) { p.setMaxTargetAngle(90); }, "11 11 11 1111 1 1111"},
        {"setSensorCompensation",
         [](PoseFinderFrameTestProbe& p) { p.setSensorCompensation(boost::make_shared<ttool::CorrectTemperatureXYZ>()); },
         "11 11 11 1111 1 1111"},
    };
    // A new probe for each row keeps one setter's cleared flags from showing up in the next row's
    // result.
    for (const auto& c : cases) {
        PoseFinderFrameTestProbe p;
        p.allDone();
        c.call(p);
        EXPECT_EQ(p.flags(), c.flags) << c.name;
    }
}

TEST(PoseFinderFrame, SetImagesTakesSizesAndKeepsTheCorner)
{
    IImage a(ISize(64, 48), IDataType::UChar), b(ISize(32, 16), IDataType::UChar);
    PoseFinderFrameTestProbe pf;
    // The corner is moved off its default first, so the check below can tell a kept value from a
    // reset one.
    pf._xUpperLeft[0] = 5;
    pf.setImages(&a, &b);
    // The lower right corner comes from the image size. All four numbers differ, so mixing up the
    // cameras or the axes would fail.
    EXPECT_EQ(pf._xLowerRight[0], 64);
    EXPECT_EQ(pf._yLowerRight[0], 48);
    EXPECT_EQ(pf._xLowerRight[1], 32);
    EXPECT_EQ(pf._yLowerRight[1], 16);
    EXPECT_EQ(pf._xUpperLeft[0], 5);
    EXPECT_TRUE(raises<rbL::PoseFinderError>([&] { pf.setImages(&a, nullptr); },
                                             "Image is NULL!"));
    // The refused call must leave the flags of the successful one in place. Starting from a new
    // object, setImages sets bit 0 for both cameras and nothing else.
    EXPECT_EQ(pf.flags(), "01 01 00 0000 0 0000");
}

TEST(PoseFinderFrame, CalibrationChecksAndCopies)
{
    PoseFinderFrameTestProbe pf;
    EXPECT_TRUE(raises<rbL::PoseFinderError>([&] { pf.setCameraParams(2, values(10, 0.0)); },
                                             "Id Camera is not valid!"));
    EXPECT_TRUE(raises<rbL::PoseFinderError>([&] { pf.setCameraParams(0, values(9, 0.0)); },
                                             "Bad Camera Parameters size !"));
    EXPECT_TRUE(raises<rbL::PoseFinderError>([&] { pf.setCamerasRigidTransform(values(5, 0.0)); },
                                             "Bad Stereo Parameters size!"));
    // Each of the three refused calls must throw without marking any calibration as present.
    EXPECT_EQ(pf.flags(), "00 00 00 0000 0 0000");

    pf.setCameraParams(0, values(10, 1.0));
    EXPECT_EQ(pf._vCamParams[0][9], 10.0);
    pf.setCamerasRigidTransform(values(6, 0.5));
    Vector stereo;
    pf.getCamerasRigidTransform(stereo);
    EXPECT_EQ(stereo[5], 5.5);
    // Bits 0 and 2 come from the two successful calls, camera 0's parameters and the stereo
    // transform. Camera 1 has received nothing, and bits 1 and 3 stay clear.
    EXPECT_EQ(pf._statusPairing2D2D.to_string(), "0101");
}

// With a defined distortion model the principal point goes to the model and
// the camera takes the model's own vector.
TEST(PoseFinderFrame, CameraParamsGoThroughTheDistortionModel)
{
    // Declared before the probe and so destroyed after it, which keeps the pointer stored below
    // valid for the probe's whole life.
    smd::DistoCorrection disto;
    disto.setParams(values(10, 100.0), values(10, 200.0));
    PoseFinderFrameTestProbe pf;
    // Assigned directly, so that setCameraParams is tested without going through
    // setDistoCorrection.
    pf._pDistoCorrection = &disto;
    Vector cam = values(10, 0.0);
    // Entries 2 and 3 are the principal point, the one part of this vector that should survive.
    cam[2] = 640.5;
    cam[3] = 512.25;
    pf.setCameraParams(1, cam);
    EXPECT_EQ(disto.getCam1Params()[2], 640.5);
    EXPECT_EQ(disto.getCam1Params()[3], 512.25);
    // The model's camera 1 vector was 200 to 209. After entries 2 and 3 are overwritten, the
    // camera takes that vector, so entry 0 is 200 and entry 9 is 209, not the 0 and 9 passed in.
    // Camera 0's vector keeps its 102.
    EXPECT_EQ(pf._vCamParams[1][0], 200.0);
    EXPECT_EQ(pf._vCamParams[1][2], 640.5);
    EXPECT_EQ(pf._vCamParams[1][9], 209.0);
    EXPECT_EQ(disto.getCam0Params()[2], 102.0);
}

TEST(PoseFinderFrame, RigidBodySet)
{
    PoseFinderFrameTestProbe pf;
    const std::vector<Body> three = {body("a", 3), body("b", 4), body("c", 5)};
    EXPECT_TRUE(raises<rbL::PoseFinderError>([&] { pf.setRigidBodies({}, {}); },
                                             " RigidBodies vector is empty !"));
    // Occultation flags are either left out or given one per body. A wrong count raises the
    // general Error, not PoseFinderError as the other checks do.
    EXPECT_TRUE(raises<Error>([&] { pf.setRigidBodies(three, {true, false}); },
                              "vOccultation.empty() || (vOccultation.size() == vRbs.size())"));
    pf.setRigidBodies(three, {});
    EXPECT_EQ(pf._vOccultation, std::vector<bool>(3, false));
    // Compares pointers: the finder hands back the caller's own body, not a copy.
    EXPECT_EQ(pf.getStiffset("b"), three[1]);
    // The value set through the returned object must be there on the next lookup; it also serves
    // below as a mark that the set was not rebuilt.
    pf.getRbEval("c").setRms(1.5);
    EXPECT_EQ(pf.getRbEval("c").getRms(), 1.5);
    // Starts with a foreign body to show that getRigidBodies replaces the contents instead of
    // appending.
    std::vector<Body> out = {body("z", 3)};
    pf.getRigidBodies(out);
    EXPECT_EQ(out, three);

    // A failed entry check leaves the set in force and lookups inside it.
    const struct {
        // Each bad set begins with a valid "x", so a set stored body by body before the check
        // failed would leave "x" findable. Duplicates are judged by id: the two "x" bodies have
        // different target counts.
        std::vector<Body> set;
        const char* message;
    } bad[] = {
        {{body("x", 3), Body()}, " Stiffset NULL!"},
        {{body("x", 3), body("y", 3), body("x", 4)}, " Stiffset exist!"},
        {{body("x", 3), body("y", 3), body("w", 2)}, " Less than 3 targets!"},
    };
    for (const auto& c : bad) {
        // All flags are raised so that a refused call that cleared identification would be
        // noticed.
        pf.allDone();
        EXPECT_TRUE(raises<rbL::PoseFinderError>([&] { pf.setRigidBodies(c.set, {}); }, c.message))
            << c.message;
        EXPECT_FALSE(pf.getStiffset("x"));
        EXPECT_EQ(pf.getStiffset("c"), three[2]);
        EXPECT_EQ(pf.getRbEval("c").getRms(), 1.5);
        EXPECT_EQ(pf._mRigidBodies.size(), 3u);
        EXPECT_EQ(pf._statusIdentification.to_string(), "1111");
    }

    pf.setRigidBodies({body("q", 3), body("r", 3)}, {true, false});
    EXPECT_EQ(pf._vOccultation, (std::vector<bool>{true, false}));
    // A successful call replaces the whole set: the old ids are gone and "q" starts with an rms of
    // 0.
    EXPECT_FALSE(pf.getStiffset("a"));
    EXPECT_EQ(pf.getRbEval("q").getRms(), 0.0);
    pf.clearRigidBodies();
    EXPECT_FALSE(pf.getStiffset("q"));
    pf.getRigidBodies(out);
    EXPECT_TRUE(out.empty());
}

TEST(PoseFinderFrame, TraceLines)
{
    // The capture starts before the probe exists and the inner block ends before the checks, so
    // both the constructor's and the destructor's lines are recorded.
    testsupport::LogCapture log("PoseFinder");
    {
        PoseFinderFrameTestProbe pf;
        pf.setCameraParams(1, values(10, 0.0));
        pf.setCamerasRigidTransform(values(6, 0.5));
        pf.setRigidBodies({body("a", 3)}, {});
    }
    // Vectors appear in the entry lines by size alone; the stereo transform also logs its six
    // values in a line of its own.
    for (const char* line :
         {"Entering PoseFinder::PoseFinder().", "Entering PoseFinder::~PoseFinder().",
          "Entering PoseFinder::setCameraParams(idCamera=1, vCamParam(size=10)).",
          "Entering PoseFinder::setCamerasRigidTransform(vStereoParam(size=6)).",
          "setCamerasRigidTransform() to 0.5, 1.5, 2.5, 3.5, 4.5, 5.5",
          "Entering PoseFinder::setRigidBodies(vRbs(size=1))."})
        EXPECT_TRUE(log.has(0, line)) << line;
}

}  // namespace

namespace {

// Calibration is copied, not shared with the caller's vectors.
TEST(PoseFinderFrame, CalibrationIsCopied)
{
    PoseFinderFrameTestProbe pf;
    Vector cam = values(10, 1.0), stereo = values(6, 0.0);
    pf.setCameraParams(0, cam);
    pf.setCamerasRigidTransform(stereo);
    // Changing the caller's vectors after the calls would reach the finder if it had kept a
    // reference to them.
    cam[0] = 99.0;
    stereo[0] = 99.0;
    Vector out;
    pf.getCamerasRigidTransform(out);
    // The same check in the other direction: writing to the returned vector must not change the
    // stored transform, so the second read still gives 0 and 1.
    out[1] = 77.0;
    EXPECT_EQ(pf._vCamParams[0][0], 1.0);
    Vector again;
    pf.getCamerasRigidTransform(again);
    EXPECT_EQ(again[0], 0.0);
    EXPECT_EQ(again[1], 1.0);
}

}  // namespace
