#pragma once

#include "platform/mfc/AfxCmn.h"
#include "platform/mfc/AfxExt.h"

// Views: a child window filling its frame's client area (AFX_IDW_PANE_FIRST),
// and control views, whose window is a control of a given class.
namespace afx {

constexpr DWORD AFX_WS_DEFAULT_VIEW = WS_CHILD | WS_VISIBLE | WS_BORDER;

class CView : public CWnd {
public:
    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnInitialUpdate();
    // The frame holding the view, or null.
    CFrameWnd* GetParentFrame() const;

protected:
    void OnPaint() override;
    // Views live on the heap and delete themselves with their window.
    void PostNcDestroy() override;
};

// A view whose window is a control of class `className`, created with
// `style` added to the caller's.
class CCtrlView : public CView {
public:
    CCtrlView(const char* className, DWORD style) : m_strClass(className), m_dwDefaultStyle(style) {}
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* dc) override;

protected:
    void OnPaint() override;
    CString m_strClass;
    DWORD m_dwDefaultStyle;
};

// A list view; owner-drawn items draw themselves in DrawItem.
class CListView : public CCtrlView {
public:
    CListView() : CCtrlView(WC_LISTVIEW, AFX_WS_DEFAULT_VIEW) {}
    // The view's window as a list control: a list-control object of the
    // view's on the same window (with the same default procedure), which
    // neither owns nor is attached to it.
    CListCtrl& GetListCtrl() const
    {
        m_listCtrl.follow(m_hWnd, m_pfnSuper);
        return m_listCtrl;
    }
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_listCtrl.follow(m_hWnd, m_pfnSuper);
        return CCtrlView::WindowProc(message, wParam, lParam);
    }

private:
    struct ListOfView : CListCtrl {
        ~ListOfView() override { m_hWnd = nullptr; }  // the window is the view's
        void follow(HWND hwnd, WNDPROC super)
        {
            m_hWnd = hwnd;
            m_pfnSuper = super;
        }
    };
    mutable ListOfView m_listCtrl;
};

}  // namespace afx
