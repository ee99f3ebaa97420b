#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "correction/residual_mesh/MeshInterpolator.h"

namespace rc {

class RegularMesh;

// Residual correction of one camera's image positions (pixels, u the column,
// v the row): u gets the U mesh's residual and v the V mesh's, each
// interpolated at the uncorrected position moved by the region origin. Off
// until enable(true). Not copyable.
//
// Threads: correct and getCorrectionValue only read; they may run on several
// threads at once while no thread calls a setter, cleanParams or enable.
class ResidualCorrection {
public:
    ResidualCorrection();
    ~ResidualCorrection();
    ResidualCorrection(const ResidualCorrection&) = delete;
    ResidualCorrection& operator=(const ResidualCorrection&) = delete;

    // Both meshes (index 0 = U, 1 = V); defined when neither is null.
    bool setParams(std::shared_ptr<RegularMesh>& meshU, std::shared_ptr<RegularMesh>& meshV);
    // Both meshes loaded from files; defined when both loaded.
    bool setParams(const std::string& fileU, const std::string& fileV);
    // Whether the meshes' headers name this camera (low word first) and their
    // directions are U and V.
    bool checkCamGuids(std::uint32_t low, std::uint32_t high) const;

    void setROIOrigin(double originU, double originV);
    void enable(bool on);
    bool isEnabled() const { return _bEnabled; }
    // Clears the defined state only; meshes stay.
    void cleanParams();
    bool areParamsDefined() const { return _bParamsDefined; }

    // Adds the interpolated residuals to (u, v); true when both axes were
    // corrected. Off, undefined: false, position unchanged. An axis whose
    // lookup position lies outside [0, W) x [0, H) of its mesh, or whose cell
    // has a non-significant corner, gets 0 and makes the result false. The
    // third argument is not read.
    bool correct(double& u, double& v, double x) const;
    // The same residuals, written to du and dv instead.
    bool getCorrectionValue(double u, double v, double& du, double& dv) const;

private:
    bool axisResidual(int axis, double u, double v, double& out) const;

    std::unique_ptr<BilinearMeshInterpolator> _pInterpolator[2];
    std::shared_ptr<RegularMesh> _pMesh[2];
    bool _bParamsDefined = false;
    double _dROIOriginU = 0.0;
    double _dROIOriginV = 0.0;
    bool _bEnabled = false;
};

// u and v (region pixels) corrected by the forward residuals of the two
// meshes at (u + originU, v + originV); true when both lookups succeeded.
// Lookup errors pass to the caller.
bool addCorrection(double& u, double& v, const RegularMesh& meshU, const RegularMesh& meshV,
                   double originU, double originV);
// The same with the inverse residuals: undoes addCorrection.
bool removeCorrection(double& u, double& v, const RegularMesh& meshU, const RegularMesh& meshV,
                      double originU, double originV);

}  // namespace rc
