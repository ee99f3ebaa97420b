// The control bar's own layout.

#include "platform/mfc/AfxDock.h"

namespace afx {

CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    CRect r;
    GetWindowRect(&r);
    CSize size = r.Size();
    if (stretch) {
        if (horz) size.cx = 32767;
        else size.cy = 32767;
    }
    return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD mode)
{
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

}  // namespace afx
