/*
 * Sets up the reconstruction of 3D objects and stereo sensor poses on the solver behind BaseCtrl,
 * with the objects and poses as variables and the frames as updates.
 */
#include "bundle/adjustpilot/StereoReconstCtrl.h"

#include "bundle/adjustpilot/CalibTables.h"

namespace bctrl {

StereoReconstCtrl::StereoReconstCtrl()
{
    bundleType = "Reconstruction for stereo camera sensor";
}

StereoReconstCtrl::~StereoReconstCtrl() = default;

void StereoReconstCtrl::setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& objects,
                                    bdl::ParamsColl& sensors)
{
    const bdl::ParamsColl params = reconstVars(objects, sensors);
    bdl::ParamsColl updates;
    // Fills updates with the frames that belong to these models and sensors, so it has to come
    // before init.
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
