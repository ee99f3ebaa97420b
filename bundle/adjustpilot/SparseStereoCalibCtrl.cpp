/*
 * Estimates both cameras of a stereo sensor, the rigid transformation between them and the sensor
 * poses in one sparse bundle. setDataColl checks that the cameras belong together, settles one
 * light mode for both, records the starting values and calls init. After the solve, logInfoAfter
 * sets those values against the estimated ones. The cameras and the transformation are held by
 * plain pointer and must outlive the log.
 */
#include "bundle/adjustpilot/SparseStereoCalibCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CalibTables.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/RigidTx.h"

namespace bctrl {

SparseStereoCalibCtrl::SparseStereoCalibCtrl()
    : _vRigidInit(6, Vector::ZERO), _vCamera0Init(10, Vector::ZERO), _vCamera1Init(10, Vector::ZERO)
{
    bundleType = "Stereo calibration for stereo camera sensor";
}

SparseStereoCalibCtrl::~SparseStereoCalibCtrl() = default;

void SparseStereoCalibCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& sensors,
                                        bdl::Camera* camera0, bdl::Camera* camera1)
{
    checkSensorTxColl(sensors);
    if (!camera0 || !camera1) BCTRL_THROW("Invalid camera pointer");
    if (camera0->getSensorId() != camera1->getSensorId())
        BCTRL_THROW("Camera 0 and 1 sensorId mismatch");
    // The camera hands out a const pointer, but the transformation is a variable here and the
    // solver has to write to it.
    auto* rigid = const_cast<bdl::RigidTx*>(camera1->getRigidTx());
    if (!rigid) BCTRL_THROW("Invalid link from camera to rigidTx");
    _pRigidTx = rigid;
    checkNoTemperatureFlags(*rigid);
    _vRigidInit = rigid->getParams();
    _pCamera0 = camera0;

    int mode = 0;
    if (!selectLightMode(camera0->getEstimFlags(), mode))
        BCTRL_THROW("Invalid camera 0 estim flags, need IR or Visible mode");
    _vCamera0Init = camera0->getParams(vis::LightMode(mode));
    _nLightMode = mode;
    _pCamera1 = camera1;
    // Modes are 0 and 1, so 1 - mode is the other one: if camera 0 selects mode 0, camera 1 is
    // refused when flags are set in its block 1.
    if (!isFlagBlockClear(camera1->getEstimFlags(), 1 - mode))
        BCTRL_THROW("Invalid camera 1 estim flags, need IR or Visible mode");
    _vCamera1Init = camera1->getParams(vis::LightMode(mode));

    // Variable order: the poses, the rigid transformation, camera 0, camera 1.
    bdl::ParamsColl params(sensors);
    params.push_back(rigid);
    params.push_back(camera0);
    params.push_back(camera1);
    bdl::ParamsColl updates;
    // The frames are passed as updates, not as variables, because they follow from the sensor
    // poses and the rigid transformation.
    getFrameTxColl(models, sensors, updates);
    init(params, models, updates, SparseBundle);
}

void SparseStereoCalibCtrl::logInfoAfter() const
{
    SparseBaseCtrl::logInfoAfter();
    logCameraTable(*_pCamera0, _nLightMode, _vCamera0Init);
    logCameraTable(*_pCamera1, _nLightMode, _vCamera1Init);
    logRigidTxTable(_vRigidInit, *_pRigidTx);
}

}  // namespace bctrl
