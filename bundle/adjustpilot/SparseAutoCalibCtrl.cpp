/*
 * Sets up the bundle that estimates one camera together with its frames and 3D objects, and logs
 * the camera against its starting values. setDataColl has to run first, as both the light mode and
 * the final table depend on what it stores.
 */
#include "bundle/adjustpilot/SparseAutoCalibCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CalibTables.h"

namespace bctrl {

SparseAutoCalibCtrl::SparseAutoCalibCtrl() : _vInitValues(10, Vector::ZERO)
{
    bundleType = "Auto-calibration for mono camera sensor";
}

SparseAutoCalibCtrl::~SparseAutoCalibCtrl() = default;

void SparseAutoCalibCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& objects,
                                      bdl::ParamsColl& frames, bdl::Camera* camera)
{
    const CameraCalibVars vars = cameraCalibVars(models, objects, frames, camera);
    _pCamera = camera;
    _nLightMode = vars.lightMode;
    // Taken before the solve, which overwrites the camera's own values; the final table needs
    // both.
    _vInitValues = vars.initValues;
    init(vars.params, models, SparseBundle);
}

vis::LightMode SparseAutoCalibCtrl::getLightMode() const
{
    // Without this check the default 0 would pass for a selected mode.
    if (getCtrlState() == Uninitialised) BCTRL_THROW("Call init before use");
    return vis::LightMode(_nLightMode);
}

void SparseAutoCalibCtrl::logInfoAfter() const
{
    SparseBaseCtrl::logInfoAfter();
    logCameraTable(*_pCamera, _nLightMode, _vInitValues);
}

}  // namespace bctrl
