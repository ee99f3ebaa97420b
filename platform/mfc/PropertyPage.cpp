// Property pages: child dialogs of their own template that a window of the
// program holds.
#include "platform/mfc/Afx.h"
#include "platform/mfc/AfxExt.h"

namespace afx {

const CRuntimeClass classCDialog{"CDialog", &classCWnd, nullptr};
const CRuntimeClass classCPropertyPage{"CPropertyPage", &classCDialog, nullptr};

void CPropertyPage::Construct(UINT templateId, UINT captionId)
{
    m_nIDTemplate = templateId;
    m_nIDCaption = captionId;
}

BOOL CPropertyPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::PreTranslateMessage(MSG* msg)
{
    // Return and Escape belong to the window that holds the page.
    if (msg && msg->message == WM_KEYDOWN &&
        (msg->wParam == static_cast<WPARAM>(VK_RETURN) || msg->wParam == static_cast<WPARAM>(VK_ESCAPE)))
        return FALSE;
    if (msg && msg->message == WM_CHAR && (msg->wParam == '\r' || msg->wParam == '\x1b')) return FALSE;
    return CDialog::PreTranslateMessage(msg);
}

}  // namespace afx
