#include "bundle/adjustpilot/MonoCalibCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CalibTables.h"
#include "bundle/adjuststore/Camera.h"

namespace bctrl {

MonoCalibCtrl::MonoCalibCtrl() : _vInitValues(10, Vector::ZERO)
{
    bundleType = "Calibration for mono camera sensor";
}

MonoCalibCtrl::~MonoCalibCtrl() = default;

void MonoCalibCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& frames,
                                bdl::Camera* camera)
{
    if (!camera) BCTRL_THROW("Invalid camera pointer");
    _pCamera = camera;
    checkFrameTxColl(frames, camera);
    int mode = 0;
    if (!selectLightMode(camera->getEstimFlags(), mode))
        BCTRL_THROW("Invalid camera estim flags, need IR or Visible mode");
    _nLightMode = mode;
    _vInitValues = camera->getParams(vis::LightMode(mode));
    // Variable order: the frames, the camera.
    bdl::ParamsColl params(frames);
    params.push_back(camera);
    checkObsLightMode(models, mode);
    init(params, models);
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
