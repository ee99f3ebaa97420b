// CWnd::CalcWindowRect: the window rectangle around a client rectangle.
#include "platform/mfc/Afx.h"

namespace afx {

void CWnd::CalcWindowRect(RECT* clientRect, UINT)
{
    if (!clientRect) return;
    ::win::AdjustWindowRectEx(clientRect, GetStyle(), FALSE, GetExStyle());
}

}  // namespace afx
