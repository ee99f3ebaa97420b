/*
 * Corrects image positions with a pair of residual meshes, one per axis. setParams installs the
 * meshes with an interpolator for each; correct goes through getCorrectionValue, which shifts the
 * position by the region origin and asks axisResidual once per axis. Nothing is corrected unless
 * the object is both enabled and has its parameters defined. The free functions at the end do the
 * same sum on meshes passed in, without that state or the image range test.
 */
#include "correction/residual_mesh/ResidualCorrection.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/filesystem/operations.hpp>

#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/WarpMeshError.h"

namespace rc {

ResidualCorrection::ResidualCorrection() = default;

ResidualCorrection::~ResidualCorrection() = default;

// Shares the caller's meshes instead of copying them, so later changes to a mesh show up in the
// corrections. A null mesh gets a null interpolator and makes the result false.
bool ResidualCorrection::setParams(std::shared_ptr<RegularMesh>& meshU,
                                   std::shared_ptr<RegularMesh>& meshV)
{
    try {
        std::shared_ptr<RegularMesh>* meshes[2] = {&meshU, &meshV};
        for (int axis = 0; axis < 2; ++axis) {
            _pMesh[axis] = *meshes[axis];
            // An interpolator never outlives the mesh it reads.
            _pInterpolator[axis].reset(
                _pMesh[axis] ? new BilinearMeshInterpolator(*_pMesh[axis]) : nullptr);
        }
        _bParamsDefined = _pMesh[0] && _pMesh[1];
    } catch (...) {
        LOG4CPLUS_ERROR(g_warpMeshLogger, "Could not set Residual files ");
        _bParamsDefined = false;
    }
    return _bParamsDefined;
}

// Failures are logged and returned as false, never thrown. They clear the defined state, but the
// meshes of an earlier call stay in place, unused.
bool ResidualCorrection::setParams(const std::string& fileU, const std::string& fileV)
{
    try {
        if (!boost::filesystem::exists(fileU) || !boost::filesystem::exists(fileV)) {
            LOG4CPLUS_WARN(g_warpMeshLogger, "Cannot set Residuals for " << fileU << " and " << fileV);
            _bParamsDefined = false;
            return false;
        }
        // Both loaded before anything changes.
        auto meshU = std::make_shared<RegularMesh>();
        auto meshV = std::make_shared<RegularMesh>();
        meshU->load(fileU);
        meshV->load(fileV);
        // Each interpolator is built on the mesh object itself, whose address stays the same when
        // the shared pointer is copied into the member below.
        auto interpolatorU = std::make_unique<BilinearMeshInterpolator>(*meshU);
        auto interpolatorV = std::make_unique<BilinearMeshInterpolator>(*meshV);
        // Pointer assignments only from here on, so the U and V meshes are replaced together or
        // not at all.
        _pMesh[0] = meshU;
        _pMesh[1] = meshV;
        _pInterpolator[0] = std::move(interpolatorU);
        _pInterpolator[1] = std::move(interpolatorV);
        _bParamsDefined = true;
        return true;
    } catch (...) {
        LOG4CPLUS_ERROR(g_warpMeshLogger,
                        "Incorrect Residual files for " << fileU << " and " << fileV);
        _bParamsDefined = false;
        return false;
    }
}

// Each mismatch is thrown and caught inside the function, so the caller just sees false. Calling
// it with undefined parameters does throw, as does a failure to fetch a header, because both
// happen outside the try block.
bool ResidualCorrection::checkCamGuids(std::uint32_t low, std::uint32_t high) const
{
    if (!_bParamsDefined) WARPMESH_THROW("Cannot checkCamGuids while Params are not defined");
    HeaderSerializerMesh u, v;
    _pMesh[0]->getHeaderSerializer(u);
    _pMesh[1]->getHeaderSerializer(v);
    try {
        if (u._meshDirection != UMeshDirection) WARPMESH_THROW("Bad U mesh direction");
        if (u._nCamHighGUID != high) WARPMESH_THROW("Bad U GUID High");
        if (u._nCamLowGUID != low) WARPMESH_THROW("Bad U GUID Low");
        if (v._meshDirection != VMeshDirection) WARPMESH_THROW("Bad V mesh direction");
        if (v._nCamHighGUID != high) WARPMESH_THROW("Bad V GUID High");
        if (v._nCamLowGUID != low) WARPMESH_THROW("Bad V GUID Low");
    } catch (const WarpMeshError&) {
        return false;
    }
    return true;
}

void ResidualCorrection::setROIOrigin(double originU, double originV)
{
    _dROIOriginU = originU;
    _dROIOriginV = originV;
}

void ResidualCorrection::enable(bool on)
{
    _bEnabled = on;
}

// Corrections are refused from now on until a setParams call succeeds again.
void ResidualCorrection::cleanParams()
{
    _bParamsDefined = false;
}

// Needs defined parameters, since both pointers are used unchecked. The range test is a negated
// "inside" condition, so NaN, for which each comparison is false, is refused as well. The upper
// bounds are exclusive: with a width of 640, u = 639.9 is looked up and u = 640 is not.
bool ResidualCorrection::axisResidual(int axis, double u, double v, double& out) const
{
    out = 0.0;
    const RegularMesh& mesh = *_pMesh[axis];
    // A position off the image is a refused correction, not an error.
    if (!(u >= 0.0 && u < mesh.getWImage() && v >= 0.0 && v < mesh.getHImage())) return false;
    return _pInterpolator[axis]->getResidualValue(u, v, out);
}

// When off or undefined, du and dv are not written at all; otherwise both are, with 0 for an axis
// that has no residual.
bool ResidualCorrection::getCorrectionValue(double u, double v, double& du, double& dv) const
{
    if (!_bEnabled || !_bParamsDefined) return false;
    // With the region origin at (100, 50), the region position (10, 20) is looked up at (110, 70).
    const double lu = u + _dROIOriginU;
    const double lv = v + _dROIOriginV;
    double a = 0.0, b = 0.0;
    // Both lookups run before the results are combined, so a failure on U does not suppress the V
    // residual.
    const bool okU = axisResidual(0, lu, lv, a);
    const bool okV = axisResidual(1, lu, lv, b);
    du = a;
    dv = b;
    return okU && okV;
}

bool ResidualCorrection::correct(double& u, double& v, double /*x*/) const
{
    double du = 0.0, dv = 0.0;
    if (!_bEnabled || !_bParamsDefined) return false;
    const bool ok = getCorrectionValue(u, v, du, dv);
    // Added even when ok is false: one axis may be corrected while the other gets 0.
    u += du;
    v += dv;
    return ok;
}

namespace {

// Both residuals are taken at the same uncorrected position before u or v changes. The origin is
// added for the lookup and removed again: u = 10 with origin 100 and residual 0.25 is looked up at
// 110 and becomes 110.25 - 100 = 10.25.
bool applyCorrection(double& u, double& v, const RegularMesh& meshU, const RegularMesh& meshV,
                     double originU, double originV, bool inverse)
{
    const BilinearMeshInterpolator interpolatorU(meshU);
    const BilinearMeshInterpolator interpolatorV(meshV);
    const double lu = u + originU;
    const double lv = v + originV;
    double du = 0.0, dv = 0.0;
    bool okU, okV;
    if (inverse) {
        okU = interpolatorU.getInvResidualValue(lu, lv, du);
        okV = interpolatorV.getInvResidualValue(lu, lv, dv);
    } else {
        okU = interpolatorU.getResidualValue(lu, lv, du);
        okV = interpolatorV.getResidualValue(lu, lv, dv);
    }
    u = lu + du - originU;
    v = lv + dv - originV;
    return okU && okV;
}

}  // namespace

bool addCorrection(double& u, double& v, const RegularMesh& meshU, const RegularMesh& meshV,
                   double originU, double originV)
{
    return applyCorrection(u, v, meshU, meshV, originU, originV, false);
}

// Reads the inverse residuals of the meshes, so those must have been filled beforehand.
bool removeCorrection(double& u, double& v, const RegularMesh& meshU, const RegularMesh& meshV,
                      double originU, double originV)
{
    return applyCorrection(u, v, meshU, meshV, originU, originV, true);
}

}  // namespace rc
