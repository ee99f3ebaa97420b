#include "bundle/adjustpilot/SparseStereoTxCalibCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CalibTables.h"
#include "bundle/adjuststore/RigidTx.h"

namespace bctrl {

SparseStereoTxCalibCtrl::SparseStereoTxCalibCtrl() : _vInitValues(6, Vector::ZERO)
{
    bundleType = "RigidTx calibration for stereo camera sensor";
}

SparseStereoTxCalibCtrl::~SparseStereoTxCalibCtrl() = default;

void SparseStereoTxCalibCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& sensors,
                                          bdl::RigidTx* rigid)
{
    checkSensorTxColl(sensors);
    _pRigidTx = rigid;
    if (!rigid) BCTRL_THROW("Invalid rigidTx pointer");
    checkNoTemperatureFlags(*rigid);
    _vInitValues = rigid->getParams();
    // Variable order: the poses, then the rigid transformation.
    bdl::ParamsColl params(sensors);
    params.push_back(rigid);
    bdl::ParamsColl updates;
    getFrameTxColl(models, sensors, updates);
    init(params, models, updates, SparseBundle);
}

void SparseStereoTxCalibCtrl::logInfoAfter() const
{
    SparseBaseCtrl::logInfoAfter();
    logRigidTxTable(_vInitValues, *_pRigidTx);
}

}  // namespace bctrl
