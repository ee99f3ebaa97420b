#include "ui/app/SystemTrayNotificationReceiver.h"

#include "ui/app/MainWindow.h"

CSystemTrayNotificationReceiver::CSystemTrayNotificationReceiver(CMainWindow* mainWindow) : _pMainWindow(mainWindow)
{
    CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
}

CSystemTrayNotificationReceiver::~CSystemTrayNotificationReceiver()
{
    if (_hPopupMenu) ::win::DestroyMenu(_hPopupMenu);
    if (m_hWnd && ::win::IsWindow(m_hWnd)) DestroyWindow();
}

void CSystemTrayNotificationReceiver::buildMenu(HMENU) {}

void CSystemTrayNotificationReceiver::openPopupMenu()
{
    _hPopupMenu = ::win::CreatePopupMenu();
    buildMenu(_hPopupMenu);
    ::win::SetMenuDefaultItem(_hPopupMenu, 0, TRUE);
    POINT cursor{};
    ::win::GetCursorPos(&cursor);
    if (_pMainWindow) _pMainWindow->SetForegroundWindow();
    ::win::TrackPopupMenu(_hPopupMenu, 0, cursor.x, cursor.y, 0, m_hWnd, nullptr);
    if (_pMainWindow) _pMainWindow->PostMessage(WM_NULL, 0, 0);
    ::win::DestroyMenu(_hPopupMenu);
    _hPopupMenu = nullptr;
}

void CSystemTrayNotificationReceiver::runDefaultCommand()
{
    if (_pMainWindow) _pMainWindow->SetForegroundWindow();
    HMENU menu = ::win::CreatePopupMenu();
    buildMenu(menu);
    const UINT command = ::win::GetMenuItemID(menu, 0);
    if (command != 0xFFFFFFFF) SendMessage(WM_COMMAND, command, 0);
    ::win::DestroyMenu(menu);
}

BOOL CSystemTrayNotificationReceiver::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != kTrayMessage) return CWnd::OnWndMsg(message, wParam, lParam, result);
    switch (LOWORD(static_cast<std::uintptr_t>(lParam))) {
        case WM_RBUTTONDOWN:
        case WM_CONTEXTMENU: openPopupMenu(); break;
        case WM_LBUTTONDOWN: runDefaultCommand(); break;
        default: break;
    }
    if (result) *result = 1;
    return TRUE;
}
