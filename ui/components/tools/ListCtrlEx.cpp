/*
 * Connects the list control to the engine: each message or reflected notification is offered to
 * CListBase first and reaches CListCtrl only when the engine declines it.
 */
#include "ui/components/tools/ListCtrlEx.h"

const CRuntimeClass classCListCtrlEx{"CListCtrlEx", &classCWnd, &CListCtrlEx::CreateObject};

LRESULT CListCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (RouteMessage(message, wParam, lParam, &result)) return result;
    return CListCtrl::WindowProc(message, wParam, lParam);
}

BOOL CListCtrlEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (RouteReflectedNotify(message, lParam, result)) return TRUE;
    return CListCtrl::OnChildNotify(message, wParam, lParam, result);
}

BOOL CListCtrlEx::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The control's handling runs first and its return value is dropped; the engine's answer
    // decides.
    CListCtrl::OnNotify(wParam, lParam, result);
    return CListBase::OnNotify(wParam, lParam, result);
}

void CListCtrlEx::DrawItem(LPDRAWITEMSTRUCT drawItem) { CListBase::DrawItem(drawItem); }
