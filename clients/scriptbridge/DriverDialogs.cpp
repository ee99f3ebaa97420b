/*
 * Builds two dialog templates in memory and moves values between the dialogs' members and their
 * controls. Each constructor registers both templates, so they exist before a dialog is shown.
 * OnInitDialog then fills the controls through UpdateData(FALSE), which runs DoDataExchange. The
 * probe dialog runs the same exchange the other way on OK, so its caller finds the number in
 * m_probeNumber afterwards.
 */
#include "clients/scriptbridge/DriverDialogs.h"

#include "clients/scriptbridge/ScriptEditor.h"
#include "platform/mfc/CommCtrl.h"
#include "platform/win/Resources.h"

namespace scriptbridge {

namespace {

using namespace win;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kReadOnlyEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY;

// RECT holds edges, not sizes: at(76, 7, 28, 12) gives left 76, top 7, right 104, bottom 19.
RECT at(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

afx::DialogTemplate infoTemplate()
{
    afx::DialogTemplate t;
    t.caption = "Script Information";
    t.rect = at(0, 0, 232, 89);
    t.style = kDialogStyle;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    t.items = {
        {"STATIC", -1, at(7, 9, 66, 8), WS_CHILD | WS_VISIBLE, "Script is running: "},
        {"EDIT", CScriptInfoDialog::IDC_RUNNING, at(76, 7, 28, 12), kReadOnlyEdit, "", WS_EX_STATICEDGE},
        {"STATIC", -1, at(7, 26, 66, 8), WS_CHILD | WS_VISIBLE, "Script file path:"},
        {"EDIT", CScriptInfoDialog::IDC_SCRIPT_PATH, at(76, 24, 149, 12), kReadOnlyEdit, "", WS_EX_STATICEDGE},
        {"BUTTON", CScriptInfoDialog::IDC_EDIT_SCRIPT, at(175, 40, 50, 14),
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, "&Edit..."},
        {"STATIC", -1, at(7, 50, 66, 8), WS_CHILD | WS_VISIBLE, "Engine version:"},
        {"EDIT", CScriptInfoDialog::IDC_ENGINE_VERSION, at(76, 48, 28, 12), kReadOnlyEdit, "", WS_EX_STATICEDGE},
        {"BUTTON", IDOK, at(175, 68, 50, 14), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "Close"},
    };
    return t;
}

afx::DialogTemplate probeTemplate()
{
    afx::DialogTemplate t;
    t.caption = "Probe Selection";
    t.rect = at(0, 0, 223, 55);
    t.style = kDialogStyle;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    // The order matters: UDS_AUTOBUDDY makes the spin take the window before it as its buddy, so
    // the edit must come directly ahead of it. The label precedes the edit so that its mnemonic,
    // Alt+P, moves the focus there.
    t.items = {
        {"STATIC", -1, at(7, 23, 102, 8), WS_CHILD | WS_VISIBLE, "Enter the new &probe's number:"},
        {"EDIT", CProbeSelectionDialog::IDC_PROBE_NUMBER, at(110, 21, 34, 12),
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, ""},
        {"msctls_updown32", CProbeSelectionDialog::IDC_PROBE_SPIN, at(146, 20, 11, 11),
         WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
         "Spin1"},
        {"BUTTON", IDOK, at(166, 7, 50, 14), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "OK"},
        {"BUTTON", IDCANCEL, at(166, 24, 50, 14), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, "Cancel"},
    };
    return t;
}

void registerTemplates()
{
    // The initialiser of a local static runs once, so later dialogs do not register the templates
    // again.
    static const bool registered = [] {
        afx::registerDialogTemplate(CScriptInfoDialog::IDD, infoTemplate());
        afx::registerDialogTemplate(CProbeSelectionDialog::IDD, probeTemplate());
        return true;
    }();
    (void)registered;
}

CString text(UINT id)
{
    // Zero-filled, so a string that cannot be loaded gives an empty text; a longer one is cut to
    // fit with its terminator.
    char buffer[256] = {};
    win::LoadString(nullptr, id, buffer, sizeof buffer);
    return CString(buffer);
}

}  // namespace

CScriptInfoDialog::CScriptInfoDialog(CWnd* parent) : CDialog(IDD, parent) { registerTemplates(); }

BOOL CScriptInfoDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    return TRUE;
}

void CScriptInfoDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_SCRIPT_PATH, m_scriptPath);
    DDX_Text(dx, IDC_ENGINE_VERSION, m_engineVersion);
    // Nonzero shows string 202, zero string 203. A local is enough because the dialog only writes
    // this field and does not read it back.
    CString running = text(m_running ? 202 : 203);
    DDX_Text(dx, IDC_RUNNING, running);
}

BOOL CScriptInfoDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The path comes from the member, not from the read-only field, and the dialog stays open
    // behind the editor.
    if (LOWORD(wParam) == IDC_EDIT_SCRIPT && HIWORD(wParam) == BN_CLICKED) {
        OpenScriptInEditor(GetSafeHwnd(), m_scriptPath.GetString());
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

CProbeSelectionDialog::CProbeSelectionDialog(CMMDriverLib::CThreadSafeCMMProtocolStatus& status)
    : CDialog(IDD, CWnd::FromHandle(status.GetParentWnd())), _modeless(status)
{
    registerTemplates();
}

// The spin gets its range before the number is written. Without one an up-down control counts from
// 100 down to 0, and its up arrow would lower the number.
BOOL CProbeSelectionDialog::OnInitDialog()
{
    ::win::SendMessage(::win::GetDlgItem(GetSafeHwnd(), IDC_PROBE_SPIN), UDM_SETRANGE32, 1, 32767);
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    return TRUE;
}

void CProbeSelectionDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    CDialog::OnOK();
}

void CProbeSelectionDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_PROBE_NUMBER, m_probeNumber);
}

}  // namespace scriptbridge
