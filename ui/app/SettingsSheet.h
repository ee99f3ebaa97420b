#pragma once

#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "comm/doortalk/SettingsToUCB.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/TabControl.h"
#include "tools/prefpages/OmbrelUserLevel.h"

class CSettPage;
class MsgWnd;

// The settings window: one settings page per settings type under a tab
// control, the tabs of the types the current user level may see, and the
// apply, save, reload and close buttons. Types 0 to 16 are the server's
// groups (16, the connection settings, also the program's file); 17, the
// user settings, never leaves the program. A tab's title is the type's name
// followed by "*" while its page has edits not applied, or by the degree
// sign while applied edits are not saved.
class CSettingsSheet : public CDialog {
public:
    static constexpr int kTypeCount = 18;
    static constexpr UINT kTemplateId = 152;
    enum Control : UINT { IDC_TABS = 1070, IDC_APPLY = 1071, IDC_SAVE = 1072, IDC_RELOAD = 1073, IDC_CLOSE = 1074 };

    explicit CSettingsSheet(CWnd* parent);
    ~CSettingsSheet() override;

    BOOL OnInitDialog() override;
    // Makes the 18 pages (replacing any made before) as children of the tab
    // control; only the user page's tab is in the row afterwards.
    void createPages();
    // The tab row of the types `level` may see; the first tab is current.
    void setUserLevel(OmbrelUserLevel level);
    // Every page drops its edits not applied.
    void cancelModifications();
    CSettPage* getPage(int type) const;
    // The language text of a type's name; empty outside 0 to 17.
    static std::string settingName(int type);
    // Whether a user level may see a type.
    static bool levelShows(int level, int type);
    void refreshTabTitle(int tab);
    // Apply while the current page has edits not applied; save and reload
    // while a page holds applied values not saved, or the server's store
    // has changes not saved.
    void updateButtons();
    void show();
    // The user page's answer from its password confirmation window.
    static void onPasswordConfirm(int result, MsgWnd* window);

    int currentTab() const { return _nCurrentTab; }
    const std::vector<int>& tabTypes() const { return _tabTypes; }
    CTabCtrl& tabCtrl() { return _tabCtrl; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Return does nothing; Escape and the caption's close button close.
    void OnOK() override {}
    void OnCancel() override;
    // Hides the window; edits not applied stay in it.
    void close();

    void onApply();
    // Applies the page of a type: the program's own groups at once, the
    // server's by a modification request.
    void apply(int type);
    void onSave();
    void onReload();
    void onTabChanged();
    // The server's word on its store: changes not saved or none.
    void setStoreUnsaved(bool unsaved);
    // Every tab showing the type.
    void refreshTabsOf(int type);

private:
    void placePage(CSettPage& page);
    void appendTab(int type, OmbrelUserLevel level, bool first);

    std::array<std::unique_ptr<CSettPage>, kTypeCount> _pages;
    int _nCurrentTab = -1;
    std::vector<int> _tabTypes;
    CTabCtrl _tabCtrl;
    RECT _pageRect{};
    bool _bStoreUnsaved = false;
};

// The settings window as the receiver of the settings service's events:
// the server's answers load the pages, mark the tabs and reach the
// controller's copies of the groups it keeps.
class OspSettingsToUCB : public oisa::SettingsToUCB, public CSettingsSheet {
public:
    // Creates the hidden window on the parent with the tabs of the
    // controller's current user level.
    explicit OspSettingsToUCB(HWND parent);
    ~OspSettingsToUCB() override;

    void onModified(OAData::SettingTypes type, bool modified) override;
    void onModified(bool saved) override;
    void onScaleBarList(std::list<std::string>& names, std::list<std::string>& infos) override;
    void onTrajectoryList(std::list<std::string>& trajectories) override;
    void onSettings(OAData::SettingTypes type, std::string text) override;
    void onSaved(bool ok) override;
};
