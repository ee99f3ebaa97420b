/*
 * Binds the shared model controller to the Gauss model's parameter layout.
 */
#include "targets/detection/SPGaussCtrl.h"

namespace tgt {

SPGaussCtrl::SPGaussCtrl() : SPModelCtrl<CFGaussModel>(7, 2, __FILE__) {}

SPGaussCtrl::~SPGaussCtrl() = default;

}  // namespace tgt
