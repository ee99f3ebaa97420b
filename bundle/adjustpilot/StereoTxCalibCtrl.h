#pragma once

#include "bundle/adjustpilot/BaseCtrl.h"
#include "bundle/adjuststore/MdlColl.h"
#include "library/processing/math/Vector.h"

namespace bdl {
class RigidTx;
}

namespace bctrl {

// Rigid transformation between the two cameras of a stereo sensor, estimated
// with the sensor poses from observations of both cameras at many poses.
// Only the pose part (values 0 to 5) may be flagged for estimation.
class StereoTxCalibCtrl : public BaseCtrl {
public:
    StereoTxCalibCtrl();
    ~StereoTxCalibCtrl() override;

    // models: observations of both cameras; sensors: the poses (bdl::SensorTx)
    // to estimate; rigid: camera 1's rigid transformation.
    void setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& sensors, bdl::RigidTx* rigid);

protected:
    void logInfoAfter() const override;

private:
    bdl::RigidTx* _pRigidTx = nullptr;
    Vector _vInitValues;
};

}  // namespace bctrl
