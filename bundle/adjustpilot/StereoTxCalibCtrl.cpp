/*
 * Feeds the rigid transformation, poses and frames to the base controller, then tabulates start
 * against final values; setDataColl must come before logInfoAfter.
 */
#include "bundle/adjustpilot/StereoTxCalibCtrl.h"

#include "bundle/adjustpilot/CalibTables.h"
#include "bundle/adjuststore/RigidTx.h"

namespace bctrl {

StereoTxCalibCtrl::StereoTxCalibCtrl() : _vInitValues(6, Vector::ZERO)
{
    bundleType = "RigidTx calibration for stereo camera sensor";
}

StereoTxCalibCtrl::~StereoTxCalibCtrl() = default;

void StereoTxCalibCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& sensors,
                                    bdl::RigidTx* rigid)
{
    const bdl::ParamsColl params = rigidTxCalibVars(sensors, rigid);
    _pRigidTx = rigid;
    // Read before the run starts; the pointer kept above is not owned and must stay valid until
    // logInfoAfter.
    _vInitValues = rigid->getParams();
    bdl::ParamsColl updates;
    getFrameTxColl(models, sensors, updates);
    init(params, models, updates);
}

void StereoTxCalibCtrl::logInfoAfter() const
{
    BaseCtrl::logInfoAfter();
    logRigidTxTable(_vInitValues, *_pRigidTx);
}

}  // namespace bctrl
