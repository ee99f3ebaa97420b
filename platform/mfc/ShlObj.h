#pragma once

#include "platform/mfc/WinUser.h"

// Folders on the file system as the shell's C calls see them (native paths),
// and the two C-library file calls the folder chooser uses.
namespace win {

struct SECURITY_ATTRIBUTES;

// ---- the notification area (tray) ----
constexpr DWORD NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4;
struct NOTIFYICONDATA {
    DWORD cbSize = sizeof(NOTIFYICONDATA);
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = nullptr;
    char szTip[128] = {};
};
// NIM_ADD shows the icon in the system tray when there is one (a click on
// it posts uCallbackMessage to hWnd, uID in wParam and WM_LBUTTONDOWN,
// WM_RBUTTONDOWN or WM_CONTEXTMENU in the low word of lParam); without a
// tray the icon is only recorded (mfc::trayIcons) and NIM_ADD answers FALSE.
// NIM_DELETE removes the icon of that window and id (FALSE when none).
BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data);
// Creates one folder (mode 0777 less the umask); false with the errno mapped
// to a Win32 error when it cannot be made (ERROR_ALREADY_EXISTS for an existing one).
BOOL CreateDirectory(const char* path, SECURITY_ATTRIBUTES* security);

// ---- the folder browser ----
// An item id list names one folder of the file system by its path; it is
// allocated by the shell and freed with the shell allocator.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);
constexpr UINT BIF_RETURNONLYFSDIRS = 0x1, BIF_STATUSTEXT = 0x4;
constexpr UINT BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2;
// wParam TRUE: lParam is a path (BFFM_SETSELECTION); BFFM_ENABLEOK's lParam enables.
constexpr UINT BFFM_SETSTATUSTEXT = WM_USER + 100, BFFM_ENABLEOK = WM_USER + 101, BFFM_SETSELECTION = WM_USER + 102;
struct BROWSEINFO {
    HWND hwndOwner = nullptr;
    LPCITEMIDLIST pidlRoot = nullptr;  // null: the file system's root
    char* pszDisplayName = nullptr;    // receives the chosen folder's name (260 characters)
    const char* lpszTitle = nullptr;   // the text above the folder tree
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};
// The browser's controls: the title text, the folder tree, the status text; OK and Cancel.
constexpr int IDC_BROWSE_TITLE = 14145, IDC_BROWSE_TREE = 14146, IDC_BROWSE_STATUS = 14147;
// Runs the browser modally: the chosen folder's item id list after OK, null after Cancel.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info);
// The folder's path into `path` (260 characters); false for a null list.
BOOL SHGetPathFromIDList(LPCITEMIDLIST list, char* path);
class IMalloc {
public:
    virtual void Free(void* block) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IMalloc() = default;
};
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// The shell allocator (S_OK), or E_FAIL while a test has made it unavailable.
HRESULT SHGetMalloc(IMalloc** malloc);

}  // namespace win

// 0 when the path exists (mode 0) or grants the access asked for (2 write,
// 4 read, 6 both), else -1.
int _access(const char* path, int mode);
