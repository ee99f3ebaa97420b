#pragma once

#include "targets/detection/SPModelCtrl.h"

namespace tgt {

class CFGaussModel;

// Controller of the Gauss spot models (7 parameters, centre at 2 and 3).
class SPGaussCtrl : public SPModelCtrl<CFGaussModel> {
public:
    SPGaussCtrl();
    ~SPGaussCtrl() override;
};

}  // namespace tgt
