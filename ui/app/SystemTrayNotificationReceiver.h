#pragma once

#include "platform/mfc/Afx.h"

class CMainWindow;

// The hidden companion of the main window: the tray icon's notifications
// come here, it opens the popup menu and runs the menu's commands. A pop-up
// window of 10 x 10 pixels at (0, 0), never shown.
class CSystemTrayNotificationReceiver : public CWnd {
public:
    // The tray icon's callback message.
    static constexpr UINT kTrayMessage = 0x8001;

    explicit CSystemTrayNotificationReceiver(CMainWindow* mainWindow);
    ~CSystemTrayNotificationReceiver() override;

    // Builds the menu, makes item 0 the default, tracks it at the cursor
    // with this window as owner (the command comes as WM_COMMAND), then
    // deletes it.
    void openPopupMenu();
    // Sends the command of the menu's item 0 (show or hide the main window).
    void runDefaultCommand();

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // The tray menu's items by the user level (none yet).
    void buildMenu(HMENU menu);

    CMainWindow* _pMainWindow;
    HMENU _hPopupMenu = nullptr;
};
