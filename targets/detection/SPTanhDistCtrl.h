#pragma once

#include "targets/detection/SPModelCtrl.h"

namespace tgt {

class CFTanhEllispeModel;

// Controller of the tanh-distance model (8 parameters, centre at 3 and 4).
class SPTanhDistCtrl : public SPModelCtrl<CFTanhEllispeModel> {
public:
    SPTanhDistCtrl();
    ~SPTanhDistCtrl() override;
};

}  // namespace tgt
