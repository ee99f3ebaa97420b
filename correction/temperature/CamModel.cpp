/*
 * Builds a camera model from given values or from a camera file, and derives the inverse
 * distortion parameters from the camera parameters in both cases. The two residual meshes are held
 * through shared pointers, so the defaulted copy operations share the mesh objects, and loading
 * corrections fills those objects rather than replacing them.
 */
#include "correction/temperature/CamModel.h"

#include <boost/filesystem/operations.hpp>

#include <stdexcept>

#include "correction/residual_mesh/RegularMesh.h"
#include "vision/sightkit/Distortions.h"

namespace ttool {

namespace {

constexpr unsigned int kInversePoints = 2000;

}  // namespace

// Leaves both mesh pointers null, so load_correction_meshes throws on such a model until one with
// meshes is assigned to it.
CamModel::CamModel()
{
    init();
}

CamModel::CamModel(const std::string& sensorId, const std::string& camId, vis::LightMode mode,
                   const Vector& params)
    : _pMeshU(std::make_shared<rc::RegularMesh>()), _pMeshV(std::make_shared<rc::RegularMesh>())
{
    init();
    if (params.size() != 10) throw std::invalid_argument("Bad camera vector size");
    _sSensorId = sensorId;
    _sCamId = camId;
    _mode = mode;
    _vParams = Vector().initVector(params);
    fitInverse();
}

CamModel::CamModel(const boost::filesystem::path& cameraFile)
    : _pMeshU(std::make_shared<rc::RegularMesh>()), _pMeshV(std::make_shared<rc::RegularMesh>())
{
    init();
    // Fills identity, mode and parameters together; the fit has to come after it because it reads
    // _vParams.
    vis::restoreCamera(cameraFile.string(), _sSensorId, _sCamId, _mode, _vParams);
    fitInverse();
}

CamModel::CamModel(const CamModel& other) = default;

CamModel& CamModel::operator=(const CamModel& other) = default;

CamModel::~CamModel() = default;

void CamModel::init()
{
    _mode = vis::FirstLightMode;
    _vParams = Vector(10, Vector::ZERO);
    _vInvParams = Vector(5, Vector::ZERO);
}

void CamModel::fitInverse()
{
    // A fit that fails leaves zeros; the model is kept either way.
    vis::computeInvCamParams(_vParams, _vInvParams, kInversePoints);
}

void CamModel::load_correction_meshes(const boost::filesystem::path& uFile,
                                      const boost::filesystem::path& vFile)
{
    if (!_pMeshU || !_pMeshV) throw std::logic_error("Camera model holds no meshes");
    if (!boost::filesystem::exists(uFile) || !boost::filesystem::exists(vFile))
        throw std::invalid_argument("Mesh files do not exist");
    // Passes the mesh objects themselves; putting new pointers here instead would cut the link to
    // existing copies.
    rc::loadMeshPair(*_pMeshU, uFile, *_pMeshV, vFile);
}

}  // namespace ttool
