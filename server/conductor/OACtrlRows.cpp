// The module table the server offers: one row per action, and per measure
// mode for the measure action. Each process module adds its row here.

#include "server/conductor/OACtrl.h"
#include "server/conductor/OACtrlRows.h"

void OACtrl::addModuleRows() { addStereoCalibRows(*this); }
