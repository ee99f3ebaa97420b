/*
 * Tests the second pass, doItFine, which refits blob centres below pixel level and triangulates
 * the targets again. Each case first runs the rough pass, because the fine pass works on the
 * targets that doIt leaves in the Rough3D object. The test holds shared pointers to those same
 * targets, so associating one or changing its error steers the next pass. Most cases use scripted
 * refiners with chosen offsets, failures and call counts, which makes the expected values exact;
 * the last one uses real Gaussian fits on noisy images.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>

#include "targets/detection/GaussSPD.h"
#include "targets/triangulation/Rough3D.h"
#include "targets/triangulation/tests/Rough3DTestSupport.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Point3DProj.h"

using roughtest::give;
using roughtest::Pipeline;
using TargetList = std::vector<boost::shared_ptr<ocip::Target3DHistory>>;

namespace {

// A processed frame of the given points with the scripted refiners.
struct Fixture {
    stereohead::StereoFrame frame;
    Pipeline p;
    ocip::Rough3D r;
    TargetList targets;

    // The order matters: images must be rendered before they are given, and models set before
    // doIt. EXPECT is used because a fatal ASSERT cannot be used in a constructor, so a failed
    // frame is reported and the test goes on.
    explicit Fixture(const std::vector<Vector>& pts) : frame(pts)
    {
        frame.render();
        p.configure(r);
        give(r, frame);
        EXPECT_TRUE(r.doIt(targets));
    }
    // The index is that of the scene point, not a position in the target list.
    boost::shared_ptr<ocip::Target3DHistory> pair(std::size_t i)
    {
        return roughtest::truePair(targets, frame, i);
    }
};

// The points lie far enough apart to give exactly one target each, which the first test asserts.
std::vector<Vector> threePoints()
{
    return {stereohead::point(-200, -120, 1400), stereohead::point(0, 50, 1500),
            stereohead::point(220, 160, 1600)};
}

}  // namespace

TEST(FinePass, OnlyAssociatedTargetsUnlessAllAreAsked)
{
    for (bool all : {false, true}) {
        Fixture fx(threePoints());
        ASSERT_EQ(fx.targets.size(), 3u);
        // Associating the middle target makes it the sole choice when all is false.
        fx.pair(1)->associate(true, "rb");
        fx.r.doItFine(all);
        for (std::size_t i = 0; i < 3; ++i) {
            // A refined target has two states, the rough one and the new one; a skipped target
            // keeps its single state and stays valid.
            const bool refined = all || i == 1;
            auto t = fx.pair(i);
            EXPECT_EQ(t->getBlob(CamIdx0)->isFineEvaluationDone(), refined) << i;
            EXPECT_EQ(t->getBlob(CamIdx1)->isFineEvaluationDone(), refined) << i;
            EXPECT_EQ(t->getHistory().size(), refined ? 2u : 1u) << i;
            EXPECT_TRUE(t->isValid());
        }
        EXPECT_EQ(fx.p.refiner[0]->calls, all ? 3 : 1);
    }
}

TEST(FinePass, PassingTargetsGetANewStateWithTheRefinedPoint)
{
    Fixture fx(threePoints());
    // Opposite shifts change the disparity by 0.3 + 0.2 = 0.5 pixel, so the depth must move
    // visibly.
    fx.p.refiner[0]->dx = 0.3;
    fx.p.refiner[1]->dx = -0.2;
    auto t = fx.pair(1);
    // Saved before the pass, since z() afterwards returns the refined depth and the rough one
    // moves into the history.
    const double roughZ = t->z();
    fx.r.doItFine(true);
    ASSERT_TRUE(t->isValid());
    ASSERT_EQ(t->getHistory().size(), 2u);
    EXPECT_EQ(t->getHistory()[0]->z(), roughZ);

    // The refined blob: a fine estimate with its sigmas, stamped, then the
    // distortion correction.
    auto b0 = t->getBlob(CamIdx0);
    // The rough pass left two entries, the labelled centre and its distortion correction; the fine
    // pass appends two more.
    const auto h = b0->getHistory();
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[2].first, "SubPixel");
    EXPECT_EQ(h[3].first, "C2D Distortion");
    // The stamp points at the SubPixel entry, the estimate before correction, not at the last
    // entry.
    EXPECT_EQ(b0->get3DStampedIdx(), 2u);
    EXPECT_NEAR(b0->getFineEvaluationCenter().x, b0->getInitialCenter().x + 0.3, 1e-12);
    // Different sigmas in x and y would reveal swapped axes.
    EXPECT_NEAR(b0->getFineEvaluationSigma().x, 0.02, 1e-12);
    EXPECT_NEAR(b0->getFineEvaluationSigma().y, 0.04, 1e-12);
    // Each state records how many blob history entries existed when it was built: 4 for the
    // refined one, 2 for the rough one. The old state thus stays readable as it was.
    EXPECT_EQ(t->getBlobHistoryIdx(CamIdx0), 4u);
    EXPECT_EQ(t->getHistory()[0]->getBlobHistoryIdx(CamIdx0), 2u);

    // The new point is the triangulation of the two refined centres.
    auto check = boost::make_shared<ocip::Target3DHistory>();
    // Plain rough blobs are placed at the refined centres, each with a single history entry, hence
    // the index 1. The same triangulator on the same inputs must then give exactly the same depth.
    for (unsigned c = 0; c < 2; ++c) {
        auto b = boost::make_shared<ocip::Blob2D>("x");
        const Ipp::Point<double> f = t->getBlob(static_cast<CamIdx>(c))->getFineEvaluationCenter();
        b->setRoughData(f.x, f.y, 1, 1, 1);
        check->setBlob(static_cast<CamIdx>(c), b, 1);
    }
    fx.p.triangulator->doTarget(check);
    EXPECT_EQ(t->z(), check->z());
    EXPECT_NE(t->z(), roughZ);
    EXPECT_TRUE(t->isErrorDefined(CamIdx0, CamIdx1));
}

TEST(FinePass, FailedFitsAndEpipolarChecks)
{
    {
        Fixture fx(threePoints());
        const Ipp::Point<double> c1 = fx.pair(0)->getBlob(CamIdx1)->getInitialCenter();
        // The exact comparison of doubles works because the refiner is called with the blob's
        // initial centre unchanged. Only this one blob of camera 1 fails.
        fx.p.refiner[1]->fails = [c1](double x, double y) { return x == c1.x && y == c1.y; };
        auto t = fx.pair(0);
        const double roughZ = t->z();
        fx.r.doItFine(true);
        // One failed fit invalidates the whole target, but nothing is triangulated: the single
        // state and the rough depth remain.
        EXPECT_FALSE(t->isValid());
        EXPECT_EQ(t->getCause(), "Fine blobs failed");
        EXPECT_FALSE(t->getTargetStatus()[ocip::FineValid]);
        EXPECT_EQ(t->getHistory().size(), 1u);
        EXPECT_EQ(t->z(), roughZ);
        EXPECT_EQ(t->getBlob(CamIdx1)->getCause(), "SubPixel failed");
        // A failed fit leaves the stamp on the first entry and no sigma, while the partner blob in
        // camera 0 keeps its successful fit.
        EXPECT_EQ(t->getBlob(CamIdx1)->get3DStampedIdx(), 0u);
        EXPECT_EQ(t->getBlob(CamIdx1)->getFineEvaluationSigma().x, 0.0);
        EXPECT_TRUE(t->getBlob(CamIdx0)->isFineEvaluationDone());
        EXPECT_TRUE(t->getBlob(CamIdx0)->isValid());
        EXPECT_TRUE(fx.pair(1)->isValid());
    }
    {
        // Camera 0's blob moved 3 pixels down: both distances exceed the
        // 1-pixel threshold, and camera 0's test comes first.
        Fixture fx(threePoints());
        fx.p.refiner[0]->dy = 3.0;
        fx.r.doItFine(true);
        auto t = fx.pair(0);
        // The order of the arguments names the direction: error (1, 0) belongs to the cause
        // ep1to0.
        EXPECT_GT(t->getPairingError(CamIdx1, CamIdx0), 1.0);
        EXPECT_EQ(t->getCause(), "Bad fine ep1to0");
        EXPECT_FALSE(t->getTargetStatus()[ocip::FineValid]);
        // Unlike a failed fit, a failed epipolar check comes after the new state was added, so the
        // history holds two and the earlier state is still valid.
        EXPECT_EQ(t->getHistory().size(), 2u);
        EXPECT_TRUE(t->getHistory()[0]->isValid());
    }
    {
        // A threshold between the two distances: only the larger fails.
        Fixture fx(threePoints());
        fx.p.refiner[1]->dy = 3.0;
        fx.r.doItFine(true);
        auto t = fx.pair(0);
        // This first fixture merely measures the two distances. The scripted shift gives the same
        // ones in the fixtures below.
        const double d01 = t->getPairingError(CamIdx0, CamIdx1);
        const double d10 = t->getPairingError(CamIdx1, CamIdx0);
        ASSERT_NE(d01, d10);
        Fixture again(threePoints());
        again.p.refiner[1]->dy = 3.0;
        // The midpoint lies between the two: with distances of 2.9 and 3.1 it would be 3.0, and
        // just the larger would fail. The threshold changes after the constructor, so the rough
        // pairing still ran with the former one.
        again.p.pairing->setThreshold(0.5 * (d01 + d10));
        again.r.doItFine(true);
        EXPECT_EQ(again.pair(0)->getCause(), d01 > d10 ? "Bad fine ep1to0" : "Bad fine ep0to1");
        // A distance equal to the threshold passes.
        Fixture equal(threePoints());
        equal.p.refiner[1]->dy = 3.0;
        equal.p.pairing->setThreshold(std::max(d01, d10));
        equal.r.doItFine(true);
        EXPECT_TRUE(equal.pair(0)->isValid());
    }
}

TEST(FinePass, ValidationNarrowsTheSelectionAndAMissingRefinerStopsThePass)
{
    Fixture fx(threePoints());
    auto v = boost::make_shared<ocip::Blob3DValidate>();
    v->setErrorThreshold(1.0);
    v->setMinCount(2);
    fx.r.set3DValidation(v);
    // An error of 5 against a threshold of 1 removes this target, and the two left still meet the
    // minimum of 2.
    fx.pair(2)->setError(5.0);
    EXPECT_TRUE(fx.r.validate3D());
    EXPECT_EQ(fx.pair(2)->getCause(), "Bad parallax threshold");
    // Asking for all targets does not bring back an invalid one: it is not refined and keeps its
    // first cause.
    fx.r.doItFine(true);
    EXPECT_FALSE(fx.pair(2)->getBlob(CamIdx0)->isFineEvaluationDone());
    EXPECT_EQ(fx.pair(2)->getCause(), "Bad parallax threshold");
    EXPECT_TRUE(fx.pair(0)->getBlob(CamIdx0)->isFineEvaluationDone());

    // Too few valid targets: the frame is no longer valid, no fine pass.
    Fixture fy(threePoints());
    // Three targets cannot reach a minimum of 4. The failed validation blocks the fine pass even
    // though each target would pass on its own error.
    v->setMinCount(4);
    fy.r.set3DValidation(v);
    EXPECT_FALSE(fy.r.validate3D());
    fy.r.doItFine(true);
    EXPECT_EQ(fy.p.refiner[0]->calls, 0);

    // Camera 1 without a refiner: nothing changes even with camera 0's.
    stereohead::StereoFrame f(threePoints());
    f.render();
    Pipeline p;
    // Set up by hand instead of through configure, so that camera 1 really has no refiner.
    ocip::Rough3D r;
    r.initBinLabel(ocip::BinLabel16Bits, 0.3, 0.4, 5, 400, 60.0);
    r.setPairingModel(p.pairing);
    r.setTriangulationModel(p.triangulator);
    // Takes over the 2D limits of the first fixture so that the rough pass accepts this frame.
    r.set2DValidation(ocip::Blob2DListValidate(fx.r.get2DValidation()));
    r.setRefiner(CamIdx0, p.refiner[0]);
    give(r, f);
    TargetList targets;
    ASSERT_TRUE(r.doIt(targets));
    r.doItFine(true);
    // Zero calls show that the missing refiner is noticed before any blob is refined, so no target
    // ends up with one fine blob and one rough one.
    EXPECT_EQ(p.refiner[0]->calls, 0);
    for (const auto& t : targets) EXPECT_EQ(t->getHistory().size(), 1u);
}

TEST(FinePass, SharedBlobsAreRefinedOncePerPass)
{
    // Two points on one ray of camera 0: two targets share its blob.
    Fixture fx({stereohead::point(40, 30, 1400), stereohead::point(60, 45, 2100),
                stereohead::point(-200, -100, 1500)});
    // (60, 45, 2100) is 1.5 times (40, 30, 1400), so camera 0 sees both at one pixel while camera
    // 1 sees them apart.
    ASSERT_EQ(fx.targets.size(), 3u);
    ASSERT_EQ(fx.pair(0)->getBlob(CamIdx0), roughtest::truePair(fx.targets, fx.frame, 1, 1.0)
                                                ->getBlob(CamIdx0));
    // Refining the shared blob for each of its targets would trip the check that the second pass
    // hits below.
    EXPECT_NO_THROW(fx.r.doItFine(true));
    // Camera 0 has two blobs for three targets, camera 1 has three. All three targets still get a
    // new state.
    EXPECT_EQ(fx.p.refiner[0]->calls, 2);
    EXPECT_EQ(fx.p.refiner[1]->calls, 3);
    for (const auto& t : fx.targets) EXPECT_EQ(t->getHistory().size(), 2u);
    // A second pass on the same frame finds the fine estimates made.
    EXPECT_TRUE(testsupport::raises([&] { fx.r.doItFine(true); }, "!isFineEvaluationDone()"));
}

TEST(FinePass, RefinedPointsOnNoisyFramesLieWithinTheirPredictedError)
{
    stereohead::StereoFrame f(stereohead::grid(40));
    f.render(1.6, 200, 2.0, 11);
    Pipeline p;
    ocip::Rough3D r;
    p.configure(r);
    boost::shared_ptr<tgt::SubPixelDetector> gauss[2] = {boost::make_shared<tgt::GaussSPD>(),
                                                          boost::make_shared<tgt::GaussSPD>()};
    // Unsmoothed fits (a near-identity blur): their covariance describes the
    // image noise.
    gauss[0]->setBlurringFactor(10.0);
    gauss[1]->setBlurringFactor(10.0);
    // Replaces the scripted refiners that configure installed; the thresholds and models stay.
    r.setRefiner(CamIdx0, gauss[0]);
    r.setRefiner(CamIdx1, gauss[1]);
    give(r, f);
    TargetList targets;
    ASSERT_TRUE(r.doIt(targets));
    r.doItFine(true);

    const Vector s = stereohead::stereoTx();
    MatrixTH central;
    // Targets are expressed in the central reference and the scene points in camera 0, so the
    // truth needs this transform before comparing.
    vis::cam0ToCentralRef(MatrixTH(s[0], s[1], s[2], s[3], s[4], s[5]), central);
    const double* m = central.data();
    // 40 points with 3 coordinates make 120 checks, of which 120 * 0.003 = 0.36 are expected
    // outside. The limit of 2 leaves room for chance but not for underestimated sigmas.
    int outside = 0, checked = 0;
    for (std::size_t i = 0; i < f.points.size(); ++i) {
        auto t = roughtest::truePair(targets, f, i);
        ASSERT_TRUE(t) << i;
        ASSERT_TRUE(t->isValid()) << i << " " << t->getCause();
        // Propagation of the fine sigmas through the triangulation by
        // central differences.
        Ipp::Point<double> c[2], sig[2];
        for (unsigned k = 0; k < 2; ++k) {
            c[k] = t->getBlob(static_cast<CamIdx>(k))->getFineEvaluationCenter();
            sig[k] = t->getBlob(static_cast<CamIdx>(k))->getFineEvaluationSigma();
        }
        // which selects the measurement to move: 0 and 1 are x and y of camera 0, 2 and 3 those of
        // camera 1. A new target is built each time so that the one under test keeps its state.
        auto triangulate = [&](int which, double h) {
            auto q = boost::make_shared<ocip::Target3DHistory>();
            for (unsigned k = 0; k < 2; ++k) {
                double x = c[k].x + (which == 2 * int(k) ? h : 0);
                double y = c[k].y + (which == 2 * int(k) + 1 ? h : 0);
                auto b = boost::make_shared<ocip::Blob2D>("x");
                b->setRoughData(x, y, 1, 1, 1);
                q->setBlob(static_cast<CamIdx>(k), b, 1);
            }
            p.triangulator->doTarget(q);
            return q->getAsVector();
        };
        const double sd[4] = {sig[0].x, sig[0].y, sig[1].x, sig[1].y};
        double var[3] = {0, 0, 0};
        for (int j = 0; j < 4; ++j) {
            const Vector a = triangulate(j, 0.01), b = triangulate(j, -0.01);
            for (int k = 0; k < 3; ++k) {
                // The inputs differ by 2 * 0.01 = 0.02 pixel, which turns the difference into a
                // slope. A change of 0.1 mm means 5 mm per pixel, and a sigma of 0.02 pixel then
                // contributes 0.1 mm. The contributions add as squares because the four
                // measurements are taken as independent.
                const double d = (a[k] - b[k]) / 0.02 * sd[j];
                var[k] += d * d;
            }
        }
        const Vector& x0 = f.points[i];
        for (int k = 0; k < 3; ++k) {
            // The matrix is stored by rows of four, with the translation in the last column.
            const double truth =
                m[4 * k] * x0[0] + m[4 * k + 1] * x0[1] + m[4 * k + 2] * x0[2] + m[4 * k + 3];
            const double value = k == 0 ? t->x() : k == 1 ? t->y() : t->z();
            ++checked;
            if (std::abs(value - truth) > 3 * std::sqrt(var[k])) ++outside;
        }
    }
    // Three-sigma bounds: about 0.3 % of the 120 coordinates fall outside.
    EXPECT_LE(outside, 2) << checked;
}
