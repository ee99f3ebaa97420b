/*
 * Sets up the sparse bundle that estimates the 3D objects and the poses of a stereo sensor.
 * setDataColl joins both into the variable list and passes the frames separately, as parameters
 * that follow from the poses.
 */
#include "bundle/adjustpilot/SparseStereoReconstCtrl.h"

#include "bundle/adjustpilot/CalibTables.h"

namespace bctrl {

SparseStereoReconstCtrl::SparseStereoReconstCtrl()
{
    bundleType = "Reconstruction for stereo camera sensor";
}

SparseStereoReconstCtrl::~SparseStereoReconstCtrl() = default;

void SparseStereoReconstCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& objects,
                                          bdl::ParamsColl& sensors, SolverType type)
{
    const bdl::ParamsColl params = reconstVars(objects, sensors);
    bdl::ParamsColl updates;
    getFrameTxColl(models, sensors, updates);
    // SparseBundle is the one type init accepts; it throws on another value.
    init(params, models, updates, type);
}

void SparseStereoReconstCtrl::logInfoBefore() const
{
    SparseBaseCtrl::logInfoBefore();
}

void SparseStereoReconstCtrl::logInfoAfter() const
{
    SparseBaseCtrl::logInfoAfter();
}

}  // namespace bctrl
