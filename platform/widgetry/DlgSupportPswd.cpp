/*
 * Builds the password dialog from a template in memory and keeps the typed text for the caller.
 * The constructor registers the template, DoModal starts with an empty password, OnInitDialog sets
 * caption and focus, and OnOK copies the text out of the box.
 */
#include "platform/widgetry/DlgSupportPswd.h"

#include <algorithm>

namespace {

afx::DialogTemplate passwordTemplate()
{
    using namespace win;
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 186, 56};
    // In the middle of the work area, where a password is asked.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    // Box and Cancel button both end at 179 (7 + 172 and 129 + 50), which leaves a margin of 7 in
    // the width of 186.
    t.items = {
        {"EDIT", CDlgSupportPswd::IDC_PSWD, RECT{7, 9, 7 + 172, 9 + 14},
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, ""},
        {"BUTTON", IDOK, RECT{73, 34, 73 + 50, 34 + 14}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "OK"},
        {"BUTTON", IDCANCEL, RECT{129, 34, 129 + 50, 34 + 14}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
         "Cancel"},
    };
    return t;
}

// The library's one template, registered on first use.
void registerTemplate()
{
    // The initialiser of a local static runs once, however many dialogs are made.
    static const bool registered = [] {
        afx::registerDialogTemplate(CDlgSupportPswd::IDD, passwordTemplate());
        return true;
    }();
    (void)registered;
}

}  // namespace

CDlgSupportPswd::CDlgSupportPswd(const std::string& title, CWnd* parent) : CDialog(IDD, parent), m_sTitle(title)
{
    registerTemplate();
}

CDlgSupportPswd::~CDlgSupportPswd() { std::fill(m_sPswd.begin(), m_sPswd.end(), '\0'); }

INT_PTR CDlgSupportPswd::DoModal()
{
    // Without this, a second run that is cancelled would leave the text of the first in GetPswd.
    m_sPswd.clear();
    return CDialog::DoModal();
}

BOOL CDlgSupportPswd::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_sTitle.c_str());
    GotoDlgCtrl(GetDlgItem(IDC_PSWD));
    return FALSE;  // the focus is set
}

void CDlgSupportPswd::OnOK()
{
    // The box is read before the base class ends the dialog.
    if (CWnd* box = GetDlgItem(IDC_PSWD)) {
        CString text;
        box->GetWindowText(text);
        m_sPswd = text.str();
    }
    CDialog::OnOK();
}
