#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/processing/math/Vector.h"

namespace rc {

class RegularMesh;

// Makes residual meshes from observations (u, v in pixels, residual in pixels
// along the mesh's axis). Copyable.
class RegularMeshCreator {
public:
    RegularMeshCreator();
    RegularMeshCreator(const RegularMeshCreator& other);
    RegularMeshCreator& operator=(const RegularMeshCreator& other);

    void addObservation(double u, double v, double residual);
    // Fewest observations from which a node is estimated (10 by default).
    void setNbObsThreshold(std::uint32_t threshold);
    std::uint32_t getNbObsThreshold() const { return _nNbObsThreshold; }

    virtual void fillMesh(RegularMesh& mesh) = 0;
    virtual void fillInverseMesh(RegularMesh& mesh) = 0;

    // The buckets as text: "i;j;Nb. obs;u;v;Residue;", then one line per
    // bucket (row, column, count, then u;v;residual; per observation). Quiet
    // when the file cannot be opened.
    void logRegularMeshCreator(const std::string& fileName, std::uint32_t nbCol) const;

protected:
    // Not deleted through the base.
    ~RegularMeshCreator();

    // One bucket per cell of the mesh (index col + row * nbCol) holding the
    // indices of the observations in that cell, in observation order;
    // observations off the grid go to the nearest border cell.
    void createBucketsObs(const RegularMesh& mesh);

    std::uint32_t _nNbObsThreshold = 10;
    std::vector<Vector> _vObservations;
    std::vector<std::vector<std::uint32_t>> _vBucketsObs;
};

}  // namespace rc
