#include "bundle/adjustpilot/SparseStereoReconstCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CalibTables.h"
#include "bundle/adjuststore/Object3D.h"

namespace bctrl {

SparseStereoReconstCtrl::SparseStereoReconstCtrl()
{
    bundleType = "Reconstruction for stereo camera sensor";
}

SparseStereoReconstCtrl::~SparseStereoReconstCtrl() = default;

void SparseStereoReconstCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& objects,
                                          bdl::ParamsColl& sensors, SolverType type)
{
    for (const bdl::Parameter* p : objects)
        if (!dynamic_cast<const bdl::Object3D*>(p))
            BCTRL_THROW("Invalid object type in object3D collection");
    checkSensorTxColl(sensors);
    // Variable order: the poses, then the 3D objects.
    bdl::ParamsColl params(sensors);
    params.insert(params.end(), objects.begin(), objects.end());
    bdl::ParamsColl updates;
    getFrameTxColl(models, sensors, updates);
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
