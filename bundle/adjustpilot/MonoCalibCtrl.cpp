/*
 * Calibrates a single camera by handing the variables chosen by cameraCalibVars to the base
 * controller, and logs the camera's values after the run.
 */
#include "bundle/adjustpilot/MonoCalibCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CalibTables.h"

namespace bctrl {

MonoCalibCtrl::MonoCalibCtrl() : _vInitValues(10, Vector::ZERO)
{
    bundleType = "Calibration for mono camera sensor";
}

MonoCalibCtrl::~MonoCalibCtrl() = default;

void MonoCalibCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& frames,
                                bdl::Camera* camera)
{
    // The empty list stands where a caller with further variables would pass them.
    const CameraCalibVars vars = cameraCalibVars(models, {}, frames, camera);
    _pCamera = camera;
    _nLightMode = vars.lightMode;
    // Kept from before the run, so that the final table can show start values too.
    _vInitValues = vars.initValues;
    init(vars.params, models);
}

vis::LightMode MonoCalibCtrl::getLightMode() const
{
    if (getCtrlState() == Uninitialised) BCTRL_THROW("Call init before use");
    return vis::LightMode(_nLightMode);
}

void MonoCalibCtrl::logInfoAfter() const
{
    BaseCtrl::logInfoAfter();
    logCameraTable(*_pCamera, _nLightMode, _vInitValues);
}

}  // namespace bctrl
