#pragma once

#include "settings/TargetsTrackingSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classTargetsTrackingSettPage;

// The page of the targets tracking: timer, logging of all targets and
// external trigger as yes/no lists, the search radius (taken with atof at
// each keystroke and shown with "%f"), the precision and the timer time.
// The life time and the fixed file have no control and travel unchanged.
// Only level 4 sees the items. The page can be made from its run-time class.
class TargetsTrackingSettPage : public CSettPage {
public:
    TargetsTrackingSettPage();
    ~TargetsTrackingSettPage() override;

    // A new page, for the run-time class.
    static CWnd* CreateObject();

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classTargetsTrackingSettPage; }

    void OnCbnSelchangeDataTargetstrackingTimer();
    void OnCbnSelchangeDataTargetstrackingLogAllTargets();
    void OnCbnSelchangeDataTargetstrackingTrigext();
    void OnEnChangeDataTargetstrackingSearchraduis();
    void OnEnChangeDataTargetstrackingPrecision();
    void OnEnChangeDataTargetstrackingTimertime();

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    TargetsTrackingSettings* userData() const;
    TargetsTrackingSettings* appliedData() const;

    CComboBox _cbTimer;
    CComboBox _cbLogAllTargets;
    CComboBox _cbTrigExt;

private:
    void takeNumber(unsigned id, std::int32_t& field);
};
