#pragma once

#include <boost/filesystem/path.hpp>
#include <memory>
#include <string>

#include "library/processing/math/Vector.h"
#include "vision/sightkit/Serializer.h"

namespace rc {
class RegularMesh;
}

namespace ttool {

// A camera as the temperature calibrations see it: identity, light mode,
// camera parameters (10) with their inverse-distortion parameters (5), and
// its U and V residual meshes, shared by every copy of the model.
class CamModel {
public:
    // No mesh objects; parameters sized 10 and 5.
    CamModel();
    // New empty meshes; the inverse parameters fitted to params.
    CamModel(const std::string& sensorId, const std::string& camId, vis::LightMode mode,
             const Vector& params);
    // The same from a camera file of the vision library.
    explicit CamModel(const boost::filesystem::path& cameraFile);
    CamModel(const CamModel& other);
    CamModel& operator=(const CamModel& other);
    ~CamModel();

    const std::string& sensorid() const { return _sSensorId; }
    const std::string& camid() const { return _sCamId; }
    vis::LightMode mode() const { return _mode; }
    const Vector& params() const { return _vParams; }
    const Vector& inv_params() const { return _vInvParams; }
    const std::shared_ptr<rc::RegularMesh>& mesh_u() const { return _pMeshU; }
    const std::shared_ptr<rc::RegularMesh>& mesh_v() const { return _pMeshV; }

    // Loads both mesh files into the held meshes, in place, so that every
    // copy sees them; when either fails, neither changes.
    void load_correction_meshes(const boost::filesystem::path& uFile,
                                const boost::filesystem::path& vFile);

private:
    void init();
    void fitInverse();

    std::string _sSensorId;
    std::string _sCamId;
    vis::LightMode _mode = vis::FirstLightMode;
    Vector _vParams;
    Vector _vInvParams;
    std::shared_ptr<rc::RegularMesh> _pMeshU;
    std::shared_ptr<rc::RegularMesh> _pMeshV;
};

}  // namespace ttool
