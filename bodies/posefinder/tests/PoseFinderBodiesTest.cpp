/*
 * Runs the whole pose chain on rendered scenes whose true poses and target ids are known, and
 * compares what the finder reports with that truth. A test renders a scene, passes calibration,
 * bodies and images through calibrate, and then asks a getter, which pulls in the stages it needs:
 * blob detection, pairing, triangulation, identification, orientation and pose validation. Results
 * stay cached until new images or a clearing setting, so tests that alter a body or a limit
 * afterwards have to force a new run. The finder works on the scene's own bodies and images, so
 * the scene has to outlive its use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <sstream>

#include "bodies/posefinder/PoseFinder.h"
#include "bodies/posefinder/PoseFinderError.h"
#include "testing/ProbeScenes.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using PFE = rbL::PoseFinderError;

// Opens internal results to the tests: the triangulated points, which one test overwrites, and the
// solution list, which must stay empty when nothing is identified.
class Probe : public rbL::PoseFinder {
public:
    using PoseFinder::_isRbIdentified;
    using PoseFinder::_nbTriangTargets;
    using PoseFinder::_vEstmTargets;
    using PoseFinder::_vSolutions;
};

// Gives the finder everything a pose needs, with the images last. An empty switch list goes with
// the bodies; a test that needs the occultation switch calls setRigidBodies again afterwards,
// before its first read.
void calibrate(rbL::PoseFinder& pf, probescene::Scene& scene, bool cam0Frame = true)
{
    pf.setCameraParams(0, stereohead::cameraParams(0));
    pf.setCameraParams(1, stereohead::cameraParams(1));
    pf.setCamerasRigidTransform(stereohead::stereoTx());
    pf.setSensorCompensation(probescene::triangulationModel());
    pf.setReferentialOnCam0(cam0Frame);
    pf.setRigidBodies(scene.bodies, {});
    pf.setImages(scene.frame->image[0].get(), scene.frame->image[1].get());
}

// Rendered point of this blob of the image, or -1.
int spotOf(rbL::PoseFinder& pf, const probescene::Scene& scene, unsigned char img,
           unsigned int blob)
{
    // Compares the detected centre with the rendered position in the same image. The first point
    // closer than 1.5 pixels wins, so the answer is unique only while the rendered spots are well
    // separated.
    Vector c;
    pf.get2DTargetAfterBinDetection(img, blob, c);
    for (std::size_t i = 0; i < scene.points.size(); ++i)
        if (std::hypot(scene.frame->u[img][i] - c[0], scene.frame->v[img][i] - c[1]) < 1.5)
            return static_cast<int>(i);
    return -1;
}

// Keeps the order the body lists its targets in; a caller relies on the hidden ones being the
// last.
std::vector<int> targetIds(const Rb::Stiffset& body)
{
    std::list<int> ids;
    body.getTargetsList(ids);
    return {ids.begin(), ids.end()};
}

// Hidden targets and reflections, seen by both cameras or by one, never
// give a wrong identification: every blob taken for a target is its spot.
TEST(PoseFinderBodies, ReflectionsAndHiddenTargetsAreNeverTakenForTargets)
{
    // Seed 5 gives 6 targets with 2 hidden, a yaw of 0.3 - 0.04 * 5 = 0.1 and a roll of 0.02 * (5
    // % 4) = 0.02. The seeds are odd, so each scene hides two targets.
    for (unsigned seed : {5u, 11u, 17u, 23u}) {
        probescene::Settings s;
        s.seed = seed;
        s.targets = 6 + static_cast<int>(seed % 5);
        s.hidden = 1 + static_cast<int>(seed % 2);
        s.reflections = 4;
        s.singleSpots = 2;
        s.yaw = 0.3 - 0.04 * (seed % 10);
        s.roll = 0.02 * (seed % 4);
        probescene::Scene scene(s);
        scene.render();
        Probe pf;
        calibrate(pf, scene);
        ASSERT_TRUE(pf.isRbPoseValid("probe")) << seed;
        int identified = 0;
        for (unsigned char img = 0; img < 2; ++img)
            for (unsigned int b = 0; b < pf.getNbBlobs(img); ++b) {
                const int spot = spotOf(pf, scene, img, b);
                // Errors show in both directions: a blob left unassigned must not belong to a
                // target, and an assigned one must carry the id that was rendered there. A blob
                // that matches no rendered point counts as -1.
                const int truth = spot < 0 ? -1 : scene.truth[spot];
                if (!pf.isTargetOrientationValid(img, b)) {
                    EXPECT_EQ(truth, -1) << seed << " " << int(img) << " " << b;
                    continue;
                }
                std::string id;
                int target = 0;
                pf.getRbOrientationValidTargetPair(img, b, id, target);
                EXPECT_EQ(target, truth) << seed;
                ++identified;
            }
        EXPECT_EQ(identified, 2 * (s.targets - s.hidden)) << seed;
        const std::vector<int> ids = targetIds(*scene.body);
        // The body's identified targets in one call: those of the calls one
        // target at a time, couples and points to the bit.
        std::vector<rbL::PoseFinder::IdentifiedTarget> all;
        pf.getRbIdentifiedTargets("probe", all);
        // The list comes back in ascending id order, whatever order the body uses.
        std::vector<int> inOrder = ids;
        std::sort(inOrder.begin(), inOrder.end());
        std::size_t next = 0;
        for (int t : inOrder) {
            if (!pf.isRbTargetIdentified("probe", t)) continue;
            ASSERT_LT(next, all.size()) << seed;
            // The cursor moves only for identified targets. The assertion before it keeps the read
            // inside the list, and the comparison after the loop catches surplus entries.
            const rbL::PoseFinder::IdentifiedTarget& one = all[next++];
            unsigned int blob0 = 0, blob1 = 0;
            pf.getRbIdentifiedTargetPair("probe", 0, t, blob0);
            pf.getRbIdentifiedTargetPair("probe", 1, t, blob1);
            const unsigned long couple = pf.getCoupleIdx(blob0, blob1);
            Vector point;
            pf.get3DTargetPosition(couple, point);
            EXPECT_EQ(one.id, t) << seed;
            EXPECT_EQ(one.couple, couple) << seed << " " << t;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(one.point[i], point[i]) << seed << " " << t;
        }
        EXPECT_EQ(next, all.size()) << seed;
        for (int h = 0; h < s.hidden; ++h) {
            const int hiddenId = ids[ids.size() - 1 - h];
            EXPECT_FALSE(pf.isRbTargetIdentified("probe", hiddenId));
            unsigned int blob = 0;
            EXPECT_TRUE(
                raises<PFE>([&] { pf.getRbIdentifiedTargetPair("probe", 0, hiddenId, blob); },
                            " The Target has not been identified "));
            EXPECT_TRUE(
                raises<PFE>([&] { pf.getRbOrientationValidTargetPair("probe", 1, hiddenId, blob); },
                            " The Target has not been validated "));
        }
    }
}

// Each stage runs once per frame whatever is read, and again after a new
// frame or a setting that clears it.
TEST(PoseFinderBodies, EachStageRunsOncePerFrame)
{
    probescene::Settings s;
    s.reflections = 2;
    probescene::Scene scene(s);
    scene.render();
    Probe pf;
    calibrate(pf, scene);
    // Names in pipeline order, spelled as the trace writes them after the class name; a renamed
    // stage or argument would count as 0 runs.
    const char* stages[] = {
        "detection2D(imgId=0)",  "detection2D(imgId=1)", "detectionGaussModelSP(imgId=0)",
        "pairing2D2D()",         "triangulation()",      "identification()",
        "validateOrientation()", "validateRbPose()"};
    auto readAll = [&] {
        MatrixTH pose;
        double rms;
        Vector roi;
        for (int round = 0; round < 2; ++round) {
            pf.getNbBlobs(0);
            pf.getNbBlobs(1);
            pf.getNb2DTargetsCouples();
            pf.getNbTargetsTriangulation();
            pf.isRbIdentified("probe");
            pf.isTargetIdentified(1, 0);
            pf.isRbOrientationValid("probe");
            pf.getRbPose("probe", pose);
            pf.getRbRms("probe", rms);
            pf.isRbPoseValid("probe");
            pf.getStiffsetMeanGreyLevel("probe", 0);
            pf.computeStiffsetROI("probe", 1, roi);
        }
    };
    auto runs = [&](const testsupport::LogCapture& log, const char* stage) {
        const std::string entering = std::string("Entering PoseFinder::") + stage + ".";
        const auto m = log.messages(0);
        return std::count(m.begin(), m.end(), entering);
    };
    {
        testsupport::LogCapture log("PoseFinder");
        readAll();
        for (const char* stage : stages) EXPECT_EQ(runs(log, stage), 1) << stage;
    }
    {
        testsupport::LogCapture log("PoseFinder");
        // Neither setting, as used here, drops a cached result, so a change made after the first
        // read has no effect on this frame until something else clears the stages.
        pf.setMaxTargetAngle(170);
        pf.setPositionLimits(0, 1e4, false);
        readAll();
        for (const char* stage : stages) EXPECT_EQ(runs(log, stage), 0) << stage;
    }
    {
        testsupport::LogCapture log("PoseFinder");
        // Clears identification and what follows from it, while blobs, pairs and triangulated
        // points are kept.
        pf.setIdentifierDistThreshold(0.5);
        readAll();
        const std::string again[] = {"identification()", "validateOrientation()",
                                     "validateRbPose()"};
        // The expected count is 1 for a stage named in the short list and 0 for the others:
        // triangulation() gives 0, identification() gives 1.
        for (const char* stage : stages)
            EXPECT_EQ(runs(log, stage),
                      std::count(std::begin(again), std::end(again), std::string(stage)))
                << stage;
    }
    {
        testsupport::LogCapture log("PoseFinder");
        pf.setImages(scene.frame->image[0].get(), scene.frame->image[1].get());
        readAll();
        for (const char* stage : stages) EXPECT_EQ(runs(log, stage), 1) << stage;
    }
}

TEST(PoseFinderBodies, ChecksOfTheBodyGetters)
{
    probescene::Settings s;
    s.reflections = 1;
    s.hidden = 1;
    probescene::Scene scene(s);
    scene.render();
    {
        // No rigid-body set: refused before the triangulation (no model here).
        Probe bare;
        bare.setCameraParams(0, stereohead::cameraParams(0));
        bare.setCameraParams(1, stereohead::cameraParams(1));
        bare.setCamerasRigidTransform(stereohead::stereoTx());
        bare.setImages(scene.frame->image[0].get(), scene.frame->image[1].get());
        EXPECT_TRUE(
            raises<PFE>([&] { bare.isTargetIdentified(0, 0); }, " setRigidBodies is not done!"));
        // One element is a marker: the check for images comes before the region is sized to four,
        // so the vector must come back untouched.
        Vector roi(1);
        EXPECT_TRUE(raises<PFE>([&] { Probe().computeStiffsetROI("probe", 0, roi); },
                                " Id image not defined!"));
        EXPECT_EQ(roi.size(), 1u);
    }
    Probe pf;
    calibrate(pf, scene);
    const std::vector<int> ids = targetIds(*scene.body);
    unsigned int blob = 0;
    std::string id;
    int target = 0;
    double angle = 0;
    MatrixTH pose;
    Vector roi;
    std::vector<rbL::PoseFinder::IdentifiedTarget> identifiedTargets;
    const unsigned int blobs0 = pf.getNbBlobs(0);
    // The reflection's blob.
    unsigned int stray = 0;
    // The reflection is the last point of the scene, so its blob is the one whose spot has the
    // highest index. No target owns it, which the rows for a stray blob need.
    for (unsigned int b = 0; b < blobs0; ++b)
        if (spotOf(pf, scene, 0, b) == static_cast<int>(scene.points.size()) - 1) stray = b;
    // Rows that combine a bad image with the unknown body x expect the image message, which fixes
    // the order of the two checks. Each row names its getter, because several share a message. The
    // ROI row for the unknown body must stay the last one to touch roi, as the region it leaves is
    // read below.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"isRbIdentified", [&] { pf.isRbIdentified("x"); }, "Id. rigid body not exists !"},
        {"isRbOrientationValid", [&] { pf.isRbOrientationValid("x"); },
         "Id. rigid body not exists !"},
        {"isRbPoseValid", [&] { pf.isRbPoseValid("x"); }, "Id. rigid body not exists !"},
        {"getRbIdentifiedTargets", [&] { pf.getRbIdentifiedTargets("x", identifiedTargets); },
         "Id. rigid body not exists !"},
        {"getRbPose", [&] { pf.getRbPose("x", pose); }, "Id. rigid body not exists !"},
        {"getRbAngleNormalAxis", [&] { pf.getRbAngleNormalAxis("x", 0, 1, angle); },
         "Id. rigid body not exists !"},
        {"isRbTargetIdentified", [&] { pf.isRbTargetIdentified("probe", 99); },
         "Id target not valid!"},
        {"isRbTargetOrientationValid", [&] { pf.isRbTargetOrientationValid("probe", 99); },
         "Id target not valid!"},
        {"pair by id, image", [&] { pf.getRbIdentifiedTargetPair("probe", 2, ids[0], blob); },
         " Id. image not valid! "},
        {"pair by id, target", [&] { pf.getRbIdentifiedTargetPair("probe", 0, 99, blob); },
         "Id target not valid!"},
        {"pair by id, body", [&] { pf.getRbOrientationValidTargetPair("x", 0, ids[0], blob); },
         "Id. rigid body not exists !"},
        {"pair by blob, image", [&] { pf.getRbIdentifiedTargetPair(2, 0, id, target); },
         " Id. image not valid! "},
        {"pair by blob, stray", [&] { pf.getRbIdentifiedTargetPair(0, stray, id, target); },
         "target not identified"},
        {"valid pair by blob, stray",
         [&] { pf.getRbOrientationValidTargetPair(0, stray, id, target); },
         "target orientation is not valid"},
        {"isTargetIdentified, index", [&] { pf.isTargetIdentified(0, blobs0); },
         "invalid target index!"},
        {"isTargetOrientationValid, image", [&] { pf.isTargetOrientationValid(2, 0); },
         " Id. image not valid! "},
        {"ROI image", [&] { pf.computeStiffsetROI("x", 2, roi); }, " Id image is not valid!"},
        {"ROI body", [&] { pf.computeStiffsetROI("x", 0, roi); }, "Id. rigid body not exists !"},
        {"grey level image", [&] { pf.getStiffsetMeanGreyLevel("x", 2); },
         " Id image is not valid!"},
        {"grey level body", [&] { pf.getStiffsetMeanGreyLevel("x", 1); },
         "Id. rigid body not exists !"},
    };
    for (const auto& c : cases) EXPECT_TRUE(raises<PFE>(c.call, c.message)) << c.name;
    // The unknown-body error comes after the full-image region.
    ASSERT_EQ(roi.size(), 4u);
    // Inclusive last column and row of a 1280 by 1024 image.
    EXPECT_EQ(roi[2], 1279.0);
    EXPECT_EQ(roi[3], 1023.0);

    // Angle between a turned normal and a line of sight: as the refiner says;
    // a target without a normal leaves the value.
    pf.getRbAngleNormalAxis("probe", 0, ids[0], angle);
    EXPECT_GT(angle, 0.0);
    EXPECT_LT(angle, 80.0);
    // Acts on the body the finder already holds, with no new run: the normal is looked up when the
    // angle is asked for.
    scene.body->clearNormal(ids[1]);
    angle = -7.0;
    pf.getRbAngleNormalAxis("probe", 1, ids[1], angle);
    EXPECT_EQ(angle, -7.0);
}

TEST(PoseFinderBodies, TooFewTargetsIdentifiesNothing)
{
    probescene::Settings s;
    s.hidden = 6;  // two targets seen
    probescene::Scene scene(s);
    scene.render();
    Probe pf;
    calibrate(pf, scene);
    // The yes-or-no getters answer false and the mean grey level is 0, while getters that would
    // have to fill a pose, an RMS, an angle, a region or a list raise instead.
    EXPECT_FALSE(pf.isRbIdentified("probe"));
    EXPECT_TRUE(pf._vSolutions.empty());
    EXPECT_FALSE(pf.isRbOrientationValid("probe"));
    EXPECT_FALSE(pf.isRbPoseValid("probe"));
    EXPECT_FALSE(pf.getRbEval("probe").isPoseValid());
    EXPECT_EQ(pf.getStiffsetMeanGreyLevel("probe", 0), 0.0);
    MatrixTH pose;
    double rms = 0, angle = 0;
    Vector roi;
    EXPECT_TRUE(
        raises<PFE>([&] { pf.getRbPose("probe", pose); }, "The Rigid Body is not identified!"));
    EXPECT_TRUE(raises<PFE>([&] { pf.getRbRms("probe", rms); }, "Rigid Body not identified"));
    EXPECT_TRUE(raises<PFE>([&] { pf.getRbAngleNormalAxis("probe", 0, 1, angle); },
                            "Rigid body not identified !"));
    EXPECT_TRUE(raises<PFE>([&] { pf.computeStiffsetROI("probe", 0, roi); },
                            "Id. rigid body not identified !"));
    // A target id the body lacks is refused even without an identification; a known id simply
    // gives false.
    EXPECT_TRUE(raises<PFE>([&] { pf.isRbTargetIdentified("probe", 99); }, "Id target not valid!"));
    EXPECT_FALSE(pf.isRbTargetIdentified("probe", targetIds(*scene.body)[0]));
    std::vector<rbL::PoseFinder::IdentifiedTarget> targets(1);
    EXPECT_TRUE(raises<PFE>([&] { pf.getRbIdentifiedTargets("probe", targets); },
                            " The rigid body is not identified !"));
}

TEST(PoseFinderBodies, RegionAndGreyLevelOfTheIdentifiedBlobs)
{
    probescene::Settings s;
    s.reflections = 2;
    s.hidden = 1;
    probescene::Scene scene(s);
    scene.render();
    Probe pf;
    calibrate(pf, scene);
    for (unsigned char img = 0; img < 2; ++img) {
        // The box starts inside out, so the first blob replaces all four bounds. Its order is
        // left, top, right, bottom, whereas getMargeBlob returns both columns before both rows.
        double box[4] = {1e9, 1e9, -1, -1}, sum = 0;
        int n = 0;
        for (int t : targetIds(*scene.body)) {
            if (!pf.isRbTargetIdentified("probe", t)) continue;
            unsigned int b = 0;
            pf.getRbIdentifiedTargetPair("probe", img, t, b);
            unsigned long x0, x1, y0, y1;
            pf.getMargeBlob(img, b, x0, x1, y0, y1);
            box[0] = std::min<double>(box[0], x0);
            box[1] = std::min<double>(box[1], y0);
            box[2] = std::max<double>(box[2], x1);
            box[3] = std::max<double>(box[3], y1);
            sum += pf.getBlobMaxGreyLevel(img, b);
            ++n;
        }
        // Eight targets less the hidden one. Stopping here also keeps the division below away from
        // zero.
        ASSERT_EQ(n, 7);
        Vector roi;
        pf.computeStiffsetROI("probe", img, roi);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(roi[k], box[k]) << k;
        EXPECT_DOUBLE_EQ(pf.getStiffsetMeanGreyLevel("probe", img), sum / n);
    }
}

// The measured point of one target 0.3 mm off: beyond the occultation limit
// at 1800 mm (0.25), within it at 3300 mm (0.475).
TEST(PoseFinderBodies, OccultedTargetByDepth)
{
    // The shift of 0.3 exceeds 0.25 at 1800, so the target is occulted; at 3300 the limit is 0.475
    // and it passes. The middle row turns the switch off: the target is still marked and logged,
    // but the pose stays valid.
    const struct {
        double z;
        bool occultationSwitch;
        bool occulted;
        bool valid;
    } cases[] = {{1800, true, true, false}, {1800, false, true, true}, {3300, true, false, true}};
    for (const auto& c : cases) {
        probescene::Settings s;
        s.z = c.z;
        s.x = 0;
        s.y = 0;
        s.shiftedTarget = 3;
        s.shift[0] = 0.3;
        probescene::Scene scene(s);
        scene.render();
        Probe pf;
        calibrate(pf, scene);
        // Replaces the empty switch list from calibrate. It comes before the first read, so the
        // one run sees the final setting.
        pf.setRigidBodies(scene.bodies, {c.occultationSwitch});
        testsupport::LogCapture log("PoseFinder");
        ASSERT_TRUE(pf.isRbOrientationValid("probe")) << c.z;
        EXPECT_EQ(pf.isRbPoseValid("probe"), c.valid) << c.z;
        EXPECT_EQ(pf.getRbEval("probe").getTgtStatus(3) == Rb::RBEval::TgtStatusOcculted,
                  c.occulted)
            << c.z;
        EXPECT_EQ(pf.getRbEval("probe").hasNoOccultation(), !(c.occulted && c.occultationSwitch));
        EXPECT_EQ(log.contains("computePoseAndRms(probe) target 3occulted (distance is "),
                  c.occulted);
    }
}

// Only an RMS above the body's threshold fails the pose.
TEST(PoseFinderBodies, RmsAtTheThresholdPasses)
{
    probescene::Scene scene;
    scene.render(1.5, 4);
    Probe pf;
    calibrate(pf, scene);
    double rms = 0;
    pf.getRbRms("probe", rms);
    ASSERT_GT(rms, 0.0);
    // The second value is the next double below the RMS, the closest threshold that must fail.
    // Equality passes.
    for (double threshold : {rms, std::nextafter(rms, 0.0)}) {
        scene.body->setBestFitRmsThreshold(threshold);
        // The threshold was changed on the body, which the finder does not notice. This setter
        // clears identification and the stages after it, so the pose is judged again.
        pf.setIdentifierDistThreshold(0.5);
        double again = 0;
        pf.getRbRms("probe", again);
        // The comparison at the threshold has a meaning only if the repeated run gives the same
        // RMS to the last bit.
        ASSERT_EQ(again, rms);
        EXPECT_EQ(pf.isRbPoseValid("probe"), threshold == rms);
    }
}

// With the position test on, targets outside the planes are not offered in
// the first pass; with too few inside, one pass runs with all of them.
TEST(PoseFinderBodies, PositionLimitsAndTheTwoPasses)
{
    probescene::Scene scene;
    scene.render();
    const std::vector<int> ids = targetIds(*scene.body);
    Probe pf;
    calibrate(pf, scene);
    // The far limit of 100 leaves too few targets inside, so the single pass with all of them has
    // to find the body.
    pf.setPositionLimits(0.0, 100.0, true);
    EXPECT_TRUE(pf.isRbPoseValid("probe"));
    for (int t : ids) EXPECT_TRUE(pf.isRbTargetIdentified("probe", t));

    // The deepest target (central z) outside the far limit.
    Vector nominal(3);
    double deepest = 0;
    int deepestId = 0;
    std::vector<double> depth;
    for (int t : ids) {
        scene.body->getTargetPosition(t, nominal[0], nominal[1], nominal[2]);
        const double z = probescene::moved(scene.pose, nominal)[2];
        depth.push_back(z);
        if (z > deepest) deepest = z, deepestId = t;
    }
    std::sort(depth.begin(), depth.end());
    // Halfway between the two largest depths: depths of 1790, 1800 and 1810 would give a limit of
    // 1805, leaving out just the last.
    pf.setPositionLimits(0.0, (depth[depth.size() - 2] + deepest) / 2, true);
    // New limits do not clear cached results by themselves, so this setting follows to bring on a
    // new identification.
    pf.setParallaxThreshold(0.5);
    EXPECT_TRUE(pf.isRbPoseValid("probe"));
    for (int t : ids) EXPECT_EQ(pf.isRbTargetIdentified("probe", t), t != deepestId) << t;
}

// A failing pose computation costs its body its pose, not the other bodies.
TEST(PoseFinderBodies, OneFailingPoseLeavesTheOtherBodies)
{
    probescene::Settings a, b;
    a.x = -220;
    b.id = "second";
    b.seed = 9;
    b.x = 230;
    b.targets = 6;
    probescene::Scene scene({a, b});
    scene.render();
    Probe pf;
    calibrate(pf, scene);
    // Both bodies must be identified from good points first. This read stops short of the pose,
    // which is computed later with the altered point.
    ASSERT_TRUE(pf.isRbIdentified("probe"));
    ASSERT_TRUE(pf.isRbIdentified("second"));
    // One target of the second body becomes unusable before its pose is
    // computed again.
    double* bad = nullptr;
    // Looks for a triangulated point that lies within 0.1 in x and y of a point owned by the
    // second body, and stops at the first match.
    for (unsigned int e = 0; e < pf._nbTriangTargets && !bad; ++e) {
        std::string id;
        int target = 0;
        (void)target;
        for (std::size_t i = 0; i < scene.points.size(); ++i)
            if (scene.owner[i] == 1 &&
                std::fabs(pf._vEstmTargets[e][0] - scene.points[i][0]) < 0.1 &&
                std::fabs(pf._vEstmTargets[e][1] - scene.points[i][1]) < 0.1)
                bad = pf._vEstmTargets[e];
    }
    ASSERT_NE(bad, nullptr);
    // Writes into the finder's own storage. The cached identification still refers to this point,
    // so the pose fit meets values that are not numbers.
    bad[0] = bad[1] = bad[2] = std::nan("");
    testsupport::LogCapture log("PoseFinder");
    EXPECT_TRUE(pf.isRbPoseValid("probe"));
    EXPECT_FALSE(pf.isRbPoseValid("second"));
    EXPECT_FALSE(pf.isRbOrientationValid("second"));
    EXPECT_TRUE(log.contains("computePoseAndRms(second) failed: "));
    MatrixTH pose;
    pf.getRbPose("probe", pose);
    double degrees = 0, distance = 0;
    probescene::poseError(pose, scene.poses[0], degrees, distance);
    EXPECT_LT(distance, 0.01);
}

// Under seeded image noise the pose errors scatter as a Monte Carlo run of
// the same frame predicts, without bias.
TEST(PoseFinderBodies, NoisyFramesScatterAsPredicted)
{
    probescene::Scene scene;
    const MatrixTH& truth = scene.pose;
    // ASSERT_TRUE leaves the enclosing function and needs it to return void, so the errors come
    // back through e: three translation differences and the rotation angle. Even and odd seeds
    // take different settings of the camera 0 frame, and both are held against the same truth.
    auto errors = [&](unsigned seed, double e[4]) {
        scene.render(2.0, seed);
        rbL::PoseFinder pf;
        calibrate(pf, scene, seed % 2 == 0);
        ASSERT_TRUE(pf.isRbPoseValid("probe")) << seed;
        MatrixTH pose;
        pf.getRbPose("probe", pose);
        for (int r = 0; r < 3; ++r) e[r] = pose[r][3] - truth[r][3];
        double distance = 0;
        probescene::poseError(pose, truth, e[3], distance);
    };
    const int M = 12;
    double sum[4] = {0, 0, 0, 0}, sq[4] = {0, 0, 0, 0};
    for (int m = 0; m < M; ++m) {
        double e[4];
        errors(100 + m, e);
        for (int k = 0; k < 4; ++k) {
            sum[k] += e[k];
            sq[k] += e[k] * e[k];
        }
    }
    double sigma[4];
    for (int k = 0; k < 4; ++k) {
        // Root mean square about zero, not about the mean, so a bias would widen it too. With 12
        // runs the bias limit below is 3 / sqrt(12), about 0.87 of this value.
        sigma[k] = std::sqrt(sq[k] / M);
        ASSERT_GT(sigma[k], 0.0);
    }
    // Translation unbiased (the rotation angle is a magnitude).
    for (int k = 0; k < 3; ++k) EXPECT_LT(std::fabs(sum[k] / M), 3 * sigma[k] / std::sqrt(M)) << k;
    // Seeds outside the 100 to 111 used for the estimate, so these frames are independent of it.
    for (unsigned seed : {7u, 8u, 9u}) {
        double e[4];
        errors(seed, e);
        for (int k = 0; k < 4; ++k) EXPECT_LT(std::fabs(e[k]), 3 * sigma[k]) << seed << " " << k;
    }
}

}  // namespace

namespace {

// What a finder tells of its frame's identified blobs and targets, each
// answer (or "-" for a refused one) on a line.
std::string identifiedState(rbL::PoseFinder& pf, const probescene::Scene& scene)
{
    // Lists blobs first, then targets, and asks both the identified and the validated side. As
    // plain text, two finders compare with one string and a failure shows the line that differs.
    std::ostringstream out;
    out << pf.isRbIdentified("probe") << pf.isRbOrientationValid("probe") << "\n";
    for (unsigned char img = 0; img < 2; ++img)
        for (unsigned int b = 0; b < pf.getNbBlobs(img); ++b) {
            out << int(img) << " " << b << " " << pf.isTargetIdentified(img, b) << " "
                << pf.isTargetOrientationValid(img, b);
            std::string id;
            int target = -1;
            if (pf.isTargetIdentified(img, b)) {
                pf.getRbIdentifiedTargetPair(img, b, id, target);
                out << " i" << id << target;
            }
            if (pf.isTargetOrientationValid(img, b)) {
                pf.getRbOrientationValidTargetPair(img, b, id, target);
                out << " o" << id << target;
            }
            out << "\n";
        }
    for (int t : targetIds(*scene.body)) {
        out << t;
        for (unsigned char img = 0; img < 2; ++img) {
            unsigned int blob = 0;
            // Both lookups have a try of their own, so a target identified but not validated still
            // shows its blob followed by a dash. Only the finder's own error is turned into a
            // dash; another one fails the test.
            try {
                pf.getRbIdentifiedTargetPair("probe", img, t, blob);
                out << " " << blob;
            } catch (const PFE&) {
                out << " -";
            }
            try {
                pf.getRbOrientationValidTargetPair("probe", img, t, blob);
                out << " " << blob;
            } catch (const PFE&) {
                out << " -";
            }
        }
        out << "\n";
    }
    return out.str();
}

}  // namespace

// A finder kept from frame to frame tells of each frame what a new finder
// tells: the blob maps of the last frame (other targets seen, other counts,
// nothing identified) leave nothing behind.
TEST(PoseFinderBodies, AKeptFinderSeesEachFrameAsANewOne)
{
    struct Frame {
        int targets, hidden;
        unsigned seed;
    };
    // Neighbouring frames differ in what could linger. After 8 targets with 6 hidden nothing is
    // identified, and the next frame has only 7 targets, so larger maps from before would show.
    const Frame frames[] = {{8, 0, 3}, {8, 0, 4}, {8, 2, 5}, {8, 1, 6}, {8, 6, 7},
                            {7, 0, 8}, {8, 0, 9}, {6, 1, 10}, {8, 0, 11}};
    Probe kept;
    for (const Frame& f : frames) {
        probescene::Settings s;
        s.seed = f.seed;
        s.targets = f.targets;
        s.hidden = f.hidden;
        s.reflections = 2;
        probescene::Scene scene(s);
        scene.render();
        Probe fresh;
        calibrate(fresh, scene);
        // The scene lasts for one turn of the loop, so the kept finder must get the new bodies and
        // images here before it is read.
        calibrate(kept, scene);
        const std::string expected = identifiedState(fresh, scene);
        EXPECT_EQ(identifiedState(kept, scene), expected) << f.seed;
        // Read again in the same frame, and after the same frame is set again.
        EXPECT_EQ(identifiedState(kept, scene), expected) << f.seed;
        kept.setImages(scene.frame->image[0].get(), scene.frame->image[1].get());
        EXPECT_EQ(identifiedState(kept, scene), expected) << f.seed;
    }
}
