#pragma once

#include "platform/win/WinTypes.h"

class CFakeProbeTalvikDlg;
class EyeMockInterface;

// Entry points of the simulators' dialog library.
// Adds the library's dialog templates to the framework's chain (one more
// registration per call).
void InitWandDummyDLL();
// InitWandDummyDLL the first time only.
void doInitWandDummyDLL();
// Replaces the dialog of the dongle and probe (no parent) and shows it.
void create_wandDummy();
CFakeProbeTalvikDlg* get_wandDummy();
// Replaces the library's own sensor simulator dialog (no parent) and shows it.
void create_fakesensor();
EyeMockInterface* get_fakesensor();

namespace wanddummy {

// The registered messages (registered when the library is loaded).
win::UINT findDeviceMessage();     // "TOLVANE_SIMUDLG_FIND_DEVICE"
win::UINT buzzMessage();           // "TOLVANE_BUZZ"
win::UINT updateDataFalseMessage();  // "TOLVANE_UPDATEDATA3_FALSE"
// How many times the templates were added to the chain.
int chainRegistrations();
// Deletes both held dialogs, as unloading the library does.
void releaseDialogs();

}  // namespace wanddummy
