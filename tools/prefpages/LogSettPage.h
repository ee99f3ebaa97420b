#pragma once

#include <array>

#include "settings/LogSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classLogSettPage;

// The page of the log levels of the twelve modules, one level list each
// (the entry index is the level). Every Update also sets the applied levels
// on the loggers of the program that shows the page (considerLoglevels).
// Levels 2 and 3 see the console row only; Enter acts as Tab.
class LogSettPage : public CSettPage {
public:
    static constexpr unsigned kShownModules = 12;

    LogSettPage();
    ~LogSettPage() override;

    using CSettPage::Update;
    // Shows the first twelve modules of the group; the lists of modules the
    // group does not hold are left without a selection.
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classLogSettPage; }
    BOOL PreTranslateMessage(MSG* msg) override;

    void OnCbnSelchangeLoglCtrl();
    void OnCbnSelchangeLoglVistls();
    void OnCbnSelchangeLoglRBLoc();
    void OnCbnSelchangeLoglOiscomm();
    void OnCbnSelchangeLoglOisprsscg();
    void OnCbnSelchangeLoglRb();
    void OnCbnSelchangeLoglRbsens();
    void OnCbnSelchangeLoglSbcal();
    void OnCbnSelchangeLoglStereo();
    void OnCbnSelchangeLoglTcipcomm();
    void OnCbnSelchangeLoglTrgtls();
    void OnCbnSelchangeLoglVideo();

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // From the applied copy: module 0's level is the threshold of the root
    // logger's appender "OmbrelViewerConsoleAppender" (when there is one) and
    // the level of the logger "OmbrelSP"; every other module's level is that
    // of the logger of its name. Only loggers that exist are set.
    void considerLoglevels();

    LogSettings* userData() const;
    LogSettings* appliedData() const;

    // In module order.
    std::array<CComboBox, kShownModules> _cbLevels;

private:
    void takeLevel(unsigned module);
};
