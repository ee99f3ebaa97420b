// Dialog data exchange and the combo box wrapper.

#include <cerrno>
#include <cstdlib>

#include "platform/mfc/Afx.h"

namespace afx {

namespace {

// Carries no data: its type alone lets UpdateData tell a failed field from any other exception,
// which passes through.
struct DataExchangeFailure {};

}  // namespace

// TRUE copies controls to variables, FALSE the reverse. A failure stops at that field, but fields
// already read keep their new values; nothing is rolled back.
BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

// With nothing to exchange, UpdateData succeeds.
void CWnd::DoDataExchange(CDataExchange*) {}

HWND CDataExchange::PrepareCtrl(int id)
{
    // Remembered so that Fail can put the focus on the control being exchanged, even when the
    // lookup gave null.
    _last = ::win::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), id);
    return _last;
}

// Does not return: the exception leaves DoDataExchange, so the focus is set first.
void CDataExchange::Fail()
{
    if (_last) ::win::SetFocus(_last);
    throw DataExchangeFailure{};
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (!control) return;
    if (dx->m_bSaveAndValidate) {
        const int n = ::win::GetWindowTextLength(control);
        // One extra character for the terminator: "abc" has length 3 and needs 4.
        std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
        const int got = ::win::GetWindowText(control, &buffer[0], n + 1);
        value = CString(buffer.data(), std::max(got, 0));
    } else {
        ::win::SetWindowText(control, value);
    }
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (!control) return;
    if (!dx->m_bSaveAndValidate) {
        ::win::SetWindowText(control, std::to_string(value).c_str());
        return;
    }
    char text[64];
    ::win::GetWindowText(control, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    errno = 0;
    // The first character must be a digit because strtoull would accept "-5" and wrap it round.
    // Otherwise `end` stays null and the test below rejects the text, including an empty field. "
    // 42 " gives 42; 4294967296 is too large.
    const unsigned long long parsed = *p >= '0' && *p <= '9' ? std::strtoull(p, &end, 10) : 0;
    if (end) while (*end == ' ' || *end == '\t') ++end;
    if (!end || *end != '\0' || errno == ERANGE || parsed > 0xFFFFFFFFull) {
        ::win::MessageBox(dx->m_pDlgWnd->GetSafeHwnd(), "Please enter a positive integer.",
                          AfxGetAppName(), MB_ICONEXCLAMATION);
        // Comes after the message box so the focus lands back in the field; `value` is still
        // unchanged.
        dx->Fail();
    }
    value = static_cast<UINT>(parsed);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (!control) return;
    if (!dx->m_bSaveAndValidate) {
        ::win::SetWindowText(control, std::to_string(value).c_str());
        return;
    }
    char text[64];
    ::win::GetWindowText(control, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    errno = 0;
    // A sign counts only with a digit right behind it: "-7" and "+7" pass, "- 7" does not.
    const bool digits = (*p >= '0' && *p <= '9') || ((*p == '-' || *p == '+') && p[1] >= '0' && p[1] <= '9');
    const long long parsed = digits ? std::strtoll(p, &end, 10) : 0;
    if (end) while (*end == ' ' || *end == '\t') ++end;
    if (!end || *end != '\0' || errno == ERANGE || parsed < -2147483648LL || parsed > 2147483647LL) {
        ::win::MessageBox(dx->m_pDlgWnd->GetSafeHwnd(), "Please enter an integer.",
                          AfxGetAppName(), MB_ICONEXCLAMATION);
        dx->Fail();
        return;
    }
    value = static_cast<int>(parsed);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (!control) return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::win::SendMessage(control, BM_GETCHECK, 0, 0));
    else
        ::win::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// `id` is the group's first button, and `value` counts from 0 in sibling order, so the buttons
// must follow each other directly. With the third one checked, saving gives 2; with none, -1.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND button = dx->PrepareCtrl(id);
    if (!button) return;
    if (dx->m_bSaveAndValidate) value = -1;
    for (int index = 0; button; ++index) {
        if (dx->m_bSaveAndValidate) {
            if (value < 0 && ::win::SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::win::SendMessage(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        button = ::win::GetWindow(button, GW_HWNDNEXT);
        // Tested after stepping on, so the first button's own WS_GROUP does not end the loop.
        if (button && (::win::GetWindowLong(button, GWL_STYLE) & WS_GROUP)) break;
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // An attached control is left alone, so repeated UpdateData calls subclass it once.
    if (control.m_hWnd) return;
    const HWND hwnd = dx->PrepareCtrl(id);
    // Unlike the value exchanges, which skip a missing control, this one fails.
    if (!hwnd || !control.SubclassWindow(hwnd)) dx->Fail();
}

void CComboBox::GetLBText(int index, CString& text) const
{
    const int n = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
    // A negative length means a bad index; the caller gets an empty string.
    if (n < 0) {
        text.Empty();
        return;
    }
    std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&buffer[0]));
    text = CString(buffer.c_str());
}

}  // namespace afx
