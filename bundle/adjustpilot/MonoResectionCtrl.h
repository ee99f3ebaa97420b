#pragma once

#include "bundle/adjustpilot/BaseCtrl.h"
#include "bundle/adjuststore/MdlColl.h"

namespace bdl {
class FrameTx;
}

namespace bctrl {

// Pose of one camera (its frame transformation) refined from the image
// observations of fixed 3D points; cameras and points stay as they are. The
// estimated values are those whose estimation flags are set on the frame.
class MonoResectionCtrl : public BaseCtrl {
public:
    MonoResectionCtrl();
    ~MonoResectionCtrl() override;

    // models: observations (bdl::ObsPoint3D) of the frame; not changed.
    void setDataColl(bdl::ParamsColl& models, bdl::FrameTx* frame);

protected:
    void logInfoBefore() const override;
    void logInfoAfter() const override;

private:
    bdl::FrameTx* _pFrameTx = nullptr;
};

}  // namespace bctrl
