#pragma once

#include <cstdint>
#include <vector>

namespace boost {
namespace serialization {
class access;
}
}  // namespace boost

namespace rc {

// State of one node residual. Only Significant counts as usable.
enum ResidualFlag : std::uint32_t {
    NoSignificant = 0,  // too few observations, or the robust fit failed
    Significant = 1,
    InfThreshold = 2,  // never written by this library
    NoValid = 3,       // never written by this library
};

// One node of a residual mesh. Positions and residuals in pixels; the
// residual is the correction along the mesh's axis, the inverse residual the
// correction that undoes it, sampled at corrected positions. The index lists
// point into the observations of the mesh that made the node.
class Node {
public:
    Node();
    // Copies every member.
    Node(const Node& other);
    // Copies the six scalar members; the index lists stay as they were.
    Node& operator=(const Node& other);
    ~Node();

    // The six scalar members, floats by value; index lists ignored.
    bool operator==(const Node& other) const;

    float _u = 0.0f;
    float _v = 0.0f;
    float _r = 0.0f;
    float _rInv = 0.0f;
    ResidualFlag _resStatus = NoSignificant;
    ResidualFlag _invResStatus = NoSignificant;
    std::vector<std::uint32_t> _vIndexObs;
    std::vector<std::uint32_t> _vIndexObsInv;

private:
    friend class boost::serialization::access;
    // "_u", "_v", "_r", "_resStatus", "_rInv", "_invResStatus"; no index lists.
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

}  // namespace rc
