// AttachThreadInput: the GUI layer keeps one input state for all windows.
#include "platform/mfc/Windows.h"

namespace win {

BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL)
{
    if (attach == 0 || attachTo == 0 || attach == attachTo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

}  // namespace win
