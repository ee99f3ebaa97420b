#include "ui/components/tools/PathDialog.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/ShlObj.h"

bool CPathDialog::m_bNetworkDirAllowed = false;

bool CPathDialog::IsFileNameValid(const char* name)
{
    if (!name || !*name) return false;
    const auto edge = [](char c) { return c == '\t' || c == ' ' || c == '.'; };
    if (edge(name[0]) || edge(name[std::strlen(name) - 1])) return false;
    return std::strpbrk(name, "\"*/:<>?\\|") == nullptr;
}

int CPathDialog::ConcatPath(char* root, const char* more)
{
    if (!root || !*root) return 1;
    if (!more) return 0;
    const bool atRoot = std::strcmp(root, "/") == 0;
    if (std::strlen(root) + (atRoot ? 0 : 1) + std::strlen(more) >= static_cast<std::size_t>(kMaxPath)) return 1;
    if (!atRoot) std::strcat(root, "/");
    std::strcat(root, more);
    return 0;
}

int CPathDialog::Touch(const char* path, bool validateOnly)
{
    if (!path || !*path || std::strlen(path) >= static_cast<std::size_t>(kMaxPath)) return 1;
    const std::string p(path);
    std::size_t start = 0;
    const bool network = p.compare(0, 2, "//") == 0;
    if (network) {
        if (!m_bNetworkDirAllowed) return 1;
        start = 2;
    } else if (p[0] == '/') {
        start = 1;
    } else {
        return 1;
    }
    if (p == "/") return validateOnly || _access("/", 0) == 0 ? 0 : 2;

    // Every component first, so that nothing is created for an invalid path.
    std::vector<std::size_t> ends;
    for (std::size_t at = start;;) {
        const std::size_t slash = p.find('/', at);
        const std::size_t end = slash == std::string::npos ? p.size() : slash;
        if (!IsFileNameValid(p.substr(at, end - at).c_str())) return 1;
        ends.push_back(end);
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    if (validateOnly) return 0;
    if (network) return 2;
    for (std::size_t end : ends) {
        const std::string level = p.substr(0, end);
        win::CreateDirectory(level.c_str(), nullptr);
        if (_access(level.c_str(), 0) != 0) return 2;
    }
    return 0;
}

int CPathDialog::MakeSurePathExists(const char* path)
{
    if (path && _access(path, 0) == 0) return 0;
    const std::string shown = path ? path : "";
    char text[kMaxPath + 200];
    std::snprintf(text, sizeof text, "The folder:\n\n%s\n\ndoes not exist. Do you want the folder to be created?", shown.c_str());
    if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return -1;
    const int result = Touch(path, false);
    if (result == 1)
        std::snprintf(text, sizeof text, "The folder:\n\n%s\n\nis invalid. Please reenter.", shown.c_str());
    else if (result == 2)
        std::snprintf(text, sizeof text, "The folder:\n\n%s\n\ncan not be created. Please double check.", shown.c_str());
    if (result != 0) AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return result;
}

// ---- the dialog ----

CPathDialog::CPathDialog(const char* caption, const char* title, const char* initialPath, CWnd* parent)
    : m_lpszCaption(caption), m_lpszInitialPath(initialPath)
{
    m_pParentWnd = CWnd::GetSafeOwner(parent);
    m_bi.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    m_bi.lpszTitle = title;
    m_bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    m_bi.lpfn = &CPathDialog::BrowseCallbackProc;
    m_bi.lParam = reinterpret_cast<LPARAM>(this);
}

CPathDialog::~CPathDialog()
{
    if (m_PathDialogSub.m_hWnd) m_PathDialogSub.UnsubclassWindow();
}

INT_PTR CPathDialog::DoModal()
{
    char displayName[kMaxPath] = {};
    m_bi.lParam = reinterpret_cast<LPARAM>(this);
    m_bi.pszDisplayName = displayName;
    INT_PTR result = -1;
    IMalloc* malloc = nullptr;
    if (SHGetMalloc(&malloc) == S_OK && malloc) {
        m_bGetSuccess = FALSE;
        if (LPITEMIDLIST list = SHBrowseForFolder(&m_bi)) malloc->Free(list);
        if (m_bGetSuccess) result = IDOK;
        malloc->Release();
    }
    m_hWnd = nullptr;
    m_bi.pszDisplayName = nullptr;
    return result;
}

int CPathDialog::BrowseCallbackProc(HWND hwnd, UINT message, LPARAM lParam, LPARAM data)
{
    auto* self = reinterpret_cast<CPathDialog*>(data);
    if (!self) return 0;
    if (message == BFFM_INITIALIZED) {
        self->m_hWnd = hwnd;
        if (self->m_lpszCaption) ::SetWindowText(hwnd, self->m_lpszCaption);
        self->m_PathDialogSub.SubclassWindow(hwnd);
        ::ShowWindow(::GetDlgItem(hwnd, IDC_BROWSE_STATUS), SW_HIDE);
        HWND title = ::GetDlgItem(hwnd, IDC_BROWSE_TITLE);
        RECT r{};
        ::GetWindowRect(title, &r);
        POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
        ::ScreenToClient(hwnd, &topLeft);
        ::ScreenToClient(hwnd, &bottomRight);
        r = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        r.bottom -= 4;
        r.top = r.bottom - 23;
        HWND edit = ::CreateWindowEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                     r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                                     reinterpret_cast<HMENU>(static_cast<std::intptr_t>(IDC_FOLDERTREE_EDIT)), nullptr, nullptr);
        ::SendMessage(edit, WM_SETFONT, ::SendMessage(title, WM_GETFONT, 0, 0), 0);
        ::SetWindowPos(edit, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);  // over the title's lower part
        std::string initial = self->m_lpszInitialPath ? self->m_lpszInitialPath : "";
        if (initial.empty()) {
            char cwd[kMaxPath] = {};
            if (::getcwd(cwd, sizeof cwd)) initial = cwd;
        }
        ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(initial.c_str()));
    } else if (message == BFFM_SELCHANGED) {
        char path[kMaxPath] = {};
        if (!SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) path[0] = '\0';
        std::string lower = path;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("nethood/") != std::string::npos) path[0] = '\0';
        ::SendMessage(hwnd, BFFM_ENABLEOK, 0, path[0] != '\0');
        ::SendMessage(hwnd, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(path));
        ::SetDlgItemText(hwnd, IDC_FOLDERTREE_EDIT, path);
    }
    return 0;
}

void CPathDialog::OnEditChanged()
{
    ::GetDlgItemText(m_hWnd, IDC_FOLDERTREE_EDIT, m_szPathName, kMaxPath);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), m_szPathName[0] != '\0');
}

void CPathDialog::OnOk()
{
    ::GetDlgItemText(m_hWnd, IDC_FOLDERTREE_EDIT, m_szPathName, kMaxPath);
    if (MakeSurePathExists(m_szPathName) != 0) {
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_FOLDERTREE_EDIT));
        return;
    }
    m_bGetSuccess = TRUE;
    ::EndDialog(m_hWnd, IDOK);
}

BOOL CPathDialogSub::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        m_pPathDialog->OnOk();
        return TRUE;
    }
    if (LOWORD(wParam) == CPathDialog::IDC_FOLDERTREE_EDIT && HIWORD(wParam) == EN_CHANGE) {
        m_pPathDialog->OnEditChanged();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}
