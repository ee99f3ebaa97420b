#pragma once

#include "settings/UserSettings.h"
#include "tools/prefpages/GuiOspPassword.h"
#include "tools/prefpages/SettPage.h"

class GuiMsgQueue;
class MsgWnd;

extern const CRuntimeClass classUserSettPage;

// The page of the user settings: the beep on each shot (hidden at every
// level, kept in step with the settings) and the change of the password of
// the operator's own level. A new password is typed in the password box;
// leaving the box asks for it once more (CDlgSupportPswd) and stores its
// code as the code of the lock's current level in the user copy; applying
// makes it the lock's current password. A differing confirmation opens a
// question window whose answer the program's callback hands to
// handlePasswdConfirmWndLessCB. Neither a typed password nor its code is
// logged or shown.
class UserSettPage : public CSettPage {
public:
    using ConfirmCallback = void (*)(int answer, MsgWnd* window);

    // The lock and the queue are the caller's and outlive the page.
    UserSettPage(GuiOspPassword& lock, GuiMsgQueue& queue, ConfirmCallback callback);
    // Deletes a question window still pending: its answer never comes.
    ~UserSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classUserSettPage; }

    // The command id posted (WM_COMMAND, lParam 0) to the settings window
    // after a confirmed change; 0 until set.
    void setApplyMessage(unsigned int id) { _nApplyMessage = id; }
    // The lock's current password becomes the code of the box's text.
    void SetPasswordAsCurrent();
    // The answer of the pending question window: 1 asks for the
    // confirmation again, any other answer drops the new password. A window
    // that is not the pending one throws PrefPagesError and changes nothing.
    void handlePasswdConfirmWndLessCB(int answer, MsgWnd* window);
    // false: also makes a new password of 6 characters or more the lock's
    // current one (message 105), unless its confirmation is still pending;
    // true: also empties the password box.
    void SetApplied(bool stored) override;
    // Also empties the password box.
    void CancelModified() override;

    UserSettings& DiskSett();
    UserSettings& AppliedSett();
    UserSettings& ModifiedSett();

    // Return moves the focus on, as Tab does.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnBnClickedBeepOn();
    void OnEnKillfocusPasswd();
    void cleanPasswd();
    void confirmPasswd();

private:
    // Text `id` of "PrefPages" in an information window of the queue.
    void showMessage(unsigned id, const std::string& title = {});

    GuiOspPassword& _rPassword;
    GuiMsgQueue& _rMsgQueue;
    ConfirmCallback _pfnConfirmCB;
    unsigned int _nApplyMessage = 0;
    bool _bConfirming = false;
    MsgWnd* _pMsgPasswdInfo = nullptr;
};
