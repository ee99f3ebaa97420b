/*
 * Sets up the bundle that estimates one camera and its frames while the 3D points stay fixed, and
 * logs the camera against its starting values. setDataColl has to run first, since it supplies the
 * camera, light mode and values that the log reads.
 */
#include "bundle/adjustpilot/SparseMonoCalibCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CalibTables.h"

namespace bctrl {

SparseMonoCalibCtrl::SparseMonoCalibCtrl() : _vInitValues(10, Vector::ZERO)
{
    bundleType = "Calibration for mono camera sensor";
}

SparseMonoCalibCtrl::~SparseMonoCalibCtrl() = default;

void SparseMonoCalibCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& frames,
                                      bdl::Camera* camera)
{
    // The empty object list keeps the 3D points out of the variables.
    const CameraCalibVars vars = cameraCalibVars(models, {}, frames, camera);
    _pCamera = camera;
    _nLightMode = vars.lightMode;
    _vInitValues = vars.initValues;
    init(vars.params, models, SparseBundle);
}

vis::LightMode SparseMonoCalibCtrl::getLightMode() const
{
    if (getCtrlState() == Uninitialised) BCTRL_THROW("Call init before use");
    return vis::LightMode(_nLightMode);
}

void SparseMonoCalibCtrl::logInfoAfter() const
{
    SparseBaseCtrl::logInfoAfter();
    // The camera is read through the stored pointer, so it must still exist at this point.
    logCameraTable(*_pCamera, _nLightMode, _vInitValues);
}

}  // namespace bctrl
