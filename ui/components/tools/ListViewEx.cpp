/*
 * Connects the list view to the engine, which sees messages and reflected notifications first;
 * CListView gets those it declines. The engine's list pointer is renewed on each window message.
 */
#include "ui/components/tools/ListViewEx.h"

const CRuntimeClass classCListViewEx{"CListViewEx", &classCWnd, &CListViewEx::CreateObject};

LRESULT CListViewEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    m_pListCtrl = &GetListCtrl();  // on the view's window from its first message
    if (RouteMessage(message, wParam, lParam, &result)) return result;
    return CListView::WindowProc(message, wParam, lParam);
}

BOOL CListViewEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (RouteReflectedNotify(message, lParam, result)) return TRUE;
    return CListView::OnChildNotify(message, wParam, lParam, result);
}

BOOL CListViewEx::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The view's return value is dropped, so the engine alone decides whether the header's
    // notification counts as handled.
    CListView::OnNotify(wParam, lParam, result);
    return CListBase::OnNotify(wParam, lParam, result);
}

void CListViewEx::DrawItem(LPDRAWITEMSTRUCT drawItem) { CListBase::DrawItem(drawItem); }
