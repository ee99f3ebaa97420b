#pragma once

#include "bundle/adjustpilot/SparseBaseCtrl.h"
#include "bundle/adjuststore/MdlColl.h"
#include "library/processing/math/Vector.h"

namespace bdl {
class Camera;
class RigidTx;
}  // namespace bdl

namespace bctrl {

// Both cameras of a stereo sensor, camera 1's rigid transformation and the
// sensor poses, estimated together with the sparse solver in the one light
// mode that camera 0's estimation flags select.
class SparseStereoCalibCtrl : public SparseBaseCtrl {
public:
    SparseStereoCalibCtrl();
    ~SparseStereoCalibCtrl() override;

    void setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& sensors, bdl::Camera* camera0,
                     bdl::Camera* camera1);

protected:
    void logInfoAfter() const override;

private:
    bdl::RigidTx* _pRigidTx = nullptr;
    bdl::Camera* _pCamera0 = nullptr;
    bdl::Camera* _pCamera1 = nullptr;
    Vector _vRigidInit;
    Vector _vCamera0Init;
    Vector _vCamera1Init;
    int _nLightMode = 0;
};

}  // namespace bctrl
