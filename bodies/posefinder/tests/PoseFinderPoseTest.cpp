/*
 * Runs the finder from rendered images to the pose of a body and compares pose, residual and blob
 * identities with the truth held by the scene. calibrate prepares a finder and spotOf links its
 * blob numbers to scene points, since the two are numbered independently. The test does this once
 * per output frame with a new finder, then compares the two poses with each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>

#include "bodies/posefinder/PoseFinder.h"
#include "bodies/posefinder/PoseFinderError.h"
#include "testing/ProbeScenes.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using PFE = rbL::PoseFinderError;

class Probe : public rbL::PoseFinder {
public:
    using PoseFinder::_isRbOrientationValid;
    using PoseFinder::_nbTriangTargets;
    using PoseFinder::_statusIdentification;
    using PoseFinder::_vEstmTargets;
    using PoseFinder::_vFrom3DToCouple;
    using PoseFinder::_vFromCoupleTo3D;
    using PoseFinder::_vSolutions;
};

// A localizer calibrated for the head of StereoHead.h, with its triangulation
// model and the scene's body.
void calibrate(rbL::PoseFinder& pf, probescene::Scene& scene, bool cam0Frame = true)
{
    pf.setCameraParams(0, stereohead::cameraParams(0));
    pf.setCameraParams(1, stereohead::cameraParams(1));
    pf.setCamerasRigidTransform(stereohead::stereoTx());
    pf.setSensorCompensation(probescene::triangulationModel());
    pf.setReferentialOnCam0(cam0Frame);
    pf.setRigidBodies({scene.body}, {});
    pf.setImages(scene.frame->image[0].get(), scene.frame->image[1].get());
}

// The point of the scene (index into its points) whose spot is this blob.
int spotOf(rbL::PoseFinder& pf, const probescene::Scene& scene, unsigned char img,
           unsigned int blob)
{
    // Uses the rough centre from detection, hence the wide 1.5 pixel radius; the first point
    // within it wins. The -2 for no match stays distinct from the -1 that the test uses for a spot
    // without a target.
    Vector c;
    pf.get2DTargetAfterBinDetection(img, blob, c);
    for (std::size_t i = 0; i < scene.frame->u[img].size(); ++i)
        if (std::hypot(scene.frame->u[img][i] - c[0], scene.frame->v[img][i] - c[1]) < 1.5)
            return static_cast<int>(i);
    return -2;
}

TEST(PoseFinderPose, NoiseFreeFrameGivesTheTruePoseInBothFrames)
{
    probescene::Settings settings;
    settings.hidden = 1;
    settings.reflections = 3;
    settings.singleSpots = 2;
    probescene::Scene scene(settings);
    scene.render();
    MatrixTH poses[2];
    for (bool cam0 : {true, false}) {
        Probe pf;
        calibrate(pf, scene, cam0);
        EXPECT_EQ(pf.getNbBlobs(0), scene.frame->points.size());
        ASSERT_TRUE(pf.isRbIdentified("probe"));
        EXPECT_TRUE(pf.isRbOrientationValid("probe"));
        EXPECT_TRUE(pf.isRbPoseValid("probe"));
        MatrixTH pose;
        pf.getRbPose("probe", pose);
        double degrees = 0, distance = 0;
        probescene::poseError(pose, scene.pose, degrees, distance);
        EXPECT_LT(degrees, 0.002) << cam0;
        EXPECT_LT(distance, 0.01) << cam0;
        // The bool serves as index: false fills poses[0] and true fills poses[1], for the
        // comparison after the loop.
        poses[cam0] = pose;
        double rms = -1;
        pf.getRbRms("probe", rms);
        EXPECT_LT(rms, 0.03);

        // Every identified blob is the spot of the target it is taken for.
        for (unsigned char img = 0; img < 2; ++img)
            for (unsigned int b = 0; b < pf.getNbBlobs(img); ++b) {
                const int spot = spotOf(pf, scene, img, b);
                ASSERT_GE(spot, 0);
                // Points past the end of truth belong to no target. With 5 entries, spot 6 gives
                // -1 and its blob must stay unidentified.
                const int truth =
                    scene.truth.size() > static_cast<std::size_t>(spot) ? scene.truth[spot] : -1;
                EXPECT_EQ(pf.isTargetIdentified(img, b), truth != -1) << int(img) << " " << b;
                if (truth == -1) continue;
                std::string id;
                int target = 0;
                pf.getRbIdentifiedTargetPair(img, b, id, target);
                EXPECT_EQ(target, truth);
                // The reverse lookup starts from the marker 99, so a call that wrote nothing would
                // not pass for blob 0.
                unsigned int back = 99;
                pf.getRbIdentifiedTargetPair("probe", img, target, back);
                EXPECT_EQ(back, b);
            }
    }
    double degrees = 0, distance = 0;
    // Both poses were already held against the same scene.pose; this much tighter limit shows that
    // the choice of frame does not alter the reported pose.
    probescene::poseError(poses[0], poses[1], degrees, distance);
    EXPECT_LT(degrees, 1e-5);
    EXPECT_LT(distance, 1e-5);
}

}  // namespace
