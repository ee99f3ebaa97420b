#include "bundle/adjustpilot/StereoReconstCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CalibTables.h"
#include "bundle/adjuststore/Object3D.h"

namespace bctrl {

StereoReconstCtrl::StereoReconstCtrl()
{
    bundleType = "Reconstruction for stereo camera sensor";
}

StereoReconstCtrl::~StereoReconstCtrl() = default;

void StereoReconstCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& objects,
                                    bdl::ParamsColl& sensors)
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
    init(params, models, updates);
}

void StereoReconstCtrl::logInfoBefore() const
{
    BaseCtrl::logInfoBefore();
}

void StereoReconstCtrl::logInfoAfter() const
{
    BaseCtrl::logInfoAfter();
}

}  // namespace bctrl
