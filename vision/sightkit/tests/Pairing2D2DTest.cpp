#include "vision/sightkit/Pairing2D2D.h"

#include <algorithm>
#include <cmath>

#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::pinholeCamera;
using vistest::vec;

namespace {

constexpr unsigned long kNone = vis::Pairing2D2D::kNoIndex;
using Pairs = std::vector<unsigned long>;

struct Points : vis::PointPairing2D2D {
    using vis::PointPairing2D2D::_data0;
    using vis::PointPairing2D2D::_data1;
    using vis::PointPairing2D2D::PointPairing2D2D;
};

struct Rects : vis::RectPairing2D2D {
    using vis::RectPairing2D2D::_data0;
    using vis::RectPairing2D2D::RectPairing2D2D;
};

// Baseline along x (rows are epipolar lines) or along y (columns are).
const Vector kAlongX = vec({0, 0, 0, -300, 0, 0});
const Vector kAlongY = vec({0, 0, 0, 0, -300, 0});

Points rig(const Vector& tx, double threshold = 0.01)
{
    Points p(threshold);
    p.setCaptors(pinholeCamera(), pinholeCamera(), tx);
    return p;
}

}  // namespace

TEST(Pairing2D2DTest, NoDetections)
{
    Points p = rig(kAlongX);
    p.pair();
    EXPECT_TRUE(p._pairs0.empty());
    EXPECT_TRUE(p._pairs1.empty());
}

TEST(Pairing2D2DTest, RefusedBeforeSetCaptorsAndWithNegativeThreshold)
{
    Points p;
    p._points0 = {vec({1, 2})};
    p._points1 = {vec({3, 2})};
    expectError([&] { p.pair(); }, "sensor parameters not initialized");
    EXPECT_TRUE(p._pairs0.empty());

    Points negative(-0.1);
    negative.setCaptors(pinholeCamera(), pinholeCamera(), kAlongX);
    negative._points0 = p._points0;
    expectError([&] { negative.pair(); }, "bad parameter value");
    expectError([&] { negative.setCaptors(Vector(9), pinholeCamera(), kAlongX); },
                "bad parameter size");
    expectError([&] { negative.setCaptors(pinholeCamera(), pinholeCamera(), Vector(7)); },
                "bad parameter size");

    Points bad = rig(kAlongX);
    bad._points0 = {vec({1, 2, 3})};
    expectError([&] { bad.pair(); }, "bad parameter size");
}

TEST(Pairing2D2DTest, UnambiguousPairsInTheFirstPass)
{
    Points p = rig(kAlongX);
    p._points0 = {vec({100, 300}), vec({500, 700}), vec({50, 900})};
    p._points1 = {vec({400, 700}), vec({80, 300.005})};
    p.pair();
    EXPECT_EQ((Pairs{1, 0, kNone}), p._pairs0);
    EXPECT_EQ((Pairs{1, 0}), p._pairs1);
}

// Different focal lengths make the two line directions measure differently:
// the image-1 point is within the threshold of the line of the image-0 point,
// but not the other way round. Both stay unpaired.
TEST(Pairing2D2DTest, AsymmetricCandidatesStayUnpaired)
{
    const Vector cam0 = vec({4500, 4500, 640, 512, 0, 0, 0, 0, 0, 0});
    const Vector cam1 = vec({1000, 1000, 640, 512, 0, 0, 0, 0, 0, 0});
    Points p(0.01);
    p.setCaptors(cam0, cam1, kAlongX);
    p._points0 = {vec({700, 600})};
    p._points1 = {vec({600, 512 + 88 * 1000 / 4500.0 + 0.008})};
    Matrix f(3, 3);
    vis::rigidTxToMatFund(cam0, cam1, MatrixTH(0, 0, 0, -300, 0, 0), f);
    double d1 = 0, d0 = 0;
    ASSERT_TRUE(vis::pointToLineEpipolarDist(f, p._points0[0], p._points1[0], d1));
    ASSERT_TRUE(vis::pointToLineEpipolarDist(f.transpose(), p._points1[0], p._points0[0], d0));
    ASSERT_LT(std::fabs(d1), 0.01);
    ASSERT_GT(std::fabs(d0), 0.01);

    p.pair();
    EXPECT_EQ((Pairs{kNone}), p._pairs0);
    EXPECT_EQ((Pairs{kNone}), p._pairs1);
    EXPECT_EQ(1u, p._data0[0].candidates.size());
    EXPECT_TRUE(p._data1[0].candidates.empty());
}

// Two points of each image on one row, each seeing both: the second pass
// pairs them in order of x along the row.
TEST(Pairing2D2DTest, SecondPassPairsAlongNearHorizontalLines)
{
    Points p = rig(kAlongX);
    p._points0 = {vec({100, 300}), vec({200, 300})};
    p._points1 = {vec({150, 300}), vec({50, 300})};
    p.pair();
    EXPECT_EQ((Pairs{1, 0}), p._pairs0);
    EXPECT_EQ((Pairs{1, 0}), p._pairs1);
    // Candidates sorted by x; nearest stays the first of the equal minima.
    EXPECT_EQ((std::deque<unsigned long>{1, 0}), p._data0[0].candidates);
    EXPECT_EQ(0u, p._data0[0].nearest);
}

// Steep lines: image-0 records sort their candidates by decreasing y, image-1
// records by increasing y; the walk pairs the first of each.
TEST(Pairing2D2DTest, SecondPassPairsAlongSteepLines)
{
    Points p = rig(kAlongY);
    p._points0 = {vec({300, 100}), vec({300, 200})};
    p._points1 = {vec({300, 50}), vec({300, 150})};
    p.pair();
    EXPECT_EQ((std::deque<unsigned long>{1, 0}), p._data0[0].candidates);
    EXPECT_EQ((std::deque<unsigned long>{0, 1}), p._data1[0].candidates);
    EXPECT_EQ((Pairs{1, 0}), p._pairs0);
    EXPECT_EQ((Pairs{1, 0}), p._pairs1);
}

TEST(Pairing2D2DTest, UnequalGroupsStayUnpaired)
{
    Points p = rig(kAlongX);
    p._points0 = {vec({100, 300}), vec({200, 300})};
    p._points1 = {vec({150, 300}), vec({50, 300}), vec({20, 300})};
    p.pair();
    EXPECT_EQ((Pairs{kNone, kNone}), p._pairs0);
    EXPECT_EQ((Pairs{kNone, kNone, kNone}), p._pairs1);
}

TEST(Pairing2D2DTest, NearestIsTheSmallestDistanceWhateverTheSort)
{
    Points p = rig(kAlongX);
    p._points0 = {vec({100, 300})};
    p._points1 = {vec({300, 300.004}), vec({50, 300.001}), vec({10, 299.999})};
    p.pair();
    EXPECT_EQ((std::deque<unsigned long>{2, 1, 0}), p._data0[0].candidates);
    EXPECT_EQ(1u, p._data0[0].nearest);

    // Threshold 0: only points exactly on the line.
    Points exact = rig(kAlongX, 0.0);
    exact._points0 = p._points0;
    exact._points1 = {vec({300, 300}), vec({50, 300.001})};
    exact.pair();
    EXPECT_EQ((Pairs{0}), exact._pairs0);
}

// Synthetic stereo detections: every scene point is paired with its image in
// camera 1 (given in shuffled order), and spurious detections off the
// epipolar bands stay unpaired.
TEST(Pairing2D2DTest, SyntheticStereoDetectionsWithSpuriousPoints)
{
    const Vector cam0 = pinholeCamera();
    const Vector cam1 = vec({1480, 1470, 655, 500, 0, 0, 0, 0, 0, 0});
    const Vector tx = vec({0.01, -0.28, 0.005, 380, 4, 45});
    const MatrixTH t(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]);
    Points p(0.05);
    p.setCaptors(cam0, cam1, tx);

    const int n = 20;
    std::vector<unsigned long> order(n);
    for (int i = 0; i < n; ++i) order[i] = static_cast<unsigned long>((7 * i + 3) % n);
    p._points1.assign(n, Vector());
    for (int i = 0; i < n; ++i) {
        const Vector x = vec({400 * std::sin(1.7 * i), 300 * std::cos(2.3 * i), 1400 + 37.0 * i});
        const Vector y = t.getMatrixRot() * x + t.getVectorPos();
        p._points0.push_back(vec({1500 * x[0] / x[2] + 640, 1510 * x[1] / x[2] + 512}));
        p._points1[order[i]] = vec({1480 * y[0] / y[2] + 655, 1470 * y[1] / y[2] + 500});
    }
    // Spurious detections: each shifted well off every epipolar band.
    const Vector spur0 = vec({1000.3, 77.7}), spur1a = vec({12.5, 990.2}), spur1b = vec({640, 3});
    p._points0.push_back(spur0);
    p._points1.push_back(spur1a);
    p._points1.push_back(spur1b);

    p.pair();
    ASSERT_EQ(static_cast<std::size_t>(n + 1), p._pairs0.size());
    for (int i = 0; i < n; ++i) EXPECT_EQ(order[i], p._pairs0[i]) << i;
    EXPECT_EQ(kNone, p._pairs0[n]);
    EXPECT_EQ(kNone, p._pairs1[n]);
    EXPECT_EQ(kNone, p._pairs1[n + 1]);
    for (int i = 0; i < n; ++i) EXPECT_EQ(static_cast<unsigned long>(i), p._pairs1[order[i]]);
}

TEST(Pairing2D2DTest, PairListTrace)
{
    Points p = rig(kAlongX);
    p._points0 = {vec({100, 300}), vec({500, 700}), vec({50, 900})};
    p._points1 = {vec({400, 700}), vec({80, 300.005})};
    const vistest::LogCapture log(vis::g_sightKitLogger);
    p.pair();
    const std::string first = "Résultat 1ère passe : appariement des points non ambigus";
    const auto it = std::find_if(log.messages().begin(), log.messages().end(),
                                 [&](const std::string& m) { return m.rfind(first, 0) == 0; });
    ASSERT_NE(log.messages().end(), it);
    EXPECT_EQ(
        first +
            "\n  Image 0\n    0, 1\t\t    1, 0\n    2, -\t\t\n  Image 1\n    1, 0\t\t    0, 1\n",
        *it);
    EXPECT_EQ("PointPairing2D2D::pair()\nseuil = 0.01 pixels", log.messages().front());
}

namespace {

vis::RectPairing2D2D::Rect rectAt(double u, double v)
{
    return {vec({u, v}), vec({u + 5, v - 5}), vec({u - 5, v - 5}), vec({u - 5, v + 5}),
            vec({u + 5, v + 5})};
}

}  // namespace

// A rectangle is a candidate only when all five points are on their lines.
TEST(RectPairing2D2DTest, AllFivePointsMustMatch)
{
    Rects r(0.01);
    r.setCaptors(pinholeCamera(), pinholeCamera(), kAlongX);
    r._points0 = {rectAt(100, 300), rectAt(500, 600)};
    auto skewed = rectAt(80, 600);
    skewed.bottomRight[1] += 0.5;  // four of five points on their lines
    r._points1 = {skewed, rectAt(60, 300)};
    r.pair();
    EXPECT_EQ((Pairs{1, kNone}), r._pairs0);
    EXPECT_EQ((Pairs{kNone, 0}), r._pairs1);
    EXPECT_TRUE(r._data0[1].candidates.empty());

    Rects bare;
    bare._points0 = r._points0;
    expectError([&] { bare.pair(); }, "sensor parameters not initialized");
}
