#pragma once

// What a component of the user interface includes in place of the platform's
// own header: the message core, the user and GDI parts of the GUI layer, and
// their names in the global namespace, as the platform has them.
#include "platform/win/CodePage.h"
#include "platform/win/LastError.h"
#include "platform/win/Module.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "platform/mfc/WinGdi.h"
#include "platform/mfc/WinUser.h"

using namespace win;  // NOLINT: the platform's names are global
