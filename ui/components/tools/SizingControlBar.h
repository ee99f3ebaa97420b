#pragma once

#include "platform/mfc/AfxDock.h"

// A control bar hosting a modeless dialog, with three sizes (docked
// horizontally, docked vertically, floating, px) kept in the application's
// profile under "<profile>-SCBar-<bar id>". Every bar whose window exists is
// in m_arrBars.
class CSizingControlBar : public CControlBar {
public:
    CSizingControlBar();
    ~CSizingControlBar() override;

    BOOL DestroyWindow() override;
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;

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
    static UINT GetEdgeHTCode(int edge);
    int FindSizingBar(CControlBar* bar) const;

    CSize m_szHorz{200, 200}, m_szVert{200, 200}, m_szFloat{200, 200};
    CSize m_szMin{33, 32};

    static CTypedPtrArray<CPtrArray, CSizingControlBar*>& m_arrBars();

protected:
    int OnCreate(CREATESTRUCT* cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DWORD m_dwSCBStyle = 0;
    BOOL m_bKeepSize = FALSE;
    BOOL m_bParentSizing = FALSE;
    BOOL m_bDragShowContent = FALSE;
    UINT m_nDockBarID = 0;
    int m_cxEdge = 5;
    int m_cyGripper = 0;
    CDialog* m_pDialog = nullptr;
};
