/*
 * Passes the tanh model's parameter layout to the shared model controller.
 */
#include "targets/detection/SPTanhCtrl.h"

namespace tgt {

SPTanhCtrl::SPTanhCtrl() : SPModelCtrl<CFTanhModel>(8, 2, __FILE__) {}

SPTanhCtrl::~SPTanhCtrl() = default;

}  // namespace tgt
