#pragma once

#include <memory>

#include "platform/mfc/Afx.h"

class CDlgProbeButtons;
class CMainWindow;

// The hidden companion of the main window: the tray icon's notifications
// come here, it opens the popup menu and runs the menu's commands, which
// other windows send it too (WM_COMMAND). A pop-up window of 10 x 10 pixels
// at (0, 0), never shown.
class CSystemTrayNotificationReceiver : public CWnd {
public:
    // The tray icon's callback message.
    static constexpr UINT kTrayMessage = 0x8001;
    // The menu's texts of the two items the reference-selection and probe
    // buttons dialogs are reached by.
    static constexpr unsigned kReferenceSelectionText = 330, kProbeButtonsText = 331;

    explicit CSystemTrayNotificationReceiver(CMainWindow* mainWindow);
    ~CSystemTrayNotificationReceiver() override;

    // Builds the menu, makes item 0 the default, tracks it at the cursor
    // with this window as owner (the command comes as WM_COMMAND), then
    // deletes it.
    void openPopupMenu();
    // Sends the command of the menu's item 0 (show or hide the main window).
    void runDefaultCommand();
    // Appends the items of the current state and user level to an empty
    // popup menu.
    void buildMenu(HMENU menu);
    // The commands that ask the server (greyed without it).
    static bool needsServer(UINT id);
    // Runs one command of the menu's table; unknown ids do nothing.
    void runCommand(UINT id);

    // The probe-buttons panel while it is open (command 22), else null.
    CDlgProbeButtons* probeButtons() const;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void toggleMainWindow();
    void toggleProbeButtons();
    void askPassword();
    void openHelpDocument();

    CMainWindow* _pMainWindow;
    HMENU _hPopupMenu = nullptr;
    std::unique_ptr<CDlgProbeButtons> _pProbeButtons;
};
