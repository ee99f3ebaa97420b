#pragma once

#include "platform/mfc/AfxExt.h"

// Control bars and docking: the bar styles, the layout modes a frame asks a
// bar's size in, the dock bars (one per side of a frame, their bars in rows),
// floating in a mini frame and the dock context that drags a bar between them.
namespace win {

// A batch of window positions applied at once by EndDeferWindowPos.
struct HDWP__;
using HDWP = HDWP__*;
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP batch);

}  // namespace win

namespace afx {

constexpr DWORD CBRS_FLOATING = 0x0001, CBRS_SIZE_FIXED = 0x0002, CBRS_SIZE_DYNAMIC = 0x0004,
                CBRS_HIDE_INPLACE = 0x0008, CBRS_TOOLTIPS = 0x0010, CBRS_FLYBY = 0x0020,
                CBRS_FLOAT_MULTI = 0x0040, CBRS_BORDER_3D = 0x0080;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100, CBRS_BORDER_TOP = 0x0200, CBRS_BORDER_RIGHT = 0x0400,
                CBRS_BORDER_BOTTOM = 0x0800, CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000, CBRS_ALIGN_TOP = 0x2000, CBRS_ALIGN_RIGHT = 0x4000,
                CBRS_ALIGN_BOTTOM = 0x8000, CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM,
                CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT, CBRS_ORIENT_ANY = CBRS_ALIGN_ANY;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT, CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
                CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT, CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_ALL = 0x0040FFFF;
constexpr DWORD LM_STRETCH = 0x01, LM_HORZ = 0x02, LM_MRUWIDTH = 0x04, LM_HORZDOCK = 0x08, LM_VERTDOCK = 0x10,
                LM_LENGTHY = 0x20, LM_COMMIT = 0x40;
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B, AFX_IDW_DOCKBAR_LEFT = 0xE81C, AFX_IDW_DOCKBAR_RIGHT = 0xE81D,
               AFX_IDW_DOCKBAR_BOTTOM = 0xE81E, AFX_IDW_DOCKBAR_FLOAT = 0xE81F;
// The framework's own messages: a child takes its side of the parent's
// layout (lParam: AFX_SIZEPARENTPARAMS*); the idle update of the look.
constexpr UINT WM_SIZEPARENT = 0x0361, WM_IDLEUPDATECMDUI = 0x0363;

struct AFX_SIZEPARENTPARAMS {
    HDWP hDWP = nullptr;  // null: a query, nothing moves
    RECT rect{};          // what is left of the parent's client area
    SIZE sizeTotal{};
    BOOL bStretch = TRUE;
};
// Moves the window to `rect` (parent client coordinates) in the batch, unless
// it is there already or the layout only queries.
void AfxRepositionWindow(AFX_SIZEPARENTPARAMS* layout, HWND hwnd, const RECT* rect);

class CDockBar;
class CDockContext;

class CControlBar : public CWnd {
public:
    ~CControlBar() override;
    // The window's size; stretched to 32767 along the length (horizontal: the width).
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
    // CalcFixedLayout with the mode's LM_STRETCH and LM_HORZ.
    virtual CSize CalcDynamicLayout(int length, DWORD mode);
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler);
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style; }
    // The sides the bar may dock at (CBRS_ALIGN_*); gives it a dock context.
    void EnableDocking(DWORD dockStyle);
    // In a floating dock bar.
    BOOL IsFloating() const;
    // Visible, or about to be shown by a delayed show.
    BOOL IsVisible() const;
    BOOL IsDockBar() const { return m_bDockBar; }
    // The frame that docks the bar (also for a floating bar).
    CFrameWnd* GetDockingFrame() const;
    // Shows or hides at the next layout.
    void DelayShow(BOOL show);
    // Applies a delayed show or hide (in the layout's batch unless it only
    // queries); answers the style the window has (or will have).
    DWORD RecalcDelayShow(AFX_SIZEPARENTPARAMS* layout);
    // Border lines of the CBRS_BORDER_* sides (button shadow); `rect` loses them.
    virtual void DrawBorders(CDC* dc, CRect& rect);
    virtual void CalcInsideRect(CRect& rect, BOOL horz) const;

    enum { delayHide = 0x1, delayShow = 0x2 };
    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    UINT m_nStateFlags = 0;
    CDockBar* m_pDockBar = nullptr;        // the dock bar holding the bar, null when alone
    CFrameWnd* m_pDockSite = nullptr;      // the frame it was created in
    CDockContext* m_pDockContext = nullptr;  // owned; made by EnableDocking

protected:
    int OnCreate(CREATESTRUCT* cs) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Takes the bar's side of the parent's layout.
    virtual LRESULT OnSizeParent(AFX_SIZEPARENTPARAMS* layout);
    BOOL m_bDockBar = FALSE;
};

// The bars of one side of a frame (or of a mini frame), in rows: m_arrBars
// holds pointers with a null entry ending each row (and one before the
// first); entries below 0x10000 stand for hidden bars and are skipped.
class CDockBar : public CControlBar {
public:
    explicit CDockBar(BOOL floating = FALSE);
    BOOL Create(CWnd* parent, DWORD style, UINT id);
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void DockControlBar(CControlBar* bar, const RECT* rect = nullptr);
    // Takes the bar out (its row goes when it was alone); the frame lays out
    // later. True when a floating dock bar's frame destroyed itself.
    BOOL RemoveControlBar(CControlBar* bar, int posExclude = -1);
    int FindBar(CControlBar* bar, int posExclude = -1) const;
    // The bar at `pos`, or null for a separator or a hidden bar's entry.
    CControlBar* GetDockedControlBar(int pos) const;
    int GetDockedCount() const;
    int GetDockedVisibleCount() const;

    CPtrArray m_arrBars;
    BOOL m_bFloating;
    BOOL m_bLayoutQuery = FALSE;
    CRect m_rectLayout{0, 0, 0, 0};

protected:
    int Insert(CControlBar* bar, CRect rect, CPoint mid);
    LRESULT OnSizeParent(AFX_SIZEPARENTPARAMS* layout) override;
    void PostNcDestroy() override;
};

// The frame of floating bars: a popup owned by the dock site, sized to its
// floating dock bar; closing it hides its bars.
class CMiniDockFrameWnd : public CFrameWnd {
public:
    BOOL Create(CFrameWnd* dockSite, DWORD barStyle);
    void RecalcLayout(BOOL notify = TRUE) override;
    CDockBar* m_pDockBar = nullptr;
    CFrameWnd* m_pDockSite = nullptr;

protected:
    void OnClose() override;
    void PostNcDestroy() override;
};

// Drags a bar (from its client area) to another side or out to float, and
// toggles it between docked and floating. The drag follows the captured
// mouse: move to place, release to drop, Escape or a right click to cancel;
// with Control down it does not dock.
class CDockContext {
public:
    explicit CDockContext(CControlBar* bar);
    virtual ~CDockContext() = default;
    virtual void StartDrag(CPoint screenPoint);
    virtual void ToggleDocking();
    BOOL IsDragging() const { return m_bDragging; }
    // A message of the bar while dragging; true when taken.
    BOOL OnDragMessage(UINT message, WPARAM wParam, LPARAM lParam);

    CControlBar* m_pBar;
    CFrameWnd* m_pDockSite;
    UINT m_uMRUDockID = 0;
    CRect m_rectMRUDockPos{0, 0, 0, 0};  // in the dock bar's client coordinates
    CPoint m_ptMRUFloatPos{-1, -1};
    DWORD m_dwMRUFloatStyle = CBRS_ALIGN_TOP;

protected:
    void EndDrag(CPoint screenPoint);
    void CancelDrag();
    BOOL m_bDragging = FALSE;
    CPoint m_ptStart;
    CRect m_rectStartHorz, m_rectStartVert, m_rectStartFloat;
};

}  // namespace afx
