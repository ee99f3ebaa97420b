#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <mutex>

#include "platform/mfc/Afx.h"
#include "platform/mfc/AfxExt.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/MfcQt.h"
#include "platform/win/Module.h"
#include "platform/win/Registry.h"
#include "platform/win/ShellExecute.h"

#include <sys/stat.h>

namespace afx {

namespace {

// Kept to the end of the process: libraries leave the resource chain from
// their unload destructors.
std::mutex& templateMutex()
{
    static auto* m = new std::mutex;
    return *m;
}
std::map<UINT, DialogTemplate>& dialogTemplates()
{
    static auto* m = new std::map<UINT, DialogTemplate>;
    return *m;
}

LRESULT dialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProc(hwnd, message, wParam, lParam);
}

const char* dialogClass()
{
    static const char* name = [] {
        WNDCLASSEX cls;
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = &dialogClassProc;
        cls.hbrBackground = colorBrush(COLOR_BTNFACE);
        cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
        cls.lpszClassName = "AfxDialog";
        RegisterClassEx(&cls);
        return "AfxDialog";
    }();
    return name;
}

CWinApp*& theApp()
{
    static CWinApp* app = nullptr;
    return app;
}

// The extension libraries in the resource chain, in the order they joined it.
std::vector<CDynLinkLibrary*>& resourceChain()
{
    static auto* v = new std::vector<CDynLinkLibrary*>;
    return *v;
}

// The program's template, else the first library's in the chain; the caller
// holds templateMutex().
const DialogTemplate* findDialogTemplate(UINT id)
{
    const auto it = dialogTemplates().find(id);
    if (it != dialogTemplates().end()) return &it->second;
    for (const CDynLinkLibrary* library : resourceChain()) {
        const auto own = library->m_pModule->dialogTemplates.find(id);
        if (own != library->m_pModule->dialogTemplates.end()) return &own->second;
    }
    return nullptr;
}

}  // namespace

void registerDialogTemplate(UINT id, const DialogTemplate& dialogTemplate)
{
    std::lock_guard<std::mutex> lock(templateMutex());
    dialogTemplates()[id] = dialogTemplate;
}

bool hasDialogTemplate(UINT id)
{
    std::lock_guard<std::mutex> lock(templateMutex());
    return findDialogTemplate(id) != nullptr;
}

// ---- extension libraries ----

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module)
{
    if (state.bInitialized) return TRUE;
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    state.hModule = state.hResource = module;
    state.bInitialized = TRUE;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL)
{
    if (!state.bInitialized) return;
    std::vector<CDynLinkLibrary*> owned;
    {
        std::lock_guard<std::mutex> lock(templateMutex());
        for (CDynLinkLibrary* library : resourceChain())
            if (library->m_pModule == &state) owned.push_back(library);
    }
    for (CDynLinkLibrary* library : owned) delete library;
    state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state) : m_pModule(&state)
{
    std::lock_guard<std::mutex> lock(templateMutex());
    resourceChain().push_back(this);
}

CDynLinkLibrary::~CDynLinkLibrary()
{
    std::lock_guard<std::mutex> lock(templateMutex());
    auto& chain = resourceChain();
    chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

namespace {

// A dialog's window rectangle on the screen, as the dialog manager places
// it: the template's position is in the owner's client coordinates (unless
// DS_ABSALIGN), DS_CENTER centres it in the work area, and the window is then
// moved onto the work area as far as it fits.
void placeDialog(RECT& r, DWORD style, HWND owner)
{
    RECT work;
    ::win::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    POINT at{r.left, r.top};
    if (style & DS_CENTER) {
        at = POINT{work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2};
    } else if (owner && !(style & DS_ABSALIGN)) {
        POINT origin{0, 0};
        ::win::ClientToScreen(owner, &origin);
        at.x += origin.x;
        at.y += origin.y;
    }
    at.x = std::max(std::min(at.x, work.right - width), work.left);
    at.y = std::max(std::min(at.y, work.bottom - height), work.top);
    r = RECT{at.x, at.y, at.x + width, at.y + height};
}

}  // namespace

BOOL CDialog::createFromTemplate(HWND owner)
{
    DialogTemplate t;
    {
        std::lock_guard<std::mutex> lock(templateMutex());
        const DialogTemplate* found = findDialogTemplate(m_nIDTemplate);
        if (!found) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return FALSE;
        }
        t = *found;
    }
    // The template gives the client area; the frame goes around it.
    RECT r = t.rect;
    MapDialogRect(nullptr, &r);
    AdjustWindowRectEx(&r, t.style, FALSE, t.exStyle);
    if (!(t.style & WS_CHILD)) placeDialog(r, t.style, owner);
    const DWORD visible = t.style & WS_VISIBLE;
    if (!CWnd::CreateEx(t.exStyle, dialogClass(), t.caption.c_str(), t.style & ~WS_VISIBLE, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr))
        return FALSE;
    HFONT font = nullptr;
    if (t.pointSize > 0) {
        LOGFONT lf;
        lf.lfHeight = -MulDiv(t.pointSize, 96, 72);
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", t.fontFace.c_str());
        font = ::win::CreateFontIndirect(&lf);
        if (font) {
            adoptDialogFont(m_hWnd, font);
            SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
    }
    for (const DialogItemTemplate& item : t.items) {
        RECT ir = item.rect;
        MapDialogRect(m_hWnd, &ir);
        const HWND control = ::win::CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(),
                                                   item.style | WS_CHILD, ir.left, ir.top, ir.right - ir.left,
                                                   ir.bottom - ir.top, m_hWnd, idToMenu(static_cast<UINT>(item.id)),
                                                   AfxGetInstanceHandle(), nullptr);
        if (!control) {
            const DWORD error = GetLastError();
            ::win::DestroyWindow(m_hWnd);
            SetLastError(error);
            return FALSE;
        }
        if (font) ::win::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    resetDialogEnd(m_hWnd);
    SendMessage(WM_INITDIALOG, 0, 0);
    if (visible && ::win::IsWindow(m_hWnd)) ShowWindow(SW_SHOW);
    return m_hWnd != nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    _modal = false;
    return createFromTemplate(CWnd::safeHwnd(parent));
}

INT_PTR CDialog::DoModal()
{
    HWND owner = nullptr;
    GetSafeOwner(m_pParentWnd, &owner);
    const bool ownerEnabled = owner && ::win::IsWindowEnabled(owner);
    if (ownerEnabled) ::win::EnableWindow(owner, FALSE);
    _modal = true;
    INT_PTR result = -1;
    if (createFromTemplate(owner)) {
        const HWND dialog = m_hWnd;
        ShowWindow(SW_SHOW);
        MSG msg;
        while (!dialogEnded(dialog, &result)) {
            if (!::win::IsWindow(dialog)) {
                result = -1;
                break;
            }
            const BOOL got = GetMessage(&msg, nullptr, 0, 0);
            if (got <= 0) {
                if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
                result = -1;
                break;
            }
            if (!AfxPreTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        if (::win::IsWindow(dialog)) ::win::DestroyWindow(dialog);
    }
    _modal = false;
    if (ownerEnabled && ::win::IsWindow(owner)) {
        ::win::EnableWindow(owner, TRUE);
        ::win::SetActiveWindow(owner);
    }
    return result;
}

void CDialog::EndDialog(int result)
{
    if (_modal) ::win::EndDialog(m_hWnd, result);
    else DestroyWindow();
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    return m_hWnd && IsDialogMessage(m_hWnd, msg);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    const WORD code = HIWORD(wParam);
    if (code != BN_CLICKED && lParam != 0) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        OnOK();
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_INITDIALOG) {
        if (result) *result = OnInitDialog();
        return TRUE;
    }
    if (message == WM_CLOSE) {
        OnCancel();
        if (result) *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

namespace {

// The dialog of DialogBoxParam: its procedure sees each message first.
class ProcDialog : public CDialog {
public:
    ProcDialog(UINT templateId, CWnd* owner, DLGPROC proc, LPARAM param)
        : CDialog(templateId, owner), _proc(proc), _param(param)
    {
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (_proc(m_hWnd, message, wParam, message == WM_INITDIALOG ? _param : lParam)) {
            if (result) *result = TRUE;
            return TRUE;
        }
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }

private:
    DLGPROC _proc;
    LPARAM _param;
};

}  // namespace

// ---- application ----

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "")
{
    m_pszProfileName = m_pszAppName;
    if (!theApp()) theApp() = this;
}

CWinApp::~CWinApp()
{
    if (theApp() == this) theApp() = nullptr;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return AfxPreTranslateMessage(msg); }

BOOL CWinApp::OnCmdMsg(UINT) { return FALSE; }

void CWinApp::OnHelp()
{
    std::string path = m_pszHelpFilePath.str();
    if (path.empty()) {
        char module[4096] = {};
        const DWORD n = ::win::GetModuleFileName(nullptr, module, sizeof module);
        path.assign(module, n < sizeof module ? n : 0);
        const std::size_t slash = path.find_last_of('/');
        const std::size_t dot = path.find_last_of('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
        path += ".chm";
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        AfxMessageBox(("help file not found: " + path).c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    ::win::ShellExecute(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, "open", path.c_str(), nullptr, nullptr,
                        SW_SHOWNORMAL);
}

BOOL CWinApp::PumpMessage()
{
    MSG msg;
    if (GetMessage(&msg, nullptr, 0, 0) <= 0) return FALSE;
    if (!PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    for (;;) {
        MSG waiting;
        if (!PeekMessage(&waiting, nullptr, 0, 0, PM_NOREMOVE)) AfxIdleUpdateCmdUI();
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) break;
        if (got < 0) continue;
        if (!PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    ExitInstance();
    return static_cast<int>(msg.wParam);
}

void CWinApp::SetRegistryKey(const char* company) { m_pszRegistryKey = company ? company : ""; }

namespace {

// Opens (creating when `write`) HKCU\Software\<key>\<profile>\<section>.
bool profileSection(const CWinApp& app, const char* section, bool write, RegKey& out)
{
    std::vector<std::string> path{"Software"};
    if (!app.m_pszRegistryKey.IsEmpty()) path.push_back(app.m_pszRegistryKey.str());
    if (app.m_pszProfileName.IsEmpty() || !section || !*section) return false;
    path.push_back(app.m_pszProfileName.str());
    path.push_back(section);
    RegKey key = RegKey::root(RegRoot::CurrentUser);
    for (const std::string& level : path) {
        const RegStatus s = write ? regCreateKey(key, level, RegAccess::ReadWrite, key)
                                  : regOpenKey(key, level, RegAccess::Read, key);
        if (s != RegStatus::Ok) return false;
    }
    out = key;
    return true;
}

}  // namespace

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    RegKey key;
    RegValue value;
    if (!entry || !profileSection(*this, section, false, key) ||
        regQueryValue(key, entry, value) != RegStatus::Ok)
        return static_cast<UINT>(defaultValue);
    if (value.type == RegValueType::Dword && value.data.size() == 4)
        return static_cast<UINT>(value.data[0]) | static_cast<UINT>(value.data[1]) << 8 |
               static_cast<UINT>(value.data[2]) << 16 | static_cast<UINT>(value.data[3]) << 24;
    return static_cast<UINT>(defaultValue);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    RegKey key;
    if (!entry || !profileSection(*this, section, true, key)) return FALSE;
    return regSetDword(key, entry, static_cast<std::uint32_t>(value)) == RegStatus::Ok;
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    RegKey key;
    RegValue value;
    if (!entry || !profileSection(*this, section, false, key) ||
        regQueryValue(key, entry, value) != RegStatus::Ok || value.type != RegValueType::String)
        return CString(defaultValue);
    std::string text(value.data.begin(), value.data.end());
    const auto nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return CString(text);
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    RegKey key;
    if (!entry || !profileSection(*this, section, true, key)) return FALSE;
    return regSetString(key, entry, value ? value : "") == RegStatus::Ok;
}

CWinApp* AfxGetApp() { return theApp(); }

const char* AfxGetAppName()
{
    const CWinApp* app = AfxGetApp();
    if (app && !app->m_pszAppName.IsEmpty()) return app->m_pszAppName.GetString();
    static std::string title;
    char path[512] = {};
    if (GetModuleFileName(nullptr, path, sizeof path) == 0) return "";
    title = path;
    const auto slash = title.find_last_of("/\\");
    if (slash != std::string::npos) title.erase(0, slash + 1);
    const auto dot = title.rfind('.');
    if (dot != std::string::npos && dot > 0) title.erase(dot);
    return title.c_str();
}

CWnd* AfxGetMainWnd() { return theApp() ? theApp()->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return GetModuleHandle(nullptr); }

BOOL AfxWinInit(HINSTANCE, HINSTANCE, const char*, int) { return mfc::startGui() ? TRUE : FALSE; }

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    static std::mutex m;
    static auto* names = new std::map<std::string, std::string>;
    char name[128];
    std::snprintf(name, sizeof name, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()),
                  classStyle, static_cast<void*>(cursor), static_cast<void*>(background), static_cast<void*>(icon));
    std::lock_guard<std::mutex> lock(m);
    auto it = names->find(name);
    if (it == names->end()) {
        WNDCLASSEX cls;
        cls.style = classStyle;
        cls.lpfnWndProc = &::win::DefWindowProc;
        cls.hInstance = AfxGetInstanceHandle();
        cls.hCursor = cursor;
        cls.hbrBackground = background;
        cls.hIcon = icon;
        cls.lpszClassName = name;
        RegisterClassEx(&cls);
        it = names->emplace(name, name).first;
    }
    return it->second.c_str();
}

int AfxMessageBox(const char* text, UINT type, UINT)
{
    HWND owner = nullptr;
    CWnd::GetSafeOwner(nullptr, &owner);
    return MessageBox(owner, text, AfxGetAppName(), type);
}

BOOL AfxExtractSubString(CString& out, const char* full, int index, char separator)
{
    out.Empty();
    if (!full || index < 0) return FALSE;
    const char* p = full;
    for (; index > 0; --index) {
        p = std::strchr(p, separator);
        if (!p) return FALSE;
        ++p;
    }
    const char* end = std::strchr(p, separator);
    out = end ? CString(p, static_cast<int>(end - p)) : CString(p);
    return TRUE;
}

}  // namespace afx

namespace win {

INT_PTR DialogBoxParam(HINSTANCE, const char* templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    const auto id = reinterpret_cast<std::uintptr_t>(templateName);
    if (!proc || id >= 0x10000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    afx::ProcDialog dialog(static_cast<UINT>(id), owner ? afx::CWnd::FromHandle(owner) : nullptr, proc, param);
    return dialog.DoModal();
}

}  // namespace win
