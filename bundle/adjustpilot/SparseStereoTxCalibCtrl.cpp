/*
 * Sets up the sparse bundle that estimates a stereo sensor's rigid transformation along with the
 * sensor poses, and logs the transformation against its starting values.
 */
#include "bundle/adjustpilot/SparseStereoTxCalibCtrl.h"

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
    const bdl::ParamsColl params = rigidTxCalibVars(sensors, rigid);
    _pRigidTx = rigid;
    // Read before the solve, which overwrites the values held by rigid; the final table needs the
    // old ones too. The pointer itself is used again for that table, so rigid must live until
    // then.
    _vInitValues = rigid->getParams();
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
