// The shell's folder browser: a modal window with the file system's folders
// in a tree, a title and a status text, OK and Cancel, and its callback.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mfc/CommCtrl.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/MfcQt.h"
#include "platform/mfc/ShlObj.h"

// Runs a modal folder browser with its own message loop and returns the chosen folder as a
// heap-allocated ITEMIDLIST, which here is simply a path string. SHBrowseForFolder builds the
// window, adds the root folder and pumps messages until the dialog ends; meanwhile browserProc
// lists sub-folders as the selection moves and reports to the caller's callback. The state of each
// window sits in a map guarded by guiMutex, and tree items refer to it by index. The result is
// released through the IMalloc from SHGetMalloc.
struct win::ITEMIDLIST {
    std::string path;
};

namespace mfc {
namespace browse {

using namespace win;

namespace {

constexpr const char* kBrowserClass = "ShellBrowseForFolder";
constexpr int kWidth = 320, kHeight = 360;

// Guards hook(): the setter writes it and SHBrowseForFolder copies it under this lock.
std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}
BrowseForFolderHook& hook()
{
    static BrowseForFolderHook h;
    return h;
}
std::atomic<bool> g_allocator{true};

// One browser window: its folder items (tree parameter = index) and its caller.
struct Browser {
    // The caller's own structure, not a copy, so it must live until the browser closes.
    BROWSEINFO* info = nullptr;
    HWND tree = nullptr;
    // Runs parallel to `listed`: an item's tree parameter indexes both, and entries are not
    // removed while the window lives.
    std::vector<std::string> paths;
    std::map<std::string, HTREEITEM> items;
    std::vector<bool> listed;
    // Stays false until the BFFM_INITIALIZED callback has returned; before that, selection changes
    // are not reported.
    bool initialized = false;
};

std::map<HWND, Browser>& browsers()
{
    // Allocated once and not deleted, so the map is still usable while static objects are being
    // destroyed at exit.
    static auto* m = new std::map<HWND, Browser>;
    return *m;
}

// The pointer stays good after the lock is released because std::map does not move its nodes; it
// ends when SHBrowseForFolder erases the entry.
Browser* browserOf(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(detail::guiMutex());
    const auto it = browsers().find(hwnd);
    return it == browsers().end() ? nullptr : &it->second;
}

bool isFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // examined does not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The root already ends in a slash: "/" and "usr" give "/usr", while "/usr" and "lib" give
// "/usr/lib".
std::string childPath(const std::string& parent, const std::string& name)
{
    return parent == "/" ? "/" + name : parent + "/" + name;
}

HTREEITEM addItem(Browser& b, HTREEITEM parent, const std::string& path, const std::string& label)
{
    TVINSERTSTRUCT in;
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    in.item.pszText = const_cast<char*>(label.c_str());
    // The size before the push is the new entry's index. Both vectors grow before the insert
    // message is sent, so the index is already valid if the tree notifies during the insertion.
    in.item.lParam = static_cast<LPARAM>(b.paths.size());
    b.paths.push_back(path);
    b.listed.push_back(false);
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(b.tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
    b.items[path] = item;
    return item;
}

// Lists the sub-folders of a folder item once, sorted by name.
void listChildren(Browser& b, std::size_t index)
{
    if (index >= b.listed.size() || b.listed[index]) return;
    // Marked before reading, so a folder that cannot be opened is not tried again.
    b.listed[index] = true;
    // A copy, because addItem below grows b.paths and may move its strings.
    const std::string parent = b.paths[index];
    HTREEITEM item = b.items[parent];
    std::vector<std::string> names;
    if (DIR* d = ::opendir(parent.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && isFolder(childPath(parent, name))) names.push_back(name);
        }
        ::closedir(d);
    }
    // Plain byte order, so "Zoo" comes before "apple".
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) addItem(b, item, childPath(parent, n), n);
}

// Selects the folder of `path`, listing the levels on the way; false when it is not there.
bool selectPath(Browser& b, const std::string& path)
{
    if (path.empty() || path[0] != '/') return false;
    std::string at = "/";
    // Index 0 is the root, added first by SHBrowseForFolder.
    listChildren(b, 0);
    std::size_t pos = 1;
    while (pos < path.size()) {
        const std::size_t slash = path.find('/', pos);
        const std::string name = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? path.size() : slash + 1;
        // Doubled and trailing slashes give empty names: "/usr//lib/" walks through "usr" and
        // "lib" only.
        if (name.empty()) continue;
        at = childPath(at, name);
        // A level is known here only because its parent was listed one step earlier: listing "/"
        // makes "/usr" findable, and listing "/usr" makes "/usr/lib" findable. On a miss the
        // selection stays as it was, though levels already expanded remain open.
        const auto it = b.items.find(at);
        if (it == b.items.end()) return false;
        TVITEM item;
        item.mask = TVIF_PARAM;
        item.hItem = it->second;
        SendMessage(b.tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        listChildren(b, static_cast<std::size_t>(item.lParam));
        SendMessage(b.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b.items[at]));
    }
    // For "/" the loop does not run and the root itself is selected.
    SendMessage(b.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b.items[at]));
    return true;
}

// Goes from the selected tree item through its parameter to the path; empty when nothing is
// selected.
std::string selectedPath(Browser& b)
{
    HTREEITEM sel = reinterpret_cast<HTREEITEM>(SendMessage(b.tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!sel) return {};
    TVITEM item;
    item.mask = TVIF_PARAM;
    item.hItem = sel;
    SendMessage(b.tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<std::size_t>(item.lParam) < b.paths.size() ? b.paths[static_cast<std::size_t>(item.lParam)] : std::string();
}

void callback(HWND hwnd, Browser& b, UINT message, LPARAM lParam)
{
    if (b.info && b.info->lpfn) b.info->lpfn(hwnd, message, lParam, b.info->lParam);
}

LRESULT browserProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Browser* b = browserOf(hwnd);
    if (!b) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_COMMAND:
            // This only ends the loop. SHBrowseForFolder destroys the window itself, after it has
            // read the selection from the tree.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, LOWORD(wParam));
            return 0;
        case WM_CLOSE: EndDialog(hwnd, IDCANCEL); return 0;
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            if (b->initialized && hdr && hdr->hwndFrom == b->tree &&
                (hdr->code == TVN_SELCHANGEDA || hdr->code == TVN_SELCHANGEDW)) {
                const auto* nm = reinterpret_cast<const NMTREEVIEW*>(lParam);
                const auto index = static_cast<std::size_t>(nm->itemNew.lParam);
                listChildren(*b, index);
                // The list lives on the stack for the length of the callback, which must copy the
                // path if it wants to keep it and must not free the list.
                ITEMIDLIST list{index < b->paths.size() ? b->paths[index] : std::string()};
                callback(hwnd, *b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&list));
            }
            return 0;
        }
        case BFFM_SETSTATUSTEXT:
            SetDlgItemText(hwnd, IDC_BROWSE_STATUS, lParam ? reinterpret_cast<const char*>(lParam) : "");
            return 0;
        case BFFM_ENABLEOK: EnableWindow(GetDlgItem(hwnd, IDOK), lParam != 0); return 0;
        case BFFM_SETSELECTION:
            // A nonzero wParam says that lParam is a path string; a zero one is refused with
            // FALSE.
            return wParam && lParam ? selectPath(*b, reinterpret_cast<const char*>(lParam)) : FALSE;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void registerBrowserClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEX cls;
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = &browserProc;
        cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
        cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        cls.lpszClassName = kBrowserClass;
        RegisterClassEx(&cls);
    });
}

HWND child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id)
{
    HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return c;
}

class ShellMalloc : public IMalloc {
public:
    // The block has to be a list made by SHBrowseForFolder, since it is deleted as that type; null
    // does nothing.
    void Free(void* block) override { delete static_cast<ITEMIDLIST*>(block); }
    // The object is a static in SHGetMalloc, so releasing it destroys nothing and the count stays
    // at 1.
    ULONG Release() override { return 1; }
};

}  // namespace
}  // namespace browse

void setBrowseForFolderHook(BrowseForFolderHook h)
{
    std::lock_guard<std::mutex> lock(browse::hookMutex());
    browse::hook() = std::move(h);
}

void setShellAllocatorAvailable(bool available) { browse::g_allocator = available; }

}  // namespace mfc

namespace win {

// When the allocator is switched off, the caller gets a null pointer along with E_FAIL.
HRESULT SHGetMalloc(IMalloc** malloc)
{
    static mfc::browse::ShellMalloc shell;
    if (!malloc) return E_FAIL;
    *malloc = mfc::browse::g_allocator ? &shell : nullptr;
    return *malloc ? S_OK : E_FAIL;
}

// `path` must have room for 260 bytes: 259 characters and the terminator. It is emptied first, so
// a null list or a longer path leaves an empty string and FALSE.
BOOL SHGetPathFromIDList(LPCITEMIDLIST list, char* path)
{
    if (!path) return FALSE;
    path[0] = '\0';
    if (!list || list->path.size() >= 260) return FALSE;
    std::strcpy(path, list->path.c_str());
    return TRUE;
}

// Blocks until the user is done. Returns null when `info` is null, when the window cannot be made
// and when the browser is cancelled; otherwise the caller owns the list.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info)
{
    using namespace mfc::browse;
    if (!info) return nullptr;
    registerBrowserClass();
    HWND owner = info->hwndOwner;
    RECT o{};
    if (owner) GetWindowRect(owner, &o);
    HWND hwnd = CreateWindowEx(0, kBrowserClass, "Browse for Folder", WS_POPUP | WS_CAPTION | WS_SYSMENU, o.left + 20,
                               o.top + 20, kWidth, kHeight, owner, nullptr, nullptr, nullptr);
    if (!hwnd) return nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mfc::detail::guiMutex());
        browsers()[hwnd].info = info;
    }
    // Valid until the entry is erased near the end, and used without the lock up to there.
    Browser& b = *browserOf(hwnd);
    RECT c;
    GetClientRect(hwnd, &c);
    child(hwnd, "STATIC", info->lpszTitle ? info->lpszTitle : "", 0, 10, 8, c.right - 20, 40, IDC_BROWSE_TITLE);
    child(hwnd, "STATIC", "", 0, 10, 50, c.right - 20, 16, IDC_BROWSE_STATUS);
    b.tree = child(hwnd, WC_TREEVIEW, "", WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                   10, 70, c.right - 20, c.bottom - 116, IDC_BROWSE_TREE);
    child(hwnd, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, c.right - 170, c.bottom - 36, 75, 24, IDOK);
    child(hwnd, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, c.right - 85, c.bottom - 36, 75, 24, IDCANCEL);
    addItem(b, TVI_ROOT, "/", "/");
    listChildren(b, 0);

    // An owner that was already disabled is left alone, so that closing this browser does not wake
    // a window that something else holds disabled.
    const bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled) EnableWindow(owner, FALSE);
    // Runs before the callback and the hook, since either may already end the dialog.
    resetDialogEnd(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    callback(hwnd, b, BFFM_INITIALIZED, 0);
    // Set only now, so a BFFM_SETSELECTION sent from the callback above brings no report of its
    // own; the one BFFM_SELCHANGED below reports the final starting folder.
    b.initialized = true;
    {
        ITEMIDLIST list{selectedPath(b)};
        callback(hwnd, b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&list));
    }
    // Copied under the lock but called without it, so the hook may itself call
    // setBrowseForFolderHook without a deadlock.
    mfc::BrowseForFolderHook drive;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        drive = hook();
    }
    if (drive) drive(hwnd);
    INT_PTR result = IDCANCEL;
    MSG msg;
    while (!dialogEnded(hwnd, &result) && IsWindow(hwnd)) {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT was meant for the whole program, so it is posted again for the outer loop;
            // here it counts as Cancel, as does a failing GetMessage.
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
            result = IDCANCEL;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    LPITEMIDLIST chosen = nullptr;
    if (result == IDOK && IsWindow(hwnd)) {
        // Must be read before DestroyWindow takes the tree away.
        const std::string path = selectedPath(b);
        chosen = new ITEMIDLIST{path};
        // The display name is the last part of the path: "/home/music" gives "music", and "/"
        // stays "/". The caller's buffer must hold 260 bytes; strncpy adds no terminator to a name
        // that fills its limit, hence the line after it.
        if (info->pszDisplayName) {
            const std::size_t slash = path.find_last_of('/');
            const std::string name = slash == std::string::npos || path == "/" ? path : path.substr(slash + 1);
            std::strncpy(info->pszDisplayName, name.c_str(), 259);
            info->pszDisplayName[259] = '\0';
        }
    }
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    {
        std::lock_guard<std::recursive_mutex> lock(mfc::detail::guiMutex());
        // Erased after the window is destroyed, so browserProc still finds its state for the
        // messages sent during destruction.
        browsers().erase(hwnd);
    }
    if (ownerEnabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    return chosen;
}

}  // namespace win
