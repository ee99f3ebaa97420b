#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/scoped_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "correction/residual_mesh/HeaderSerializerMesh.h"
#include "correction/residual_mesh/Node.h"
#include "library/processing/math/Vector.h"

namespace rc {

// Correction of one image axis of one camera, in pixels, sampled on a regular
// grid of nodes laid over the whole image: node (row i, column j), linear
// index j + i * nbCol, lies at (j * stepU, i * stepV), so the first node is at
// (0, 0) and the last at (wImage, hImage). A cell is named by its lower node.
// Observations (u, v, residual), used while a mesh is made, are not stored in
// files. Every failure is a WarpMeshError.
//
// States: empty -> sized (setRegularMeshParams, initializeRegularMesh, load)
// -> nodes ready (initializeRegularMesh, setNodeList, load; the node list then
// holds nbRow * nbCol nodes) -> observations present (setAllObservations).
//
// Readers (the const queries) may run on several threads at once while no
// thread changes the mesh.
class RegularMesh {
public:
    RegularMesh();
    ~RegularMesh();
    RegularMesh(const RegularMesh&) = delete;
    RegularMesh& operator=(const RegularMesh&) = delete;

    // Checks and stores height, width, columns (>= 3) and rows (>= 3) in that
    // order; a failed check leaves the values stored before it. Creates no
    // nodes (nodes of another count are no longer ready).
    void setRegularMeshParams(std::uint32_t hImage, std::uint32_t wImage, std::uint32_t nbCol,
                              std::uint32_t nbRow);
    // The same, then nbCol * nbRow nodes at their grid positions, forward
    // state NoSignificant and no forward indices (other members kept).
    void initializeRegularMesh(std::uint32_t hImage, std::uint32_t wImage, std::uint32_t nbCol,
                               std::uint32_t nbRow);

    std::uint32_t getWImage() const { return _wImage; }
    std::uint32_t getHImage() const { return _hImage; }
    std::uint32_t getNbCol() const { return _nbCol; }
    std::uint32_t getNbRow() const { return _nbRow; }
    // wImage / (nbCol - 1) and hImage / (nbRow - 1), pixels.
    float getStepU() const;
    float getStepV() const;

    bool isRegularMeshInitialized() const { return _bMeshInitOk && _bNodeInitOk; }
    bool areObservationsInRegularMesh() const { return _bObsInitOk; }

    // Nodes assigned from the given ones (scalar members, no index lists). The
    // list must hold nbRow * nbCol nodes; otherwise nothing changes.
    void setNodeList(const std::vector<Node>& nodes);
    // Copies of all nodes with their index lists.
    void getNodeList(std::vector<Node>& out) const;

    // Forward fields (residual, state, indices), or the inverse ones.
    void setNodeResidual(unsigned int row, unsigned int col, float residual, ResidualFlag flag,
                         const std::vector<std::uint32_t>& indices, bool inverse);
    // The residual of a Significant node.
    double getNodeResidual(unsigned int row, unsigned int col) const;
    double getNodeInvResidual(unsigned int row, unsigned int col) const;
    // 1 for Significant, 0 for any other state.
    int isNodeResidualSignificant(unsigned int row, unsigned int col) const;
    int isNodeInvResidualSignificant(unsigned int row, unsigned int col) const;
    // A node's non-empty index list.
    const std::vector<std::uint32_t>& getNodeIndexObs(unsigned int row, unsigned int col) const;
    const std::vector<std::uint32_t>& getNodeIndexObsInv(unsigned int row,
                                                         unsigned int col) const;
    // Sample standard deviation of the residuals of a Significant node's
    // observations (divided by n - 1, by 1 for a single one; 0 for none).
    double getNodeStDeviation(unsigned int row, unsigned int col) const;

    // Column (row) of the cell holding u (v), clamped to the first and last
    // node: 0 before the first node, nbCol - 1 (nbRow - 1) beyond the last.
    unsigned int getMaxInfU(double u) const;
    unsigned int getMaxInfV(double v) const;
    // Whether the four corners of the cell holding (u, v) are significant;
    // a cell in the last row or column fails with the index error.
    bool areAllResidualsValid(double u, double v) const;
    bool areAllInvResidualsValid(double u, double v) const;

    // Each observation must hold 3 values (u, v, residual).
    void setAllObservations(const std::vector<Vector>& obs);
    const std::vector<Vector>& getAllObservations() const;

    void setHeaderSerializer(const HeaderSerializerMesh& header);
    void getHeaderSerializer(HeaderSerializerMesh& out) const;

    // 1 when sizes, headers and nodes (scalar members) are equal, else 0;
    // flags and observations are not compared.
    int operator==(const RegularMesh& other) const;

    // Boost binary archive holding the mesh; the file is replaced only once
    // it is complete.
    void save(const boost::filesystem::path& file) const;
    // Reads a file written by save; on any error the mesh is unchanged.
    void load(const boost::filesystem::path& file);
    // Debug table of the nodes and their observations (text, ";" separated).
    void logRegularMesh(const std::string& fileName) const;

    // Fills the inverse fields of every node from the inverted observations
    // (see IDWMeshCreator); the observations become the inverted ones.
    void inverse(unsigned int nbObsThreshold, double ransacRmsThreshold);

    // Archive body (class version 2): "_pHeaderSerializer", "isMeshInitOk",
    // the sizes when set, "isNodeInitOk", "_vNodes" when set. Instantiated
    // for the boost binary and XML archives (RegularMeshArchive.h).
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

private:
    friend void loadMeshPair(RegularMesh&, const boost::filesystem::path&, RegularMesh&,
                             const boost::filesystem::path&);

    void checkAndStoreParams(std::uint32_t hImage, std::uint32_t wImage, std::uint32_t nbCol,
                             std::uint32_t nbRow);
    void checkInit() const;
    std::size_t nodeIndex(unsigned int row, unsigned int col) const;
    const Node& nodeAt(unsigned int row, unsigned int col) const;
    Node& nodeAt(unsigned int row, unsigned int col);
    bool cornersValid(double u, double v, bool inverse) const;
    // What a file holds, copied between meshes: flags of sizes and nodes,
    // sizes, nodes, header. Observations stay.
    void copyStoredStateTo(RegularMesh& target) const;
    void takeStoredState(RegularMesh& source);
    void readFile(const boost::filesystem::path& file);

    unsigned int _bMeshInitOk : 1;
    unsigned int _bNodeInitOk : 1;
    unsigned int _bObsInitOk : 1;
    std::uint32_t _wImage = 0;
    std::uint32_t _hImage = 0;
    std::uint32_t _nbCol = 0;
    std::uint32_t _nbRow = 0;
    std::vector<Node> _vNodes;
    std::vector<Vector> _vObservations;
    boost::scoped_ptr<HeaderSerializerMesh> _pHeaderSerializer;
};

// Loads fileU into meshU and fileV into meshV; when either fails, neither
// mesh changes.
void loadMeshPair(RegularMesh& meshU, const boost::filesystem::path& fileU, RegularMesh& meshV,
                  const boost::filesystem::path& fileV);

// Debug table of mesh into "./logRegularMesh.rmc".
void logRegularMesh(const RegularMesh& mesh);
// Traces one node on the "WarpMesh" logger at trace level.
void logNode(const Node& node);

}  // namespace rc
