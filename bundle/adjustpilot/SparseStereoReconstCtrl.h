#pragma once

#include "bundle/adjustpilot/SparseBaseCtrl.h"
#include "bundle/adjuststore/MdlColl.h"

namespace bctrl {

// 3D points and sensor poses reconstructed from the observations of a stereo
// sensor whose cameras are calibrated: the poses and the 3D objects are the
// variables, the cameras and their rigid transformations stay.
class SparseStereoReconstCtrl : public SparseBaseCtrl {
public:
    SparseStereoReconstCtrl();
    ~SparseStereoReconstCtrl() override;

    void setDataColl(bdl::ParamsColl& models, bdl::ParamsColl& objects, bdl::ParamsColl& sensors,
                     SolverType type);

protected:
    void logInfoBefore() const override;
    void logInfoAfter() const override;
};

}  // namespace bctrl
