#pragma once

#include "bundle/adjustpilot/BaseCtrl.h"
#include "bundle/adjuststore/MdlColl.h"

namespace bdl {
class FrameTx;
class SensorTx;
}  // namespace bdl

namespace bctrl {

// Pose of a stereo sensor (its sensor transformation) refined from the image
// observations of fixed 3D points in exactly two frames, one per camera ("0"
// and "1"); the frames are recomputed from the pose after every change.
class StereoResectionCtrl : public BaseCtrl {
public:
    StereoResectionCtrl();
    ~StereoResectionCtrl() override;

    // models: observations (bdl::ObsPoint3D); not changed.
    void setDataColl(bdl::ParamsColl& models, bdl::SensorTx* sensorTx);

protected:
    void logInfoBefore() const override;
    void logInfoAfter() const override;

private:
    bdl::SensorTx* _pSensorTx = nullptr;
    bdl::FrameTx* _pFrameTx0 = nullptr;
    bdl::FrameTx* _pFrameTx1 = nullptr;
};

}  // namespace bctrl
