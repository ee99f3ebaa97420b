#pragma once

#include <cstdint>
#include <vector>

#include "correction/residual_mesh/RegularMeshCreator.h"

namespace rc {

// Node residuals as inverse-distance weighted means of the observations near
// each node, made robust by RANSAC (one observation per sample; inliers lie
// within the RANSAC threshold of a sample's estimate). Neighbourhood: the up
// to four cells touching the node, or (useCircNeighborhood) the smallest
// circle, radius a multiple of 5 pixels, holding at least the threshold's
// number of observations (all of them, when there are fewer).
class IDWMeshCreator final : public RegularMeshCreator {
public:
    IDWMeshCreator();
    IDWMeshCreator(const IDWMeshCreator& other);
    IDWMeshCreator& operator=(const IDWMeshCreator& other);
    ~IDWMeshCreator();

    // Exponent of the inverse distance in the weights (0.001 by default).
    void setBlurrFactor(double factor);
    // Outlier threshold of the RANSAC fit, pixels, >= 0 (0.1 by default).
    void setRansacRmsThreshold(double threshold);
    // The nodes of the middle columns draw on cells of their own side only.
    void setMidleProcessingDifferent(bool on);
    bool isMidleProcessingDifferent() const { return _bMidleProcessingDifferent; }
    // Fills write the inverse node fields instead of the forward ones.
    void setInverseParamsAvaible(bool on);
    bool areInverseParamsAvaible() const { return _bInverseParamsAvaible; }
    void useCircNeighborhood(bool on);
    bool isCircNeighborhoodUse() const { return _bCircNeighborhoodUse; }

    // Estimates every node of a sized mesh with nodes, row by row; the mesh
    // receives a copy of the observations, which the node index lists index.
    void fillMesh(RegularMesh& mesh) override;
    // Turns each observation (u, v, r) into (u + r, v + r, -r) for good, then
    // fills the mesh from them.
    void fillInverseMesh(RegularMesh& mesh) override;

private:
    // Cells drawn on by node (row, col), in gathering order.
    void computeNodeIndexBuckets(std::uint32_t row, std::uint32_t col, std::uint32_t nbCol,
                                 std::uint32_t nbRow, std::vector<std::uint32_t>& out) const;
    bool isObservationInCircNeighborhood(double nodeU, double nodeV, double u, double v,
                                         double radius) const;
    void gatherCircle(double nodeU, double nodeV, std::vector<std::uint32_t>& indices) const;

    double _dBlurrFactor = 0.001;
    double _dRansacRmsThreshold = 0.1;
    bool _bMidleProcessingDifferent = false;
    bool _bInverseParamsAvaible = false;
    bool _bCircNeighborhoodUse = false;
};

}  // namespace rc
