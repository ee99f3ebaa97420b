#pragma once

#include "platform/mfc/AfxCView.h"
#include "ui/components/tools/ListBase.h"

// The extended list as a list view (a "SysListView32" control view with
// WS_CHILD, WS_VISIBLE and WS_BORDER) in its frame.
class CListViewEx : public CListView, public CListBase {
public:
    CListViewEx() { m_pListCtrl = &GetListCtrl(); }

    static CWnd* CreateObject() { return new CListViewEx; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
};

extern const CRuntimeClass classCListViewEx;
