#pragma once

#include "platform/mfc/Afx.h"

// Frames, status bars, progress controls and run-time classes, kept apart
// from Afx.h.
namespace win {

// A palette-relative colour (high byte 2), drawn as its RGB.
constexpr COLORREF PALETTERGB(int r, int g, int b) { return 0x02000000u | RGB(r, g, b); }

}  // namespace win

namespace win {

// The progress control.
constexpr const char* PROGRESS_CLASS = "msctls_progress32";
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr UINT PBM_SETPOS = 0x0402, PBM_DELTAPOS = 0x0403, PBM_SETSTEP = 0x0404, PBM_STEPIT = 0x0405;
constexpr UINT PBM_SETRANGE32 = 0x0406, PBM_GETPOS = 0x0408, PBM_SETBARCOLOR = 0x0409;
constexpr UINT PBM_SETBKCOLOR = 0x2001;

// The status bar: panes end at the given right edges (-1: the bar's right).
constexpr const char* STATUSCLASSNAME = "msctls_statusbar32";
constexpr UINT SB_SETTEXT = 0x0401, SB_GETTEXT = 0x0402, SB_GETTEXTLENGTH = 0x0403;
constexpr UINT SB_SETPARTS = 0x0404, SB_GETPARTS = 0x0406, SB_GETRECT = 0x040A;

}  // namespace win

namespace afx {

constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
// The frame's view: it fills the client area the bars leave.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;
// The framework's own strings ("Ready" for AFX_IDS_IDLEMESSAGE); false for
// an unknown id.
BOOL AfxLoadString(UINT id, CString& text);

// A class known by name, created on demand (dynamic creation).
struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    CWnd* (*m_pfnCreateObject)();
    CWnd* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};
extern const CRuntimeClass classCWnd;
extern const CRuntimeClass classCDialog;         // base classCWnd
extern const CRuntimeClass classCPropertyPage;   // base classCDialog

// A page of settings: a child dialog made from its template, which a window
// of the program shows (on a tab of its own; there is no property sheet).
// Return and Escape go on to the windows around it, Tab moves between its
// controls; OK and Cancel do not end it.
class CPropertyPage : public CDialog {
public:
    CPropertyPage() = default;
    explicit CPropertyPage(UINT templateId, UINT captionId = 0) { Construct(templateId, captionId); }
    // The template (and caption string) of the page; the window is made by
    // CDialog::Create with that template.
    void Construct(UINT templateId, UINT captionId = 0);
    // The controls bound by DoDataExchange (UpdateData(FALSE)); TRUE.
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    // The page's run-time class (each page class answers its own).
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCPropertyPage; }
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

protected:
    UINT m_nIDCaption = 0;
};

// Extension libraries: a library's own resources (its dialog templates)
// join the program's resource chain while a CDynLinkLibrary of the library
// exists. A dialog template is looked up in the program's templates first
// (registerDialogTemplate), then in each library's, in the order the
// libraries joined the chain.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HMODULE hResource = nullptr;
    std::map<UINT, DialogTemplate> dialogTemplates;  // the library's templates by id
};
// At the library's load: takes the module; FALSE (ERROR_MOD_NOT_FOUND) for
// none, TRUE when it was already done.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
// At the library's unload: deletes the library's CDynLinkLibrary objects, so
// its resources leave the chain.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

class CDynLinkLibrary {
public:
    // Joins the chain (made with new; AfxTermExtensionModule deletes it).
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
    virtual ~CDynLinkLibrary();
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;
    AFX_EXTENSION_MODULE* m_pModule;
};

class CStatusBar : public CWnd {
public:
    // At the bottom of the parent's client area, one pane until indicators.
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_STATUS_BAR);
    // Pane 0 takes what the others (100 pixels each) leave.
    BOOL SetIndicators(const UINT* ids, int count);
    BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    void GetItemRect(int index, RECT* rect) const;
    int GetCount() const;
    // Follows the parent's client size.
    void placeInParent();
};

class CControlBar;
class CDockBar;

// RepositionBars: lay the bars out, only ask the rectangle they leave, or
// lay them out keeping the extra border given.
constexpr UINT reposDefault = 0, reposQuery = 1, reposExtra = 2;

class CFrameWnd : public CWnd {
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;
    BOOL Create(const char* className, const char* title, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = RECT{0, 0, 400, 300}, CWnd* parent = nullptr);
    // The status bar child (AFX_IDW_STATUS_BAR), or null.
    virtual CWnd* GetMessageBar();

    // Docking (AfxDock.h): one dock bar per side of `dockStyle` (CBRS_ALIGN_*).
    void EnableDocking(DWORD dockStyle);
    // Docks into the dock bar of that id (0: the first side the bar allows),
    // at `rect` (screen; null: a row of its own at the end).
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, const RECT* rect = nullptr);
    void DockControlBar(CControlBar* bar, CDockBar* dockBar, const RECT* rect = nullptr);
    // Floats the bar in a mini frame at `point` (screen), CBRS_ALIGN_TOP by default.
    void FloatControlBar(CControlBar* bar, CPoint point, DWORD style = 0x2000);
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    // The bar or dock bar of the frame with that id, or null.
    CControlBar* GetControlBar(UINT id);
    // The status bar, the bars and the pane (AFX_IDW_PANE_FIRST) laid out
    // in the client area.
    virtual void RecalcLayout(BOOL notify = TRUE);
    // RecalcLayout at the next idle time (CWinApp::OnIdle).
    void DelayRecalcLayout(BOOL notify = TRUE);
    // Sends WM_SIZEPARENT to the children with ids from `idFirst` to `idLast`
    // in z-order, each taking its side off the rectangle; the child
    // `idLeftOver` gets what is left. reposQuery moves nothing and answers
    // the rectangle left in `param`.
    void RepositionBars(UINT idFirst, UINT idLast, UINT idLeftOver, UINT flags = reposDefault,
                        RECT* param = nullptr, const RECT* clientRect = nullptr, BOOL stretch = TRUE);
    // WM_IDLEUPDATECMDUI: the delayed layout.
    virtual void OnIdleUpdateCmdUI();

    enum { idleLayout = 0x2, idleNotify = 0x4 };
    UINT m_nIdleFlags = 0;
    DWORD m_dwDockStyle = 0;
    CRect m_rectBorder{0, 0, 0, 0};
    std::vector<CControlBar*> m_listControlBars;  // created as its children, not owned
    std::vector<HWND> m_floatingFrames;           // its mini frames

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL m_bInRecalcLayout = FALSE;
};

// The frame windows of the GUI thread, in creation order.
std::vector<CFrameWnd*>& frameWindows();
// The idle time of the message loop (CWinApp::Run calls it when the queue
// is empty): every visible frame and its descendants get WM_IDLEUPDATECMDUI,
// so delayed layouts run and control bars update their look.
void AfxIdleUpdateCmdUI();

class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

// The progress control and status bar classes (once).
void AfxRegisterBarClasses();

// An owner-drawn button (BS_OWNERDRAW) drawn from up to four bitmaps: down
// while pressed, focused while it has the focus, disabled while disabled, up
// otherwise and in place of any state without a bitmap of its own.
class CBitmapButton : public CButton {
public:
    // The bitmap resources by name (CBitmap::LoadBitmap); the last three may
    // be null. FALSE when the up bitmap is missing (nothing else is loaded)
    // or another named one is (the others are kept).
    BOOL LoadBitmaps(const char* up, const char* down = nullptr, const char* focused = nullptr,
                     const char* disabled = nullptr);
    // The button takes the size of its up bitmap (its place stays).
    void SizeToContent();
    void DrawItem(DRAWITEMSTRUCT* item) override;

    CBitmap m_bitmap, m_bitmapSel, m_bitmapFocus, m_bitmapDisabled;
};

}  // namespace afx
