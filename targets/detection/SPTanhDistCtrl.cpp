/*
 * Sets up the shared controller with three parameters ahead of the centre.
 */
#include "targets/detection/SPTanhDistCtrl.h"

namespace tgt {

SPTanhDistCtrl::SPTanhDistCtrl() : SPModelCtrl<CFTanhEllispeModel>(8, 3, __FILE__) {}

SPTanhDistCtrl::~SPTanhDistCtrl() = default;

}  // namespace tgt
