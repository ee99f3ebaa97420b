/*
 * Runs the whole rough pass on rendered stereo frames: blobs are labelled in each region of each
 * camera, filtered and corrected, then paired and triangulated. A frame needs the models set, then
 * new image data, then doIt; the tests also cover what happens when a step is missing, fails or is
 * repeated. Runs that must agree, such as threaded and sequential ones or an object and its copy,
 * are turned into text and compared as strings. Positions are checked against the scene points
 * after moving these from camera 0 to the central reference.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <system_error>

#include "correction/residual_mesh/ResidualCorrection.h"
#include "targets/detection/SpotKitError.h"
#include "targets/triangulation/Rough3D.h"
#include "targets/triangulation/tests/Rough3DTestSupport.h"
#include "testing/MeshTestValues.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Point3DProj.h"

using roughtest::give;
using roughtest::Pipeline;
using testsupport::raises;

namespace {

// An index past the two cameras, for the range checks.
const CamIdx kRough3DTestCam2 = static_cast<CamIdx>(2);

// Takes a point in camera 0 coordinates and returns it in the frame in which targets are
// expressed. The matrix is read by rows of four, translation last.
Vector centralOf(const Vector& x0)
{
    const Vector s = stereohead::stereoTx();
    MatrixTH central;
    vis::cam0ToCentralRef(MatrixTH(s[0], s[1], s[2], s[3], s[4], s[5]), central);
    const double* m = central.data();
    Vector p(3);
    for (int i = 0; i < 3; ++i)
        p[i] = m[4 * i] * x0[0] + m[4 * i + 1] * x0[1] + m[4 * i + 2] * x0[2] + m[4 * i + 3];
    return p;
}

// A blob, target and frame summary for comparing runs.
std::string describe(const ocip::Rough3D& r,
                     const std::vector<boost::shared_ptr<ocip::Target3DHistory>>& targets)
{
    std::ostringstream os;
    // 17 significant digits identify a double uniquely, so equal text means equal values and not
    // just close ones.
    os.precision(17);
    // Blobs are written in list order with their full history, so a different order, identifier or
    // correction step also shows as a difference.
    for (unsigned c = 0; c < 2; ++c)
        for (const auto& b : r.getBlobList(static_cast<CamIdx>(c))) {
            os << b->getId() << (b->isValid() ? " v" : " n");
            for (const auto& e : b->getHistory())
                os << " " << e.first << " " << e.second.x << " " << e.second.y;
            os << "\n";
        }
    // With an empty target list the text covers the blobs alone, which is how the state after a
    // failed run is compared.
    for (const auto& t : targets)
        os << t->getBlob(CamIdx0)->getId() << "+" << t->getBlob(CamIdx1)->getId() << " " << t->x()
           << " " << t->y() << " " << t->z() << " " << t->getError() << " " << t->isValid() << "\n";
    return os.str();
}

// Imitates a system that cannot start a thread: for one chosen camera it throws the error
// std::thread would throw, and for the other it starts the real worker. The base is constructed
// with true so that threads are used at all.
class FailingLaunch : public ocip::Rough3D {
public:
    explicit FailingLaunch(unsigned short failingCam) : Rough3D(true), _failing(failingCam) {}
    int launches = 0;

protected:
    std::thread launchRoughScan(unsigned short camId) override
    {
        // Counted before the throw, so a failed attempt counts too.
        ++launches;
        if (camId == _failing)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return Rough3D::launchRoughScan(camId);
    }

private:
    unsigned short _failing;
};

}  // namespace

TEST(Rough3D, EveryTruePairIsACandidateAndTriangulated)
{
    stereohead::StereoFrame f(stereohead::grid(40));
    f.render();
    Pipeline p;
    ocip::Rough3D r;
    p.configure(r);
    give(r, f);
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> targets;
    ASSERT_TRUE(r.doIt(targets));
    EXPECT_EQ(r.getBlobList(CamIdx0).size(), 40u);
    EXPECT_EQ(r.getBlobList(CamIdx1).size(), 40u);
    // There may be more targets than points, because a blob can also lie near the epipolar line of
    // another point. truePair picks out the right one.
    EXPECT_GE(targets.size(), 40u);
    for (std::size_t i = 0; i < f.points.size(); ++i) {
        auto t = roughtest::truePair(targets, f, i);
        ASSERT_TRUE(t) << i;
        ASSERT_TRUE(t->isValid()) << i;
        const Vector truth = centralOf(f.points[i]);
        // Thresholded centroids are within about 0.15 pixel; a pixel of
        // disparity is 5 mm of depth at 1.5 m.
        EXPECT_NEAR(t->x(), truth[0], 0.3) << i;
        EXPECT_NEAR(t->y(), truth[1], 0.3) << i;
        // 0.15 pixel at 5 mm per pixel is 0.75 mm, which fits within the 1.0 allowed.
        EXPECT_NEAR(t->z(), truth[2], 1.0) << i;
        EXPECT_LE(t->getPairingError(CamIdx0, CamIdx1), 1.0);
        EXPECT_LE(t->getPairingError(CamIdx1, CamIdx0), 1.0);
        EXPECT_EQ(t->getBlobHistoryIdx(CamIdx0), 2u);  // BinLabel, C2D Distortion
        const auto b0 = t->getBlob(CamIdx0);
        // An identifier starts with the camera and the region, here camera 0 and region 0.
        EXPECT_EQ(b0->getId().substr(0, 4), "0_0_");
        // The stamp stays on entry 0, the labelled centre, although a corrected entry follows.
        EXPECT_EQ(b0->get3DStampedIdx(), 0u);
        EXPECT_GT(b0->getMaxGreyLevel(), 150);
    }
    EXPECT_FALSE(r.isDazzled());

    // No new image: the same result again.
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> again;
    EXPECT_TRUE(r.doIt(again));
    // This compares pointers: the repeated call must hand back the very same targets, not equal
    // ones computed again.
    EXPECT_EQ(again, targets);
}

TEST(Rough3D, FreshObjectAndMissingModels)
{
    ocip::Rough3D r;
    // Three null entries go in to show that doIt empties the caller's list even when it has
    // nothing to process.
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> targets(3);
    EXPECT_FALSE(r.doIt(targets));
    EXPECT_TRUE(targets.empty());
    EXPECT_FALSE(r.validate3D());

    stereohead::StereoFrame f(stereohead::grid(4));
    f.render();
    // Both arguments are bad here, and the message shows that the camera index is checked before
    // the image. setRefiner below keeps the same order.
    EXPECT_TRUE(raises([&] { r.setData(kRough3DTestCam2, nullptr, {}); }, "Incorrect CamId 2"));
    EXPECT_TRUE(raises([&] { r.setData(CamIdx1, nullptr, {}); }, "Null image for camId 1"));
    EXPECT_TRUE(raises([&] { r.setRefiner(CamIdx1, nullptr); }, "Incorrect Refiner for 1"));
    EXPECT_TRUE(raises([&] { r.setRefiner(kRough3DTestCam2, nullptr); }, "Incorrect CamId 2"));
    EXPECT_TRUE(raises([&] { r.set2DFilter(kRough3DTestCam2, nullptr); }, "Incorrect CamId 2"));
    EXPECT_TRUE(raises([&] { r.set2DCorrector(kRough3DTestCam2, nullptr); }, "Incorrect CamId 2"));
    EXPECT_TRUE(raises([&] { r.getBlobList(kRough3DTestCam2); }, "Incorrect CamId 2"));
    EXPECT_TRUE(raises([&] { r.setImageOrigin(kRough3DTestCam2, Ipp::Point<int>(1, 1)); },
                       "Incorrect CamId 2"));
    // Without a refiner the image only goes to the detector.
    give(r, f);
    EXPECT_TRUE(raises([&] { r.doIt(targets); }, "No pairing model set"));
    Pipeline p;
    r.setPairingModel(p.pairing);
    // Needed again because the run that threw has used up the new-image flags; without it doIt
    // would return false instead of reaching the next check.
    give(r, f);
    EXPECT_TRUE(raises([&] { r.doIt(targets); }, "No triangulation model set"));
    // The failed frames cleared the image flags: nothing to process.
    EXPECT_FALSE(r.doIt(targets));
}

TEST(Rough3D, InitBinLabelRefusesOtherEncodings)
{
    ocip::Rough3D r;
    r.initBinLabel(ocip::BinLabel8Bits, 0.3, 0.4, 5, 400, 60.0);
    EXPECT_TRUE(raises(
        [&] {
            // The other parameters differ strongly from the accepted ones, so taking any of them
            // over before the throw could change the blobs found below.
            r.initBinLabel(static_cast<ocip::BinLabelEncodingSize>(2), 0.9, 0.9, 1000, 2000, 250.0);
        },
        "! invalid binLabel encoding size 2 !"));
    // Unchanged: the 4 spots are still found.
    stereohead::StereoFrame f(stereohead::grid(4));
    f.render();
    Pipeline p;
    r.setPairingModel(p.pairing);
    r.setTriangulationModel(p.triangulator);
    give(r, f);
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> targets;
    r.set2DValidation([] {
        ocip::Blob2DListValidate v;
        v.setLimits(0, 100);
        return v;
    }());
    // The return value is left aside because this test is about the labelling, seen in the blob
    // count.
    r.doIt(targets);
    EXPECT_EQ(r.getBlobList(CamIdx0).size(), 4u);
}

TEST(Rough3D, RegionsOverlapsAndNames)
{
    stereohead::StereoFrame f(stereohead::grid(16));
    f.render();
    Pipeline p;
    ocip::Rough3D r;
    p.configure(r);
    // Left half, then the whole image: the second region's blobs of the
    // left half lie within 3 pixels of the first's and are not taken.
    give(r, f, {tgt::ROI{0, 0, 640, 1024}, tgt::ROI{0, 0, 1280, 1024}});
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> targets;
    r.doIt(targets);
    const auto blobs = r.getBlobList(CamIdx0);
    // 16 and not more: the left-half spots are labelled in both regions but listed once.
    ASSERT_EQ(blobs.size(), 16u);
    for (const auto& b : blobs) {
        // Blobs from the first region carry 0_0_, the rest 0_1_. The split at 630 tells the two
        // sides apart by the uncorrected centre, the one the regions are applied to.
        const bool left = b->getInitialCenter().x < 630;
        EXPECT_EQ(b->getId().substr(0, 4), left ? "0_0_" : "0_1_") << b->getId();
    }
    // Camera 1 kept its full-image region from setData without regions.
    for (const auto& b : r.getBlobList(CamIdx1)) EXPECT_EQ(b->getId().substr(0, 4), "1_0_");

    // Whole image, then the left half: the second region labels fewer blobs,
    // and every blob keeps the brightest grey level of its own spot.
    give(r, f, {tgt::ROI{0, 0, 1280, 1024}, tgt::ROI{0, 0, 640, 1024}});
    r.doIt(targets);
    ASSERT_EQ(r.getBlobList(CamIdx0).size(), 16u);
    for (const auto& b : r.getBlobList(CamIdx0)) {
        // With the whole image first, the second region can add nothing new, so each name comes
        // from region 0.
        EXPECT_EQ(b->getId().substr(0, 4), "0_0_");
        const tgt::ROI box = b->getROI();
        // The expected level is read straight from the image around the blob's own box. A level
        // looked up in the labels of the later, smaller region would belong to another spot.
        double brightest = 0;
        for (int y = box.top - 1; y <= box.bottom; ++y)
            for (int x = box.left - 1; x <= box.right; ++x)
                brightest = std::max(brightest, f.image[0]->getPixel(x, y));
        EXPECT_EQ(b->getMaxGreyLevel(), brightest) << b->getId();
    }

    // A camera without a new image is scanned again with what it had.
    r.setData(CamIdx0, f.image[0].get(), {tgt::ROI{0, 0, 1280, 1024}});
    // One new image is enough to process the frame, and camera 1 must again deliver its 16 blobs.
    r.doIt(targets);
    EXPECT_EQ(r.getBlobList(CamIdx1).size(), 16u);
}

TEST(Rough3D, FilteredBlobsStayAndStillPair)
{
    stereohead::StereoFrame f(stereohead::grid(8));
    f.render();
    Pipeline p;
    ocip::Rough3D r;
    p.configure(r);
    // An ellipse around the image centre that leaves out the outer columns.
    r.set2DFilter(CamIdx0, boost::make_shared<ocip::Filter2DEllipse>(640, 512, 0, 300, 300));
    give(r, f);
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> targets;
    // The frame still succeeds, because the blobs left valid are enough for the limits.
    ASSERT_TRUE(r.doIt(targets));
    int rejected = 0;
    for (const auto& b : r.getBlobList(CamIdx0))
        if (!b->isValid()) {
            ++rejected;
            EXPECT_EQ(b->getCause(), "Out Of Ellipse");
            // The single entry is the labelled centre: correction skips blobs that the filter
            // refused.
            EXPECT_EQ(b->getHistory().size(), 1u);  // not corrected
        }
    EXPECT_GT(rejected, 0);
    // Each point still has its pair, so the filter marks blobs without taking them out of the
    // pairing. Code that reads targets must therefore look at blob validity itself.
    for (std::size_t i = 0; i < f.points.size(); ++i)
        EXPECT_TRUE(roughtest::truePair(targets, f, i));
}

TEST(Rough3D, InvalidAndDazzledCamerasEndTheFrame)
{
    stereohead::StereoFrame f(stereohead::grid(12));
    f.render();
    Pipeline p;
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> targets;
    {
        ocip::Rough3D r;
        p.configure(r, 13, 100);  // 12 blobs are too few
        give(r, f);
        EXPECT_FALSE(r.doIt(targets));
        EXPECT_TRUE(targets.empty());
        // Too few blobs and too many both end the frame, but just the second is reported as
        // dazzled.
        EXPECT_FALSE(r.isDazzled());
    }
    {
        ocip::Rough3D r;
        p.configure(r, 1, 11);  // 12 blobs dazzle
        give(r, f);
        EXPECT_FALSE(r.doIt(targets));
        EXPECT_TRUE(targets.empty());
        EXPECT_TRUE(r.isDazzled());
        // Validation afterwards refuses as well, since the frame did not reach triangulation.
        EXPECT_FALSE(r.validate3D());
        // The next frame resets the report.
        r.set2DValidation([] {
            ocip::Blob2DListValidate v;
            v.setLimits(1, 100);
            return v;
        }());
        // The same object goes on with wider limits. The flag describes the latest frame and does
        // not stick.
        give(r, f);
        EXPECT_TRUE(r.doIt(targets));
        EXPECT_FALSE(r.isDazzled());
    }
}

TEST(Rough3D, SeveralCandidatesShareABlobAndTooFewCandidatesAreNotTriangulated)
{
    // Two points on one ray of camera 0: one camera-0 blob, two in camera 1.
    const Vector a = stereohead::point(40, 30, 1400);
    // Scaling all three coordinates by 1.5 keeps the direction from camera 0, so the image
    // position there is unchanged.
    const Vector b = stereohead::point(40 * 1.5, 30 * 1.5, 1400 * 1.5);
    stereohead::StereoFrame f({a, b, stereohead::point(-200, -100, 1500)});
    f.render();
    Pipeline p;
    ocip::Rough3D r;
    p.configure(r);
    give(r, f);
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> targets;
    ASSERT_TRUE(r.doIt(targets));
    ASSERT_EQ(r.getBlobList(CamIdx0).size(), 2u);
    // The shared blob pairs with two blobs of camera 1 and the third point adds one: 2 + 1 = 3
    // targets from only 2 blobs in camera 0.
    ASSERT_EQ(targets.size(), 3u);
    auto ta = roughtest::truePair(targets, f, 0, 1.0), tb = roughtest::truePair(targets, f, 1, 1.0);
    ASSERT_TRUE(ta && tb);
    // Both targets point to one blob object, so a change made to it through one target is seen
    // through the other.
    EXPECT_EQ(ta->getBlob(CamIdx0), tb->getBlob(CamIdx0));
    EXPECT_NEAR(tb->z(), centralOf(b)[2], 1.0);

    // Read from the right, the two lowest flags are set and the four others are clear.
    EXPECT_EQ(ta->getTargetStatus().to_string(), "000011");
}

TEST(Rough3D, FewerCandidatesThanTheMinimumAreNotTriangulated)
{
    // Camera 1 sees three of camera 0's four points and one far off every
    // epipolar line of camera 0's blobs: 4 blobs each, 3 candidates.
    const std::vector<Vector> pts = stereohead::grid(4);
    stereohead::StereoFrame f(pts);
    std::vector<Vector> other(pts.begin(), pts.begin() + 3);
    other.push_back(stereohead::point(100, 400, 1500));
    stereohead::StereoFrame g(other);
    f.render();
    g.render();
    Pipeline p;
    ocip::Rough3D r;
    p.configure(r, 4, 100);
    // The two cameras get images of different scenes, which is what removes one pairing while both
    // blob counts stay at 4.
    r.setData(CamIdx0, f.image[0].get(), {});
    r.setData(CamIdx1, g.image[1].get(), {});
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> targets;
    // The minimum of 4 applies twice: to the blobs of each camera, which pass, and to the
    // candidates, of which there are 3.
    EXPECT_FALSE(r.doIt(targets));
    ASSERT_EQ(targets.size(), 3u);
    // The candidates are still handed out, with their epipolar errors known but without a
    // position. A false result from doIt thus does not imply an empty list.
    for (const auto& t : targets) {
        EXPECT_FALSE(t->getTargetStatus()[ocip::Triangulated]);
        EXPECT_FALSE(t->isValid());
        EXPECT_TRUE(t->isErrorDefined(CamIdx0, CamIdx1));
    }
    EXPECT_FALSE(r.validate3D());
    // With a minimum of 3 the same frame is triangulated.
    ocip::Blob2DListValidate v = r.get2DValidation();
    ASSERT_TRUE(v.setMinLimit(3));
    // get2DValidation gave a copy here, so the changed limit has no effect until it is set again.
    r.set2DValidation(v);
    // Camera 0 alone gets a new image; camera 1 is scanned again with the one it has.
    r.setData(CamIdx0, f.image[0].get(), {});
    EXPECT_TRUE(r.doIt(targets));
}

TEST(Rough3D, ThreadedRunsEqualSequentialOnesAndFailuresMatch)
{
    stereohead::StereoFrame f(stereohead::grid(40));
    f.render(1.6, 200, 3.0, 5);
    Pipeline p;
    // The constructor argument selects the mode: false scans one camera after the other, true uses
    // workers.
    ocip::Rough3D seq(false), thr(true);
    p.configure(seq);
    p.configure(thr);
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> ts, tt;
    // The regions overlap between x = 600 and 700, so the removal of repeated blobs is compared
    // between the modes as well.
    give(seq, f, {tgt::ROI{0, 0, 700, 1024}, tgt::ROI{600, 0, 1280, 1024}});
    give(thr, f, {tgt::ROI{0, 0, 700, 1024}, tgt::ROI{600, 0, 1280, 1024}});
    ASSERT_EQ(seq.doIt(ts), thr.doIt(tt));
    EXPECT_EQ(describe(seq, ts), describe(thr, tt));
    EXPECT_FALSE(ts.empty());

    // An empty region fails the scan: the same error, the same state.
    for (int failing : {0, 1}) {
        SCOPED_TRACE(failing);
        // Left and right are both 10, which gives a region of zero width.
        std::vector<tgt::ROI> bad{tgt::ROI{10, 10, 10, 50}};
        std::vector<tgt::ROI> good{tgt::ROI{0, 0, 1280, 1024}};
        // Each camera takes its turn with the bad region while the other gets the full image, so
        // an error from either worker is covered.
        give(seq, f, failing == 0 ? bad : good, failing == 1 ? bad : good);
        give(thr, f, failing == 0 ? bad : good, failing == 1 ? bad : good);
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { seq.doIt(ts); }, "Invalid ROI"));
        // An exception leaving a std::thread function ends the program, so the error has to be
        // carried from the worker to the caller, with its type and message intact.
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { thr.doIt(tt); }, "Invalid ROI"));
        // After the failure the blob lists of both cameras must match too, including that of the
        // camera whose scan could succeed.
        EXPECT_EQ(describe(seq, {}), describe(thr, {}));
    }
    // Still threaded and working.
    give(seq, f);
    give(thr, f);
    seq.doIt(ts);
    thr.doIt(tt);
    EXPECT_EQ(describe(seq, ts), describe(thr, tt));
}

TEST(Rough3D, AWorkerThatCannotStartFallsBackToSequentialForGood)
{
    stereohead::StereoFrame f(stereohead::grid(10));
    f.render();
    Pipeline p;
    ocip::Rough3D seq;
    p.configure(seq);
    give(seq, f);
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> ts, tt;
    // The sequential run supplies the reference for both fallback cases.
    seq.doIt(ts);
    for (unsigned short failing : {0, 1}) {
        FailingLaunch thr(failing);
        p.configure(thr);
        give(thr, f);
        // The capture has to exist before doIt, because the message is logged during the call.
        testsupport::LogCapture log("DepthSpot");
        ASSERT_TRUE(thr.doIt(tt));
        EXPECT_TRUE(
            log.has(log4cplus::ERROR_LOG_LEVEL, "Rough3D::doIt could not launch 2D thread "));
        // The frame is not lost: after the failed launch it is scanned in sequence with the same
        // result as the reference.
        EXPECT_EQ(describe(seq, ts), describe(thr, tt));
        // Kept as a reference for the next frame, which must add no attempt: after one failure the
        // object stops trying to start threads.
        const int launches = thr.launches;
        give(thr, f);
        thr.doIt(tt);
        EXPECT_EQ(thr.launches, launches);
    }
}

TEST(Rough3D, CopiesScanWithDetectorsOfTheirOwn)
{
    stereohead::StereoFrame f(stereohead::grid(10));
    f.render();
    Pipeline p;
    ocip::Rough3D r;
    p.configure(r);
    give(r, f);
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> tr, tc;
    ASSERT_TRUE(r.doIt(tr));
    ocip::Rough3D copy(r);
    // Right after copying, both lists hold the same blob pointers, and the triangulation model is
    // shared as well.
    EXPECT_EQ(copy.getBlobList(CamIdx0), r.getBlobList(CamIdx0));
    EXPECT_EQ(copy.getTriangulationModel(), r.getTriangulationModel());
    // Both keep scanning, each with its detectors, image and settings.
    give(r, f);
    give(copy, f);
    // Both objects run a new frame in turn. Detectors shared between them could let one scan
    // disturb the other, which the comparison of the texts would show.
    ASSERT_TRUE(r.doIt(tr));
    ASSERT_TRUE(copy.doIt(tc));
    EXPECT_EQ(describe(r, tr), describe(copy, tc));
    ocip::Rough3D assigned;
    assigned = r;
    assigned.setData(CamIdx0, f.image[0].get(), {});  // camera 1 keeps r's image
    ASSERT_TRUE(assigned.doIt(tc));
    // Camera 1 was given nothing after the assignment, so its 10 blobs come from the image taken
    // over from r.
    EXPECT_EQ(assigned.getBlobList(CamIdx1).size(), 10u);
}

TEST(Rough3D, OriginReachesTheCorrector)
{
    // A temperature chain after the distortion: its shift does not depend on
    // the origin, so the origin is seen through a residual correction that
    // refuses positions right of 1280 full-frame pixels.
    stereohead::StereoFrame f(stereohead::grid(8));
    f.render();
    Pipeline p;
    ocip::Rough3D r;
    p.configure(r);
    auto res = boost::make_shared<ocip::C2DResiduals>();
    // Both meshes are zero everywhere: the correction moves nothing, and only its range check can
    // have an effect.
    auto meshU = testsupport::fieldMesh(1280, 1024, 5, 5, [](double, double) { return 0.0; });
    auto meshV = testsupport::fieldMesh(1280, 1024, 5, 5, [](double, double) { return 0.0; });
    auto rc = boost::make_shared<rc::ResidualCorrection>();
    rc->setParams(meshU, meshV);
    rc->enable(true);
    res->setResidualModel(rc);
    // The corrector is shared with r, so a model pushed after configure still takes part. It runs
    // after the distortion already in the chain.
    p.corrector[0]->pushModel(res);
    r.setImageOrigin(CamIdx0, Ipp::Point<int>(400, 0));
    give(r, f);
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> targets;
    r.doIt(targets);
    for (const auto& b : r.getBlobList(CamIdx0)) {
        // Entry 1 is the position after distortion, the one the residual step receives. With the
        // origin added, x = 800 becomes 1200 and passes, while x = 900 becomes 1300 and is
        // refused. Without the origin both would pass.
        const bool outside = b->getHistory()[1].second.x + 400 >= 1280;
        EXPECT_EQ(b->isValid(), !outside) << b->getId();
        // The stamp is the same for refused and accepted blobs.
        EXPECT_EQ(b->get3DStampedIdx(), 2u);
    }
    // Without a corrector the origin is only stored.
    ocip::Rough3D bare;
    EXPECT_NO_THROW(bare.setImageOrigin(CamIdx1, Ipp::Point<int>(5, 5)));
}
