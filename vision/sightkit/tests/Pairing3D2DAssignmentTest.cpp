#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "vision/sightkit/Pairing3D2D.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::vec;

namespace {

constexpr unsigned kPairing3D2DAssignmentTestNone = vis::Pairing3D2D::kNoIndex;

// fu = fv = 1000, uc = vc = 500, no distortion; with the identity pose the
// point (u - 500, v - 500, 1000) projects to (u, v).
Vector camera()
{
    return vec({1000, 1000, 500, 500, 0, 0, 0, 0, 0, 0});
}

Vector pointAt(double u, double v)
{
    return vec({u - 500, v - 500, 1000});
}

// Best partial assignment of in-gate pairs by brute force: the most pairs,
// then the least total cost.
struct Best {
    unsigned count = 0;
    double cost = 0.0;
};

void search(const std::vector<std::vector<double>>& d, double gate, unsigned row,
            std::vector<bool>& used, unsigned count, double cost, Best& best)
{
    if (row == d.size()) {
        if (count > best.count || (count == best.count && cost < best.cost)) best = {count, cost};
        return;
    }
    search(d, gate, row + 1, used, count, cost, best);  // row left out
    for (unsigned j = 0; j < d[row].size(); ++j)
        if (!used[j] && d[row][j] < gate) {
            used[j] = true;
            search(d, gate, row + 1, used, count + 1, cost + d[row][j], best);
            used[j] = false;
        }
}

}  // namespace

// Every full assignment must hold an out-of-gate pair: point 0 (at u = 524)
// is within the gate of observation 1 only (9 px), and point 1 sits exactly
// on observation 1. The pair of cost 0 must win.
TEST(Pairing3D2DAssignment, OutOfGatePairsDoNotSwallowTheInGateCosts)
{
    vis::Pairing3D2D pairing;
    pairing.setProjParams(MatrixTH(), camera());
    pairing.setGateSize(10.0);
    pairing.addPoint3D(vec({24, 0, 1000}));
    pairing.addPoint3D(vec({15, 0, 1000}));
    for (double u : {501.0, 515.0, 535.0}) pairing.addObs2D(vec({u, 500}));
    pairing.computeAssignment();
    EXPECT_EQ(kPairing3D2DAssignmentTestNone, pairing.getObsIdx(0));
    EXPECT_EQ(1u, pairing.getObsIdx(1));
    EXPECT_EQ(1u, pairing.getPoint3DIdx(1));
    EXPECT_EQ(kPairing3D2DAssignmentTestNone, pairing.getPoint3DIdx(0));
    EXPECT_EQ(kPairing3D2DAssignmentTestNone, pairing.getPoint3DIdx(2));

    // A gate widened after the assignment does not report a pair that was
    // beyond the gate when the costs were built (point 0 got observation 0
    // or 2, 23 or 11 px away).
    pairing.setGateSize(1000.0);
    EXPECT_EQ(kPairing3D2DAssignmentTestNone, pairing.getObsIdx(0));
    EXPECT_EQ(1u, pairing.getObsIdx(1));
}

// Random crowded scenes against the brute-force optimum: the reported pairs
// are as many as possible within the gate, and of least total cost.
TEST(Pairing3D2DAssignment, ReportedPairsAreTheBestInGateAssignment)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(480.0, 540.0);
    std::uniform_int_distribution<unsigned> size(1, 5);
    const double gate = 10.0;
    unsigned wrong = 0;
    for (int scene = 0; scene < 400; ++scene) {
        const unsigned n = size(rng), m = size(rng);
        std::vector<std::vector<double>> uvPoint(n), uvObs(m);
        for (auto& p : uvPoint) p = {pos(rng), pos(rng)};
        for (auto& o : uvObs) o = {pos(rng), pos(rng)};

        vis::Pairing3D2D pairing;
        pairing.setProjParams(MatrixTH(), camera());
        pairing.setGateSize(gate);
        for (const auto& p : uvPoint) pairing.addPoint3D(pointAt(p[0], p[1]));
        for (const auto& o : uvObs) pairing.addObs2D(vec({o[0], o[1]}));
        pairing.computeAssignment();

        std::vector<std::vector<double>> d(n, std::vector<double>(m));
        for (unsigned i = 0; i < n; ++i)
            for (unsigned j = 0; j < m; ++j)
                d[i][j] = std::hypot(uvPoint[i][0] - uvObs[j][0], uvPoint[i][1] - uvObs[j][1]);
        Best best;
        std::vector<bool> used(m, false);
        search(d, gate, 0, used, 0, 0.0, best);

        unsigned count = 0;
        double cost = 0.0;
        for (unsigned i = 0; i < n; ++i) {
            const unsigned j = pairing.getObsIdx(i);
            if (j == kPairing3D2DAssignmentTestNone) continue;
            ASSERT_LT(j, m);
            EXPECT_LT(d[i][j], gate) << "scene " << scene;
            EXPECT_EQ(i, pairing.getPoint3DIdx(j)) << "scene " << scene;
            ++count;
            cost += d[i][j];
        }
        if (count != best.count || std::fabs(cost - best.cost) > 1e-9) ++wrong;
    }
    EXPECT_EQ(0u, wrong) << "of 400 scenes";
}
