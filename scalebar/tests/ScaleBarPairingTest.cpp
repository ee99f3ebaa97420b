/*
 * Tests the search for a scale bar among the targets of two images, and the observations that the
 * search leaves behind. Points in space are projected into both cameras, mixed with random
 * targets, shuffled and carried through the localizer's correction chain before findScaleBar sees
 * them. The permutation is kept, so a test knows where T1 to T4 ended up and can compare the
 * result with the true pixels. A pairing needs a bar definition, both camera vectors and the
 * transform between the cameras before it can search. Two inner steps, the cross-ratio match on
 * one line and the pairing across the cameras, are also driven directly with hand-made input.
 */
#include "scalebar/ScaleBarPairing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/ScaleBar.h"
#include "scalebar/ScaleBarObs.h"
#include "scalebar/Tgt2DLocalizer.h"
#include "testing/ScaleBarScenes.h"
#include "testing/TestSupport.h"

using sbc::Pt2D;
using sbc::ScaleBarPairing;
using sbc::Tgt2D;
using scalebarscene::vec;
using testsupport::raises;

namespace {

const char* const kNames[4] = {"T1", "T2", "T3", "T4"};

// The scenes' head, with what the pairing needs of it.
struct ScaleBarPairingTestHead : scalebarscene::Head {
    // A target at that pixel carried through the localizer's chain.
    Tgt2D target(const Vector& p, int camera) const
    {
        // The stages must run in this order, because each reads the position stored by the one
        // before it and a Tgt2D refuses to skip a step. No corrector objects are set here, so the
        // first two stages pass the pixel on unchanged and the camera parameters alone move it.
        sbc::Tgt2DLocalizer loc;
        loc.setCamParams(camera == 0 ? cam0 : cam1);
        Tgt2D t;
        t.setImgPos(Pt2D(p[0], p[1]), Pt2D(5, 5), Tgt2D::Rough);
        loc.doTemperatureCompensation(t);
        loc.doWarpMesh(t);
        loc.undisto(t);
        loc.toUnit(t);
        return t;
    }
    // Leaves the bar definition out; the tests hand that over with setScaleBar, and findScaleBar
    // refuses to run without it.
    void setUp(ScaleBarPairing& pairing) const
    {
        pairing.setCamParams(cam0, cam1);
        pairing.setCam0ToCam1RigidTx(tx);
    }
};

bool scaleBarPairingTestInImage(const Vector& p)
{
    // The upper bounds are exclusive, and they match the ranges from which makePose draws its
    // random targets.
    return p[0] >= 0 && p[0] < 1280 && p[1] >= 0 && p[1] < 1024;
}

// Index 0 or 1 of each array is the camera. The where lists undo the shuffle:
// targets[c][where[c][k]] is the target made from pixels[c][k].
struct Pose {
    std::vector<Tgt2D> targets[2];
    std::vector<Vector> pixels[2];      // of T1 ... T4
    std::vector<std::size_t> where[2];  // index of T1 ... T4 in the target lists
};

// The bar's projections among `distractors` random targets per image, none
// of them within 30 pixels of the bar's.
Pose makePose(const ScaleBarPairingTestHead& head, const std::vector<Vector>& x, int distractors,
              std::mt19937& rng)
{
    Pose pose;
    std::uniform_real_distribution<double> u(0.0, 1280.0), v(0.0, 1024.0);
    for (int camera = 0; camera < 2; ++camera) {
        std::vector<Vector> all;
        for (const Vector& p : x) {
            pose.pixels[camera].push_back(head.pixel(p, camera));
            all.push_back(pose.pixels[camera].back());
        }
        // Distractors keep the separation of real targets from the bar's.
        while (static_cast<int>(all.size()) < static_cast<int>(x.size()) + distractors) {
            const Vector d = vec({u(rng), v(rng)});
            bool apart = true;
            // The distance is checked against the bar's pixels and not against earlier
            // distractors, so two distractors may lie close together. With an empty x the loop has
            // nothing to test and each draw is accepted.
            for (const Vector& p : pose.pixels[camera]) apart = apart && (d - p).length() >= 30.0;
            if (apart) all.push_back(d);
        }
        // order[i] names the entry of all that lands at position i of the target list. If order
        // starts 2, 0, then T3 is target 0 and T1 is target 1, so where[2] = 0 and where[0] = 1.
        std::vector<std::size_t> order(all.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        pose.where[camera].resize(x.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            pose.targets[camera].push_back(head.target(all[order[i]], camera));
            // The bar's points were pushed into all first, so indices below x.size() are bar
            // points and the rest are distractors, which have no entry in where.
            if (order[i] < x.size()) pose.where[camera][order[i]] = i;
        }
    }
    return pose;
}

// The using declarations make the two steps callable from a test, without going through
// findScaleBar.
struct OpenPairing : ScaleBarPairing {
    using ScaleBarPairing::findCrossRatioPts;
    using ScaleBarPairing::make2D3DPairs;
};

void scaleBarPairingTestExpectNear(const Vector& a, const Vector& b, double tol)
{
    // The assertion leaves this helper, not the calling test, when the sizes differ; that is
    // enough to keep the indexing below within both vectors.
    ASSERT_EQ(a.size(), b.size());
    for (unsigned i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

TEST(ScaleBarPairing, Defaults)
{
    ScaleBarPairing pairing;
    EXPECT_EQ(pairing.getCrossRatioError(), 0.4);
    EXPECT_EQ(pairing.getDist3DError(), 50.0);
    EXPECT_TRUE(pairing.getScaleBarObs().empty());
    EXPECT_TRUE(
        raises([&] { pairing.setDistLineError(-1); }, "Invalid dist threshold, should be >=0"));
    // The missing definition is reported even though both target lists are empty, so this check
    // comes ahead of any look at the targets.
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { pairing.findScaleBar({}, {}); },
                                           "Set ScaleBar before use"));
}

TEST(ScaleBarPairing, BarIsFoundOverManyPosesAmongDistractors)
{
    const ScaleBarPairingTestHead head;
    const sbc::ScaleBar horiz = scalebarscene::bar("horiz_bar"),
                        diagonal = scalebarscene::bar("bar_45deg");
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<double> cx(-250, 250), cy(-200, 200), cz(2200, 3200);
    // Angles in radians. The flat range reaches about 29 degrees either way and the steep one runs
    // from about 32 to 57 degrees, so the two bar types never share a slope.
    std::uniform_real_distribution<double> tilt(-0.35, 0.35), flat(-0.5, 0.5), steep(0.55, 1.0);
    int poses = 0;
    // Even counts give the horizontal bar and odd ones the diagonal bar. A pose that leaves an
    // image is drawn again without being counted, so the type stays the same for the retry and the
    // loop ends with 50 poses of each.
    while (poses < 100) {
        const bool isHoriz = poses % 2 == 0;
        const double phi = isHoriz ? flat(rng) : steep(rng), psi = tilt(rng);
        // This has length 1, since cos² psi (cos² phi + sin² phi) + sin² psi = 1. Another length
        // would scale the bar and falsify the distances expected below.
        const Vector dir =
            vec({std::cos(psi) * std::cos(phi), std::cos(psi) * std::sin(phi), std::sin(psi)});
        const std::vector<Vector> x =
            scalebarscene::barPoints(vec({cx(rng), cy(rng), cz(rng)}), dir);
        bool visible = true;
        for (const Vector& p : x)
            visible = visible && scaleBarPairingTestInImage(head.pixel(p, 0)) &&
                      scaleBarPairingTestInImage(head.pixel(p, 1));
        if (!visible) continue;
        ++poses;
        const Pose pose = makePose(head, x, 20, rng);
        ScaleBarPairing pairing;
        const sbc::ScaleBar& definition = isHoriz ? horiz : diagonal;
        pairing.setScaleBar(&definition);
        head.setUp(pairing);
        ASSERT_TRUE(pairing.findScaleBar(pose.targets[0], pose.targets[1])) << "pose " << poses;
        const auto& obs = pairing.getScaleBarObs();
        // Has to stop the test on failure, because the loop below indexes obs[0] and obs[1].
        ASSERT_EQ(obs.size(), 2u);
        // The outer pair (T1, T4), then the inner pair (T2, T3).
        const int ends[2][2] = {{0, 3}, {1, 2}};
        for (int k = 0; k < 2; ++k) {
            const auto& id = obs[k]->getScaleBarPairId();
            EXPECT_EQ(id._scaleBarId, definition.getId());
            EXPECT_EQ(id._ptId0, kNames[ends[k][0]]);
            EXPECT_EQ(id._ptId1, kNames[ends[k][1]]);
            EXPECT_EQ(obs[k]->getRealDist(), k == 0 ? 1000.0 : 500.0);
            // The observations are compared with the pixels that went into setImgPos, so they must
            // carry the measured image position and not the undistorted or unit one. In these
            // getter names the digit after Pt2D is the end of the pair and the digit after Img is
            // the camera.
            scaleBarPairingTestExpectNear(obs[k]->getPt2D0Img0(), pose.pixels[0][ends[k][0]], 1e-9);
            scaleBarPairingTestExpectNear(obs[k]->getPt2D1Img0(), pose.pixels[0][ends[k][1]], 1e-9);
            scaleBarPairingTestExpectNear(obs[k]->getPt2D0Img1(), pose.pixels[1][ends[k][0]], 1e-9);
            scaleBarPairingTestExpectNear(obs[k]->getPt2D1Img1(), pose.pixels[1][ends[k][1]], 1e-9);
        }
    }
}

TEST(ScaleBarPairing, TwoBarsOfOneCrossRatioAreAmbiguous)
{
    const ScaleBarPairingTestHead head;
    const sbc::ScaleBar definition = scalebarscene::bar("horiz_bar");
    std::mt19937 rng(7);
    std::vector<Vector> x = scalebarscene::barPoints(vec({0, -150, 2600}), vec({1, 0, 0}));
    const std::vector<Vector> second = scalebarscene::barPoints(
        vec({30, 180, 2500}), vec({0.99, 0.1, 0.1}) / vec({0.99, 0.1, 0.1}).length());
    // x now holds eight points, four for each bar, and with no distractors the second bar is the
    // one thing that can make the search fail.
    x.insert(x.end(), second.begin(), second.end());
    const Pose pose = makePose(head, x, 0, rng);
    ScaleBarPairing pairing;
    pairing.setScaleBar(&definition);
    head.setUp(pairing);
    // Both bars have the cross ratio 1000 * 500 / (200 * 300), about 8.33, so each image offers
    // two candidates. The search then returns false and leaves no observations, instead of picking
    // one.
    EXPECT_FALSE(pairing.findScaleBar(pose.targets[0], pose.targets[1]));
    EXPECT_TRUE(pairing.getScaleBarObs().empty());
    // Either bar alone is found.
    const Pose one = makePose(head, second, 0, rng);
    // The same pairing object is searched again after its refusal, so a failed search must not
    // spoil the next one.
    EXPECT_TRUE(pairing.findScaleBar(one.targets[0], one.targets[1]));
}

TEST(ScaleBarPairing, TargetsTooCloseInAnImageAreRefusedButKept)
{
    const ScaleBarPairingTestHead head;
    const sbc::ScaleBar definition = scalebarscene::bar("horiz_bar");
    std::mt19937 rng(3);
    // At 12 m, T1 and T2 are 25 pixels apart.
    const Pose pose =
        makePose(head, scalebarscene::barPoints(vec({0, 0, 12000}), vec({1, 0, 0})), 0, rng);
    ScaleBarPairing pairing;
    pairing.setScaleBar(&definition);
    head.setUp(pairing);
    EXPECT_FALSE(pairing.findScaleBar(pose.targets[0], pose.targets[1]));
    // A false result does not imply an empty list: here the pair was identified and its
    // observations stay readable. Callers must go by the return value.
    EXPECT_EQ(pairing.getScaleBarObs().size(), 2u);
    // A move hands the observations on.
    ScaleBarPairing moved(std::move(pairing));
    EXPECT_EQ(moved.getScaleBarObs().size(), 2u);
}

TEST(ScaleBarPairing, DefinitionAndSetupErrorsOnceBothImagesMatch)
{
    const ScaleBarPairingTestHead head;
    std::mt19937 rng(11);
    const Pose pose =
        makePose(head, scalebarscene::barPoints(vec({0, 0, 2600}), vec({1, 0, 0})), 0, rng);
    const Pose lonely = makePose(head, {}, 6, rng);  // no line in either image
    sbc::ScaleBar five = scalebarscene::bar("horiz_bar");
    // Naming the points again has to drop the distances of the earlier definition, otherwise the
    // two additions below would be refused as duplicates.
    five.initScaleBar("horiz_bar", {"T1", "T2", "T3", "T4", "T5"});
    five.addRefDist("T1", "T4", 1000);
    five.addRefDist("T2", "T3", 500);
    five.addCrossRatio("T1", "T2", "T3", "T4", 1000.0 * 500 / (200 * 300));
    // The first ratio fits the projected bar, so a match is found; it is the presence of this
    // second ratio that raises the error.
    five.addCrossRatio("T1", "T2", "T3", "T5", 99);
    // The bar type is read from the identifier. The names horiz_bar and bar_45deg are recognised,
    // while rod gives no type.
    sbc::ScaleBar noType = scalebarscene::bar("rod");
    sbc::ScaleBar oneDist;
    oneDist.initScaleBar("horiz_bar", {"T1", "T2", "T3", "T4"});
    oneDist.addRefDist("T1", "T4", 1000.0);
    oneDist.addCrossRatio("T1", "T2", "T3", "T4", 1000.0 * 500 / (200 * 300));
    const sbc::ScaleBar good = scalebarscene::bar("horiz_bar");
    // Each row spoils one input and keeps the others valid, so its message can come from one check
    // alone. The definitions are held by pointer and outlive the loop.
    struct Case {
        const sbc::ScaleBar* definition;
        Vector cam0, cam1, tx;
        const char* message;
    } const cases[] = {
        {&five, head.cam0, head.cam1, head.tx,
         "2D/3D scale bar pairing for multiple cross-ratio scaleBars not yet implemented"},
        {&noType, head.cam0, head.cam1, head.tx,
         "Invalid scale barId, can't deduce scale bar type"},
        {&good, head.cam0, head.cam1, Vector(), "_cam0ToCam1RigidTx.size() == vis::TxSize"},
        {&good, Vector(9), head.cam1, head.tx, "_cam0Params.size() == vis::CamSize"},
        {&good, head.cam0, Vector(), head.tx, "_cam1Params.size() == vis::CamSize"},
        {&oneDist, head.cam0, head.cam1, head.tx,
         "2D/3D scale bar pairing needs two reference distances"},
    };
    for (const auto& c : cases) {
        ScaleBarPairing pairing;
        pairing.setScaleBar(c.definition);
        // Vectors of the wrong size pass through the setters here, outside raises; they are
        // refused later, inside findScaleBar.
        pairing.setCamParams(c.cam0, c.cam1);
        pairing.setCam0ToCam1RigidTx(c.tx);
        EXPECT_TRUE(
            raises([&] { pairing.findScaleBar(pose.targets[0], pose.targets[1]); }, c.message))
            << c.message;
        // Without matches in both images nothing is checked.
        EXPECT_FALSE(pairing.findScaleBar(pose.targets[0], lonely.targets[1]));
    }
}

TEST(ScaleBarPairing, CrossRatioToleranceAndDegenerateQuadruples)
{
    OpenPairing pairing;
    // The line holds indices into the point list, not the points themselves, and findCrossRatioPts
    // forms its quadruples from them.
    const sbc::Find2DLines::Line line(vec({0, 0}), {0, 1, 2, 3});
    // Equally spaced points: cross ratio 3; the tolerance 0.4 * R is strict.
    const std::vector<Vector> p = {vec({0, 0}), vec({1, 0}), vec({2, 0}), vec({3, 0})};
    // A match needs |3 - R| < 0.4 R, where R is the ratio asked for. For 2.15 that is 0.85 < 0.86,
    // a match; for 3 / 1.4 both sides are 0.857, and for 5 both are 2, so these fail. A negative R
    // makes the tolerance negative and can't match.
    struct Case {
        double ratio;
        bool match;
    } const cases[] = {{3, true},    {2.15, true}, {2.142857142857143, false},
                       {4.99, true}, {5.0, false}, {-3, false}};
    for (const auto& c : cases) {
        ScaleBarPairing::MatchColl matches;
        EXPECT_EQ(pairing.findCrossRatioPts(c.ratio, p, line, matches), c.match) << c.ratio;
        EXPECT_EQ(matches.size(), c.match ? 1u : 0u);
    }
    // A quadruple already known, also reversed, is not inserted again.
    ScaleBarPairing::MatchColl matches;
    const sbc::Find2DLines::Line reversed(vec({0, 0}), {3, 2, 1, 0});
    EXPECT_TRUE(pairing.findCrossRatioPts(3, p, line, matches));
    // The result says that a match exists, not that one was added: it is true again although the
    // collection does not grow.
    EXPECT_TRUE(pairing.findCrossRatioPts(3, p, reversed, matches));
    EXPECT_EQ(matches.size(), 1u);
    // Twin points first: degenerate, logged and skipped; in the middle: ratio
    // 0, no match.
    testsupport::LogCapture log("RodGauge");
    const std::vector<Vector> twins = {vec({0, 0}), vec({0, 0}), vec({2, 0}), vec({3, 0}),
                                       vec({3, 0})};
    const sbc::Find2DLines::Line five(vec({0, 0}), {0, 1, 2, 3, 4});
    ScaleBarPairing::MatchColl none;
    EXPECT_FALSE(pairing.findCrossRatioPts(3, twins, five, none));
    EXPECT_TRUE(none.empty());
    int warnings = 0;
    // The failure is caught inside the search and shows up in the log alone. rfind with position 0
    // tests that the text begins with the given prefix.
    for (const auto& e : log.events())
        if (e.first == 30000 && e.second.rfind("Exception caught in CrossRatio : Error ", 0) == 0 &&
            e.second.find("Invalid cross Ratio points ") != std::string::npos)
            ++warnings;
    // The points lie at 0, 0, 2, 3, 3. The quadruples are 0 0 2 3 twice, 0 0 3 3 once and 0 2 3 3
    // twice, so in each an outer gap is zero and the ratio would divide by zero.
    EXPECT_EQ(warnings, 5);  // every quadruple of five with a twin pair at an end
}

TEST(ScaleBarPairing, OrientationRuleFollowsTheBarType)
{
    const ScaleBarPairingTestHead head;
    std::mt19937 rng(5);
    const Pose pose =
        makePose(head, scalebarscene::barPoints(vec({0, 0, 2600}), vec({1, 0, 0})), 0, rng);
    // Builds by hand what the line search would deliver for one camera: the angle of the line and
    // the list positions of T1 to T4, or of T4 to T1 when reversed.
    auto match = [&](int camera, bool reverse, double theta) {
        ScaleBarPairing::Match m;
        m._lineParams = vec({theta, 0});
        for (int k = 0; k < 4; ++k)
            m._idx.push_back(static_cast<unsigned int>(pose.where[camera][reverse ? 3 - k : k]));
        return m;
    };
    // Camera 0 lists the bar from T1 to T4; found tells whether the order deduced from the two
    // angles agrees with the true one. For bar_45deg, angles of opposite sign mean a reversed list
    // and angles of the same sign an equal order. For horiz_bar, 0.3 against -0.3 still means
    // equal order, while 1.0 against -1.0 means reversed.
    struct Case {
        const char* id;
        double theta0, theta1;
        bool reverse1, found;
    } const cases[] = {
        {"bar_45deg", 0.3, -0.3, true, true},  {"bar_45deg", 0.3, 0.2, true, false},
        {"horiz_bar", 0.3, -0.3, true, false}, {"horiz_bar", 1.0, -1.0, true, true},
        {"horiz_bar", 0.3, -0.3, false, true}, {"bar_45deg", -0.3, -1.2, false, true},
    };
    for (const auto& c : cases) {
        const sbc::ScaleBar definition = scalebarscene::bar(c.id);
        OpenPairing pairing;
        pairing.setScaleBar(&definition);
        head.setUp(pairing);
        // The targets are the same for each case, so the bar type, the angles and the listing
        // order alone decide the result.
        EXPECT_EQ(pairing.make2D3DPairs(pose.targets[0], pose.targets[1], match(0, false, c.theta0),
                                        match(1, c.reverse1, c.theta1)),
                  c.found)
            << c.id << " " << c.theta0 << " " << c.theta1;
    }
}

}  // namespace
