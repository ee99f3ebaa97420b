#pragma once

#include "platform/mfc/AfxCmn.h"

class CNewTreeListCtrl;

// The window around a tree-list: the column header on top (id 337), the
// tree below (373) and a horizontal scroll bar (377); sorts on a header
// click, runs in-place edits and passes other notifications to its parent.
class CTLFrame : public CWnd {
public:
    CTLFrame();
    ~CTLFrame() override;

    void SetTreeObject(CNewTreeListCtrl* tree);
    CNewTreeListCtrl* GetTreeObject() const { return m_pTree; }
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    static BOOL RegisterClass();

    void ResetScrollBar();
    BOOL VerticalScrollVisible() const;
    BOOL HorizontalScrollVisible() const;
    // The smallest multiple of m above w; w for m <= 0.
    static int StretchWidth(int w, int m);
    void SortTree(int column, BOOL ascending, HTREEITEM item);

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    void OnContextMenu(CWnd* wnd, CPoint point) override;

    CScrollBar m_horScrollBar;

private:
    void Initialize();

    CNewTreeListCtrl* m_pTree = nullptr;
};
