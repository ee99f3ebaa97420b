#include "correction/residual_mesh/IDWMeshCreator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/ResidualsEstimator.h"
#include "correction/residual_mesh/Utils.h"
#include "correction/residual_mesh/WarpMeshError.h"
#include "testing/MathTestValues.h"

using rc::IDWMeshCreator;
using rc::RegularMesh;
using testsupport::raises;
using testsupport::vec;

namespace {

using Indices = std::vector<std::uint32_t>;

// Index list of a node, empty when it has none.
Indices indicesOf(const RegularMesh& mesh, unsigned row, unsigned col, bool inverse = false)
{
    try {
        return inverse ? mesh.getNodeIndexObsInv(row, col) : mesh.getNodeIndexObs(row, col);
    } catch (const WarpMeshError&) {
        return {};
    }
}

// One observation at the centre of every cell of the grid (the cells of the
// last row and column lie beyond the far border); observation index = cell
// index.
void onePerCell(IDWMeshCreator& creator, const RegularMesh& mesh)
{
    const double stepU = mesh.getStepU(), stepV = mesh.getStepV();
    for (unsigned i = 0; i < mesh.getNbRow(); ++i)
        for (unsigned j = 0; j < mesh.getNbCol(); ++j)
            creator.addObservation((j + 0.5) * stepU, (i + 0.5) * stepV, 0.0);
}

// The circular neighbourhood as the growing loop finds it: radius 5, 10, ...
// until at least `threshold` observations lie strictly inside.
Indices circleByLoop(const std::vector<Vector>& obs, double u, double v, unsigned threshold)
{
    Indices inside;
    for (double radius = 5.0;; radius += 5.0) {
        inside.clear();
        for (std::uint32_t k = 0; k < obs.size(); ++k) {
            const double d2 = (obs[k][1] - v) * (obs[k][1] - v) + (obs[k][0] - u) * (obs[k][0] - u);
            if (radius * radius > d2) inside.push_back(k);
        }
        if (inside.size() >= threshold) return inside;
    }
}

}  // namespace

// Which cells a node draws on: the up to four cells touching it.
TEST(MeshCreatorTest, NodesDrawOnTheCellsTouchingThem)
{
    RegularMesh mesh;
    mesh.initializeRegularMesh(480, 640, 3, 3);
    IDWMeshCreator creator;
    creator.setNbObsThreshold(100);  // gather only
    onePerCell(creator, mesh);
    creator.fillMesh(mesh);
    const std::vector<Indices> expected = {
        {0}, {0, 1}, {1},           // row 0
        {0, 3}, {0, 1, 3, 4}, {1, 4},  // row 1
        {3}, {3, 4}, {4},           // row 2
    };
    for (unsigned k = 0; k < 9; ++k) {
        EXPECT_EQ(indicesOf(mesh, k / 3, k % 3), expected[k]) << k;
        EXPECT_EQ(mesh.isNodeResidualSignificant(k / 3, k % 3), 0);
    }
}

// With the middle option the nodes of columns half - 2 and half - 1 draw on
// cells on their left, those of half and half + 1 on cells on their right.
TEST(MeshCreatorTest, MiddleColumnsDrawOnOneSide)
{
    RegularMesh mesh;
    mesh.initializeRegularMesh(480, 700, 8, 4);
    IDWMeshCreator creator;
    creator.setNbObsThreshold(100);
    creator.setMidleProcessingDifferent(true);
    EXPECT_TRUE(creator.isMidleProcessingDifferent());
    onePerCell(creator, mesh);
    creator.fillMesh(mesh);
    const auto k = [](unsigned i, unsigned j) { return j + 8 * i; };
    const std::vector<Indices> row1 = {
        {k(0, 0), k(1, 0)},
        {k(0, 0), k(0, 1), k(1, 0), k(1, 1)},
        {k(0, 1), k(1, 1)},
        {k(0, 2), k(1, 2)},
        {k(0, 4), k(1, 4)},
        {k(0, 5), k(1, 5)},
        {k(0, 5), k(0, 6), k(1, 5), k(1, 6)},
        {k(0, 6), k(1, 6)},
    };
    std::set<std::uint32_t> used;
    for (unsigned col = 0; col < 8; ++col) {
        EXPECT_EQ(indicesOf(mesh, 1, col), row1[col]) << col;
        for (unsigned row = 0; row < 4; ++row)
            for (std::uint32_t index : indicesOf(mesh, row, col)) used.insert(index % 8);
    }
    EXPECT_EQ(used.count(3), 0u);
    EXPECT_EQ(indicesOf(mesh, 0, 3), (Indices{k(0, 2)}));
    EXPECT_EQ(indicesOf(mesh, 3, 4), (Indices{k(2, 4)}));
}

// Below the threshold a node keeps residual 0, NoSignificant and its
// neighbourhood's indices; at the threshold it is fitted.
TEST(MeshCreatorTest, ThresholdDecidesWhetherANodeIsFitted)
{
    for (const unsigned count : {9u, 10u}) {
        RegularMesh mesh;
        mesh.initializeRegularMesh(480, 640, 3, 3);
        IDWMeshCreator creator;
        EXPECT_EQ(creator.getNbObsThreshold(), 10u);
        for (unsigned k = 0; k < count; ++k) creator.addObservation(10.0 + k, 20.0, 0.5);
        creator.fillMesh(mesh);
        EXPECT_EQ(indicesOf(mesh, 0, 0).size(), count);
        EXPECT_EQ(mesh.isNodeResidualSignificant(0, 0), count >= 10 ? 1 : 0);
        if (count >= 10) {
            EXPECT_FLOAT_EQ(static_cast<float>(mesh.getNodeResidual(0, 0)), 0.5f);
        }
        // The mesh holds the observations its index lists point into.
        EXPECT_EQ(mesh.getAllObservations().size(), count);
    }
}

// The circle is the first multiple of 5 pixels holding at least the
// threshold's number of observations strictly inside, as the growing loop
// finds it.
TEST(MeshCreatorTest, CircularNeighbourhoodMatchesTheGrowingLoop)
{
    RegularMesh mesh;
    mesh.initializeRegularMesh(480, 640, 3, 3);
    IDWMeshCreator creator;
    creator.useCircNeighborhood(true);
    EXPECT_TRUE(creator.isCircNeighborhoodUse());
    std::vector<Vector> obs;
    // Distances that fall on radii exactly, and in between.
    const double ring[] = {3.0, 5.0, 9.0, 10.0, 10.0, 14.999, 15.0, 21.0, 30.0, 31.0, 40.0, 55.0};
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            for (int k = 0; k < 12; ++k) {
                const double a = 0.7 * k + i + 2 * j;
                obs.push_back(vec({320.0 * j + ring[k] * std::cos(a), 240.0 * i + ring[k] * std::sin(a),
                                   0.01 * k}));
            }
    for (const Vector& o : obs) creator.addObservation(o[0], o[1], o[2]);
    for (const unsigned threshold : {1u, 3u, 10u, 12u}) {
        creator.setNbObsThreshold(threshold);
        creator.setRansacRmsThreshold(1.0);
        creator.fillMesh(mesh);
        for (unsigned i = 0; i < 3; ++i)
            for (unsigned j = 0; j < 3; ++j) {
                const Indices expected = circleByLoop(obs, 320.0 * j, 240.0 * i, threshold);
                EXPECT_EQ(indicesOf(mesh, i, j), expected) << threshold << " " << i << " " << j;
                EXPECT_EQ(mesh.isNodeResidualSignificant(i, j), expected.size() >= 2 ? 1 : 0);
            }
    }
}

// A circle that holds every observation stops growing: too few observations
// leave the node NoSignificant with all of them.
TEST(MeshCreatorTest, CircleStopsOnceItHoldsEveryObservation)
{
    RegularMesh mesh;
    mesh.initializeRegularMesh(480, 640, 3, 3);
    IDWMeshCreator creator;
    creator.useCircNeighborhood(true);
    for (int k = 0; k < 4; ++k) creator.addObservation(600.0 - 100 * k, 10.0 * k, 0.2);
    creator.addObservation(1e12, std::nan(""), 0.1);  // never inside any circle
    creator.fillMesh(mesh);
    for (unsigned k = 0; k < 9; ++k) {
        EXPECT_EQ(indicesOf(mesh, k / 3, k % 3), (Indices{0, 1, 2, 3})) << k;
        EXPECT_EQ(mesh.isNodeResidualSignificant(k / 3, k % 3), 0);
    }
}

// Threshold 0: a node with fewer than 2 observations is not fitted, and the
// fill goes on.
TEST(MeshCreatorTest, ThresholdZeroSkipsNodesWithTooFewObservations)
{
    RegularMesh mesh;
    mesh.initializeRegularMesh(480, 640, 3, 3);
    IDWMeshCreator creator;
    creator.setNbObsThreshold(0);
    creator.addObservation(10.0, 10.0, 0.5);  // cell (0, 0) alone
    creator.addObservation(500.0, 400.0, 0.25);
    creator.addObservation(510.0, 410.0, 0.25);  // two in cell (1, 1)
    creator.fillMesh(mesh);
    EXPECT_EQ(mesh.isNodeResidualSignificant(0, 0), 0);
    EXPECT_EQ(indicesOf(mesh, 0, 0), (Indices{0}));
    EXPECT_EQ(mesh.isNodeResidualSignificant(0, 2), 0);
    EXPECT_TRUE(indicesOf(mesh, 0, 2).empty());
    EXPECT_EQ(mesh.isNodeResidualSignificant(2, 2), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(mesh.getNodeResidual(2, 2)), 0.25f);
    EXPECT_EQ(mesh.isNodeResidualSignificant(1, 1), 1);  // three observations
}

// Dense noise-free observations of a field changing by less than 0.05 px per
// cell, with injected outliers: inner nodes come out within 0.01 px, border
// nodes (one-sided neighbourhoods) within half a cell's change; no outlier is
// kept.
TEST(MeshCreatorTest, CreationRecoversAFieldAndDropsOutliers)
{
    // 0.02 px per cell along u, 0.015 px per cell along v.
    const auto field = [](double u, double v) { return 0.1 + 0.02 * u / 160.0 + 0.015 * v / 120.0; };
    RegularMesh mesh;
    mesh.initializeRegularMesh(480, 640, 5, 5);
    IDWMeshCreator creator;
    std::set<std::uint32_t> outliers;
    std::uint32_t index = 0;
    for (double u = 4.0; u < 640.0; u += 8.0)
        for (double v = 4.0; v < 480.0; v += 8.0, ++index) {
            const bool outlier = index % 37 == 5;
            if (outlier) outliers.insert(index);
            creator.addObservation(u, v, field(u, v) + (outlier ? 1.0 : 0.0));
        }
    creator.fillMesh(mesh);
    for (unsigned i = 0; i < 5; ++i)
        for (unsigned j = 0; j < 5; ++j) {
            ASSERT_EQ(mesh.isNodeResidualSignificant(i, j), 1) << i << " " << j;
            const bool inner = i > 0 && j > 0 && i < 4 && j < 4;
            const double tolerance = inner ? 0.01 : 0.5 * (0.02 + 0.015) + 1e-3;
            EXPECT_NEAR(mesh.getNodeResidual(i, j), field(160.0 * j, 120.0 * i), tolerance)
                << i << " " << j;
            const Indices& kept = mesh.getNodeIndexObs(i, j);
            EXPECT_GT(kept.size(), 250u);
            for (std::uint32_t k : kept) EXPECT_EQ(outliers.count(k), 0u) << i << " " << j;
        }
}

// Inverting the observations adds the residual to both coordinates and
// negates it; the creator keeps the inverted observations.
TEST(MeshCreatorTest, InverseFillInvertsTheObservations)
{
    RegularMesh mesh;
    mesh.initializeRegularMesh(480, 640, 3, 3);
    IDWMeshCreator creator;
    EXPECT_TRUE(raises<WarpMeshError>([&] { creator.fillInverseMesh(mesh); },
                                      "Observations not insert!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { creator.fillMesh(mesh); },
                                      "Observations not insert!"));
    creator.addObservation(100.0, 200.0, 0.5);
    creator.setInverseParamsAvaible(true);
    EXPECT_TRUE(creator.areInverseParamsAvaible());
    creator.fillInverseMesh(mesh);
    const std::vector<Vector>& obs = mesh.getAllObservations();
    ASSERT_EQ(obs.size(), 1u);
    EXPECT_EQ(obs[0][0], 100.5);
    EXPECT_EQ(obs[0][1], 200.5);
    EXPECT_EQ(obs[0][2], -0.5);
    // The inverse fields were written, the forward ones left alone.
    EXPECT_EQ(indicesOf(mesh, 0, 0, true), (Indices{0}));
    EXPECT_TRUE(indicesOf(mesh, 0, 0).empty());
    creator.fillInverseMesh(mesh);
    EXPECT_EQ(mesh.getAllObservations()[0][0], 100.0);
    EXPECT_EQ(mesh.getAllObservations()[0][2], 0.5);

    RegularMesh sized;
    sized.setRegularMeshParams(480, 640, 3, 3);
    EXPECT_TRUE(raises<WarpMeshError>([&] { creator.fillMesh(sized); },
                                      "Initialisation Mesh not done"));
}

// The mesh's own inverse fill and the free inverse: both need nodes and
// observations.
TEST(MeshCreatorTest, MeshInverseFills)
{
    for (int which = 0; which < 2; ++which) {
        RegularMesh mesh;
        const char* message =
            "Initialisation Mesh not done and Initialisation observations not done";
        EXPECT_TRUE(raises<WarpMeshError>(
            [&] { which == 0 ? mesh.inverse(10, 0.1) : rc::inverseMesh(mesh); }, message));
        mesh.initializeRegularMesh(480, 640, 3, 3);
        EXPECT_TRUE(raises<WarpMeshError>(
            [&] { which == 0 ? mesh.inverse(10, 0.1) : rc::inverseMesh(mesh); }, message));
        std::vector<Vector> obs;
        for (int k = 0; k < 12; ++k) obs.push_back(vec({5.0 + k, 5.0 + k, 0.3}));
        mesh.setAllObservations(obs);
        if (which == 0) {
            EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.inverse(10, -1.0); },
                                              "Invalid ransac rms threshold, should be >= 0"));
            mesh.inverse(10, 0.1);
            EXPECT_EQ(mesh.isNodeInvResidualSignificant(0, 0), 1);
            EXPECT_FLOAT_EQ(static_cast<float>(mesh.getNodeInvResidual(0, 0)), -0.3f);
            EXPECT_EQ(mesh.isNodeResidualSignificant(0, 0), 0);
        } else {
            rc::inverseMesh(mesh);
            EXPECT_EQ(mesh.isNodeResidualSignificant(0, 0), 1);
            EXPECT_FLOAT_EQ(static_cast<float>(mesh.getNodeResidual(0, 0)), -0.3f);
            // Threshold 0: the nodes without observations are simply not fitted.
            EXPECT_EQ(mesh.isNodeResidualSignificant(2, 2), 0);
        }
        EXPECT_DOUBLE_EQ(mesh.getAllObservations()[0][0], 5.3);
        EXPECT_DOUBLE_EQ(mesh.getAllObservations()[0][2], -0.3);
    }
}

TEST(MeshCreatorTest, RansacThresholdMustNotBeNegative)
{
    IDWMeshCreator creator;
    creator.setRansacRmsThreshold(0.0);
    EXPECT_TRUE(raises<WarpMeshError>([&] { creator.setRansacRmsThreshold(-0.5); },
                                      "Invalid ransac rms threshold, should be >= 0"));
    // The kept threshold 0 still lets a fit through: its sample has no
    // inliers, so every observation stays.
    RegularMesh mesh;
    mesh.initializeRegularMesh(480, 640, 3, 3);
    for (int k = 0; k < 10; ++k) creator.addObservation(10.0 + k, 10.0, 0.1 * k);
    const IDWMeshCreator copy(creator);
    IDWMeshCreator assigned;
    assigned = copy;
    assigned.fillMesh(mesh);
    EXPECT_EQ(mesh.isNodeResidualSignificant(0, 0), 1);
    EXPECT_EQ(indicesOf(mesh, 0, 0).size(), 10u);
}

TEST(MeshCreatorTest, BucketTable)
{
    testsupport::TempDir dir;
    RegularMesh mesh;
    mesh.initializeRegularMesh(480, 640, 3, 3);
    IDWMeshCreator creator;
    creator.addObservation(10.0, 20.0, 0.5);
    creator.addObservation(-5.0, 300.0, 0.25);
    creator.addObservation(700.0, 500.0, -1.0);
    creator.fillMesh(mesh);
    creator.logRegularMeshCreator(dir / "buckets.rmc", 3);
    EXPECT_EQ(testsupport::readFile(dir / "buckets.rmc"),
              "i;j;Nb. obs;u;v;Residue;\n"
              "0;0;1;10;20;0.5;\n0;1;0;\n0;2;0;\n"
              "1;0;1;-5;300;0.25;\n1;1;0;\n1;2;0;\n"
              "2;0;0;\n2;1;0;\n2;2;1;700;500;-1;\n");
    creator.logRegularMeshCreator(dir / "no/such/file", 3);  // quiet
}

// Inverse-distance weights: 1 / d^power, a zero distance counted as 1e-9.
TEST(MeshCreatorTest, InverseDistanceFunctions)
{
    EXPECT_DOUBLE_EQ(rc::computeInvDist(0, 0, 3, 4, 2.0), 1.0 / 25.0);
    EXPECT_DOUBLE_EQ(rc::computeInvDist(1, 1, 1, 1, 1.0), 1e9);
    const std::vector<Vector> two = {vec({0, 5, 1.0}), vec({0, -5, 2.0})};
    EXPECT_DOUBLE_EQ(rc::computeIDWNode(0, 0, two, 3.0), 1.5);
    const std::vector<Vector> three = {vec({1, 0, 1.0}), vec({2, 0, 2.0}), vec({4, 0, 4.0})};
    // Weights 1, 1/2, 1/4 over 7/4.
    EXPECT_DOUBLE_EQ(rc::computeWeightNode(0, 0, 1, three, 1.0), 0.5 / 1.75);
    EXPECT_DOUBLE_EQ(rc::computeIDWNode(0, 0, three, 1.0), (1.0 + 1.0 + 1.0) / 1.75);
    EXPECT_TRUE(raises<WarpMeshError>([&] { rc::computeWeightNode(0, 0, 3, three, 1.0); },
                                      " Index is not corrrect!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { rc::computeIDWNode(0, 0, {vec({1, 2})}, 1.0); },
                                      "Size obs must be 3!"));
}

TEST(MeshCreatorTest, EstimatorIsTheWeightedMean)
{
    ResidualsEstimator estimator;
    EXPECT_TRUE(raises<WarpMeshError>([&] { estimator.setDataColl({vec({1, 2})}); },
                                      "Invalid data vector size in collection!"));
    estimator.setDataColl({vec({3, 0, 1.0}), vec({0, 1, 3.0})});
    EXPECT_TRUE(raises<WarpMeshError>([&] { estimator.estim(); },
                                      "Current Point Coords not initialized!"));
    estimator.setCurrentPoint(0.0, 0.0);
    estimator.setExponent(1.0);
    ASSERT_TRUE(estimator.estim());
    // Weights 1/3 and 1: p = (1/3 + 3) / (4/3) = 2.5, c = (1/3 * 2.25 + 0.25) / (4/3).
    EXPECT_DOUBLE_EQ(estimator.getEstimParams()[0], 2.5);
    EXPECT_DOUBLE_EQ(estimator.getEstimCov()[0][0], (0.75 + 0.25) / (4.0 / 3.0));
    Vector residuals(2);
    estimator.getResiduals(vec({2.0}), residuals);
    EXPECT_EQ(residuals[0], 1.0);
    EXPECT_EQ(residuals[1], 1.0);
}
