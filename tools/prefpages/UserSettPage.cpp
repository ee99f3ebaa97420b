#include "tools/prefpages/UserSettPage.h"

#include "platform/widgetry/DlgSupportPswd.h"
#include "platform/widgetry/GuiMsgQueue.h"
#include "platform/widgetry/MsgWnd.h"
#include "platform/widgetry/ValidName.h"
#include "support/lang/TxtData.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesLog.h"
#include "tools/prefpages/PrefPagesResources.h"

using namespace prefpages;

const CRuntimeClass classUserSettPage{"UserSettPage", &classCPropertyPage, nullptr};

namespace {

// The shortest password the page takes.
constexpr std::size_t kMinPasswordLength = 6;

afx::DialogTemplate userPageTemplate()
{
    using namespace win;
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 220};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {"BUTTON", IDC_USER_BEEPON, RECT{37, 75, 37 + 179, 75 + 10},
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT, "Signal sonore"},
        {"STATIC", IDC_USER_PASSWD_LABEL, RECT{19, 119, 19 + 164, 119 + 21}, WS_CHILD | WS_VISIBLE, "Mot de passe"},
        {"EDIT", IDC_USER_PASSWD, RECT{196, 116, 196 + 70, 116 + 14},
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, ""},
    };
    return t;
}

const bool g_userPageTemplate = addDialogTemplate(IDD_USER_SETT_PAGE, userPageTemplate());

std::string pageText(unsigned id) { return TxtData::getInstance().getDomainText("PrefPages", id); }

}  // namespace

UserSettPage::UserSettPage(GuiOspPassword& lock, GuiMsgQueue& queue, ConfirmCallback callback)
    : _rPassword(lock), _rMsgQueue(queue), _pfnConfirmCB(callback)
{
    Construct(IDD_USER_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<UserSettings>();
    _pAppliedSett = std::make_shared<UserSettings>();
    _pModifiedSett = std::make_shared<UserSettings>();
    _bUpdating = false;
}

UserSettPage::~UserSettPage()
{
    // No handler runs while the window goes (leaving the box would ask again).
    _bUpdating = true;
    delete _pMsgPasswdInfo;
    _pMsgPasswdInfo = nullptr;
    if (m_hWnd) DestroyWindow();
}

unsigned int UserSettPage::GetId() const { return IDD_USER_SETT_PAGE; }

void UserSettPage::defineIds()
{
    _vLabelIds = {IDC_USER_BEEPON, IDC_USER_PASSWD_LABEL};
    _vDataIds = {IDC_USER_BEEPON, IDC_USER_PASSWD};
    // The beep box is in no level's mask.
    _nRights = {0, 2, 2, 2, 2};
}

UserSettings& UserSettPage::DiskSett() { return static_cast<UserSettings&>(*_pDiskSett); }
UserSettings& UserSettPage::AppliedSett() { return static_cast<UserSettings&>(*_pAppliedSett); }
UserSettings& UserSettPage::ModifiedSett() { return static_cast<UserSettings&>(*_pModifiedSett); }

BOOL UserSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({102, 108});
    return TRUE;
}

void UserSettPage::Update()
{
    _bUpdating = true;
    showCheck(IDC_USER_BEEPON, ModifiedSett().isBeepOn());
    endUpdate();
}

BOOL UserSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_USER_BEEPON && code == BN_CLICKED) OnBnClickedBeepOn();
    else if (id == IDC_USER_PASSWD && code == EN_KILLFOCUS) OnEnKillfocusPasswd();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

BOOL UserSettPage::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_RETURN))
        msg->wParam = static_cast<WPARAM>(VK_TAB);
    return CSettPage::PreTranslateMessage(msg);
}

void UserSettPage::OnBnClickedBeepOn()
{
    if (_bUpdating) return;
    ModifiedSett().setBeepOn(IsDlgButtonChecked(IDC_USER_BEEPON) != 0);
    Update();
}

void UserSettPage::OnEnKillfocusPasswd()
{
    if (_bUpdating || _bConfirming) return;
    const std::string text = controlText(IDC_USER_PASSWD);
    if (validName(text)) {
        confirmPasswd();
    } else if (!text.empty()) {
        showMessage(106);
        cleanPasswd();
        GotoDlgCtrl(GetDlgItem(IDC_USER_PASSWD));
    }
}

void UserSettPage::confirmPasswd()
{
    _bConfirming = true;
    const std::string text = controlText(IDC_USER_PASSWD);
    if (text.empty()) {
        _bConfirming = false;
        return;
    }
    if (text.size() < kMinPasswordLength) {
        showMessage(103);
        _bConfirming = false;
        return;
    }
    CDlgSupportPswd dialog(pageText(107), GetParent());
    if (dialog.DoModal() != IDOK) {
        _bConfirming = false;
        cleanPasswd();
        return;
    }
    if (dialog.GetPswd() != text) {
        delete _pMsgPasswdInfo;  // at most one is pending
        _pMsgPasswdInfo =
            new MsgWnd(pageText(104), 0, 200, MsgWnd::MSG_CONFIRM, std::string(), _pfnConfirmCB, nullptr);
        return;  // confirming until the answer
    }
    const std::string code = _rPassword.codeString(text);
    ModifiedSett().setUserLevel(static_cast<std::int32_t>(_rPassword.getPasswdUserLevel()), code);
    _bConfirming = false;
    Update();
    const HWND parent = m_hWnd ? win::GetParent(m_hWnd) : nullptr;
    const HWND window = parent ? win::GetParent(parent) : nullptr;
    if (window) win::PostMessage(window, WM_COMMAND, static_cast<WPARAM>(_nApplyMessage), 0);
}

void UserSettPage::handlePasswdConfirmWndLessCB(int answer, MsgWnd* window)
{
    if (window != _pMsgPasswdInfo) PREFPAGES_THROW("pWnd == _pMsgPasswdInfo");
    delete _pMsgPasswdInfo;
    _pMsgPasswdInfo = nullptr;
    if (answer == 1) {
        confirmPasswd();
    } else {
        _bConfirming = false;
        cleanPasswd();
    }
}

void UserSettPage::SetPasswordAsCurrent()
{
    _rPassword.setUserPasswd(_rPassword.codeString(controlText(IDC_USER_PASSWD)));
}

void UserSettPage::SetApplied(bool stored)
{
    if (stored) {
        *_pDiskSett = *_pAppliedSett;
        cleanPasswd();
    } else {
        *_pAppliedSett = *_pModifiedSett;
        _bModified = false;
        // A text still waiting for its confirmation is not the new password:
        // its code is in no level, so taking it would drop the operator to
        // level 0.
        const std::string text = controlText(IDC_USER_PASSWD);
        if (!_bConfirming && text.size() >= kMinPasswordLength &&
            _rPassword.codeString(text) != _rPassword.getUserPasswd()) {
            SetPasswordAsCurrent();
            showMessage(105, TxtData::getInstance().getDomainText("Widgetry", 4));
        }
    }
    Update();
}

void UserSettPage::CancelModified()
{
    cleanPasswd();
    CSettPage::CancelModified();
}

void UserSettPage::cleanPasswd()
{
    if (m_hWnd) SetDlgItemText(IDC_USER_PASSWD, "");
}

void UserSettPage::showMessage(unsigned id, const std::string& title)
{
    _rMsgQueue.msgBox(pageText(id), 0, 200, MsgWnd::MSG_INFO, title, nullptr);
}
