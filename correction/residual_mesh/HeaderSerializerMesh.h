#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <cstdint>

namespace boost {
namespace serialization {
class access;
}
}  // namespace boost

namespace rc {

// Image axis whose coordinate a mesh corrects.
enum MeshDirection : std::uint32_t {
    UMeshDirection = 0,
    VMeshDirection = 1,
    UnsetMeshDirection = 2,
};

// Identity of a mesh: the camera it belongs to (64-bit identifier in two
// words), its creation time and its axis. Written by the tool that makes the
// mesh; this library only copies, saves and loads it.
class HeaderSerializerMesh {
public:
    // Camera 0, created 1900-01-01 00:00:00, direction unset.
    HeaderSerializerMesh();
    HeaderSerializerMesh(const HeaderSerializerMesh& other);
    HeaderSerializerMesh& operator=(const HeaderSerializerMesh& other);
    ~HeaderSerializerMesh();

    bool operator==(const HeaderSerializerMesh& other) const;

    std::uint32_t _nCamLowGUID = 0;
    std::uint32_t _nCamHighGUID = 0;
    boost::posix_time::ptime _timeCreation;
    MeshDirection _meshDirection = UnsetMeshDirection;

private:
    friend class boost::serialization::access;
    // "_nCamLowGUID", "_nCamHighGUID", "_timeCreation" (ISO text),
    // "_meshDirection"; versions 0 and 1 start with a dropped "nPhyAdd".
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

}  // namespace rc
