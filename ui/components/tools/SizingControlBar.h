#pragma once

#include "platform/mfc/AfxDock.h"

// A control bar hosting a modeless dialog, with three sizes (docked
// horizontally, docked vertically, floating, px) kept in the application's
// profile under "<profile>-SCBar-<bar id>". Docked, its edges drag its size,
// it shares its dock row's length with the other sizing bars of the row, and
// its non-client area holds the edges, a gripper and a close button. Every
// bar whose window exists is in m_arrBars.
class CSizingControlBar : public CControlBar {
public:
    CSizingControlBar();
    ~CSizingControlBar() override;

    BOOL DestroyWindow() override;
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    // The close button's look from the cursor and the left button.
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    // False, with no window left, when the window or the dialog cannot be made.
    virtual BOOL Create(const char* windowName, CWnd* parent, CDialog* dialog, BOOL hasGripper, UINT id,
                        UINT dialogTemplate, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP);
    virtual void LoadState(const char* profileName);
    virtual void SaveState(const char* profileName);
    static void GlobalLoadState(const char* profileName);
    static void GlobalSaveState(const char* profileName);

    BOOL IsFloating() const;
    BOOL IsHorzDocked() const;
    BOOL IsVertDocked() const;
    // The tracked edge runs across the row (its length is dragged).
    BOOL IsSideTracking() const;
    static UINT GetEdgeHTCode(int edge);
    // The rectangle of an edge on the window rectangle; false when that edge is not sizable.
    BOOL GetEdgeRect(CRect windowRect, UINT hitTest, CRect& edge);
    // Indices in the dock bar's array of the row's first and last entries and of this bar.
    void GetRowInfo(int& first, int& last, int& self);
    void GetRowSizingBars(CTypedPtrArray<CPtrArray, CSizingControlBar*>& bars);
    int FindSizingBar(CControlBar* bar) const;
    // Shares `lengthTotal` among the row's sizing bars; false when the row
    // cannot hold them (this bar then moved to a row of its own, unless alone).
    BOOL NegociateSpace(int lengthTotal, BOOL horz);

    CSize m_szHorz{200, 200}, m_szVert{200, 200}, m_szFloat{200, 200};
    CSize m_szMin{33, 32};

    static CTypedPtrArray<CPtrArray, CSizingControlBar*>& m_arrBars();

    enum : DWORD {
        SCBS_EDGELEFT = 0x01,
        SCBS_EDGERIGHT = 0x02,
        SCBS_EDGETOP = 0x04,
        SCBS_EDGEBOTTOM = 0x08,
        SCBS_EDGEALL = 0x0F,
        SCBS_SHOWEDGES = 0x10
    };
    // The small close button of the non-client area, 11 x 11 px at its
    // origin (window coordinates).
    struct CloseButton {
        BOOL bPushed = FALSE;
        BOOL bRaised = FALSE;
        CPoint ptOrg{0, 0};
        CRect GetRect() const { return CRect(ptOrg, CSize(11, 11)); }
        void Paint(CDC* dc) const;
    };
    const CloseButton& closeButton() const { return m_biHide; }
    BOOL IsTracking() const { return m_bTracking; }

protected:
    virtual void StartTracking(UINT hitTest);
    virtual void StopTracking();
    virtual void OnTrackUpdateSize(CPoint& point);
    virtual void OnTrackInvertTracker();
    virtual void NcPaintGripper(CDC* dc, CRect clientInWindow);
    virtual void AlignControlBars();

    int OnCreate(CREATESTRUCT* cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) override;
    void OnNcPaint() override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    void OnCaptureChanged(CWnd* wnd) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DWORD m_dwSCBStyle = 0;
    UINT m_htEdge = 0;
    CSize m_szMinT{0, 0}, m_szMaxT{0, 0}, m_szOld{0, 0};
    CPoint m_ptOld{0, 0};
    BOOL m_bTracking = FALSE;
    BOOL m_bKeepSize = FALSE;
    BOOL m_bParentSizing = FALSE;
    BOOL m_bDragShowContent = FALSE;
    UINT m_nDockBarID = 0;
    int m_cxEdge = 5;
    int m_cyGripper = 0;
    CloseButton m_biHide;
    CDialog* m_pDialog = nullptr;
};
