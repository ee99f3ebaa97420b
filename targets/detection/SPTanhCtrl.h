#pragma once

#include "targets/detection/SPModelCtrl.h"

namespace tgt {

class CFTanhModel;

// Controller of the tanh model (8 parameters, centre at 2 and 3).
class SPTanhCtrl : public SPModelCtrl<CFTanhModel> {
public:
    SPTanhCtrl();
    ~SPTanhCtrl() override;
};

}  // namespace tgt
