/*
 * Sets up a one-camera calibration on the dense solver: cameraCalibVars checks the lists and picks
 * the light mode, init prepares the run, and the camera table follows the general log after solve.
 */
#include "bundle/adjustpilot/AutoCalibCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CalibTables.h"

namespace bctrl {

AutoCalibCtrl::AutoCalibCtrl() : _vInitValues(10, Vector::ZERO)
{
    bundleType = "Auto-calibration for mono camera sensor";
}

AutoCalibCtrl::~AutoCalibCtrl() = default;

void AutoCalibCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& objects,
                                bdl::ParamsColl& frames, bdl::Camera* camera)
{
    // Throws before any member changes, so rejected lists leave the previous setup in place.
    const CameraCalibVars vars = cameraCalibVars(models, objects, frames, camera);
    _pCamera = camera;
    _nLightMode = vars.lightMode;
    _vInitValues = vars.initValues;
    init(vars.params, models);
}

vis::LightMode AutoCalibCtrl::getLightMode() const
{
    if (getCtrlState() == Uninitialised) BCTRL_THROW("Call init before use");
    return vis::LightMode(_nLightMode);
}

void AutoCalibCtrl::logInfoAfter() const
{
    BaseCtrl::logInfoAfter();
    logCameraTable(*_pCamera, _nLightMode, _vInitValues);
}

}  // namespace bctrl
