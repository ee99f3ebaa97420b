#pragma once

#include "bundle/adjustpilot/SparseBaseCtrl.h"
#include "bundle/adjuststore/MdlColl.h"
#include "library/processing/math/Vector.h"
#include "vision/sightkit/Serializer.h"

namespace bdl {
class Camera;
}

namespace bctrl {

// Calibration of one camera with the 3D points it observes (auto-calibration): the frames, the 3D
// objects and the camera are the variables. The light mode under calibration is the one whose
// camera flags are set.
class SparseAutoCalibCtrl : public SparseBaseCtrl {
public:
    SparseAutoCalibCtrl();
    ~SparseAutoCalibCtrl() override;

    void setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& objects, bdl::ParamsColl& frames,
                     bdl::Camera* camera);
    vis::LightMode getLightMode() const;

protected:
    void logInfoAfter() const override;

private:
    bdl::Camera* _pCamera = nullptr;
    Vector _vInitValues;
    int _nLightMode = 0;
};

}  // namespace bctrl
