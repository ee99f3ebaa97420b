#include "bundle/adjustpilot/SparseAutoCalibCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CalibTables.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Object3D.h"

namespace bctrl {

SparseAutoCalibCtrl::SparseAutoCalibCtrl() : _vInitValues(10, Vector::ZERO)
{
    bundleType = "Auto-calibration for mono camera sensor";
}

SparseAutoCalibCtrl::~SparseAutoCalibCtrl() = default;

void SparseAutoCalibCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& objects,
                                      bdl::ParamsColl& frames, bdl::Camera* camera)
{
    if (!camera) BCTRL_THROW("Invalid camera pointer");
    for (const bdl::Parameter* p : objects)
        if (!dynamic_cast<const bdl::Object3D*>(p))
            BCTRL_THROW("Invalid object type in object3D collection");
    checkFrameTxColl(frames, camera);
    _pCamera = camera;
    int mode = 0;
    if (!selectLightMode(camera->getEstimFlags(), mode))
        BCTRL_THROW("Invalid camera estim flags, need IR or Visible mode");
    _nLightMode = mode;
    _vInitValues = camera->getParams(vis::LightMode(mode));
    checkObsLightMode(models, mode);
    // Variable order: the frames, the 3D objects, the camera.
    bdl::ParamsColl params(frames);
    params.insert(params.end(), objects.begin(), objects.end());
    params.push_back(camera);
    init(params, models, SparseBundle);
}

vis::LightMode SparseAutoCalibCtrl::getLightMode() const
{
    if (getCtrlState() == Uninitialised) BCTRL_THROW("Call init before use");
    return vis::LightMode(_nLightMode);
}

void SparseAutoCalibCtrl::logInfoAfter() const
{
    SparseBaseCtrl::logInfoAfter();
    logCameraTable(*_pCamera, _nLightMode, _vInitValues);
}

}  // namespace bctrl
