/*
 * Keeps a grid of correction nodes in one row-major list, beside the observations that the nodes
 * refer to by index, and answers cell, residual and statistics queries on them. Three flags govern
 * the calls: sizes stored, nodes ready, observations present. Nodes need the sizes first, while
 * observations can be set at any time; a query made before its flags are set throws through
 * WARPMESH_THROW. Row and column become a list position in nodeIndex, after bounds checks.
 * Inversion is handed to IDWMeshCreator, which gets the observations and then this mesh to fill.
 */
#include "correction/residual_mesh/RegularMesh.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "correction/residual_mesh/IDWMeshCreator.h"
#include "correction/residual_mesh/WarpMeshError.h"

namespace rc {

namespace {

const char* const kNotInit = "Initialisation Mesh not done";
const char* const kNotInitNorObs =
    "Initialisation Mesh not done and Initialisation observations not done";

// Any value outside the first three enumerators, for example 7, also reads as NoValid, so the
// table writer gets a word for whatever a node holds.
const char* stateWord(ResidualFlag flag)
{
    switch (flag) {
        case NoSignificant:
            return "NoSignificant";
        case Significant:
            return "Significant";
        case InfThreshold:
            return "InfThreshold";
        default:
            return "NoValid";
    }
}

// Cell index of a coordinate: 0 before the first node, last beyond the last
// node, else the truncated quotient (kept within the grid for node positions
// other than the regular ones, and for NaN).
unsigned int cellIndex(double x, float first, float last, float step, std::uint32_t count)
{
    // Needs count >= 1, or the unsigned subtraction wraps; the size checks guarantee at least 3.
    const unsigned int lastIndex = count - 1;
    if (x < first) return 0;
    if (x > last) return lastIndex;
    // With 11 columns over 1000 pixels the step is 100, so x = 250 gives 2.5 and cell 2. x = 1000
    // is not beyond the last node, gives 10 and is caught by the upper bound below.
    const double q = std::trunc(x / static_cast<double>(step));
    // The negated test is true for NaN, which slips through the comparisons above. Both bounds
    // must come before the cast, since converting a double outside the unsigned range is
    // undefined.
    if (!(q >= 0.0)) return 0;
    if (q >= static_cast<double>(lastIndex)) return lastIndex;
    return static_cast<unsigned int>(q);
}

}  // namespace

Node::Node() = default;

Node::Node(const Node& other) = default;

// The target keeps its own _vIndexObs and _vIndexObsInv, so assigning over a used node leaves its
// old lists in place. Containers that assign over existing elements behave the same way, which
// matters in setNodeList and getNodeList.
Node& Node::operator=(const Node& other)
{
    _u = other._u;
    _v = other._v;
    _r = other._r;
    _rInv = other._rInv;
    _resStatus = other._resStatus;
    _invResStatus = other._invResStatus;
    return *this;
}

Node::~Node() = default;

// Exact float comparison without tolerance: a node with a NaN member differs even from its own
// copy, while 0.0 and -0.0 count as equal.
bool Node::operator==(const Node& other) const
{
    return _u == other._u && _v == other._v && _r == other._r && _rInv == other._rInv &&
           _resStatus == other._resStatus && _invResStatus == other._invResStatus;
}

// Starts from a fixed valid time instead of boost's not_a_date_time, so two default-built headers
// agree on their creation time.
HeaderSerializerMesh::HeaderSerializerMesh()
    : _timeCreation(boost::gregorian::date(1900, 1, 1), boost::posix_time::time_duration(0, 0, 0))
{
}

HeaderSerializerMesh::HeaderSerializerMesh(const HeaderSerializerMesh& other) = default;

HeaderSerializerMesh& HeaderSerializerMesh::operator=(const HeaderSerializerMesh& other) = default;

HeaderSerializerMesh::~HeaderSerializerMesh() = default;

bool HeaderSerializerMesh::operator==(const HeaderSerializerMesh& other) const
{
    return _nCamLowGUID == other._nCamLowGUID && _nCamHighGUID == other._nCamHighGUID &&
           _timeCreation == other._timeCreation && _meshDirection == other._meshDirection;
}

// The flags are bit-fields set here, as they have no initialisers in the class. The header object
// is created at once because the accessors and operator== dereference the pointer without a test.
RegularMesh::RegularMesh()
    : _bMeshInitOk(0), _bNodeInitOk(0), _bObsInitOk(0), _pHeaderSerializer(new HeaderSerializerMesh)
{
}

RegularMesh::~RegularMesh()
{
    _bMeshInitOk = 0;
    _bNodeInitOk = 0;
    _bObsInitOk = 0;
}

// Each value is stored right after its own check, so a throw can leave new and old sizes mixed.
// That is why the node count is compared with the grid on both the failing and the normal path.
void RegularMesh::checkAndStoreParams(std::uint32_t hImage, std::uint32_t wImage,
                                      std::uint32_t nbCol, std::uint32_t nbRow)
{
    try {
        if (hImage == 0) WARPMESH_THROW(" Image height is 0!");
        _hImage = hImage;
        if (wImage == 0) WARPMESH_THROW(" Image width is 0!");
        _wImage = wImage;
        if (nbCol < 3) WARPMESH_THROW(" NbCol must be >2!");
        _nbCol = nbCol;
        if (nbRow < 3) WARPMESH_THROW(" NbRow must be >2!");
        _nbRow = nbRow;
    } catch (...) {
        // Nodes of another grid are not ready for this one.
        if (_vNodes.size() != static_cast<std::uint64_t>(_nbRow) * _nbCol) _bNodeInitOk = 0;
        throw;
    }
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and match an empty
    // node list.
    if (_vNodes.size() != static_cast<std::uint64_t>(_nbRow) * _nbCol) _bNodeInitOk = 0;
}

void RegularMesh::setRegularMeshParams(std::uint32_t hImage, std::uint32_t wImage,
                                       std::uint32_t nbCol, std::uint32_t nbRow)
{
    checkAndStoreParams(hImage, wImage, nbCol, nbRow);
    _bMeshInitOk = 1;
}

void RegularMesh::initializeRegularMesh(std::uint32_t hImage, std::uint32_t wImage,
                                        std::uint32_t nbCol, std::uint32_t nbRow)
{
    checkAndStoreParams(hImage, wImage, nbCol, nbRow);
    _bMeshInitOk = 1;
    // Nodes already in the list survive the resize with their old contents, so the loop resets the
    // forward state and indices explicitly.
    _vNodes.resize(static_cast<std::size_t>(_nbCol) * _nbRow);
    const float stepU = getStepU();
    const float stepV = getStepV();
    for (std::uint32_t i = 0; i < _nbRow; ++i)
        for (std::uint32_t j = 0; j < _nbCol; ++j) {
            // Row-major position: with 5 columns, row 2 and column 3 give 3 + 2 * 5 = 13. Node
            // coordinates are multiplied from the index, not summed step by step, so rounding
            // errors do not build up across the grid.
            Node& node = _vNodes[j + static_cast<std::size_t>(i) * _nbCol];
            node._u = static_cast<float>(j) * stepU;
            node._v = static_cast<float>(i) * stepV;
            node._resStatus = NoSignificant;
            node._vIndexObs.clear();
        }
    // Set only after the whole grid has been written, because readers take this flag as proof that
    // the list fits the sizes.
    _bNodeInitOk = 1;
}

// Divides in double and rounds once to float. N columns span N - 1 cells: 1000 pixels and 11
// columns give 100. The minimum of 3 columns keeps the divisor at 2 or more.
float RegularMesh::getStepU() const
{
    return static_cast<float>(static_cast<double>(_wImage) / (static_cast<double>(_nbCol) - 1.0));
}

float RegularMesh::getStepV() const
{
    return static_cast<float>(static_cast<double>(_hImage) / (static_cast<double>(_nbRow) - 1.0));
}

// Requires both sizes and nodes. Callers rely on it before they touch the first and last node of
// the list.
void RegularMesh::checkInit() const
{
    if (!isRegularMeshInitialized()) WARPMESH_THROW(kNotInit);
}

std::size_t RegularMesh::nodeIndex(unsigned int row, unsigned int col) const
{
    // Row and column are tested separately because a column that is too large could still give a
    // position inside the list: with 5 columns, (0, 5) would land on node (1, 0).
    if (row >= _nbRow) WARPMESH_THROW(" Index Row is not corrrect!");
    if (col >= _nbCol) WARPMESH_THROW(" Index Col is not corrrect!");
    const std::size_t index = col + static_cast<std::size_t>(row) * _nbCol;
    // Still needed after the two grid checks: setRegularMeshParams stores sizes without creating
    // nodes, so the list can be shorter than the grid.
    if (index >= _vNodes.size()) WARPMESH_THROW(" Index is not corrrect!");
    return index;
}

const Node& RegularMesh::nodeAt(unsigned int row, unsigned int col) const
{
    return _vNodes[nodeIndex(row, col)];
}

Node& RegularMesh::nodeAt(unsigned int row, unsigned int col)
{
    return _vNodes[nodeIndex(row, col)];
}

void RegularMesh::setNodeList(const std::vector<Node>& nodes)
{
    if (nodes.size() != static_cast<std::uint64_t>(_nbRow) * _nbCol)
        WARPMESH_THROW(" Node list size is not nbCol x nbRow!");
    // Assigning into freshly built nodes leaves their index lists empty, since Node's assignment
    // skips them. The swap comes last, so an exception while copying leaves the mesh as it was.
    // References to index lists obtained earlier do not survive the call.
    std::vector<Node> fresh(nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) fresh[k] = nodes[k];
    _vNodes.swap(fresh);
    _bNodeInitOk = 1;
}

void RegularMesh::getNodeList(std::vector<Node>& out) const
{
    if (!_bNodeInitOk) WARPMESH_THROW(" Mesh Nodes are not initialized!");
    // Clearing first makes the insert copy-construct each node, which brings the index lists
    // along. A plain vector assignment could reuse elements already in out and keep their old
    // lists.
    out.clear();
    out.insert(out.end(), _vNodes.begin(), _vNodes.end());
}

// Touches one direction only, so forward and inverse results of a node can be filled
// independently. The indices are stored unchecked; getNodeStDeviation and logRegularMesh test them
// against the observations when they use them.
void RegularMesh::setNodeResidual(unsigned int row, unsigned int col, float residual,
                                  ResidualFlag flag, const std::vector<std::uint32_t>& indices,
                                  bool inverse)
{
    checkInit();
    Node& node = nodeAt(row, col);
    if (inverse) {
        node._rInv = residual;
        node._invResStatus = flag;
        node._vIndexObsInv = indices;
    } else {
        node._r = residual;
        node._resStatus = flag;
        node._vIndexObs = indices;
    }
}

// Throws for a node that is not Significant instead of returning its stored number, so callers
// that want to avoid the exception ask isNodeResidualSignificant first.
double RegularMesh::getNodeResidual(unsigned int row, unsigned int col) const
{
    checkInit();
    const Node& node = nodeAt(row, col);
    if (node._resStatus != Significant) WARPMESH_THROW("Node Residue is not significant!");
    return node._r;
}

double RegularMesh::getNodeInvResidual(unsigned int row, unsigned int col) const
{
    checkInit();
    const Node& node = nodeAt(row, col);
    if (node._invResStatus != Significant) WARPMESH_THROW("Node Residue is not significant!");
    return node._rInv;
}

int RegularMesh::isNodeResidualSignificant(unsigned int row, unsigned int col) const
{
    checkInit();
    return nodeAt(row, col)._resStatus == Significant ? 1 : 0;
}

int RegularMesh::isNodeInvResidualSignificant(unsigned int row, unsigned int col) const
{
    checkInit();
    return nodeAt(row, col)._invResStatus == Significant ? 1 : 0;
}

const std::vector<std::uint32_t>& RegularMesh::getNodeIndexObs(unsigned int row,
                                                               unsigned int col) const
{
    // Tests the size flag alone; if the nodes do not exist yet, the list check in nodeIndex throws
    // instead.
    if (!_bMeshInitOk) WARPMESH_THROW(kNotInit);
    const Node& node = nodeAt(row, col);
    if (node._vIndexObs.empty()) WARPMESH_THROW(" This Node has any Observations!");
    return node._vIndexObs;
}

const std::vector<std::uint32_t>& RegularMesh::getNodeIndexObsInv(unsigned int row,
                                                                  unsigned int col) const
{
    if (!_bMeshInitOk) WARPMESH_THROW(kNotInit);
    const Node& node = nodeAt(row, col);
    if (node._vIndexObsInv.empty()) WARPMESH_THROW(" This Node has any Observations!");
    return node._vIndexObsInv;
}

double RegularMesh::getNodeStDeviation(unsigned int row, unsigned int col) const
{
    if (!isRegularMeshInitialized() || !_bObsInitOk) WARPMESH_THROW(kNotInitNorObs);
    const Node& node = nodeAt(row, col);
    if (node._resStatus != Significant) WARPMESH_THROW(" Node Residue is not significant!");
    const std::vector<std::uint32_t>& indices = node._vIndexObs;
    if (indices.empty()) return 0.0;
    // Replacing the observations does not touch the nodes' index lists, so an index may point past
    // the current list. All are checked before the first read.
    for (std::uint32_t k : indices)
        if (k >= _vObservations.size()) WARPMESH_THROW(" Index is not corrrect!");
    double mean = 0.0;
    for (std::uint32_t k : indices) mean += _vObservations[k][2];
    mean /= static_cast<double>(indices.size());
    double sum = 0.0;
    for (std::uint32_t k : indices) {
        const double d = _vObservations[k][2] - mean;
        sum += d * d;
    }
    const double n = static_cast<double>(indices.size());
    // Residuals 1, 2 and 3 have mean 2 and squared deviations summing to 2; divided by n - 1 = 2,
    // the result is 1. A single observation divides by 1, avoiding 0 / 0, and gives 0.
    return std::sqrt(sum / (indices.size() >= 2 ? n - 1.0 : n));
}

unsigned int RegularMesh::getMaxInfU(double u) const
{
    checkInit();
    // In row-major order the first and last list entries are opposite grid corners, so they supply
    // the limits for columns here and for rows in getMaxInfV.
    return cellIndex(u, _vNodes.front()._u, _vNodes.back()._u, getStepU(), _nbCol);
}

unsigned int RegularMesh::getMaxInfV(double v) const
{
    checkInit();
    return cellIndex(v, _vNodes.front()._v, _vNodes.back()._v, getStepV(), _nbRow);
}

// Checks the corners in the order upper row, then lower row, and stops at the first that is not
// significant. In the last row or column the next index is outside the grid, so nodeIndex throws
// if the loop gets that far.
bool RegularMesh::cornersValid(double u, double v, bool inverse) const
{
    const unsigned int row = getMaxInfV(v);
    const unsigned int col = getMaxInfU(u);
    const unsigned int rows[4] = {row, row, row + 1, row + 1};
    const unsigned int cols[4] = {col, col + 1, col, col + 1};
    for (int k = 0; k < 4; ++k) {
        const int significant = inverse ? isNodeInvResidualSignificant(rows[k], cols[k])
                                        : isNodeResidualSignificant(rows[k], cols[k]);
        if (!significant) return false;
    }
    return true;
}

bool RegularMesh::areAllResidualsValid(double u, double v) const
{
    return cornersValid(u, v, false);
}

bool RegularMesh::areAllInvResidualsValid(double u, double v) const
{
    return cornersValid(u, v, true);
}

void RegularMesh::setAllObservations(const std::vector<Vector>& obs)
{
    // getAllObservations returns a reference to this very list, and clearing it would empty the
    // input too. The copy has another address, so the nested call takes the normal path.
    if (&obs == &_vObservations) {
        const std::vector<Vector> own(obs);
        setAllObservations(own);
        return;
    }
    _vObservations.clear();
    _vObservations.resize(obs.size());
    for (std::size_t k = 0; k < obs.size(); ++k) {
        if (obs[k].size() != 3) WARPMESH_THROW("Size obs must be 3!");
        _vObservations[k] = obs[k];
    }
    _bObsInitOk = 1;
}

const std::vector<Vector>& RegularMesh::getAllObservations() const
{
    if (!_bObsInitOk) WARPMESH_THROW(" The Regular Mesh has no observations!");
    return _vObservations;
}

void RegularMesh::setHeaderSerializer(const HeaderSerializerMesh& header)
{
    *_pHeaderSerializer = header;
}

void RegularMesh::getHeaderSerializer(HeaderSerializerMesh& out) const
{
    out = *_pHeaderSerializer;
}

// The cheap comparisons run first, and the node loop relies on the equal list lengths. The header
// takes part, so meshes with identical nodes but different creation times are unequal.
int RegularMesh::operator==(const RegularMesh& other) const
{
    if (_wImage != other._wImage || _hImage != other._hImage || _nbCol != other._nbCol ||
        _nbRow != other._nbRow)
        return 0;
    if (!(*_pHeaderSerializer == *other._pHeaderSerializer)) return 0;
    if (_vNodes.size() != other._vNodes.size()) return 0;
    for (std::size_t k = 0; k < _vNodes.size(); ++k)
        if (!(_vNodes[k] == other._vNodes[k])) return 0;
    return 1;
}

void RegularMesh::logRegularMesh(const std::string& fileName) const
{
    checkInit();
    std::ofstream out(fileName, std::ios::out | std::ios::trunc);
    if (!out) WARPMESH_THROW("Cant open file for write : " + fileName);
    for (const char* field : {"i", "j", "u", "v", "State Residue", "Nb.obs", "Residue",
                              "St. Deviation", "u Obs", "v Obs", "r Obs"})
        out << field << ";";
    out << "\n";
    for (std::size_t k = 0; k < _vNodes.size(); ++k) {
        const Node& node = _vNodes[k];
        // Reverses the row-major position: with 5 columns, k = 7 is row 1, column 2.
        const unsigned int row = static_cast<unsigned int>(k / _nbCol);
        const unsigned int col = static_cast<unsigned int>(k % _nbCol);
        const bool significant = node._resStatus == Significant;
        out << row << ";" << col << ";" << node._u << ";" << node._v << ";"
            << stateWord(node._resStatus) << ";" << node._vIndexObs.size() << ";"
            << (significant ? node._r : 0.0f) << ";";
        // The deviation needs the observations to be present, so a significant node with indices
        // makes getNodeStDeviation throw if they are not set. The rows already written then stay
        // in the file.
        if (significant && !node._vIndexObs.empty())
            out << getNodeStDeviation(row, col) << ";";
        else
            out << 0 << ";";
        for (std::uint32_t index : node._vIndexObs) {
            // Nodes that are not significant skip getNodeStDeviation and its index check, so the
            // test is made here as well. Each observation adds three fields, which makes the rows
            // differ in length.
            if (index >= _vObservations.size()) WARPMESH_THROW(" Index is not corrrect!");
            const Vector& obs = _vObservations[index];
            out << obs[0] << ";" << obs[1] << ";" << obs[2] << ";";
        }
        out << "\n";
    }
}

void RegularMesh::inverse(unsigned int nbObsThreshold, double ransacRmsThreshold)
{
    if (!isRegularMeshInitialized() || !_bObsInitOk) WARPMESH_THROW(kNotInitNorObs);
    IDWMeshCreator creator;
    // Observations and thresholds are handed over before fillInverseMesh, which does the work and
    // receives this same mesh as its target.
    for (const Vector& obs : _vObservations) creator.addObservation(obs[0], obs[1], obs[2]);
    creator.setNbObsThreshold(nbObsThreshold);
    creator.setRansacRmsThreshold(ransacRmsThreshold);
    creator.setInverseParamsAvaible(true);
    creator.fillInverseMesh(*this);
}

// The path is relative to the working directory, and each call overwrites the previous table.
void logRegularMesh(const RegularMesh& mesh)
{
    mesh.logRegularMesh("./logRegularMesh.rmc");
}

void logNode(const Node& node)
{
    // Leaves before any text is built, so a call costs little when trace output is off.
    if (!g_warpMeshLogger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL)) return;
    LOG4CPLUS_TRACE(g_warpMeshLogger, "Starting Node log...");
    std::ostringstream text;
    for (const char* field : {"u", "v", "Res", "Etat residue", "Nb.obs", "u Obs", "v Obs", "r Obs"})
        text << field << ";";
    text << "\n\n"
         << node._u << ";" << node._v << ";" << node._r << ";"
         << static_cast<std::uint32_t>(node._resStatus) << ";" << node._vIndexObs.size() << ";";
    for (std::uint32_t index : node._vIndexObs) text << index << ";";
    LOG4CPLUS_TRACE(g_warpMeshLogger, text.str());
    LOG4CPLUS_TRACE(g_warpMeshLogger, "End Node log...");
}

}  // namespace rc
