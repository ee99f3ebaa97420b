/*
 * Keeps the disk, applied and user copies of a settings group in step and derives the page's state
 * from comparing them. Values move from disk to applied to user when a text arrives, and back the
 * other way through the two calls of SetApplied. Each of these steps ends in the derived page's
 * Update, which must finish with endUpdate so that the handlers work again and the settings window
 * learns the state.
 */
#include "tools/prefpages/SettPage.h"

#include <log4cplus/loggingmacros.h>

#include "support/lang/TxtData.h"
#include "tools/prefpages/PrefPagesLog.h"

const CRuntimeClass classCSettPage{"CSettPage", &classCPropertyPage, nullptr};

// Windows gives the same number to every registration of this string, but only at run time, so it
// cannot be a case label.
const unsigned int CSettPage::WM_CHANGE_PAGE = win::RegisterWindowMessage("WENDRIX_OMBREL_CHANGE_SETTINGS_PAGE");

CSettPage::CSettPage() = default;

CSettPage::~CSettPage() = default;

BOOL CSettPage::DoCreate(CWnd* parent) { return CDialog::Create(GetId(), parent); }

void CSettPage::Update(const std::string& text)
{
    try {
        _pDiskSett->fromString(text);
    } catch (...) {
        // The group keeps what the parse left; the settings class logged it.
    }
    *_pAppliedSett = *_pDiskSett;
    *_pModifiedSett = *_pDiskSett;
    _bModified = false;
    showReplacedCopies();
}

CSettPage::State CSettPage::Status()
{
    // Edits outrank applied values: with both pending the state is Modified, and hasUnsavedApplied
    // tells the rest.
    if (*_pModifiedSett != *_pAppliedSett) {
        _bModified = true;
        return Modified;
    }
    _bModified = false;
    return *_pAppliedSett != *_pDiskSett ? Applied : Unchanged;
}

void CSettPage::SetApplied(bool stored)
{
    if (stored) {
        *_pDiskSett = *_pAppliedSett;
    } else {
        *_pAppliedSett = *_pModifiedSett;
        _bModified = false;
    }
    Update();
}

void CSettPage::CancelModified()
{
    *_pModifiedSett = *_pAppliedSett;
    showReplacedCopies();
}

void CSettPage::showReplacedCopies()
{
    _bCopiesReplaced = true;
    Update();
    _bCopiesReplaced = false;
}

void CSettPage::SetRights(OmbrelUserLevel level)
{
    const int index = static_cast<int>(level);
    if (index < 0 || index >= kUserLevelCount)
        PREFPAGES_THROW("SetRights: user level " + std::to_string(index) + " is not one of 0 to 4");
    const std::uint32_t mask = _nRights[static_cast<std::size_t>(index)];
    // The mask has 32 bits, and a shift by 32 or more would be undefined. Mask 5 shows items 0 and
    // 2 and hides the others.
    for (std::size_t i = 0; i < _vDataIds.size() && i < 32; ++i) {
        const int show = (mask >> i) & 1u ? SW_SHOW : SW_HIDE;
        if (CWnd* label = GetDlgItem(static_cast<int>(_vLabelIds[i]))) label->ShowWindow(show);
        if (CWnd* data = GetDlgItem(static_cast<int>(_vDataIds[i]))) data->ShowWindow(show);
    }
}

std::string CSettPage::controlText(unsigned id) const
{
    CString text;
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->GetWindowText(text);
    return text.str();
}

void CSettPage::showText(unsigned id, const std::string& text)
{
    // A needless write would raise another change notification and move the caret while the
    // operator types.
    if (controlText(id) != text) SetDlgItemText(static_cast<int>(id), text.c_str());
}

void CSettPage::showNumber(unsigned id, long long value) { showText(id, std::to_string(value)); }

void CSettPage::showCheck(unsigned id, bool checked)
{
    if ((IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED) != checked)
        CheckDlgButton(static_cast<int>(id), checked ? BST_CHECKED : BST_UNCHECKED);
}

void CSettPage::setCaptions(const std::vector<unsigned>& textIds)
{
    TxtData& texts = TxtData::getInstance();
    for (std::size_t i = 0; i < textIds.size() && i < _vLabelIds.size(); ++i)
        SetDlgItemText(static_cast<int>(_vLabelIds[i]), texts.getDomainText("PrefPages", textIds[i]).c_str());
}

void CSettPage::endUpdate()
{
    _bUpdating = false;
    _bCopiesReplaced = false;
    // Status also refreshes _bModified.
    const State state = Status();
    const HWND parent = m_hWnd ? win::GetParent(m_hWnd) : nullptr;
    const HWND window = parent ? win::GetParent(parent) : nullptr;
    // Posted, not sent, so the settings window reacts after the current handler has returned.
    if (window) win::PostMessage(window, WM_CHANGE_PAGE, static_cast<WPARAM>(state), 0);
}

void CSettPage::showError(unsigned textId)
{
    TxtData& texts = TxtData::getInstance();
    MessageBox(texts.getDomainText("PrefPages", textId).c_str(), texts.getDomainText("Widgetry", 4).c_str(),
               MB_ICONERROR);
}
