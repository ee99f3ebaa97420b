/*
 * Joins the list control and the drawing engine in one object, with overrides that settle which
 * base acts.
 */
#pragma once

#include "platform/mfc/AfxCmn.h"
#include "platform/mfc/AfxExt.h"
#include "ui/components/tools/ListBase.h"

// The extended list as a list control.
class CListCtrlEx : public CListCtrl, public CListBase {
public:
    // The engine works through this pointer, so it is set before any message can be routed.
    CListCtrlEx() { m_pListCtrl = this; }

    static CWnd* CreateObject() { return new CListCtrlEx; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
};

extern const CRuntimeClass classCListCtrlEx;
