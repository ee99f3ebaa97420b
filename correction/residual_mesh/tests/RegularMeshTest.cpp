#include "correction/residual_mesh/RegularMesh.h"

#include <cmath>

#include "correction/residual_mesh/WarpMeshError.h"
#include "testing/MathTestValues.h"
#include "testing/MeshTestValues.h"

using rc::Node;
using rc::RegularMesh;
using testsupport::raises;
using testsupport::vec;

namespace {

RegularMesh& freshMesh(RegularMesh& mesh)
{
    mesh.initializeRegularMesh(480, 640, 3, 3);
    return mesh;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

}  // namespace

TEST(RegularMeshTest, GridCoversTheImageBorderToBorder)
{
    RegularMesh mesh;
    EXPECT_FALSE(mesh.isRegularMeshInitialized());
    freshMesh(mesh);
    EXPECT_TRUE(mesh.isRegularMeshInitialized());
    EXPECT_FALSE(mesh.areObservationsInRegularMesh());
    EXPECT_EQ(mesh.getStepU(), 320.0f);
    EXPECT_EQ(mesh.getStepV(), 240.0f);
    std::vector<Node> nodes;
    mesh.getNodeList(nodes);
    ASSERT_EQ(nodes.size(), 9u);
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j) {
            EXPECT_EQ(nodes[j + 3 * i]._u, 320.0f * j);
            EXPECT_EQ(nodes[j + 3 * i]._v, 240.0f * i);
            EXPECT_EQ(nodes[j + 3 * i]._resStatus, rc::NoSignificant);
        }
}

// Sizes are checked and stored one by one: a failed check keeps what was
// stored before it.
TEST(RegularMeshTest, SizeChecksStoreInOrder)
{
    struct Case {
        std::uint32_t h, w, cols, rows;
        const char* message;
        std::uint32_t storedH, storedW, storedCols, storedRows;
    };
    const Case cases[] = {
        {0, 640, 3, 3, " Image height is 0!", 10, 20, 4, 5},
        {480, 0, 3, 3, " Image width is 0!", 480, 20, 4, 5},
        {480, 640, 2, 3, " NbCol must be >2!", 480, 640, 4, 5},
        {480, 640, 3, 2, " NbRow must be >2!", 480, 640, 3, 5},
    };
    for (const Case& c : cases) {
        for (bool initialize : {false, true}) {
            RegularMesh mesh;
            mesh.setRegularMeshParams(10, 20, 4, 5);
            EXPECT_TRUE(raises<WarpMeshError>(
                [&] {
                    if (initialize)
                        mesh.initializeRegularMesh(c.h, c.w, c.cols, c.rows);
                    else
                        mesh.setRegularMeshParams(c.h, c.w, c.cols, c.rows);
                },
                c.message));
            EXPECT_EQ(mesh.getHImage(), c.storedH);
            EXPECT_EQ(mesh.getWImage(), c.storedW);
            EXPECT_EQ(mesh.getNbCol(), c.storedCols);
            EXPECT_EQ(mesh.getNbRow(), c.storedRows);
        }
    }
}

// Resizing without new nodes leaves the old nodes not ready for the new grid.
TEST(RegularMeshTest, ResizingUnreadiesNodesOfAnotherCount)
{
    RegularMesh mesh;
    freshMesh(mesh);
    mesh.setRegularMeshParams(480, 640, 3, 3);
    EXPECT_TRUE(mesh.isRegularMeshInitialized());
    mesh.setRegularMeshParams(480, 640, 4, 3);
    EXPECT_FALSE(mesh.isRegularMeshInitialized());
    EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.getNodeResidual(0, 0); },
                                      "Initialisation Mesh not done"));
}

// Every access before the mesh is ready, and every access off the grid.
TEST(RegularMeshTest, NodeAccessChecks)
{
    RegularMesh empty;
    const std::vector<std::function<void(const RegularMesh&)>> needInit = {
        [](const RegularMesh& m) { m.getNodeResidual(0, 0); },
        [](const RegularMesh& m) { m.getNodeInvResidual(0, 0); },
        [](const RegularMesh& m) { m.isNodeResidualSignificant(0, 0); },
        [](const RegularMesh& m) { m.isNodeInvResidualSignificant(0, 0); },
        [](const RegularMesh& m) { m.getMaxInfU(1.0); },
        [](const RegularMesh& m) { m.getMaxInfV(1.0); },
        [](const RegularMesh& m) { m.areAllResidualsValid(1.0, 1.0); },
        [](const RegularMesh& m) { m.areAllInvResidualsValid(1.0, 1.0); },
        [](const RegularMesh& m) { m.getNodeIndexObs(0, 0); },
        [](const RegularMesh& m) { m.getNodeIndexObsInv(0, 0); },
    };
    for (const auto& call : needInit)
        EXPECT_TRUE(raises<WarpMeshError>([&] { call(empty); }, "Initialisation Mesh not done"));
    EXPECT_TRUE(raises<WarpMeshError>(
        [&] { empty.setNodeResidual(0, 0, 1.0f, rc::Significant, {}, false); },
        "Initialisation Mesh not done"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { empty.getNodeStDeviation(0, 0); },
                                      "Initialisation Mesh not done and Initialisation "
                                      "observations not done"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { std::vector<Node> n; empty.getNodeList(n); },
                                      " Mesh Nodes are not initialized!"));

    RegularMesh mesh;
    freshMesh(mesh);
    EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.getNodeResidual(3, 0); },
                                      " Index Row is not corrrect!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.isNodeResidualSignificant(0, 3); },
                                      " Index Col is not corrrect!"));
    EXPECT_TRUE(raises<WarpMeshError>(
        [&] { mesh.setNodeResidual(2, 3, 1.0f, rc::Significant, {}, true); },
        " Index Col is not corrrect!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.getNodeIndexObs(1, 1); },
                                      " This Node has any Observations!"));

    // Sized, nodes not ready: reads by (row, col) stay within the node list.
    RegularMesh sized;
    sized.setRegularMeshParams(480, 640, 3, 3);
    EXPECT_TRUE(raises<WarpMeshError>([&] { sized.getNodeIndexObs(1, 1); },
                                      " Index is not corrrect!"));
}

// Only state 1 is significant; a residual of any other state cannot be read.
TEST(RegularMeshTest, SignificanceIsStateOneOnly)
{
    RegularMesh mesh;
    freshMesh(mesh);
    const rc::ResidualFlag states[] = {rc::NoSignificant, rc::Significant, rc::InfThreshold,
                                       rc::NoValid, static_cast<rc::ResidualFlag>(7)};
    for (const rc::ResidualFlag state : states) {
        mesh.setNodeResidual(1, 2, 0.5f, state, {4, 5}, false);
        mesh.setNodeResidual(1, 2, -0.25f, state, {6}, true);
        const int expected = state == rc::Significant ? 1 : 0;
        EXPECT_EQ(mesh.isNodeResidualSignificant(1, 2), expected);
        EXPECT_EQ(mesh.isNodeInvResidualSignificant(1, 2), expected);
        if (expected) {
            EXPECT_EQ(mesh.getNodeResidual(1, 2), 0.5);
            EXPECT_EQ(mesh.getNodeInvResidual(1, 2), -0.25);
        } else {
            EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.getNodeResidual(1, 2); },
                                              "Node Residue is not significant!"));
            EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.getNodeInvResidual(1, 2); },
                                              "Node Residue is not significant!"));
        }
        EXPECT_EQ(mesh.getNodeIndexObs(1, 2), (std::vector<std::uint32_t>{4, 5}));
        EXPECT_EQ(mesh.getNodeIndexObsInv(1, 2), (std::vector<std::uint32_t>{6}));
    }
}

// Cell lookup: clamped to the first and last node; on the last node the cell
// is the last column, so the validity test reaches past the grid.
TEST(RegularMeshTest, CellLookupClampsToTheGrid)
{
    RegularMesh mesh;
    freshMesh(mesh);
    struct Case {
        double x;
        unsigned u, v;
    };
    for (const Case c : {Case{-3.0, 0, 0}, Case{0.0, 0, 0}, Case{239.9, 0, 0}, Case{240.0, 0, 1},
                         Case{319.9, 0, 1}, Case{320.0, 1, 1}, Case{480.0, 1, 2},
                         Case{639.9, 1, 2}, Case{640.0, 2, 2}, Case{1e9, 2, 2},
                         Case{std::nan(""), 0, 0}}) {
        EXPECT_EQ(mesh.getMaxInfU(c.x), c.u) << c.x;
        EXPECT_EQ(mesh.getMaxInfV(c.x), c.v) << c.x;
    }
    const auto one = [](double, double) { return 1.0; };
    std::shared_ptr<RegularMesh> full = testsupport::fieldMesh(640, 480, 3, 3, one, one);
    EXPECT_TRUE(full->areAllResidualsValid(639.0, 479.0));
    EXPECT_TRUE(raises<WarpMeshError>([&] { full->areAllResidualsValid(640.0, 10.0); },
                                      " Index Col is not corrrect!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { full->areAllResidualsValid(10.0, 480.0); },
                                      " Index Row is not corrrect!"));
    // The four corners are tested in order and the test stops at the first
    // that is not significant: a bad first corner hides the grid's end.
    full->setNodeResidual(0, 2, 0.0f, rc::NoSignificant, {}, false);
    EXPECT_FALSE(full->areAllResidualsValid(640.0, 10.0));
    // The inverse test reads the inverse states only.
    full->setNodeResidual(1, 1, 0.0f, rc::NoSignificant, {}, true);
    EXPECT_FALSE(full->areAllInvResidualsValid(100.0, 100.0));
    EXPECT_TRUE(full->areAllResidualsValid(100.0, 100.0));
    EXPECT_TRUE(full->areAllInvResidualsValid(639.0, 10.0) == false);
    EXPECT_TRUE(full->areAllInvResidualsValid(330.0, 479.0) == false);
    full->setNodeResidual(1, 1, 1.0f, rc::Significant, {}, true);
    EXPECT_TRUE(full->areAllInvResidualsValid(639.0, 479.0));
}

// setNodeList takes scalar members only and refuses a list of another count;
// getNodeList gives the index lists too.
TEST(RegularMeshTest, NodeListsCopyScalarsIn)
{
    RegularMesh mesh;
    freshMesh(mesh);
    std::vector<Node> nodes(9);
    for (int k = 0; k < 9; ++k) {
        nodes[k]._u = static_cast<float>(k);
        nodes[k]._r = 0.5f * k;
        nodes[k]._resStatus = rc::Significant;
        nodes[k]._vIndexObs = {static_cast<std::uint32_t>(k)};
    }
    mesh.setNodeList(nodes);
    std::vector<Node> out(2);
    out[0]._vIndexObs = {99};
    mesh.getNodeList(out);
    ASSERT_EQ(out.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        EXPECT_TRUE(out[k] == nodes[k]);
        EXPECT_TRUE(out[k]._vIndexObs.empty());
    }
    mesh.setNodeResidual(2, 1, 1.0f, rc::Significant, {3, 1}, false);
    mesh.getNodeList(out);
    EXPECT_EQ(out[7]._vIndexObs, (std::vector<std::uint32_t>{3, 1}));

    for (std::size_t n : {0u, 8u, 10u}) {
        EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.setNodeList(std::vector<Node>(n)); },
                                          " Node list size is not nbCol x nbRow!"));
        mesh.getNodeList(out);
        EXPECT_EQ(out.size(), 9u);
        EXPECT_EQ(out[7]._r, 1.0f);
    }
}

// Node copies carry the index lists; assignment and comparison do not.
TEST(RegularMeshTest, NodeCopyAssignAndCompare)
{
    Node a;
    a._u = 1.0f;
    a._rInv = 2.0f;
    a._invResStatus = rc::InfThreshold;
    a._vIndexObs = {1, 2};
    a._vIndexObsInv = {3};
    const Node copy(a);
    EXPECT_EQ(copy._vIndexObs, a._vIndexObs);
    EXPECT_EQ(copy._vIndexObsInv, a._vIndexObsInv);
    Node b;
    b._vIndexObs = {9};
    b = a;
    EXPECT_EQ(b._vIndexObs, std::vector<std::uint32_t>{9});
    EXPECT_TRUE(b._vIndexObsInv.empty());
    EXPECT_TRUE(b == a);
    b._invResStatus = rc::NoValid;
    EXPECT_FALSE(b == a);
}

TEST(RegularMeshTest, ObservationsHoldThreeValues)
{
    RegularMesh mesh;
    EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.getAllObservations(); },
                                      " The Regular Mesh has no observations!"));
    mesh.setAllObservations({vec({1, 2, 3}), vec({4, 5, 6})});
    EXPECT_TRUE(mesh.areObservationsInRegularMesh());
    EXPECT_EQ(mesh.getAllObservations().size(), 2u);
    mesh.setAllObservations(mesh.getAllObservations());  // its own list
    ASSERT_EQ(mesh.getAllObservations().size(), 2u);
    EXPECT_EQ(mesh.getAllObservations()[1][2], 6.0);
    EXPECT_TRUE(raises<WarpMeshError>(
        [&] { mesh.setAllObservations({vec({1, 2, 3}), vec({1, 2}), vec({1, 2, 3})}); },
        "Size obs must be 3!"));
    // Good ones before the bad one are in; from it on the list holds empty
    // vectors; the flag stays as it was.
    const std::vector<Vector>& obs = mesh.getAllObservations();
    ASSERT_EQ(obs.size(), 3u);
    EXPECT_EQ(obs[0].size(), 3u);
    EXPECT_EQ(obs[1].size(), 0u);
    EXPECT_EQ(obs[2].size(), 0u);
}

// Sample standard deviation of the residuals of a node's observations.
TEST(RegularMeshTest, NodeStandardDeviation)
{
    RegularMesh mesh;
    freshMesh(mesh);
    mesh.setAllObservations({vec({0, 0, 1.0}), vec({0, 0, 2.0}), vec({0, 0, 4.0})});
    EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.getNodeStDeviation(0, 0); },
                                      " Node Residue is not significant!"));
    mesh.setNodeResidual(0, 0, 2.0f, rc::Significant, {0, 1, 2}, false);
    // mean 7/3, squared deviations 16/9 + 1/9 + 25/9 = 42/9, over n - 1 = 2.
    EXPECT_DOUBLE_EQ(mesh.getNodeStDeviation(0, 0), std::sqrt(42.0 / 9.0 / 2.0));
    mesh.setNodeResidual(0, 0, 2.0f, rc::Significant, {2}, false);
    EXPECT_EQ(mesh.getNodeStDeviation(0, 0), 0.0);
    mesh.setNodeResidual(0, 0, 2.0f, rc::Significant, {0, 2}, false);
    EXPECT_DOUBLE_EQ(mesh.getNodeStDeviation(0, 0), std::sqrt(4.5));
    mesh.setNodeResidual(0, 0, 2.0f, rc::Significant, {3}, false);
    EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.getNodeStDeviation(0, 0); },
                                      " Index is not corrrect!"));
}

// Equal meshes: sizes, headers and the nodes' scalar members.
TEST(RegularMeshTest, EqualityComparesSizesHeadersAndNodes)
{
    RegularMesh a, b;
    freshMesh(a);
    freshMesh(b);
    EXPECT_EQ(a == b, 1);
    b.setAllObservations({vec({1, 2, 3})});
    b.setNodeResidual(0, 0, 0.0f, rc::NoSignificant, {0}, false);
    EXPECT_EQ(a == b, 1);
    b.setNodeResidual(0, 0, 0.5f, rc::NoSignificant, {0}, false);
    EXPECT_EQ(a == b, 0);
    RegularMesh c;
    freshMesh(c);
    rc::HeaderSerializerMesh header;
    header._nCamHighGUID = 1;
    c.setHeaderSerializer(header);
    EXPECT_EQ(a == c, 0);
    rc::HeaderSerializerMesh out;
    c.getHeaderSerializer(out);
    EXPECT_TRUE(out == header);
    RegularMesh d;
    d.initializeRegularMesh(480, 640, 4, 3);
    EXPECT_EQ(a == d, 0);
}

TEST(RegularMeshTest, DebugTable)
{
    testsupport::TempDir dir;
    RegularMesh mesh;
    freshMesh(mesh);
    mesh.setAllObservations({vec({1.5, 2, 0.25}), vec({3, 4, 0.75}), vec({5, 6, 9})});
    mesh.setNodeResidual(0, 1, 0.5f, rc::Significant, {0, 1}, false);
    mesh.setNodeResidual(1, 0, 0.5f, rc::NoSignificant, {2}, false);
    mesh.setNodeResidual(1, 1, 0.5f, rc::InfThreshold, {}, false);
    mesh.setNodeResidual(1, 2, 0.5f, static_cast<rc::ResidualFlag>(5), {}, false);
    mesh.setNodeResidual(2, 2, 0.5f, rc::Significant, {}, false);
    const std::string file = dir / "table.rmc";
    mesh.logRegularMesh(file);
    const std::vector<std::string> expected = {
        "i;j;u;v;State Residue;Nb.obs;Residue;St. Deviation;u Obs;v Obs;r Obs;",
        "0;0;0;0;NoSignificant;0;0;0;",
        "0;1;320;0;Significant;2;0.5;0.353553;1.5;2;0.25;3;4;0.75;",
        "0;2;640;0;NoSignificant;0;0;0;",
        "1;0;0;240;NoSignificant;1;0;0;5;6;9;",
        "1;1;320;240;InfThreshold;0;0;0;",
        "1;2;640;240;NoValid;0;0;0;",
        "2;0;0;480;NoSignificant;0;0;0;",
        "2;1;320;480;NoSignificant;0;0;0;",
        "2;2;640;480;Significant;0;0.5;0;",
    };
    EXPECT_EQ(lines(testsupport::readFile(file)), expected);
    EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.logRegularMesh(dir / "no/such/dir"); },
                                      "Cant open file for write : " + (dir / "no/such/dir")));
}

TEST(RegularMeshTest, NodeTrace)
{
    testsupport::LogCapture log("WarpMesh");
    Node node;
    node._u = 1.5f;
    node._v = 2.0f;
    node._r = -0.25f;
    node._resStatus = rc::Significant;
    node._vIndexObs = {4, 7};
    rc::logNode(node);
    const std::vector<std::string> expected = {
        "Starting Node log...",
        "u;v;Res;Etat residue;Nb.obs;u Obs;v Obs;r Obs;\n\n1.5;2;-0.25;1;2;4;7;",
        "End Node log..."};
    EXPECT_EQ(log.messages(0), expected);
}
